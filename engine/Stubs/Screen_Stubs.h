#pragma once

#include <cstdint>

// What the screen drawing needs of the window and input layer: the window colour, the view
// regions for mouse mapping, the GUI settings, the mouse and the cursor sprite.
// TODO(the window-and-input issue): the window layer replaces these; the GUI settings are the
// surfaces-and-GPU issue's.

// The window colour with red in the low byte and no alpha byte.
uint32_t Window_GetColour();
// Where Window_SetColour keeps the colour (alpha byte forced on).
uint32_t& Window_ColourStore();
// The application surface's rectangle in the window: letterboxed when the game keeps its
// aspect ratio and the application surface is on, else the whole window.
void Window_GetAppSurfaceRect(int& left, int& top, int& right, int& bottom);

struct TWindowViewRegion
{
    bool used = false;
    int32_t portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0, angle = 0;
    int32_t surface = -1, camera = -1;
};
void Window_SetViewRegion(int index, const TWindowViewRegion& region);
void Window_ClearViewRegion(int index);
const TWindowViewRegion* Window_GetViewRegion(int index);  // null from 32 on

// display_set_gui_size and display_set_gui_maximise.
constexpr float kGUINoOffset = 2147483648.0f;
struct TGUISettings
{
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = kGUINoOffset, yoffset = kGUINoOffset;
};
TGUISettings& Display_GUISettings();
void Display_GetSize(int& width, int& height);

int Window_GetGameAreaWidth();
int Window_GetGameAreaHeight();

// The sprite used as the mouse cursor (-1 none) and its image.
int32_t& Window_CursorSprite();
float& Window_CursorImage();
