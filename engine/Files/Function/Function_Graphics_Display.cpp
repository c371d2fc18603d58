// The display, window and screen-capture members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/IO/IO_Input.h"
#include "Platform/Timing.h"
#include "os/Window.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {
// Shared exit for the numeric results below. Callers hand over ints and 0/1 flags, which widen to
// double here, so scripts receive these answers as reals. A 32-bit int survives that conversion
// exactly.
void FunctionGraphicsDisplay_Real(RValue& r, double v)
{
    RValue_SetReal(&r, v);
}

void F_display_get_width(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Both sizes come from a single call, so the width getter also needs a height to receive the
    // half it drops. The zeros are the result if Display_GetSize leaves its outputs untouched.
    int w = 0, h = 0;
    Display_GetSize(w, h);
    FunctionGraphicsDisplay_Real(r, w);
}
void F_display_get_height(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    int w = 0, h = 0;
    Display_GetSize(w, h);
    FunctionGraphicsDisplay_Real(r, h);
}
void F_display_get_colordepth(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const IWindow* w = Window_Get();
    // A missing window counts as 0 bits, and the next line turns zero or less into -1. A script
    // therefore sees 32 for a 32-bit display and -1 when the depth cannot be told, never 0.
    const int bits = w ? w->DisplayBitsPerPixel() : 0;
    FunctionGraphicsDisplay_Real(r, bits > 0 ? bits : -1);
}
void F_display_get_frequency(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const IWindow* w = Window_Get();
    // Same rule as the colour depth: no window, or a rate of zero or less, ends up as -1.
    const int hz = w ? w->DisplayRefreshRate() : 0;
    FunctionGraphicsDisplay_Real(r, hz > 0 ? hz : -1);
}

// A display-mode request goes to the window's full-screen mode; the desktop keeps its own.
// The display is reset whether or not the mode was accepted.
void FunctionGraphicsDisplay_SetMode(RValue& r, int w, int h, int hz, int bits)
{
    IWindow* window = Window_Get();
    // The null test comes first, so without a window no request is made and the script gets 0. The
    // reset below runs in that case too.
    const bool ok = window && window->RequestDisplayMode(w, h, hz, bits);
    GR_D3D_ResetDisplay();
    FunctionGraphicsDisplay_Real(r, ok ? 1 : 0);
}
void F_display_set_size(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Only a size is given, so rate and depth go in as 0. A call with 800 and 600 becomes the
    // request (800, 600, 0, 0). The two setters that follow use the same scheme, filling just
    // their own slot.
    FunctionGraphicsDisplay_SetMode(r, Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), 0, 0);
}
void F_display_set_colordepth(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsDisplay_SetMode(r, 0, 0, 0, Arg_GetInt32(a, 0));
}
void F_display_set_frequency(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsDisplay_SetMode(r, 0, 0, Arg_GetInt32(a, 0), 0);
}
void F_display_set_all(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The script's order is width, height, frequency, colour depth, which matches
    // FunctionGraphicsDisplay_SetMode, so the arguments pass straight through. Keep both in step
    // when changing either.
    FunctionGraphicsDisplay_SetMode(r, Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2),
                                    Arg_GetInt32(a, 3));
}
void F_display_test_all(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const IWindow* window = Window_Get();
    // Asks about a mode without requesting it: unlike FunctionGraphicsDisplay_SetMode, it neither
    // changes the window's mode nor resets the display. No window answers 0.
    FunctionGraphicsDisplay_Real(r, window && window->TestDisplayMode(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1),
                                                                      Arg_GetInt32(a, 2), Arg_GetInt32(a, 3))
                                        ? 1
                                        : 0);
}
// Takes effect at the next pass of the main loop.
void F_display_reset(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int aa = Arg_GetInt32(a, 0);
    // The requested level is kept only if it shares a bit with the supported mask, otherwise
    // antialiasing is turned off. With a mask of 6, a request for 4 stays 4 (4 & 6 = 4), while 8
    // becomes 0 (8 & 6 = 0). The result is not reported to the script.
    GR_D3D_SetAALevel((uint32_t(aa) & GR_D3D_GetMSAAMask()) != 0 ? aa : 0);
    GR_D3D_SetVsync(Arg_GetBool(a, 1));
    // Set after the level and vsync are stored, so that the later reset finds the new settings.
    // The mode setters above differ: they reset the display inside the call.
    g_framePacing.displayResetCountdown = 1;
}
void F_display_mouse_get_x(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    int x = 0, y = 0;
    // The window reports both coordinates together and only x is returned. Without a window the
    // answer is 0, which a script cannot tell from a pointer at desktop x 0.
    if (const IWindow* w = Window_Get()) w->GetCursorScreenPosition(x, y);
    FunctionGraphicsDisplay_Real(r, x);
}
void F_display_mouse_get_y(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    int x = 0, y = 0;
    if (const IWindow* w = Window_Get()) w->GetCursorScreenPosition(x, y);
    FunctionGraphicsDisplay_Real(r, y);
}
// Desktop coordinates, moved through the client area the pointer can be placed in.
void F_display_mouse_set(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    IWindow* w = Window_Get();
    // Without a window there is no origin to measure from, so the pointer stays where it is.
    if (!w) return;
    int wx = 0, wy = 0;
    w->GetPosition(wx, wy);
    // WarpMouse takes a position relative to the window, so the window's own position is
    // subtracted. With the window at (100, 50), a desktop target of (300, 200) becomes (200, 150).
    w->WarpMouse(Arg_GetInt32(a, 0) - wx, Arg_GetInt32(a, 1) - wy);
}
void F_display_set_timing_method(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int m = Arg_GetInt32(a, 0);
    // Values other than 0 and 1 are ignored, leaving the earlier method in force.
    if (m != 0 && m != 1) return;
    // The script's number is stored inverted: method 0 sets the flag and method 1 clears it. The
    // getter below reverses this, so a script reads back the number it set.
    g_framePacing.sleepTimingMethod = m == 0;
}
void F_display_get_timing_method(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, g_framePacing.sleepTimingMethod ? 0 : 1);
}
void F_display_set_sleep_margin(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The value is read as 64-bit and clamped before it is stored, so the getter returns the
    // margin in force, which may differ from the one requested.
    SleepMargin = Timing_ClampSleepMargin(Arg_GetInt64(a, 0));
}
void F_display_get_sleep_margin(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, SleepMargin);
}

// ---- window ----
void F_window_get_visible(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetVisible() ? 1 : 0);
}
void F_window_set_fullscreen(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetFullscreen(Arg_GetBool(a, 0));
}
void F_window_get_fullscreen(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetFullscreen() ? 1 : 0);
}
void F_window_set_caption(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // A null string leaves the caption as it was.
    if (const char* text = Arg_GetString(a, 0)) Window_SetCaption(text, false);
}
void F_window_get_caption(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    const char* text = Window_GetCaption();
    // The result slot is released before the string is created in it, so a value it already holds
    // is not simply overwritten. A null caption is returned as an empty string, so the script gets
    // a string either way.
    RValue_Free(&r);
    RValue_CreateString(&r, text ? text : "");
}
void F_window_set_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Read as unsigned, so a colour with its top bit set does not turn into a negative number on
    // the way.
    Window_SetColour(Arg_GetUInt32(a, 0));
}
void F_window_get_colour(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetColour());
}
void F_window_set_cursor(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetCursor(Arg_GetInt32(a, 0));
}
void F_window_get_cursor(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetCursor());
}
void F_window_set_min_width(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetMinWidth(Arg_GetInt32(a, 0));
}
void F_window_set_max_width(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetMaxWidth(Arg_GetInt32(a, 0));
}
void F_window_set_min_height(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetMinHeight(Arg_GetInt32(a, 0));
}
void F_window_set_max_height(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetMaxHeight(Arg_GetInt32(a, 0));
}
void F_window_set_position(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetPosition(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1));
}
void F_window_set_size(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetSize(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1));
}
void F_window_set_rectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetRectangle(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3));
}
void F_window_center(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Window_Center();
}
void F_window_get_x(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetX());
}
void F_window_get_y(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetY());
}
void F_window_get_width(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetWidth());
}
void F_window_get_height(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetHeight());
}
// One output: the display the window is on, with the desktop at its top-left corner.
void F_window_get_visible_rects(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Every display the window layer knows, eight values each.
    std::vector<double> rects;
    // The arguments are the script's rectangle as x1, y1, x2, y2. The list is flat, so two
    // displays give an array of 16 numbers, and its length divided by eight is the display count.
    if (Window_GetMonitorRects(Arg_GetReal(a, 0), Arg_GetReal(a, 1), Arg_GetReal(a, 2), Arg_GetReal(a, 3),
                               rects) > 0) {
        Function_ReturnRealArray(r, int(rects.size()), rects.data());
        return;
    }
    // No display known (no window yet): the desktop size as one display at the origin.
    int dw = 0, dh = 0;
    Display_GetSize(dw, dh);
    const double x1 = Arg_GetReal(a, 0), y1 = Arg_GetReal(a, 1), x2 = Arg_GetReal(a, 2),
                 y2 = Arg_GetReal(a, 3);
    // Overlap of the script's rectangle with the desktop: the larger of the left and top edges,
    // the smaller of the right and bottom ones. On a 1920 by 1080 desktop, (-100, 50) to (500,
    // 2000) is cut to (0, 50) to (500, 1080).
    const double l = std::max(x1, 0.0), t = std::max(y1, 0.0), rr = std::min(x2, double(dw)),
                 b = std::min(y2, double(dh));
    // The first four values are the visible part and the last four the display itself, starting at
    // (0, 0).
    double v[8] = {0, 0, 0, 0, 0, 0, double(dw), double(dh)};
    // The comparisons are strict, so a rectangle outside the desktop, or one that merely touches
    // its edge, leaves the visible part as four zeros. With x1 at 1920 on a 1920-wide desktop, l
    // is 1920 and rr at most 1920, so nothing is filled in.
    if (l < rr && t < b) {
        v[0] = l;
        v[1] = t;
        v[2] = rr;
        v[3] = b;
    }
    Function_ReturnRealArray(r, 8, v);
}
void F_window_mouse_get_x(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetMouseWindowX());
}
void F_window_mouse_get_y(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetMouseWindowY());
}
void F_window_mouse_set(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Window_SetMousePos(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1));
}
// Serves both view getters. The mouse position in the window is converted into room coordinates
// through the view named by argument 0; the conversion yields both axes, and the flag picks the
// one to return.
void FunctionGraphicsDisplay_ViewMouse(RValue& r, const RValue* a, bool x)
{
    int rx = 0, ry = 0;
    Window_ToRoomCoordsInView(Arg_GetInt32(a, 0), Window_GetMouseWindowX(), Window_GetMouseWindowY(), rx, ry);
    FunctionGraphicsDisplay_Real(r, x ? rx : ry);
}
void F_window_view_mouse_get_x(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsDisplay_ViewMouse(r, a, true);
}
void F_window_view_mouse_get_y(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsDisplay_ViewMouse(r, a, false);
}
void F_window_views_mouse_get_x(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // This pair takes no view number, so it bypasses FunctionGraphicsDisplay_ViewMouse and takes
    // the coordinate from the window layer directly.
    FunctionGraphicsDisplay_Real(r, Window_GetMouseX(0));
}
void F_window_views_mouse_get_y(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsDisplay_Real(r, Window_GetMouseY(0));
}

// ---- screen capture ----
void FunctionGraphicsDisplay_SaveScreen(const char* file, int x, int y, int w, int h)
{
    TPixelBlock px;
    // The name is tested before the read, so a null name costs no read-back. A failed read writes
    // no file, and the caller is not told.
    if (!file || !GR_D3D_ReadScreenRegion(x, y, w, h, px)) return;
    // Forces the top byte, the alpha, to full while keeping the colour: 0x00123456 becomes
    // 0xFF123456. Without this, alpha left in the frame would make parts of the saved PNG
    // transparent.
    for (uint32_t& p : px.pixels) p |= 0xFF000000u;
    FunctionGraphics_WritePng(file, px);
}
void F_screen_save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int l = 0, t = 0, r = 0, b = 0;
    Window_GetAppSurfaceRect(l, t, r, b);
    // The rectangle arrives as edges while the capture wants a size, hence the subtractions: left
    // 100 and right 900 give a width of 800. Window areas outside the application surface are not
    // saved.
    FunctionGraphicsDisplay_SaveScreen(Arg_GetString(a, 0), l, t, r - l, b - t);
}
void F_screen_save_part(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Argument 0 is the file name, so the region starts at index 1.
    int x = Arg_GetInt32(a, 1), y = Arg_GetInt32(a, 2), w = Arg_GetInt32(a, 3), h = Arg_GetInt32(a, 4);
    if (x < 0) {
        // The width must shrink before x is zeroed, or the amount to remove would be lost. From x
        // = -10 and w = 50 this gives x = 0 and w = 40, so the right edge stays at 40. The y axis
        // works the same way.
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // Cuts the region at the window's right edge: with a 640-pixel window, x = 600 and w = 100
    // leave 40. An x beyond the window makes the width negative, which the last test catches.
    w = std::min(w, Window_GetWidth() - x);
    h = std::min(h, Window_GetHeight() - y);
    // A region with nothing left inside the window writes no file and raises no error.
    if (w > 0 && h > 0) FunctionGraphicsDisplay_SaveScreen(Arg_GetString(a, 0), x, y, w, h);
}

// Each row holds the script name, its handler and the argument count. Handlers index their
// arguments without checking how many came, so the count must cover the highest index read:
// display_set_all reads 0 to 3 and has 4. Names that share FunctionGraphics_Zero have no handler
// of their own here.
const TBuiltinReg kGraphicsDisplayRows[] = {
    {"display_get_width", F_display_get_width, 0},
    {"display_get_height", F_display_get_height, 0},
    {"display_get_colordepth", F_display_get_colordepth, 0},
    {"display_get_frequency", F_display_get_frequency, 0},
    {"display_get_orientation", FunctionGraphics_Zero, 0},
    {"display_set_size", F_display_set_size, 2},
    {"display_set_colordepth", F_display_set_colordepth, 1},
    {"display_set_frequency", F_display_set_frequency, 1},
    {"display_set_all", F_display_set_all, 4},
    {"display_test_all", F_display_test_all, 4},
    {"display_reset", F_display_reset, 2},
    {"display_mouse_get_x", F_display_mouse_get_x, 0},
    {"display_mouse_get_y", F_display_mouse_get_y, 0},
    {"display_mouse_set", F_display_mouse_set, 2},
    {"display_get_windows_vertex_buffer_method", FunctionGraphics_Zero, 0},
    {"display_get_windows_alternate_sync", FunctionGraphics_Zero, 0},
    {"display_set_windows_vertex_buffer_method", FunctionGraphics_Zero, 1},
    {"display_set_windows_alternate_sync", FunctionGraphics_Zero, 1},
    {"display_set_ui_visibility", FunctionGraphics_Zero, 1},
    {"display_set_timing_method", F_display_set_timing_method, 1},
    {"display_get_timing_method", F_display_get_timing_method, 0},
    {"display_set_sleep_margin", F_display_set_sleep_margin, 1},
    {"display_get_sleep_margin", F_display_get_sleep_margin, 0},
};
// Border, icons, stay-on-top, sizing and visibility are the window manager's on this system.
const TBuiltinReg kGraphicsWindowRows[] = {
    {"window_set_visible", FunctionGraphics_Undefined, 1},
    {"window_get_visible", F_window_get_visible, 0},
    {"window_set_fullscreen", F_window_set_fullscreen, 1},
    {"window_get_fullscreen", F_window_get_fullscreen, 0},
    {"window_set_showborder", FunctionGraphics_Undefined, 1},
    {"window_get_showborder", FunctionGraphics_Zero, 0},
    {"window_set_showicons", FunctionGraphics_Undefined, 1},
    {"window_get_showicons", FunctionGraphics_Zero, 0},
    {"window_set_stayontop", FunctionGraphics_Undefined, 1},
    {"window_get_stayontop", FunctionGraphics_Zero, 0},
    {"window_set_sizeable", FunctionGraphics_Undefined, 1},
    {"window_get_sizeable", FunctionGraphics_Zero, 0},
    {"window_set_caption", F_window_set_caption, 1},
    {"window_get_caption", F_window_get_caption, 0},
    {"window_set_cursor", F_window_set_cursor, 1},
    {"window_get_cursor", F_window_get_cursor, 0},
    {"window_set_color", F_window_set_colour, 1},
    {"window_set_colour", F_window_set_colour, 1},
    {"window_get_color", F_window_get_colour, 0},
    {"window_get_colour", F_window_get_colour, 0},
    {"window_set_min_width", F_window_set_min_width, 1},
    {"window_set_max_width", F_window_set_max_width, 1},
    {"window_set_min_height", F_window_set_min_height, 1},
    {"window_set_max_height", F_window_set_max_height, 1},
    {"window_set_position", F_window_set_position, 2},
    {"window_set_size", F_window_set_size, 2},
    {"window_set_rectangle", F_window_set_rectangle, 4},
    {"window_center", F_window_center, 0},
    {"window_default", FunctionGraphics_Undefined, 0},
    {"window_get_x", F_window_get_x, 0},
    {"window_get_y", F_window_get_y, 0},
    {"window_get_width", F_window_get_width, 0},
    {"window_get_height", F_window_get_height, 0},
    {"window_get_visible_rects", F_window_get_visible_rects, 4},
    {"window_mouse_get_x", F_window_mouse_get_x, 0},
    {"window_mouse_get_y", F_window_mouse_get_y, 0},
    {"window_mouse_set", F_window_mouse_set, 2},
    {"window_view_mouse_get_x", F_window_view_mouse_get_x, 1},
    {"window_view_mouse_get_y", F_window_view_mouse_get_y, 1},
    {"window_view_mouse_set", FunctionGraphics_Undefined, 3},
    {"window_views_mouse_get_x", F_window_views_mouse_get_x, 0},
    {"window_views_mouse_get_y", F_window_views_mouse_get_y, 0},
    {"window_views_mouse_set", FunctionGraphics_Undefined, 2},
};
// The part form counts 5 arguments: the file name and then x, y, width and height.
const TBuiltinReg kGraphicsScreenRows[] = {
    {"screen_save", F_screen_save, 1},
    {"screen_save_part", F_screen_save_part, 5},
};
}  // namespace

// The rows live in the unnamed namespace, so other source files reach them through these pairs.
// The length is taken with std::size, so a new row is counted without a second edit.
const TGraphicsTable kGraphicsDisplayBuiltins = {kGraphicsDisplayRows, std::size(kGraphicsDisplayRows)};
const TGraphicsTable kGraphicsWindowBuiltins = {kGraphicsWindowRows, std::size(kGraphicsWindowRows)};
const TGraphicsTable kGraphicsScreenBuiltins = {kGraphicsScreenRows, std::size(kGraphicsScreenRows)};
