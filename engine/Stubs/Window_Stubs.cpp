#include "Stubs/Window_Stubs.h"

#include "Stubs/Screen_Stubs.h"

#include "Files/Base/Console.h"
#include "os/Window.h"

#include <memory>
#include <string>

namespace {
// Held by a plain pointer so an exit from inside the game (a fatal error) never destroys the
// window before the graphics device that draws into it; Window_Destroy frees it.
IWindow* WindowStub_window = nullptr;
}

// TODO(window and input issue): the real window layer replaces these bodies.
bool Window_Create(int width, int height)
{
    std::string why;
    Window_Destroy();
    WindowStub_window = Window_CreateBackend(why).release();
    TWindowDesc desc;
    desc.width = width;
    desc.height = height;
    if (!WindowStub_window || !WindowStub_window->Create(desc, why)) {
        g_debugConsole->Output("Failed to create mainwindow\n");
        Window_Destroy();
        return false;
    }
    return true;
}
void Window_Destroy()
{
    delete WindowStub_window;
    WindowStub_window = nullptr;
}
IWindow* Window_Get() { return WindowStub_window; }
void Window_ResetState() {}
void Window_SetColour(uint32_t colour) { Window_ColourStore() = colour | 0xFF000000u; }
void Window_SetCaption(const char* caption)
{
    if (WindowStub_window && caption) WindowStub_window->SetCaption(caption);
}
void Window_HandleEvent(const TWindowEvent&) {}
void IO_Init() {}
void IO_EndInput() {}
void IO_Clear() {}
void GR_Display_PrepareForDialog() {}
void IO_LoadVirtualButtons(const IniFile*) {}
void IO_AnnounceGamepads() {}
void IO_DrawVirtualButtons() {}
void Platform_SetOrientationLock(int, int, int, int) {}
