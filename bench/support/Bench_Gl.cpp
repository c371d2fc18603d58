/*
 * Gives drawing benchmarks a GL device without showing a window. BenchGl_Open comes first: it
 * makes the window, starts the back end in it and can add a second context, and BenchGl_Use then
 * chooses which of the two is current. The shader, target and present helpers act on the current
 * context, so a raw loop switches to its own before calling them.
 */
#include "support/Bench_Gl.h"

#include "Files/Graphics_API/Graphics_API.h"
#include "os/Gpu.h"

#include <SDL.h>
#include <epoxy/gl.h>

bool BenchGlWindow::Create(const TWindowDesc& d, std::string& why)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // SDL reads these attributes while creating the window and its contexts, so they are set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window =
        SDL_CreateWindow(m_title.c_str(), 0, 0, d.width, d.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_window) why = SDL_GetError();
    return m_window != nullptr;
}

void BenchGlWindow::GetSize(int& w, int& h) const
{
    SDL_GetWindowSize(static_cast<SDL_Window*>(m_window), &w, &h);
}

// Takes one event off SDL's queue and drops it. The caller learns only that there was one, as its
// TWindowEvent is not written.
bool BenchGlWindow::PollEvent(TWindowEvent&)
{
    SDL_Event e;
    return SDL_PollEvent(&e) != 0;
}

std::string BenchGlWindow::DriverName() const
{
    return SDL_GetCurrentVideoDriver();
}

bool BenchGl_Open(TBenchGl& rig, const char* title, int width, int height, bool raw)
{
    rig.window = std::make_unique<BenchGlWindow>(title);
    std::string why;
    TWindowDesc d;
    d.width = width;
    d.height = height;
    if (!rig.window->Create(d, why)) return false;
    if (!GR_D3D_InitWithBackend(GlGpu_Create(), rig.window.get(), width, height, 0)) return false;
    // Relies on the back end leaving its own context current when its start returns.
    rig.engineContext = SDL_GL_GetCurrentContext();
    if (!raw) return true;
    auto* w = static_cast<SDL_Window*>(rig.window->NativeHandle());
    rig.rawContext = SDL_GL_CreateContext(w);
    if (!rig.rawContext) return false;
    SDL_GL_MakeCurrent(w, rig.rawContext);
    // The swap interval applies to the current context, so the raw one is made current first. At 0
    // a swap does not wait for the display's refresh, which would otherwise cap the measured rate.
    // The engine's context is then put back.
    SDL_GL_SetSwapInterval(0);
    SDL_GL_MakeCurrent(w, rig.engineContext);
    return true;
}

// Choosing the raw loop needs a rig opened with raw set; otherwise its context is null and SDL
// would leave none current.
void BenchGl_Use(const TBenchGl& rig, bool engine)
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(rig.window->NativeHandle()),
                       engine ? rig.engineContext : rig.rawContext);
}

namespace {
GLuint BenchGl_Shader(GLenum kind, const char* source)
{
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}
}  // namespace

unsigned BenchGl_Program(const char* vertexSource, const char* pixelSource)
{
    const GLuint p = glCreateProgram();
    glAttachShader(p, BenchGl_Shader(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(p, BenchGl_Shader(GL_FRAGMENT_SHADER, pixelSource));
    glLinkProgram(p);
    return p;
}

unsigned BenchGl_TexturedProgram()
{
    // Pixels become clip coordinates with y flipped: on a 640 by 480 uScreen, the point (160, 120)
    // gives (-0.5, -0.5), then (-0.5, 0.5), in the upper left. The caller must set uScreen before
    // drawing, since it is a divisor.
    const char* vs =
        "#version 330 core\n"
        "layout(location=0) in vec2 aPos; layout(location=1) in vec2 aUV;\n"
        "uniform vec2 uScreen; out vec2 vUV;\n"
        "void main(){ vec2 n = aPos/uScreen*2.0-1.0; gl_Position = vec4(n.x,-n.y,0,1); vUV = aUV; }\n";
    const char* fs =
        "#version 330 core\n"
        "in vec2 vUV; uniform sampler2D uTex; out vec4 oColor;\n"
        "void main(){ oColor = texture(uTex, vUV); }\n";
    return BenchGl_Program(vs, fs);
}

void BenchGl_Target(int width, int height, unsigned& framebuffer, unsigned& texture)
{
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The null data only reserves storage, so the contents are undefined until something is drawn
    // or cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // The target is left unbound, so the caller binds it before drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebuffer = fbo;
    texture = tex;
}

void BenchGl_Present(const TBenchGl& rig, unsigned framebuffer, int width, int height)
{
    // Binding the two ends separately lets the blit copy from the target into the window's back
    // buffer. Afterwards the window is still the draw framebuffer, so a loop must bind its target
    // again for the next frame.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(rig.window->NativeHandle()));
    // Waiting here keeps the frame's GPU work inside the pass being timed.
    glFinish();
}

void BenchGl_Finish()
{
    glFinish();
}
