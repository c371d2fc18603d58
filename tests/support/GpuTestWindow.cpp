/*
 * Gives graphics tests two windows behind the IWindow interface. One wraps a hidden SDL window
 * prepared for an OpenGL context; the other merely remembers a size and makes no SDL calls. The
 * factory functions hand them over ready for use: the SDL one is created first, with null and a
 * reason on failure, and it takes itself down when its owner lets go.
 */
#include "support/GpuTestWindow.h"

#include <SDL.h>

namespace {
class GpuTestSdlWindow : public IWindow
{
public:
    ~GpuTestSdlWindow() override { Destroy(); }
    bool Create(const TWindowDesc& desc, std::string& why) override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        // These must be set before SDL_CreateWindow, which chooses the window's pixel format from
        // the attributes; the version and profile apply to contexts made later.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_window = SDL_CreateWindow(desc.caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    desc.width, desc.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) {
            why = SDL_GetError();
            return false;
        }
        return true;
    }
    void Destroy() override
    {
        // Makes a second call do nothing, as when the destructor follows an explicit Destroy. SDL
        // counts the users of its video subsystem, so a window must give it back just once.
        if (!m_window) return;
        // The window goes before the subsystem it lives in.
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void Show() override { SDL_ShowWindow(m_window); }
    void SetCaption(const std::string& caption) override { SDL_SetWindowTitle(m_window, caption.c_str()); }
    void SetSize(int width, int height) override { SDL_SetWindowSize(m_window, width, height); }
    void GetSize(int& width, int& height) const override { SDL_GetWindowSize(m_window, &width, &height); }
    bool SetFullscreen(bool) override { return false; }
    bool IsFullscreen() const override { return false; }
    bool PollEvent(TWindowEvent&) override
    {
        // Takes one event off SDL's queue and drops it: the result tells only that there was one,
        // and the caller's event isn't filled in.
        SDL_Event e;
        return SDL_PollEvent(&e) != 0;
    }
    void* NativeHandle() const override { return m_window; }
    std::string DriverName() const override
    {
        // SDL returns null while no video driver is running, and a std::string can't be built from
        // null.
        const char* d = SDL_GetCurrentVideoDriver();
        return d ? d : "";
    }

private:
    SDL_Window* m_window = nullptr;
};

class GpuTestNullWindow : public IWindow
{
public:
    GpuTestNullWindow(int w, int h) : m_w(w), m_h(h) {}
    // The size was already given to the constructor, so the description isn't read.
    bool Create(const TWindowDesc&, std::string&) override { return true; }
    void Destroy() override {}
    void Show() override {}
    void SetCaption(const std::string&) override {}
    void SetSize(int w, int h) override
    {
        m_w = w;
        m_h = h;
    }
    void GetSize(int& w, int& h) const override
    {
        w = m_w;
        h = m_h;
    }
    bool SetFullscreen(bool) override { return false; }
    bool IsFullscreen() const override { return false; }
    bool PollEvent(TWindowEvent&) override { return false; }
    void* NativeHandle() const override { return nullptr; }
    std::string DriverName() const override { return "null"; }

private:
    int m_w, m_h;
};
}  // namespace

std::unique_ptr<IWindow> GpuTest_CreateSdlWindow(int width, int height, std::string& why)
{
    auto w = std::make_unique<GpuTestSdlWindow>();
    TWindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.caption = "graphics test";
    // On failure the window object is freed here and why carries SDL's error text.
    if (!w->Create(desc, why)) return nullptr;
    return w;
}

std::unique_ptr<IWindow> GpuTest_CreateNullWindow(int width, int height)
{
    return std::make_unique<GpuTestNullWindow>(width, height);
}
