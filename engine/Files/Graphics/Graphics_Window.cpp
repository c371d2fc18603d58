#include "Files/Graphics/Graphics_Window.h"

#include "Files/Base/Console.h"
#include "os/Window.h"

#include <memory>
#include <string>

namespace {
std::unique_ptr<IWindow> GraphicsWindow_window;
}  // namespace

bool Window_Create(int width, int height)
{
    Window_Destroy();
    std::string why;
    std::unique_ptr<IWindow> window = Window_CreateBackend(why);
    TWindowDesc desc;
    desc.width = width;
    desc.height = height;
    if (!window || !window->Create(desc, why)) {
        g_debugConsole->Output("Failed to create mainwindow\n");
        if (!why.empty()) g_debugConsole->Output("%s\n", why.c_str());
        return false;
    }
    GraphicsWindow_window = std::move(window);
    return true;
}

void Window_Destroy()
{
    GraphicsWindow_window.reset();
}

IWindow* Window_Get()
{
    return GraphicsWindow_window.get();
}

void Platform_SetOrientationLock(int, int, int, int) {}
