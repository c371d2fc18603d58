#include "Stubs/Screen_Stubs.h"

#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics_API/Graphics_API.h"

// TODO(the window-and-input issue): the window layer replaces these bodies.
namespace {
TWindowViewRegion ScreenStubs_regions[32];
}

uint32_t& Window_ColourStore()
{
    static uint32_t colour = 0xFF000000u;
    return colour;
}

uint32_t Window_GetColour()
{
    return Window_ColourStore() & 0xFFFFFFu;
}

void Window_GetAppSurfaceRect(int& left, int& top, int& right, int& bottom)
{
    const int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    left = top = 0;
    right = w;
    bottom = h;
    const TAppSurfaceState& app = GR_AppSurface();
    if (!GR_D3D_GetKeepAspect() || !app.enabled || app.width <= 0 || app.height <= 0) return;
    float x, y, dw, dh;
    GR_LetterboxRect(app.width, app.height, w, h, true, x, y, dw, dh);
    left = int(x);
    top = int(y);
    right = int(x + dw);
    bottom = int(y + dh);
}

void Window_SetViewRegion(int index, const TWindowViewRegion& region)
{
    if (index < 0 || index >= 32) return;
    ScreenStubs_regions[index] = region;
    ScreenStubs_regions[index].used = true;
}

void Window_ClearViewRegion(int index)
{
    if (index >= 0 && index < 32) ScreenStubs_regions[index].used = false;
}

const TWindowViewRegion* Window_GetViewRegion(int index)
{
    return index >= 0 && index < 32 ? &ScreenStubs_regions[index] : nullptr;
}

TGUISettings& Display_GUISettings()
{
    static TGUISettings settings;
    return settings;
}

void Display_GetSize(int& width, int& height)
{
    width = 1920;
    height = 1080;
}

int Window_GetGameAreaWidth()
{
    return GR_Window_GetWidth();
}

int Window_GetGameAreaHeight()
{
    return GR_Window_GetHeight();
}

int32_t& Window_CursorSprite()
{
    static int32_t sprite = -1;
    return sprite;
}

float& Window_CursorImage()
{
    static float image = 0;
    return image;
}
