/*
 * Turns window events into input state and display changes, and maps window points to room
 * coordinates and back. Window_HandleEvent passes each event to a helper that feeds the IO
 * functions or updates the shared WindowM_state. Size and full-screen changes are not carried out
 * on the spot: they record a pending size or a request and start
 * g_framePacing.displayResetCountdown, which GR_D3D_ServiceResetCountdown runs down before it
 * resets the display. Point mapping depends on WindowM_regions, filled through
 * Window_SetViewRegion, and scales over the whole room when no view qualifies. Caption, cursor and
 * size limits are stored even while there is no window to receive them.
 */
#include "Files/Graphics/Graphics_WindowM.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_UTF8.h"
#include "Files/Support/Support_Zuvo.h"
#include "Files/Function/Function_Game.h"
#include "os/Window.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {
// The defaults here are the start-up state: Window_ResetState assigns a fresh object, so a new
// field needs an initialiser that is right for a new start.
struct TGameWindowState
{
    bool focus = true;  // per process
    bool skipFirstSize = true;
    // Mouse buttons now held; the mouse stays captured while this is above 0.
    int captureCount = 0;
    int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    int cursor = 0;
    std::string caption;
    uint32_t colour = 0xFF000000u;
    int gameAreaWidth = 0, gameAreaHeight = 0;
    // What was last asked for, not what the display does: the two differ until the reset has run.
    bool fullscreenRequested = false;
    int requestedWidth = -1, requestedHeight = -1;  // the last size we asked of the window
    // Index 0 is the lower key code of each pair and index 1 the higher, so one side can be
    // released while the other still counts as held.
    bool altHeld[2] = {}, ctrlHeld[2] = {}, shiftHeld[2] = {};
    int32_t cursorSprite = -1;
    float cursorImage = 0;
};
TGameWindowState WindowM_state;
// Only the first 8 entries take part in the search for the view under a point; the rest are
// reached by passing their index.
TWindowViewRegion WindowM_regions[32];
std::deque<TWindowEvent> WindowM_synthetic;

// The window takes all four limits in one call, so changing one sends the other three again from
// the state.
void WindowM_ApplySizeLimits()
{
    const TGameWindowState& s = WindowM_state;
    if (IWindow* w = Window_Get()) w->SetSizeLimits(s.minWidth, s.minHeight, s.maxWidth, s.maxHeight);
}

// The cursor slot of a cursor constant 0..-22.
TCursorShape WindowM_CursorShape(int constant)
{
    // Indexed by the negated constant: -4 gives entry 4, IBeam. There is no bounds check here, so
    // the caller must keep the constant within 0 to -22, as Window_SetCursor does.
    static const TCursorShape kShapes[23] = {
        TCursorShape::Arrow,    TCursorShape::Hidden, TCursorShape::Arrow,    TCursorShape::Cross,
        TCursorShape::IBeam,    TCursorShape::Hidden, TCursorShape::SizeNESW, TCursorShape::SizeNS,
        TCursorShape::SizeNWSE, TCursorShape::SizeWE, TCursorShape::UpArrow,  TCursorShape::Wait,
        TCursorShape::Hand,     TCursorShape::No,     TCursorShape::No,       TCursorShape::No,
        TCursorShape::No,       TCursorShape::No,     TCursorShape::No,       TCursorShape::AppStarting,
        TCursorShape::Help,     TCursorShape::Hand,   TCursorShape::SizeAll};
    return kShapes[-constant];
}

// Overwrites a countdown already running. A value of 1 resets on the next service call; 10 gives
// nine calls that apply the pending size and resets on the tenth.
void WindowM_RequestReset(int countdown)
{
    g_framePacing.displayResetCountdown = countdown;
}

// A size change the system reports: our own resizes are not user requests.
void WindowM_OnResized(int width, int height)
{
    TGameWindowState& s = WindowM_state;
    if (s.fullscreenRequested) return;
    // This is the echo of a size set by Window_SetSize or already handled below; going on would
    // mark it as the user's and restart the countdown.
    if (width == s.requestedWidth && height == s.requestedHeight) return;
    if (width == GR_D3D_GetBackBufferWidth() && height == GR_D3D_GetBackBufferHeight()) return;
    // Dropped once only: the first size that gets past the tests above does not count as the
    // user's.
    if (s.skipFirstSize) {
        s.skipFirstSize = false;
        return;
    }
    GR_D3D_SetUserSized(true);
    // A size with a zero side cannot be drawn to, so the pending size becomes -1, -1 and the last
    // requested size stays as it was.
    if (width > 0 && height > 0) {
        GR_D3D_SetPendingWindowSize(width, height);
        s.requestedWidth = width;
        s.requestedHeight = height;
    } else {
        GR_D3D_SetPendingWindowSize(-1, -1);
    }
    // Each further size event puts the countdown back to 10, so during a drag the reset waits
    // until the sizes stop changing.
    WindowM_RequestReset(10);
}

// Input is cleared on gain and on loss alike, because a key released while another program is in
// front sends no key-up here and would otherwise stay held.
void WindowM_OnActivate(bool gained)
{
    TGameWindowState& s = WindowM_state;
    IO_ClearKeyboard();
    IO_ClearMouseDevice(0);
    s.altHeld[0] = s.altHeld[1] = s.ctrlHeld[0] = s.ctrlHeld[1] = false;
    s.shiftHeld[0] = s.shiftHeld[1] = false;
    IO_SetShiftHeld(false, false);
    s.focus = gained;
    if (!gained) Zuvo_RegisterPauseEvent();
    // A full-screen game gets out of the way while another program is in front, and comes
    // back when it is chosen again.
    if (IWindow* window = Window_Get(); window && s.fullscreenRequested) {
        if (gained)
            window->Restore();
        else
            window->Minimize();
    }
    // Full screen was asked for but the display is not in it, so the reset is tried again after
    // the countdown.
    if (gained && s.fullscreenRequested && !GR_D3D_IsFullscreen()) {
        g_debugConsole->Output("Trying to reset display as we're not in fullscreen\n");
        WindowM_RequestReset(10);
    }
}

// A close request, or Alt+F4: a game started by another game ends and returns to it, with
// F4 read as pressed; any other game quits.
void WindowM_OnClose()
{
    if (g_runnerSettings.startedByAnotherGame) {
        Game_EndGame();
        IO_KeyDown(115, false);
        return;
    }
    Window_PostQuit();
}

// Control characters arrive as typed text from key-downs, as the system's text input has none.
void WindowM_ControlCharacter(int vk)
{
    // Ctrl with a letter gives the control codes 1 to 26: Ctrl+A is 65 - 65 + 1 = 1 and Ctrl+Z is
    // 26. The letter test relies on key codes for letters being the capitals.
    const TGameWindowState& s = WindowM_state;
    if (vk == 8 || vk == 9 || vk == 13 || vk == 27)
        IO_CharTyped(uint32_t(vk));
    else if ((s.ctrlHeld[0] || s.ctrlHeld[1]) && vk >= 'A' && vk <= 'Z')
        IO_CharTyped(uint32_t(vk - 'A' + 1));
}

// Alt and Ctrl are reported twice, once under the code shared by both sides and once under the
// side's own code. Shift is reported only under the shared code, with its sides passed through
// IO_SetShiftHeld first. Codes outside 1 to 255 are dropped.
void WindowM_KeyDown(const TWindowEvent& e)
{
    TGameWindowState& s = WindowM_state;
    const int vk = e.key;
    if (vk <= 0 || vk > 255) return;
    const bool alt = s.altHeld[0] || s.altHeld[1];
    if (vk == 164 || vk == 165) {
        s.altHeld[vk - 164] = true;
        IO_KeyDown(18, e.repeat);
        IO_KeyDown(vk, e.repeat);
    } else if (vk == 162 || vk == 163) {
        s.ctrlHeld[vk - 162] = true;
        IO_KeyDown(17, e.repeat);
        IO_KeyDown(vk, e.repeat);
    } else if (vk == 160 || vk == 161) {
        s.shiftHeld[vk - 160] = true;
        IO_SetShiftHeld(s.shiftHeld[0], s.shiftHeld[1]);
        IO_KeyDown(16, e.repeat);
    } else if (vk == 115 && alt) {
        // The key is not passed on as a press here; a repeat is swallowed too, so holding the keys
        // asks to close only once.
        if (!e.repeat) WindowM_OnClose();
    } else {
        IO_KeyDown(vk, e.repeat);
        // Alt+Enter switches full screen when the game allows it; Enter still reaches the game.
        if (vk == 13 && alt && !e.repeat && g_options.altEnterFullscreen)
            Window_SetFullscreen(!Window_GetFullscreen());
        // Runs for repeats as well, so a held Backspace keeps typing its character.
        WindowM_ControlCharacter(vk);
    }
}

// Mirrors WindowM_KeyDown: the same codes must be released as were pressed, or a key would stay
// down for the game.
void WindowM_KeyUp(const TWindowEvent& e)
{
    TGameWindowState& s = WindowM_state;
    const int vk = e.key;
    if (vk <= 0 || vk > 255) return;
    if (vk == 164 || vk == 165) {
        s.altHeld[vk - 164] = false;
        IO_KeyUp(18);
        IO_KeyUp(vk);
    } else if (vk == 162 || vk == 163) {
        s.ctrlHeld[vk - 162] = false;
        IO_KeyUp(17);
        IO_KeyUp(vk);
    } else if (vk == 160 || vk == 161) {
        s.shiftHeld[vk - 160] = false;
        IO_SetShiftHeld(s.shiftHeld[0], s.shiftHeld[1]);
        IO_KeyUp(16);
    } else {
        IO_KeyUp(vk);
    }
}

// The mouse is captured from the first button down to the last one up, so a drag that leaves the
// window still delivers its release. With two buttons down the count is 2, and letting go of one
// leaves 1 and the capture in place.
void WindowM_MouseButton(const TWindowEvent& e, bool down)
{
    TGameWindowState& s = WindowM_state;
    if (e.button < 1 || e.button > 3) return;
    IWindow* window = Window_Get();
    if (down) {
        if (++s.captureCount == 1 && window) window->CaptureMouse(true);
        IO_MouseDown(e.button, e.a, e.b);
    } else {
        // A release with no matching press would take the count to -1; without the clamp the next
        // press would bring it to 0 rather than 1 and capture nothing.
        if (--s.captureCount <= 0) {
            s.captureCount = 0;
            if (window) window->CaptureMouse(false);
        }
        IO_MouseUp(e.button, e.a, e.b);
    }
}

// UTF8_DecodeChar moves the pointer past each character it reads, which is what ends the loop.
// Text after an embedded zero byte is not typed.
void WindowM_Text(const std::string& text)
{
    const char* p = text.c_str();
    while (*p) IO_CharTyped(UTF8_DecodeChar(&p));
}

// Surface pixels of a window point (the port-extent scale applied).
void WindowM_SurfacePixels(int x, int y, int& px, int& py)
{
    int left, top, right, bottom;
    Window_GetAppSurfaceRect(left, top, right, bottom);
    const TAppSurfaceState& app = GR_AppSurface();
    float kx = 1, ky = 1;
    GR_GetPortScale(kx, ky);
    const int bw = GR_D3D_GetBackBufferWidth(), bh = GR_D3D_GetBackBufferHeight();
    // The bars on both sides are taken to be equal, so the drawn width is the back buffer less
    // twice the left edge. With a 1280 buffer, left at 160, a 480 wide surface and a port scale of
    // 1, the factor is 480 / 960 = 0.5 and x = 400 gives (400 - 160) * 0.5 = 120.
    const float dw = float(bw - 2 * left), dh = float(bh - 2 * top);
    const float sx = dw != 0 && kx != 0 ? float(app.width) / dw / kx : 1.0f;
    const float sy = dh != 0 && ky != 0 ? float(app.height) / dh / ky : 1.0f;
    px = int(sx * float(x - left));
    py = int(sy * float(y - top));
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int WindowM_Nearest(double z)
{
    return int(std::nearbyint(z));
}

// Whether view i takes part in the mouse mapping: mapped, visible and drawn to the screen.
bool WindowM_ScreenView(const CRoom* room, int i)
{
    // Reads the room's view array, so i must be one of its views; the caller stays within 0 to 7.
    const TWindowViewRegion& r = WindowM_regions[i];
    return r.used && room->m_views[i].visible && r.surface == -1;
}

// The search of Window_ToRoomCoords and Window_ViewAtPoint; -1 when no view accepts, with
// the results of the last view tried.
int WindowM_SearchViews(int x, int y, int& rx, int& ry, bool& anyView)
{
    anyView = false;
    const CRoom* room = Room_Current();
    if (!room) return -1;
    // Settled before the search so that the caller can tell "no view to search" from "views
    // searched, point in none".
    for (int i = 0; i < 8; ++i) anyView = anyView || WindowM_ScreenView(room, i);
    if (!anyView) return -1;
    // Goes from the highest index down, so where views overlap the higher one wins, and a miss
    // leaves the coordinates of the lowest view tried.
    for (int view = 7; view >= 0; --view) {
        if (!WindowM_ScreenView(room, view)) continue;
        const TWindowViewRegion& r = WindowM_regions[view];
        Window_ToRoomCoordsInView(view, x, y, rx, ry);
        // With version2 the point is tested against the port in surface pixels, otherwise the room
        // point against the view's unrotated rectangle. Both tests leave out the far edge: of
        // ports at 0 to 320 and 320 to 640, pixel 320 belongs to the second.
        if (g_loader.version2) {
            int px, py;
            WindowM_SurfacePixels(x, y, px, py);
            if (px >= r.portX && px < r.portX + r.portWidth && py >= r.portY && py < r.portY + r.portHeight)
                return view;
        } else if (float(rx) >= r.viewX && float(rx) < r.viewX + r.viewWidth && float(ry) >= r.viewY &&
                   float(ry) < r.viewY + r.viewHeight) {
            return view;
        }
    }
    return -1;
}
}  // namespace

void Window_ResetState()
{
    WindowM_state = TGameWindowState();
    WindowM_synthetic.clear();
    Window_ResetViewMappings();
}

// Width is fitted first and height second, each using the sizes left by the step before. Keeping
// the aspect, 2560 x 1440 on a 1920 x 1080 screen becomes 1920 x 1080; with a border only 1080 -
// 31 = 1049 is available, so the width shrinks again to int(1049 / 1080 * 1920) = 1864.
void Window_FitToScreen(int& w, int& h, int screenWidth, int screenHeight, uint32_t f)
{
    const bool keepAspect = (f & 0x10) != 0;
    if (w > screenWidth && w > 0) {
        // The other side must be worked out before this one is overwritten, as the ratio needs the
        // old value.
        if (keepAspect) h = int(float(screenWidth) / float(w) * float(h));
        w = screenWidth;
    }
    const int available = (f & 0x4000) ? screenHeight : screenHeight - kWindowCaptionAllowance;
    if (h > available && h > 0) {
        if (keepAspect) w = int(float(available) / float(h) * float(w));
        h = available;
    }
}

// Handles system events and queued ones alike; kinds not listed are ignored.
void Window_HandleEvent(const TWindowEvent& e)
{
    switch (e.kind) {
        case TWindowEvent::Resized:
            WindowM_OnResized(e.a, e.b);
            break;
        case TWindowEvent::FocusGained:
            WindowM_OnActivate(true);
            break;
        case TWindowEvent::FocusLost:
            WindowM_OnActivate(false);
            break;
        case TWindowEvent::CloseRequested:
            WindowM_OnClose();
            break;
        case TWindowEvent::KeyDown:
            WindowM_KeyDown(e);
            break;
        case TWindowEvent::KeyUp:
            WindowM_KeyUp(e);
            break;
        case TWindowEvent::Text:
            WindowM_Text(e.text);
            break;
        case TWindowEvent::MouseMove:
            IO_MouseMove(e.a, e.b);
            break;
        case TWindowEvent::MouseDown:
            WindowM_MouseButton(e, true);
            break;
        case TWindowEvent::MouseUp:
            WindowM_MouseButton(e, false);
            break;
        case TWindowEvent::MouseWheel:
            // Only the sign counts: one event is one wheel step, however large its value.
            if (e.b > 0)
                IO_WheelUp();
            else if (e.b < 0)
                IO_WheelDown();
            break;
        default:
            break;
    }
}

void Window_PostSyntheticEvent(const TWindowEvent& event)
{
    Window_HoldForPump(event);
}

// When the queue is full the new event is dropped without notice and the older ones keep their
// order.
void Window_HoldForPump(const TWindowEvent& event)
{
    // A script in a loop must not grow the queue without bound.
    if (WindowM_synthetic.size() < 1024) WindowM_synthetic.push_back(event);
}

// First in, first out. When the queue is empty, out is left untouched.
bool Window_TakeSyntheticEvent(TWindowEvent& out)
{
    if (WindowM_synthetic.empty()) return false;
    out = WindowM_synthetic.front();
    WindowM_synthetic.pop_front();
    return true;
}

bool Window_GetFocusFlag()
{
    return WindowM_state.focus;
}

bool Window_HasFocus()
{
    const IWindow* window = Window_Get();
    return window && window->HasKeyboardFocus();
}

void Window_BringToFront()
{
    IWindow* window = Window_Get();
    if (!window) return;
    window->Show();
    window->Focus();
}

void Window_SetGameArea(int width, int height)
{
    WindowM_state.gameAreaWidth = width;
    WindowM_state.gameAreaHeight = height;
}
// A game area of 0 or less counts as not set, and each side falls back on its own.
int Window_GetGameAreaWidth()
{
    return WindowM_state.gameAreaWidth > 0 ? WindowM_state.gameAreaWidth : GR_Window_GetWidth();
}
int Window_GetGameAreaHeight()
{
    return WindowM_state.gameAreaHeight > 0 ? WindowM_state.gameAreaHeight : GR_Window_GetHeight();
}

// The client size; without the game window, the size the graphics back end draws for.
int Window_GetWidth()
{
    int w = GR_Window_GetWidth(), h = 0;
    if (IWindow* window = Window_Get()) window->GetSize(w, h);
    return w;
}
int Window_GetHeight()
{
    int w = 0, h = GR_Window_GetHeight();
    if (IWindow* window = Window_Get()) window->GetSize(w, h);
    return h;
}
int Window_GetX()
{
    int x = 0, y = 0;
    if (IWindow* window = Window_Get()) window->GetPosition(x, y);
    return x;
}
int Window_GetY()
{
    int x = 0, y = 0;
    if (IWindow* window = Window_Get()) window->GetPosition(x, y);
    return y;
}

// Gives the request, so it changes as soon as Window_SetFullscreen is called, before the display
// has followed. Toggling by its negation therefore works even twice before a reset.
bool Window_GetFullscreen()
{
    return WindowM_state.fullscreenRequested;
}

void Window_SetFullscreen(bool on)
{
    TGameWindowState& s = WindowM_state;
    if (on == s.fullscreenRequested) return;
    // The windowed size to come back to is kept by the display reset itself.
    s.fullscreenRequested = on;
    // The request must be in place before the countdown is serviced; at 1 the next service call
    // resets with no settling time.
    GR_D3D_SetFullscreenRequest(on);
    WindowM_RequestReset(1);
}

void Window_SetPosition(int x, int y)
{
    if (WindowM_state.fullscreenRequested) return;
    if (IWindow* window = Window_Get()) window->SetPosition(x, y);
}

// Only records the size and starts the countdown; the window itself changes when
// GR_D3D_ServiceResetCountdown applies it. Sizes of 0 or less are ignored.
void Window_SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    TGameWindowState& s = WindowM_state;
    GR_D3D_SetPendingWindowSize(width, height);
    GR_D3D_SetUserSized(false);
    // Remembered so that WindowM_OnResized takes the resulting size event for our own.
    s.requestedWidth = width;
    s.requestedHeight = height;
    // The pending size is already stored, so in full screen it is kept without forcing a reset.
    if (s.fullscreenRequested || (width == Window_GetWidth() && height == Window_GetHeight())) return;
    int& countdown = g_framePacing.displayResetCountdown;
    // A countdown of 1 is left alone, so that a reset due on the next call, such as a full-screen
    // switch, is not put off; one longer than 10 is not cut short.
    if (countdown != 1 && countdown <= 10) countdown = 10;
}

void Window_SetRectangle(int x, int y, int width, int height)
{
    // Window_SetSize turns the user-sized flag off, so the flag can only be set after it.
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    // The window is placed already: the reset must not centre it again.
    GR_D3D_SetUserSized(true);
}

void Window_Center()
{
    if (WindowM_state.fullscreenRequested) return;
    IWindow* window = Window_Get();
    int dw = 0, dh = 0;
    if (!window || !window->GetDisplaySize(dw, dh)) return;
    // A 1280 x 720 window on a 1920 x 1080 display goes to (320, 180); one larger than the display
    // gets a negative position.
    window->SetPosition((dw - Window_GetWidth()) / 2, (dh - Window_GetHeight()) / 2);
}

void Window_SetCaption(const char* caption, bool)
{
    // Every game may set its caption: the loader does not keep the header's mode value.
    WindowM_state.caption = caption ? caption : "";
    if (IWindow* window = Window_Get()) window->SetCaption(WindowM_state.caption);
}
// The pointer leads into the stored string and lasts only until the caption is next set or the
// state is reset.
const char* Window_GetCaption()
{
    return WindowM_state.caption.c_str();
}

// Direct access to the stored value, alpha byte included; a write through it skips the forced
// alpha of Window_SetColour.
uint32_t& Window_ColourStore()
{
    return WindowM_state.colour;
}
void Window_SetColour(uint32_t colour)
{
    // 0x123456 is stored as 0xFF123456, and Window_GetColour hands back 0x123456.
    WindowM_state.colour = 0xFF000000u | (colour & 0xFFFFFFu);
}
uint32_t Window_GetColour()
{
    return WindowM_state.colour & 0xFFFFFFu;
}

void Window_SetCursor(int constant)
{
    WindowM_state.cursor = constant;
    // Values outside the table are still remembered for Window_GetCursor, but must not reach
    // WindowM_CursorShape, which would read past its array.
    if (constant > 0 || constant < -22) return;
    if (!g_options.showCursor) return;
    if (IWindow* window = Window_Get()) window->SetCursorShape(WindowM_CursorShape(constant));
}
int Window_GetCursor()
{
    return WindowM_state.cursor;
}

void Window_SetMinWidth(int value)
{
    WindowM_state.minWidth = value;
    WindowM_ApplySizeLimits();
}
void Window_SetMaxWidth(int value)
{
    WindowM_state.maxWidth = value;
    WindowM_ApplySizeLimits();
}
void Window_SetMinHeight(int value)
{
    WindowM_state.minHeight = value;
    WindowM_ApplySizeLimits();
}
void Window_SetMaxHeight(int value)
{
    WindowM_state.maxHeight = value;
    WindowM_ApplySizeLimits();
}

void Window_SetMousePos(int x, int y)
{
    if (!WindowM_state.focus) return;
    if (IWindow* window = Window_Get()) window->WarpMouse(x, y);
}

int32_t& Window_CursorSprite()
{
    return WindowM_state.cursorSprite;
}
float& Window_CursorImage()
{
    return WindowM_state.cursorImage;
}

void Window_GetAppSurfaceRect(int& left, int& top, int& right, int& bottom)
{
    const int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    // The full window is the answer unless letterboxing applies, so every edge is set before the
    // early return.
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

// Stores a copy and marks it used whatever the caller's flag says. An index outside 0 to 31 is
// ignored.
void Window_SetViewRegion(int index, const TWindowViewRegion& region)
{
    if (index < 0 || index >= 32) return;
    WindowM_regions[index] = region;
    WindowM_regions[index].used = true;
}

void Window_ClearViewRegion(int index)
{
    if (index >= 0 && index < 32) WindowM_regions[index].used = false;
}

// An entry that was cleared or never set still gives a pointer, so the caller must check its used
// flag.
const TWindowViewRegion* Window_GetViewRegion(int index)
{
    return index >= 0 && index < 32 ? &WindowM_regions[index] : nullptr;
}

void Window_ResetViewMappings()
{
    for (TWindowViewRegion& r : WindowM_regions) r = TWindowViewRegion();
}

void Window_ToRoomCoordsInView(int view, int x, int y, int& rx, int& ry)
{
    if (view < 0 || view >= 32) return;
    const TWindowViewRegion& r = WindowM_regions[view];
    if (!r.used || r.portWidth == 0 || r.portHeight == 0) return;
    int px, py;
    WindowM_SurfacePixels(x, y, px, py);
    px -= r.portX;
    py -= r.portY;
    if (g_loader.version2) {
        CCamera* camera = g_CM.GetCamera(r.camera);
        if (!camera) return;
        // The matrices are rebuilt only on demand; without this the mapping would use the camera's
        // earlier position.
        if (camera->m_dirty) camera->Rebuild();
        const Matrix& m = camera->m_invViewProjection;
        // Port pixels become the range -1 to 1: in a 640 wide port, pixel 160 gives 2 * 160 / 640
        // - 1 = -0.5. The inverse matrix then takes that to the room, with depth 0 and no division
        // by w.
        const float nx = 2.0f * float(px) / float(r.portWidth) - 1.0f;
        const float ny = 2.0f * float(py) / float(r.portHeight) - 1.0f;
        rx = int(m.m[0] * nx + m.m[4] * ny + m.m[12] + 0.5f);
        ry = int(m.m[1] * nx + m.m[5] * ny + m.m[13] + 0.5f);
        return;
    }
    const double u = double(px) * r.viewWidth / r.portWidth, v = double(py) * r.viewHeight / r.portHeight;
    if (std::fabs(r.angle) < 0.0001) {
        rx = WindowM_Nearest(r.viewX + u);
        ry = WindowM_Nearest(r.viewY + v);
        return;
    }
    // Turns the point about the view's centre. For a 320 x 240 view at the origin with angle 90
    // and a port of the same size, pixel (160, 0) has du = 0 and dv = -120, which gives room point
    // (280, 120).
    const double a = -double(r.angle) * M_PI / 180.0;
    const double du = u - r.viewWidth / 2, dv = v - r.viewHeight / 2;
    rx = WindowM_Nearest(r.viewX + r.viewWidth / 2 + std::cos(a) * du + std::sin(a) * dv);
    ry = WindowM_Nearest(r.viewY + r.viewHeight / 2 - std::sin(a) * du + std::cos(a) * dv);
}

// The reverse mapping, with the angle's sign the other way round: in the same 90 degree view, room
// point (280, 120) goes back to (160, 0). x and y are always written, as the rounded room point
// when the view cannot be used.
void Window_FromRoomCoordsInView(int view, float rx, float ry, int& x, int& y)
{
    x = WindowM_Nearest(rx);
    y = WindowM_Nearest(ry);
    if (view < 0 || view >= 32) return;
    const TWindowViewRegion& r = WindowM_regions[view];
    if (!r.used || r.viewWidth == 0 || r.viewHeight == 0) return;
    if (g_loader.version2) {
        CCamera* camera = g_CM.GetCamera(r.camera);
        if (!camera) return;
        if (camera->m_dirty) camera->Rebuild();
        const Matrix& v = camera->m_viewProjection;
        // The division by w lets a perspective camera work too; at w = 0 the point has no
        // projection and the rounded room point stands.
        const float w = v.m[3] * rx + v.m[7] * ry + v.m[15];
        if (w == 0) return;
        x = int(((v.m[0] * rx + v.m[4] * ry + v.m[12]) / w * 0.5f + 0.5f) * float(r.portWidth) +
                float(r.portX));
        y = int(((v.m[1] * rx + v.m[5] * ry + v.m[13]) / w * 0.5f + 0.5f) * float(r.portHeight) +
                float(r.portY));
        return;
    }
    const double u = (rx - r.viewX) * r.portWidth / r.viewWidth,
                 v = (ry - r.viewY) * r.portHeight / r.viewHeight;
    if (std::fabs(r.angle) < 0.01) {
        x = WindowM_Nearest(r.portX + u);
        y = WindowM_Nearest(r.portY + v);
        return;
    }
    const double a = double(r.angle) * M_PI / 180.0;
    const double du = u - r.portWidth / 2.0, dv = v - r.portHeight / 2.0;
    x = WindowM_Nearest(r.portX + r.portWidth / 2.0 + std::cos(a) * du + std::sin(a) * dv);
    y = WindowM_Nearest(r.portY + r.portHeight / 2.0 - std::sin(a) * du + std::cos(a) * dv);
}

void Window_ToRoomCoords(int x, int y, int& rx, int& ry)
{
    bool anyView = false;
    WindowM_SearchViews(x, y, rx, ry, anyView);
    // With views on the screen the search has the last word: a point outside all of them keeps the
    // coordinates of the last view tried, not the whole-room scaling below.
    if (anyView) return;
    int left, top, right, bottom;
    Window_GetAppSurfaceRect(left, top, right, bottom);
    const CRoom* room = Room_Current();
    const int bw = GR_D3D_GetBackBufferWidth() - 2 * left, bh = GR_D3D_GetBackBufferHeight() - 2 * top;
    // A 640 wide room over 1280 pixels without bars takes x = 320 to 160. Without a room, or with
    // no width to divide by, only the left edge is taken off.
    rx = room && bw != 0 ? int(double(x - left) * room->m_width / bw) : x - left;
    ry = room && bh != 0 ? int(double(y - top) * room->m_height / bh) : y - top;
}

int Window_ViewAtPoint(int x, int y)
{
    int rx = 0, ry = 0;
    bool anyView = false;
    return WindowM_SearchViews(x, y, rx, ry, anyView);
}

// Without a window the answer is 1920 x 1080.
void Display_GetSize(int& width, int& height)
{
    width = 1920;
    height = 1080;
    if (IWindow* window = Window_Get()) window->GetDisplaySize(width, height);
}

void Window_VisibleRects(double x1, double y1, double x2, double y2,
                         const std::vector<TDisplayRect>& displays, std::vector<double>& out)
{
    // Filling with zeros first is what leaves the first four values at 0 for a display the
    // rectangle does not meet.
    out.assign(displays.size() * 8, 0.0);
    for (size_t i = 0; i < displays.size(); ++i) {
        const TDisplayRect& d = displays[i];
        double* r = &out[i * 8];
        r[4] = d.left;
        r[5] = d.top;
        r[6] = d.right;
        r[7] = d.bottom;
        // Rectangles that only touch do not meet. A span of 1800 to 2100 over displays at 0 to
        // 1920 and 1920 to 3840 is split into 1800 to 1920 and 1920 to 2100.
        if (x2 > d.left && x1 < d.right && y2 > d.top && y1 < d.bottom) {
            r[0] = std::max(x1, double(d.left));
            r[1] = std::max(y1, double(d.top));
            r[2] = std::min(x2, double(d.right));
            r[3] = std::min(y2, double(d.bottom));
        }
    }
}

int Window_GetMonitorRects(double x1, double y1, double x2, double y2, std::vector<double>& out)
{
    // Cleared before anything can fail, so a result of 0 comes with an empty list.
    out.clear();
    std::vector<TDisplayRect> displays;
    IWindow* window = Window_Get();
    if (!window || !window->GetDisplayRects(displays)) return 0;
    Window_VisibleRects(x1, y1, x2, y2, displays, out);
    return int(displays.size());
}

void GR_D3D_ServiceResetCountdown()
{
    // A reference, so the changes below go straight to the shared pacing state; at 0 nothing is
    // pending and the call does nothing.
    int& countdown = g_framePacing.displayResetCountdown;
    if (countdown > 1) {
        GR_D3D_ApplyPendingWindowSize();
        --countdown;
    } else if (countdown == 1) {
        GR_D3D_ResetDisplay();
        // Zeroed after the reset, so a countdown started while the reset runs is dropped rather
        // than causing another.
        countdown = 0;
    }
}
