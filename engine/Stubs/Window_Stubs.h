#pragma once

#include <cstdint>

class IWindow;
class IniFile;
struct TWindowEvent;

// The game window and input start-up as the runner core calls them.
// TODO(window and input issue): the window and input layer implements these.
bool Window_Create(int width, int height);
void Window_Destroy();
IWindow* Window_Get();  // null before Window_Create
void Window_ResetState();
void Window_SetColour(uint32_t colour);
void Window_SetCaption(const char* caption);
void Window_HandleEvent(const TWindowEvent& event);
void IO_Init();
void IO_EndInput();
// Forgets every held key, mouse button and typed text (after an error box).
void IO_Clear();
// Called before any dialog is shown, so the display can give way to it.
void GR_Display_PrepareForDialog();
void IO_LoadVirtualButtons(const IniFile* ini);
void IO_AnnounceGamepads();
void IO_DrawVirtualButtons();
void Platform_SetOrientationLock(int landscape, int landscapeFlipped, int portrait, int portraitFlipped);
