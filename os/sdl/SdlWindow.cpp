#include "os/sdl/SdlWindow.h"

#include "os/Process.h"
#include "os/sdl/SdlKeys.h"

#include <SDL.h>

#include <clocale>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_SDLWINDOW_LSAN 1
#endif
#endif
#if !defined(ZV_SDLWINDOW_LSAN) && defined(__SANITIZE_ADDRESS__)
#define ZV_SDLWINDOW_LSAN 1
#endif

namespace {

class SdlWindow : public IWindow
{
public:
    SdlWindow() = default;
    ~SdlWindow() override
    {
        Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool Create(const TWindowDesc& desc, std::string& why) override;
    void Destroy() override;
    void Show() override;
    void Focus() override;
    void SetCaption(const std::string& caption) override;
    void SetSize(int width, int height) override;
    void GetSize(int& width, int& height) const override;
    bool SetFullscreen(bool on) override;
    bool IsFullscreen() const override;
    bool PollEvent(TWindowEvent& out) override;
    void* NativeHandle() const override { return m_window; }
    std::string DriverName() const override
    {
        const char* name = SDL_GetCurrentVideoDriver();
        return name ? name : "";
    }
    int DisplayRefreshRate() const override;
    bool GetDisplaySize(int& width, int& height) const override;
    int DisplayBitsPerPixel() const override;
    bool TestDisplayMode(int width, int height, int refresh, int depth) const override;
    bool RequestDisplayMode(int width, int height, int refresh, int depth) override;
    void GetPosition(int& x, int& y) const override
    {
        x = y = 0;
        if (m_window) SDL_GetWindowPosition(m_window, &x, &y);
    }
    void SetPosition(int x, int y) override
    {
        if (m_window) SDL_SetWindowPosition(m_window, x, y);
    }
    void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) override;
    void SetCursorShape(TCursorShape shape) override;
    void GetCursorScreenPosition(int& x, int& y) const override { SDL_GetGlobalMouseState(&x, &y); }
    void WarpMouse(int x, int y) override
    {
        if (m_window) SDL_WarpMouseInWindow(m_window, x, y);
    }
    void CaptureMouse(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }
    bool IsKeyDownNow(int virtualKey) const override;
    bool NumLockOn() const override { return (SDL_GetModState() & KMOD_NUM) != 0; }
    void Minimize() override
    {
        if (m_window) SDL_MinimizeWindow(m_window);
    }
    void Restore() override
    {
        if (IsMinimized()) SDL_RestoreWindow(m_window);
    }
    bool IsMinimized() const override
    {
        return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
    }
    bool GetDisplayRects(std::vector<TDisplayRect>& out) const override;
    bool GetDisplayDpi(float& x, float& y) const override;
    bool HasKeyboardFocus() const override;

private:
    bool Translate(const SDL_Event& e, TWindowEvent& out) const;
    // Window coordinates to drawable pixels (they differ on high-density displays).
    void ToDrawable(int32_t& x, int32_t& y) const;
    void SetIcon();

    SDL_Window* m_window = nullptr;  // owned
    SDL_DisplayMode m_mode{};        // the exclusive full-screen mode asked for
    bool m_modeRequested = false;
    int m_width = 0, m_height = 0;   // last requested or reported client size
    SDL_Cursor* m_cursors[15] = {};  // owned, made on first use
};

bool SdlWindow::Create(const TWindowDesc& desc, std::string& why)
{
    Destroy();
    // The GPU backend makes a 3.3 core context on this window; the attributes must be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's own framebuffer only takes the finished frame, copied in with depth and
    // stencil off; render targets carry their own depth. Without a depth buffer there, a
    // software rasteriser copies the frame on its fast path.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    // A close request reaches the engine as its own event; the engine decides what it means.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // So does a lost focus: the engine iconifies a full-screen window itself.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int w = desc.width > 0 ? desc.width : 640;
    const int h = desc.height > 0 ? desc.height : 480;
    m_window =
        SDL_CreateWindow(desc.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
#ifdef ZV_SDLWINDOW_LSAN
    // Window creation loads the GL driver, which keeps its one-time allocations in its own
    // data and is unloaded again when video ends. The leak checker runs at exit and can only
    // follow pointers in modules still loaded then, so the driver stays loaded.
    Process_KeepModulesLoaded("_dri.so");
#endif
    if (!m_window) {
        why = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
        return false;
    }
    m_width = w;
    m_height = h;
    SetIcon();
    SDL_StartTextInput();
    return true;
}

// Our own icon: a 32 x 32 quill-blue square with a light diagonal.
void SdlWindow::SetIcon()
{
    constexpr int kSize = 32;
    Uint32 pixels[kSize * kSize];
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool edge = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
            const bool stroke = x - y >= -2 && x - y <= 2;
            pixels[y * kSize + x] = edge ? 0xFF20304Au : stroke ? 0xFFF0E6C8u : 0xFF3A6EA5u;
        }
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(pixels, kSize, kSize, 32, kSize * 4, 0x00FF0000, 0x0000FF00,
                                                 0x000000FF, 0xFF000000);
    if (!icon) return;
    SDL_SetWindowIcon(m_window, icon);
    SDL_FreeSurface(icon);
}

void SdlWindow::Destroy()
{
    for (SDL_Cursor*& c : m_cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
}

void SdlWindow::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    if (!m_window) return;
    SDL_SetWindowMinimumSize(m_window, minWidth > 0 ? minWidth : 0, minHeight > 0 ? minHeight : 0);
    // SDL takes 0 as "no limit" only for both sides together; a large value stands for none.
    constexpr int kNoLimit = 16384;
    SDL_SetWindowMaximumSize(m_window, maxWidth > 0 ? maxWidth : kNoLimit,
                             maxHeight > 0 ? maxHeight : kNoLimit);
}

void SdlWindow::SetCursorShape(TCursorShape shape)
{
    // System cursors for each shape; SDL has no up arrow or help cursor, so those show the arrow.
    static const SDL_SystemCursor kSystem[15] = {
        SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR,
        SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_ARROW,
        SDL_SYSTEM_CURSOR_WAIT,      SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL};
    const int slot = int(shape);
    if (shape == TCursorShape::Hidden || slot < 0 || slot >= 15) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (!m_cursors[slot]) m_cursors[slot] = SDL_CreateSystemCursor(kSystem[slot]);
    if (m_cursors[slot]) SDL_SetCursor(m_cursors[slot]);
    SDL_ShowCursor(SDL_ENABLE);
}

bool SdlWindow::IsKeyDownNow(int virtualKey) const
{
    SDL_PumpEvents();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const auto held = [&](SDL_Scancode code) { return code > 0 && code < count && state[code]; };
    switch (virtualKey) {
        case 16:
            return held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT);
        case 17:
            return held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL);
        case 18:
            return held(SDL_SCANCODE_LALT) || held(SDL_SCANCODE_RALT);
        default:
            return held(SdlKeys_Scancode(virtualKey));
    }
}

void SdlWindow::ToDrawable(int32_t& x, int32_t& y) const
{
    if (!m_window) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    if (ww > 0 && wh > 0 && dw > 0 && dh > 0 && (ww != dw || wh != dh)) {
        x = int32_t(int64_t(x) * dw / ww);
        y = int32_t(int64_t(y) * dh / wh);
    }
}

void SdlWindow::Show()
{
    if (m_window) SDL_ShowWindow(m_window);
}

void SdlWindow::Focus()
{
    if (!m_window) return;
    SDL_RaiseWindow(m_window);
    // Without a window manager raising gives no focus; asking for it directly does.
    if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) SDL_SetWindowInputFocus(m_window);
}

bool SdlWindow::HasKeyboardFocus() const
{
    if (!m_window) return false;
    SDL_PumpEvents();
    return SDL_GetKeyboardFocus() == m_window;
}

bool SdlWindow::GetDisplayDpi(float& x, float& y) const
{
    if (!m_window) return false;
    const int display = SDL_GetWindowDisplayIndex(m_window);
    float h = 0, v = 0;
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &h, &v) != 0) return false;
    // A display that reports no physical size gives nonsense; only plausible values count.
    const auto plausible = [](float dpi) { return dpi >= 20.0f && dpi <= 2000.0f; };
    if (!plausible(h) || !plausible(v)) return false;
    x = h;
    y = v;
    return true;
}

void SdlWindow::SetCaption(const std::string& caption)
{
    if (m_window) SDL_SetWindowTitle(m_window, caption.c_str());
}

void SdlWindow::SetSize(int width, int height)
{
    if (!m_window || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(m_window, width, height);
    m_width = width;
    m_height = height;
}

void SdlWindow::GetSize(int& width, int& height) const
{
    width = m_width;
    height = m_height;
    if (m_window) SDL_GetWindowSize(m_window, &width, &height);
}

bool SdlWindow::SetFullscreen(bool on)
{
    if (!m_window) return false;
    if (on && m_modeRequested && SDL_SetWindowDisplayMode(m_window, &m_mode) == 0)
        return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0;
    return SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool SdlWindow::IsFullscreen() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The display the window is on, or the first one before the window exists.
static int SdlWindow_DisplayIndex(SDL_Window* window)
{
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    return index < 0 ? 0 : index;
}

int SdlWindow::DisplayRefreshRate() const
{
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(SdlWindow_DisplayIndex(m_window), &mode) != 0) return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool SdlWindow::GetDisplaySize(int& width, int& height) const
{
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(SdlWindow_DisplayIndex(m_window), &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

int SdlWindow::DisplayBitsPerPixel() const
{
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(SdlWindow_DisplayIndex(m_window), &mode) != 0) return 0;
    return int(SDL_BITSPERPIXEL(mode.format));
}

// The display's mode closest to the request; fields of 0 or less take the desktop's values.
static bool SdlWindow_ClosestMode(SDL_Window* window, int width, int height, int refresh, int depth,
                                  SDL_DisplayMode& out)
{
    const int display = SdlWindow_DisplayIndex(window);
    SDL_DisplayMode want{};
    if (SDL_GetDesktopDisplayMode(display, &want) != 0) return false;
    if (width > 0) want.w = width;
    if (height > 0) want.h = height;
    if (refresh > 0) want.refresh_rate = refresh;
    if (SDL_GetClosestDisplayMode(display, &want, &out) == nullptr) return false;
    // SDL matches sizes and rates; the depth must be offered as asked.
    return depth <= 0 || int(SDL_BITSPERPIXEL(out.format)) == depth ||
           (depth == 32 && SDL_BITSPERPIXEL(out.format) == 24);
}

bool SdlWindow::TestDisplayMode(int width, int height, int refresh, int depth) const
{
    SDL_DisplayMode mode{};
    return SdlWindow_ClosestMode(m_window, width, height, refresh, depth, mode);
}

bool SdlWindow::RequestDisplayMode(int width, int height, int refresh, int depth)
{
    if (width <= 0 && height <= 0 && refresh <= 0 && depth <= 0) {
        const bool was = m_modeRequested;
        m_modeRequested = false;
        if (was && IsFullscreen()) SetFullscreen(true);
        return true;
    }
    SDL_DisplayMode mode{};
    if (!SdlWindow_ClosestMode(m_window, width, height, refresh, depth, mode)) return false;
    m_mode = mode;
    m_modeRequested = true;
    if (IsFullscreen()) SetFullscreen(true);
    return true;
}

bool SdlWindow::GetDisplayRects(std::vector<TDisplayRect>& out) const
{
    out.clear();
    const int count = SDL_GetNumVideoDisplays();
    if (count <= 0) return false;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        TDisplayRect d;
        d.left = r.x;
        d.top = r.y;
        d.right = r.x + r.w;
        d.bottom = r.y + r.h;
        out.push_back(d);
    }
    return !out.empty();
}

bool SdlWindow::PollEvent(TWindowEvent& out)
{
    // A quit posted from a signal handler or another thread is turned into SDL's own quit event
    // here, on the main thread, where touching SDL's queue is safe.
    if (Window_TakePostedQuit()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (Translate(e, out)) return true;
    }
    return false;
}

bool SdlWindow::Translate(const SDL_Event& e, TWindowEvent& out) const
{
    out = TWindowEvent{};
    switch (e.type) {
        case SDL_QUIT:
            out.kind = TWindowEvent::Quit;
            return true;
        case SDL_WINDOWEVENT:
            if (m_window && e.window.windowID != SDL_GetWindowID(m_window)) return false;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = TWindowEvent::Resized;
                    out.a = e.window.data1;
                    out.b = e.window.data2;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.kind = TWindowEvent::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.kind = TWindowEvent::FocusLost;
                    return true;
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = TWindowEvent::CloseRequested;
                    return true;
                default:
                    return false;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? TWindowEvent::KeyDown : TWindowEvent::KeyUp;
            out.a = e.key.keysym.sym;
            out.b = e.key.keysym.scancode;
            out.c = e.key.keysym.mod;
            out.key = SdlKeys_VirtualKey(e.key.keysym.sym, e.key.keysym.scancode);
            out.repeat = e.key.repeat != 0;
            return true;
        case SDL_TEXTINPUT:
            out.kind = TWindowEvent::Text;
            out.text = e.text.text;
            return true;
        case SDL_MOUSEMOTION:
            out.kind = TWindowEvent::MouseMove;
            out.a = e.motion.x;
            out.b = e.motion.y;
            ToDrawable(out.a, out.b);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? TWindowEvent::MouseDown : TWindowEvent::MouseUp;
            out.a = e.button.x;
            out.b = e.button.y;
            out.c = e.button.button;
            out.button = e.button.button == SDL_BUTTON_LEFT     ? 1
                         : e.button.button == SDL_BUTTON_RIGHT  ? 2
                         : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                : 0;
            ToDrawable(out.a, out.b);
            return true;
        case SDL_MOUSEWHEEL:
            // a and b carry the wheel steps (right and away from the user positive).
            out.kind = TWindowEvent::MouseWheel;
            out.a = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.x : e.wheel.x;
            out.b = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {
// The X11 backend converts titles through the process's character type: in the "C" locale
// every program starts in, a title beyond ASCII never reaches the window manager's UTF-8
// name. Only the character type changes; numbers are still read and written as in "C".
void SdlWindow_UseUtf8Text()
{
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (now && (std::strcmp(now, "C") == 0 || std::strcmp(now, "POSIX") == 0))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}
}  // namespace

std::unique_ptr<IWindow> SdlWindow_Open(std::string& why)
{
    SdlWindow_UseUtf8Text();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlWindow>();
}
