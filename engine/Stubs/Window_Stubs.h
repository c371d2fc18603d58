#pragma once

#include <cstdint>

class IniFile;
struct TWindowEvent;

// The window state and input start-up as the runner core calls them, until the window and
// input layer holds them.
void Window_ResetState();                            // TODO(the window-and-input issue)
void Window_SetColour(uint32_t colour);              // TODO(the window-and-input issue)
void Window_SetCaption(const char* caption);         // TODO(the window-and-input issue)
void Window_HandleEvent(const TWindowEvent& event);  // TODO(the window-and-input issue): the event pump
void IO_Init();                                      // TODO(the window-and-input issue)
void IO_EndInput();                                  // TODO(the window-and-input issue): record and playback
// Forgets every held key, mouse button and typed text (after an error box).
void IO_Clear();                                 // TODO(the window-and-input issue)
void IO_LoadVirtualButtons(const IniFile* ini);  // TODO(the window-and-input issue)
void IO_AnnounceGamepads();                      // TODO(the gamepads issue)
void IO_DrawVirtualButtons();                    // TODO(the window-and-input issue)
