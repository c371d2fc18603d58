#include "Stubs/Window_Stubs.h"

#include "Stubs/Screen_Stubs.h"

#include "Files/Graphics/Graphics_Window.h"
#include "os/Window.h"

// TODO(the window-and-input issue): the window state, its caption and event pump, and input start-up.
void Window_ResetState() {}
void Window_SetColour(uint32_t colour)
{
    Window_ColourStore() = colour | 0xFF000000u;
}
void Window_SetCaption(const char* caption)
{
    if (IWindow* window = Window_Get(); window && caption) window->SetCaption(caption);
}
void Window_HandleEvent(const TWindowEvent&) {}
void IO_Init() {}
void IO_EndInput() {}
void IO_Clear() {}
void IO_LoadVirtualButtons(const IniFile*) {}
// TODO(the gamepads issue): connected gamepads announced as system events.
void IO_AnnounceGamepads() {}
// TODO(the window-and-input issue): the virtual buttons drawn over the frame.
void IO_DrawVirtualButtons() {}
