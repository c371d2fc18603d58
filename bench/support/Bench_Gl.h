#pragma once

#include "os/Window.h"

#include <memory>
#include <string>

// The GL rig the drawing benchmarks share: a hidden SDL window with a GL 3.3 core context, the
// engine's back end started on the GL device in it, and, for the raw GL baselines, a second
// context of their own, so that neither path sees the other's state. Main thread only.
class BenchGlWindow : public IWindow
{
public:
    explicit BenchGlWindow(const char* title) : m_title(title) {}
    bool Create(const TWindowDesc& d, std::string& why) override;
    void Destroy() override {}
    void Show() override {}
    void SetCaption(const std::string&) override {}
    void SetSize(int, int) override {}
    void GetSize(int& w, int& h) const override;
    bool SetFullscreen(bool) override { return false; }
    bool IsFullscreen() const override { return false; }
    bool PollEvent(TWindowEvent&) override;
    void* NativeHandle() const override { return m_window; }
    std::string DriverName() const override;

private:
    std::string m_title;
    void* m_window = nullptr;  // SDL_Window
};

struct TBenchGl
{
    std::unique_ptr<BenchGlWindow> window;
    void* engineContext = nullptr;  // SDL_GLContext of the back end
    void* rawContext = nullptr;     // the raw loop's, with swap interval 0; null when not asked for
};

// Opens the window at width x height and starts the back end on the GL device; with raw also
// makes the raw loop's context. The engine's context is current afterwards. False when no
// window, device or context can be had.
bool BenchGl_Open(TBenchGl& rig, const char* title, int width, int height, bool raw);
// Makes the engine's or the raw loop's context current.
void BenchGl_Use(const TBenchGl& rig, bool engine);

// Raw-loop helpers, in the current context: a linked program from two GLSL 330 sources, and
// an RGBA8 colour target of that size (framebuffer and texture names out).
unsigned BenchGl_Program(const char* vertexSource, const char* pixelSource);
// The raw loops' textured-quad program: positions in pixels (attribute 0, mapped through the
// uniform uScreen, y down) and texture coordinates (attribute 1), sampled from uTex.
unsigned BenchGl_TexturedProgram();
void BenchGl_Target(int width, int height, unsigned& framebuffer, unsigned& texture);
// Blits the target to the window, swaps and waits for the GPU, as the back end's present does.
void BenchGl_Present(const TBenchGl& rig, unsigned framebuffer, int width, int height);
// Waits until the current context's GPU work is done (for benchmarks without a raw loop).
void BenchGl_Finish();
