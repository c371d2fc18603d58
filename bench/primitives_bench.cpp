// 2D primitive throughput: per frame 10,000 filled rectangles, 10,000 lines of width 2 and
// 1,000 filled circles at precision 24, through the primitive routines (batcher, state cache,
// GL device, blit and present) and through a raw GL loop drawing the same triangles from one
// buffer with one draw (the same blit and present) in the same run. BM_PrimitivesRatio times
// both, frame by frame in turn, and reports the engine's rate as a share of the raw loop's.

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kPrimW = 640, kPrimH = 480;
constexpr int kPrimRects = 10000, kPrimLines = 10000, kPrimCircles = 1000, kPrimPrecision = 24;

// Positions change every frame, from a fixed seed.
struct PrimitivesRandom
{
    // The fixed start value makes each new generator give the same sequence, so runs draw
    // comparable frames.
    uint32_t s = 4321;
    float Next(float range)
    {
        // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus. From 4321
        // the first step gives 3911349452.
        s = s * 1664525u + 1013904223u;
        // Only the top 24 bits are used: they fit a float exactly, so the result runs from 0 up
        // to, but not including, range. The first state gives 15278708 / 16777216 = 0.9107, which
        // for a range of 632 is about 575.6.
        return float(s >> 8) / float(1 << 24) * range;
    }
};

struct PrimitivesRig
{
    TBenchGl gl;
    // Used by the raw path alone; Primitives_SetUpRaw fills them in.
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, fboTex = 0;
    std::vector<float> verts;  // x, y and the colour's bits per vertex
    // Set as the last step of Primitives_Rig, so a rig whose setup stopped early stays marked as
    // unusable.
    bool ok = false;
};
// Shared by the three benchmarks, made on first use and kept until the process ends.
PrimitivesRig* g_primitivesRig = nullptr;

void Primitives_SetUpRaw(PrimitivesRig& r)
{
    // Maps pixels to clip space and negates y so that row 0 is at the top: at 640 x 480, (320, 0)
    // becomes (0, 1).
    const char* vs =
        "#version 330 core\n"
        "layout(location=0) in vec2 aPos; layout(location=1) in vec4 aColour;\n"
        "uniform vec2 uScreen; out vec4 vColour;\n"
        "void main(){ vec2 n = aPos/uScreen*2.0-1.0; gl_Position = vec4(n.x,-n.y,0,1); vColour = aColour; "
        "}\n";
    const char* fs =
        "#version 330 core\n"
        "in vec4 vColour; out vec4 oColor;\n"
        "void main(){ oColor = vColour; }\n";
    r.program = BenchGl_Program(vs, fs);
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vbo);
    BenchGl_Target(kPrimW, kPrimH, r.fbo, r.fboTex);
}

PrimitivesRig* Primitives_Rig()
{
    // A failed first attempt is remembered: later callers get null at once and the device is not
    // opened again.
    if (g_primitivesRig) return g_primitivesRig->ok ? g_primitivesRig : nullptr;
    g_primitivesRig = new PrimitivesRig;
    PrimitivesRig& r = *g_primitivesRig;
    if (!BenchGl_Open(r.gl, "primitives", kPrimW, kPrimH, true)) return nullptr;
    // The raw frame builds its circles from the same constant, so the two must change together.
    GR_Draw_SetCirclePrecision(kPrimPrecision);
    // The raw objects are created with the raw side selected, then the engine side is selected
    // again. Keep the setup between these two calls.
    BenchGl_Use(r.gl, false);
    Primitives_SetUpRaw(r);
    BenchGl_Use(r.gl, true);
    r.ok = true;
    return g_primitivesRig;
}

// Takes two random numbers per primitive, 42,000 a frame, as Primitives_RawFrame does. Changing
// that number in one of them would let the two sequences drift apart from frame to frame.
void Primitives_EngineFrame(PrimitivesRandom& rnd)
{
    GR_D3D_StartFrame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
    GR_Draw_SetColour(0x40C0FF);
    for (int i = 0; i < kPrimRects; ++i) {
        // The range leaves a margin of 8, so the rectangle's far corner stays inside the target.
        const float x = rnd.Next(kPrimW - 8), y = rnd.Next(kPrimH - 8);
        GR_Draw_Rectangle(x, y, x + 6, y + 6, false);
    }
    GR_Draw_SetColour(0xFFFFFF);
    for (int i = 0; i < kPrimLines; ++i) {
        const float x = rnd.Next(kPrimW - 16), y = rnd.Next(kPrimH - 16);
        GR_Draw_LineWidth(x, y, x + 12, y + 5, 2);
    }
    GR_Draw_SetColour(0x00FF80);
    for (int i = 0; i < kPrimCircles; ++i)
        GR_Draw_Circle(8 + rnd.Next(kPrimW - 16), 8 + rnd.Next(kPrimH - 16), 6, false);
    GR_D3D_EndFrame(true);
    // Waits until GL has carried out the commands, so that the frame's time includes the drawing
    // and not just its submission.
    glFinish();
}

// The same triangles as the engine frame, built on the CPU and drawn with one call.
void Primitives_RawFrame(PrimitivesRig& r, PrimitivesRandom& rnd)
{
    // Keeps the vector's capacity, so later frames refill it without growing it again.
    r.verts.clear();
    auto put = [&r](float x, float y, uint32_t c) {
        float bits;
        // Copies the colour's bits unchanged; converting the number to float would change them.
        // The value is only a carrier and must not be used in arithmetic.
        std::memcpy(&bits, &c, 4);
        r.verts.insert(r.verts.end(), {x, y, bits});
    };
    for (int i = 0; i < kPrimRects; ++i) {
        // The quad is 7 units wide and high, where the engine's call is given a corner at +6.
        const float x = rnd.Next(kPrimW - 8), y = rnd.Next(kPrimH - 8), X = x + 7, Y = y + 7;
        const float q[6][2] = {{x, y}, {X, y}, {X, Y}, {X, Y}, {x, Y}, {x, y}};
        for (const auto& p : q) put(p[0], p[1], 0xFF40C0FFu);
    }
    for (int i = 0; i < kPrimLines; ++i) {
        const float x = rnd.Next(kPrimW - 16), y = rnd.Next(kPrimH - 16);
        // (-dx, dy) is the unit normal of the direction (12, 5): the length is 13, so dx = 0.385
        // and dy = 0.923. One step to each side of the line gives the width of 2.
        const float len = std::sqrt(12.0f * 12.0f + 5.0f * 5.0f), dx = 5.0f / len, dy = 12.0f / len;
        const float q[4][2] = {
            {x - dx, y + dy}, {x + 12 - dx, y + 5 + dy}, {x + 12 + dx, y + 5 - dy}, {x + dx, y - dy}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        // The shift by 1 on both axes is relative to the coordinates given to the engine; the
        // circle centres below carry it too, starting at 9 instead of 8.
        for (int k : order) put(q[k][0] + 1, q[k][1] + 1, 0xFFFFFFFFu);
    }
    for (int i = 0; i < kPrimCircles; ++i) {
        const float cx = 9 + rnd.Next(kPrimW - 16), cy = 9 + rnd.Next(kPrimH - 16);
        for (int k = 0; k < kPrimPrecision; ++k) {
            // Each wedge spans 15 degrees: k = 1 runs from 15 to 30, and the last one ends at the
            // full turn. A circle therefore takes 24 triangles, or 72 vertices.
            const float a0 = float(2 * k) * 3.1415927f / kPrimPrecision,
                        a1 = float(2 * k + 2) * 3.1415927f / kPrimPrecision;
            put(cx, cy, 0xFF80FF00u);
            put(cx + 6 * std::cos(a0), cy + 6 * std::sin(a0), 0xFF80FF00u);
            put(cx + 6 * std::cos(a1), cy + 6 * std::sin(a1), 0xFF80FF00u);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    glViewport(0, 0, kPrimW, kPrimH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    // 0.125 * 255 = 31.9 rounds to 32, or 0x20, the grey of the engine's clear.
    glClearColor(0.125f, 0.125f, 0.125f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.program);
    glUniform2f(glGetUniformLocation(r.program, "uScreen"), float(kPrimW), float(kPrimH));
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    const GLsizeiptr bytes = GLsizeiptr(r.verts.size() * sizeof(float));
    // Null data asks for fresh storage, so the upload need not wait for a draw still reading the
    // previous frame's vertices. A frame holds 192,000 vertices of 12 bytes, 2,304,000 bytes in
    // all.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, r.verts.data());
    // Attribute state belongs to the bound vertex array, so this must follow glBindVertexArray.
    for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // The pointer calls record the buffer bound at that moment, so r.vbo must already be bound.
    // The stride of 12 is two position floats plus four colour bytes.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 12, nullptr);
    // Reads the carried bits as four bytes scaled to 0..1. On a little-endian machine 0xFF40C0FF
    // gives red 255, green 192, blue 64 and alpha 255.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12, reinterpret_cast<void*>(8));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(r.verts.size() / 3));
    BenchGl_Present(r.gl, r.fbo, kPrimW, kPrimH);
}

void Primitives_Use(PrimitivesRig& r, bool engine)
{
    BenchGl_Use(r.gl, engine);
}

void BM_EnginePrimitives(benchmark::State& state)
{
    PrimitivesRig* r = Primitives_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    PrimitivesRandom rnd;
    Primitives_Use(*r, true);
    for (auto _ : state) Primitives_EngineFrame(rnd);
}

void BM_RawGLPrimitives(benchmark::State& state)
{
    PrimitivesRig* r = Primitives_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    PrimitivesRandom rnd;
    Primitives_Use(*r, false);
    for (auto _ : state) Primitives_RawFrame(*r, rnd);
}

// Both paths frame by frame in turn, so load from other processes falls on both alike; the
// ratio is the engine's frame rate as a share of the raw loop's.
void BM_PrimitivesRatio(benchmark::State& state)
{
    PrimitivesRig* r = Primitives_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    // Separate generators with equal seeds, so neither path's draws advance the other's sequence.
    PrimitivesRandom re, rr;
    double engineMs = 0, rawMs = 0;
    int frames = 0;
    for (auto _ : state) {
        // Three unmeasured pairs of frames, then 30 measured ones.
        for (int i = -3; i < 30; ++i) {
            Primitives_Use(*r, true);
            const auto t0 = std::chrono::steady_clock::now();
            Primitives_EngineFrame(re);
            const auto t1 = std::chrono::steady_clock::now();
            Primitives_Use(*r, false);
            Primitives_RawFrame(*r, rr);
            const auto t2 = std::chrono::steady_clock::now();
            if (i < 0) continue;  // warm-up
            engineMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            rawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
            ++frames;
        }
    }
    state.counters["engine_ms"] = engineMs / frames;
    state.counters["rawgl_ms"] = rawMs / frames;
    // Rates are the inverse of times, so the raw time goes on top: 8 ms raw against 10 ms for the
    // engine gives 0.8.
    state.counters["ratio"] = engineMs > 0 ? rawMs / engineMs : 0.0;
    // May be 0 when the library cannot tell the number.
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
}  // namespace

BENCHMARK(BM_EnginePrimitives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGLPrimitives)->Unit(benchmark::kMillisecond);
// One iteration is enough, as the body repeats and averages the frames itself.
BENCHMARK(BM_PrimitivesRatio)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
