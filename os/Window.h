#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The game window and its event pump. Main thread only, unless a function says otherwise.

struct TWindowDesc
{
    int width = 640;
    int height = 480;
    std::string caption;
    bool fullscreen = false;
    bool hidden = true;  // shown by the first present
    bool resizable = false;
    bool borderless = false;
};

// What the pump hands to the engine. Key codes are SDL keycodes until the input layer
// maps them; the engine's input subsystem owns their meaning.
struct TWindowEvent
{
    enum Kind {
        Quit,
        Resized,
        FocusGained,
        FocusLost,
        KeyDown,
        KeyUp,
        Text,
        MouseMove,
        MouseDown,
        MouseUp,
        MouseWheel,
        Other,
        CloseRequested,  // the user asked to close the window (the window stays)
    };
    Kind kind = Other;
    int32_t a = 0, b = 0,
            c = 0;  // key (a, scancode b, modifiers c); mouse (x a, y b, button c); size (w a, h b)
    std::string text;
    // Keys: the virtual-key code 0..255 (0 when the key has none; letters and digits follow
    // the keyboard layout; left and right Shift, Ctrl and Alt are 160..165) and whether the
    // system repeats a held key. Mouse buttons: 1 left, 2 right, 3 middle, 0 any other; mouse
    // positions (a, b) are in drawable pixels.
    int32_t key = 0;
    bool repeat = false;
    int32_t button = 0;
};

// One display's area on the desktop, right and bottom exclusive.
struct TDisplayRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Cursor shapes the window can show; Hidden shows none.
enum class TCursorShape {
    Hidden,
    Arrow,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll
};

class IWindow
{
public:
    virtual ~IWindow() = default;
    // Creates the window (hidden by default). Fails with the reason in why.
    virtual bool Create(const TWindowDesc& desc, std::string& why) = 0;
    virtual void Destroy() = 0;
    virtual void Show() = 0;
    // Raises the window and asks for the keyboard focus (the system may refuse).
    virtual void Focus() {}
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void GetSize(int& width, int& height) const = 0;
    virtual bool SetFullscreen(bool on) = 0;
    virtual bool IsFullscreen() const = 0;
    // Takes the next waiting event without blocking; false when the queue is drained. Call it
    // until false each frame: events that arrive during a drain may wait for the next one.
    virtual bool PollEvent(TWindowEvent& out) = 0;
    // The backend's own window object (an SDL_Window* for the SDL backend), for the GPU
    // backend that draws into it; null for the null backend.
    virtual void* NativeHandle() const = 0;
    // The name of the video driver in use ("x11", "offscreen", "null", ...).
    virtual std::string DriverName() const = 0;
    // The refresh rate in hertz of the display the window is on; 0 when unknown.
    virtual int DisplayRefreshRate() const { return 0; }
    // The desktop size of that display; false (and the sizes untouched) when unknown.
    virtual bool GetDisplaySize(int&, int&) const { return false; }
    // Bits per pixel of that display's current mode; 0 when unknown.
    virtual int DisplayBitsPerPixel() const { return 0; }
    // A full-screen display mode; a field of 0 or less keeps the desktop's value. Test: whether
    // the display has a mode close to it. Request: full screen uses the closest such mode
    // (exclusive) from now on, at once when the window is full screen; all fields 0 or less
    // clear the request and full screen covers the desktop again. The desktop's own mode is
    // never changed. False when the display has no such mode (a request then changes nothing).
    virtual bool TestDisplayMode(int, int, int, int) const { return false; }
    virtual bool RequestDisplayMode(int, int, int, int) { return false; }
    // The client area's top-left corner on the desktop, and moving it there.
    virtual void GetPosition(int& x, int& y) const { x = y = 0; }
    virtual void SetPosition(int, int) {}
    // Client size limits; 0 = no limit.
    virtual void SetSizeLimits(int, int, int, int) {}
    virtual void SetCursorShape(TCursorShape) {}
    // The mouse pointer on the desktop (0, 0 when unknown); moving it within the client area.
    virtual void GetCursorScreenPosition(int& x, int& y) const { x = y = 0; }
    virtual void WarpMouse(int, int) {}
    // Keeps mouse events coming while a button is held outside the window.
    virtual void CaptureMouse(bool) {}
    // Whether the key (a virtual-key code) is held at this moment as far as the system has
    // told the window; false when unknown.
    virtual bool IsKeyDownNow(int) const { return false; }
    virtual bool NumLockOn() const { return false; }
    // Iconifies the window, and brings an iconified one back (nothing when it is not).
    virtual void Minimize() {}
    virtual void Restore() {}
    virtual bool IsMinimized() const { return false; }
    // Every display's desktop rectangle, the first display first; false when unknown.
    virtual bool GetDisplayRects(std::vector<TDisplayRect>&) const { return false; }
    // The dots per inch of the display the window is on, per axis; false (and x, y untouched)
    // when the display does not say.
    virtual bool GetDisplayDpi(float&, float&) const { return false; }
    // Whether this window holds the system's keyboard focus now; false when it does not or
    // when the system cannot tell.
    virtual bool HasKeyboardFocus() const { return false; }
};

// The backend named by Window_SetBackendName, else by the environment variable
// ZV_WINDOW_BACKEND ("sdl", "null"), is tried first; otherwise the first that opens wins (SDL,
// then null). When the chosen one cannot open, why says so and a console line tells it; null
// always opens, so the result is never empty. Main thread; see os/Bootstrap.cpp.
std::unique_ptr<IWindow> Window_CreateBackend(std::string& why);
// Like Window_CreateBackend, and also creates the window: a backend whose Create fails gives
// way to the next, down to null. Main thread.
std::unique_ptr<IWindow> Window_Open(const TWindowDesc& desc, std::string& why);
// Names the backend to try first (a command-line choice); empty restores the default order.
void Window_SetBackendName(const std::string& name);

// Asks the pump to deliver a Quit event; safe from any thread and from a signal handler.
void Window_PostQuit();
// For backends: takes a posted quit request (true once per Window_PostQuit). Any thread.
bool Window_TakePostedQuit();
// Whether a posted quit request is still waiting for the pump. Any thread, signal handlers too.
bool Window_QuitPending();
