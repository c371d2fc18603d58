#pragma once

#include <cstdint>

struct Matrix;

// Draws one whole frame of the running room between the frame's begin and end: the views
// through their cameras into the application surface, the surface onto the window, then the
// GUI events. Called once per step by the frame step when drawing is enabled.
void GR_DrawScreen();

// The application surface: its settings and its state between frames.
struct TAppSurfaceState
{
    bool enabled = true;
    bool active = true;  // enabled as it was when the previous frame was drawn
    int32_t width = 640, height = 480;
    int32_t restoreWidth = 640, restoreHeight = 480;
    int32_t createdWidth = 0, createdHeight = 0;
    bool resizePending = false;
    int32_t pendingWidth = 0, pendingHeight = 0;
    bool drawAutomatically = true;
};
TAppSurfaceState& GR_AppSurface();
// Start values after the header is read: the default window size.
void GR_AppSurface_Reset(int width, int height);
// application_surface_enable (on when the argument is above 0.5).
void GR_AppSurface_Enable(bool on);
void GR_AppSurface_DrawEnable(bool on);
// surface_resize of the application surface: applied at the next frame.
void GR_AppSurface_RequestResize(int width, int height);

// Per-frame view update: cameras or views follow their targets; the window's view regions
// and the port scale are refreshed.
void GR_UpdateViews();
// Draws the surface onto the current target, letterboxed when keepAspect is on.
void GR_DrawAppSurface(int id, float x, float y, float width, float height, bool keepAspect,
                       bool resetStates);
// The placement of a surfaceWidth x surfaceHeight image in a targetWidth x targetHeight area.
void GR_LetterboxRect(int surfaceWidth, int surfaceHeight, int targetWidth, int targetHeight, bool keepAspect,
                      float& x, float& y, float& width, float& height);
// Window-space drawing for the GUI events.
void GR_SetupGUIPass();
void GR_ApplyGUIView();
// Window pixels to GUI coordinates, as the last GUI pass set it up (row vectors, p' = p x M).
const Matrix& GR_GetWindowToGUIMatrix();
// At room start: the render size becomes the room's (or its views' ports') size.
void GR_FitRenderSizeToRoom();

// Flags the surface stack and the drawing read while a frame is drawn.
bool GR_IsGUIPass();
// Tests: marks the GUI pass as running without drawing a frame.
void GR_SetupGUIPassFlagForTest(bool on);
int32_t GR_CurrentView();
void GR_GetPortScale(float& x, float& y);
// Microseconds spent in clears and in popping the application surface this frame.
int64_t GR_DrawingTime();
void GR_AddDrawingTime(int64_t us);
