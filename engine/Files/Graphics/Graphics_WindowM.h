#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TDisplayRect;
struct TWindowEvent;

// The game window's state and operations: the event pump's window procedure, size and full
// screen, caption, colour, cursor, size limits, and the mapping of window points to rooms.
// Main thread only.

// Back to the state at program start (focus on, no size seen yet, cursor shown).
void Window_ResetState();
// The client size the window opens at: the header's size fitted to a screenWidth x
// screenHeight screen (info flag 0x10 keeps the aspect ratio; 0x4000 asks for no border, so
// no caption height is taken off the screen's).
void Window_FitToScreen(int& width, int& height, int screenWidth, int screenHeight, uint32_t infoFlags);
// The caption bar and two frame edges taken off the screen's height for a bordered window.
constexpr int kWindowCaptionAllowance = 31;

// One event of the pump, as the window procedure handles it.
void Window_HandleEvent(const TWindowEvent& event);
// keyboard_key_press and its kin: the event is delivered by our own pump at its next drain,
// before the system's events; nothing reaches other programs.
void Window_PostSyntheticEvent(const TWindowEvent& event);
// A system event taken before the main loop's pump ran (at the window's first showing) waits
// in the same queue, behind the game's own.
void Window_HoldForPump(const TWindowEvent& event);
bool Window_TakeSyntheticEvent(TWindowEvent& out);
// Shows the window and raises it over the others (the debugger calls it when it pauses).
void Window_BringToFront();
// The focus flag: set at program start and following the window's focus and activation
// events (a per-process flag); the frame step's freeze and the gamepads read it.
bool Window_GetFocusFlag();
// Whether the game window holds the system's keyboard focus at this moment (false without a
// window).
bool Window_HasFocus();
// The sizes the header asked for (the game area), set at window creation.
void Window_SetGameArea(int width, int height);
int Window_GetGameAreaWidth();
int Window_GetGameAreaHeight();

int Window_GetWidth();
int Window_GetHeight();
int Window_GetX();
int Window_GetY();
bool Window_GetFullscreen();
void Window_SetFullscreen(bool on);
void Window_SetPosition(int x, int y);
void Window_SetSize(int width, int height);
void Window_SetRectangle(int x, int y, int width, int height);
void Window_Center();
// Sets the caption; a null or empty text gives the empty caption.
void Window_SetCaption(const char* caption, bool force = false);
const char* Window_GetCaption();
// The colour with red in the low byte; stored with the alpha byte on.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
uint32_t& Window_ColourStore();
void Window_SetCursor(int constant);
int Window_GetCursor();
void Window_SetMinWidth(int value);
void Window_SetMaxWidth(int value);
void Window_SetMinHeight(int value);
void Window_SetMaxHeight(int value);
// Moves the mouse to a client point, only while the window has the focus.
void Window_SetMousePos(int x, int y);
// The sprite used as the mouse cursor (-1 none) and its image.
int32_t& Window_CursorSprite();
float& Window_CursorImage();

// The application surface's rectangle in the window (edges): letterboxed when the game keeps
// its aspect ratio and the application surface is on, else the whole back buffer.
void Window_GetAppSurfaceRect(int& left, int& top, int& right, int& bottom);

// The views drawn in the last frame, for mapping window points to rooms.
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
void Window_ResetViewMappings();

// Window client pixels to room coordinates, through the views of the last frame when any
// visible view draws to the screen, else scaled over the whole room.
void Window_ToRoomCoords(int x, int y, int& rx, int& ry);
// The same through one view; nothing changes when the view is not mapped.
void Window_ToRoomCoordsInView(int view, int x, int y, int& rx, int& ry);
void Window_FromRoomCoordsInView(int view, float rx, float ry, int& x, int& y);
// The view whose region holds the point, or -1.
int Window_ViewAtPoint(int x, int y);

// The desktop rectangle of every display, eight reals each in out: the part of the rectangle
// (x1, y1)-(x2, y2) on that display (all 0 when they do not meet), then the display's left,
// top, right and bottom. The number of displays; 0 and nothing in out when they are unknown.
int Window_GetMonitorRects(double x1, double y1, double x2, double y2, std::vector<double>& out);
// The same over given display rectangles.
void Window_VisibleRects(double x1, double y1, double x2, double y2,
                         const std::vector<TDisplayRect>& displays, std::vector<double>& out);

// The desktop's size; render sizes are capped by it.
void Display_GetSize(int& width, int& height);

// The frame loop's display reset: counts the countdown down once per frame, applying the
// pending window size while it runs, and resets the display on the frame it reaches 1.
void GR_D3D_ServiceResetCountdown();
