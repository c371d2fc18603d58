#include "Files/Graphics/Graphics_Window.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Slots.h"
#include "Main/Quillborn_Settings.h"
#include "os/Process.h"
#include "os/Window.h"

#include <memory>
#include <string>

namespace {
constexpr const char* kGraphicsWindow_NoDisplayHint =
    "With no display, run the game under a virtual X server:\n"
    "    xvfb-run -a -s \"-screen 0 1280x1024x24\" bash scripts/run-game.sh\n"
    "or without a window:\n"
    "    SDL_VIDEODRIVER=offscreen bash scripts/run-game.sh -headless\n";

std::unique_ptr<IWindow> GraphicsWindow_window;
bool GraphicsWindow_visible = false;
}  // namespace

bool Window_Create(int width, int height)
{
    Window_Destroy();
    std::string why;
    std::unique_ptr<IWindow> window = Window_CreateBackend(why);
    // Mended: with no display the null window stood in, and the game ran unseen until killed.
    // It stands in only when asked for (a backend named null, as tests do) or with -headless.
    if (window && window->DriverName() == "null" && !why.empty() && !g_runnerSettings.headless) {
        Process_WriteRaw(
            2, ("No window could be opened (" + why + ").\n" + kGraphicsWindow_NoDisplayHint).c_str());
        g_debugConsole->Output("Failed to create mainwindow\n");
        return false;
    }
    uint32_t flags = g_loader.infoFlags;
    if (g_runnerSettings.inAWindow) flags &= ~1u;
    TWindowDesc desc;
    desc.width = width;
    desc.height = height;
    int sw = 0, sh = 0;
    if (window && window->GetDisplaySize(sw, sh)) Window_FitToScreen(desc.width, desc.height, sw, sh, flags);
    desc.borderless = (flags & 0x4000) != 0;
    desc.resizable = !desc.borderless && (flags & 0x40) != 0;
    desc.fullscreen = (flags & 1) != 0;
    Window_SetGameArea(width, height);
    if (!window || !window->Create(desc, why)) {
        g_debugConsole->Output("Failed to create mainwindow\n");
        if (!why.empty()) g_debugConsole->Output("%s\n", why.c_str());
        return false;
    }
    GraphicsWindow_window = std::move(window);
    GraphicsWindow_visible = true;
    // A game that starts in full screen has asked for it: the first frame's reset applies it
    // to the back buffer too, and Alt+Enter then leaves it.
    if (desc.fullscreen) Window_SetFullscreen(true);
    Window_SetCaption(g_loader.header.displayName, true);
    // The cursor shows only when the header and the options both ask for it.
    const bool shown = (flags & 0x20) != 0 && g_options.showCursor;
    Window_SetCursor(shown ? 0 : -1);
    if (!shown) GraphicsWindow_window->SetCursorShape(TCursorShape::Hidden);
    // The pad slots come with the window.
    Gamepad_CreatePads();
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

bool Window_GetVisible()
{
    return GraphicsWindow_visible;
}

void Platform_SetOrientationLock(int, int, int, int) {}
