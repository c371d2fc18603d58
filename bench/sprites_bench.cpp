// Sprite drawing throughput: N textured 32 x 32 sprites (or ZV_SPRITE_SIZE) per frame at
// 640 x 480, through the engine (texture emitters, batcher, state cache, GL device, screen
// blit and present) and through a minimal raw GL loop (one VBO, one draw, the same blit and
// present) in the same run. BM_SpritesAt60fps estimates the N each path draws at 60 frames
// per second and reports both counts, their ratio and the core count.

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "os/Process.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kSpritesW = 640, kSpritesH = 480;
// The sprites' side: 32, or ZV_SPRITE_SIZE (1 to 256) when set, as the bunnymark sweep sets it.
int Sprites_SizeFromEnv()
{
    const char* v = std::getenv("ZV_SPRITE_SIZE");
    const int n = v ? std::atoi(v) : 32;
    return n >= 1 && n <= 256 ? n : 32;
}
const int kSpriteSize = Sprites_SizeFromEnv();

// Positions change every frame, from a fixed seed.
struct SpritesRandom
{
    uint32_t s = 12345;
    float Next(float range)
    {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1 << 24) * range;
    }
};

struct SpritesRig
{
    TBenchGl gl;
    int texture = -1;
    // raw path
    GLuint program = 0, vao = 0, vbo = 0, tex = 0, fbo = 0, fboTex = 0;
    std::vector<float> verts;
    bool ok = false;
};
SpritesRig* g_spritesRig = nullptr;

std::vector<uint32_t> Sprites_Pixels()
{
    std::vector<uint32_t> px(kSpriteSize * kSpriteSize);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            const bool edge = x < 2 || y < 2 || x >= kSpriteSize - 2 || y >= kSpriteSize - 2;
            px[size_t(y * kSpriteSize + x)] =
                edge ? 0x00000000u : 0xC0000000u | uint32_t(x * 8) | uint32_t(y * 8) << 8;
        }
    return px;
}

void Sprites_SetUpRaw(SpritesRig& r)
{
    r.program = BenchGl_TexturedProgram();
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vbo);
    glGenTextures(1, &r.tex);
    glBindTexture(GL_TEXTURE_2D, r.tex);
    const std::vector<uint32_t> px = Sprites_Pixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSpriteSize, kSpriteSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    BenchGl_Target(kSpritesW, kSpritesH, r.fbo, r.fboTex);
}

SpritesRig* Sprites_Rig()
{
    if (g_spritesRig) return g_spritesRig->ok ? g_spritesRig : nullptr;
    g_spritesRig = new SpritesRig;
    SpritesRig& r = *g_spritesRig;
    if (!BenchGl_Open(r.gl, "sprites", kSpritesW, kSpritesH, true)) return nullptr;
    const std::vector<uint32_t> px = Sprites_Pixels();
    r.texture = GR_Texture_CreateFromPixels(kSpriteSize, kSpriteSize,
                                            reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    BenchGl_Use(r.gl, false);
    Sprites_SetUpRaw(r);
    BenchGl_Use(r.gl, true);
    r.ok = true;
    return g_spritesRig;
}

void Sprites_EngineFrame(SpritesRig& r, int n, SpritesRandom& rnd)
{
    GR_D3D_StartFrame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
    for (int i = 0; i < n; ++i)
        GR_Texture_Draw(r.texture, 0, 0, rnd.Next(kSpritesW - kSpriteSize), rnd.Next(kSpritesH - kSpriteSize),
                        1, 1, 0, 0xFFFFFF, 1.0f);
    GR_D3D_EndFrame(true);
    glFinish();
}

void Sprites_RawFrame(SpritesRig& r, int n, SpritesRandom& rnd)
{
    r.verts.resize(size_t(n) * 24);
    float* v = r.verts.data();
    for (int i = 0; i < n; ++i) {
        const float x = rnd.Next(kSpritesW - kSpriteSize), y = rnd.Next(kSpritesH - kSpriteSize);
        const float X = x + kSpriteSize, Y = y + kSpriteSize;
        const float q[24] = {x, y, 0, 0, X, y, 1, 0, X, Y, 1, 1, X, Y, 1, 1, x, Y, 0, 1, x, y, 0, 0};
        std::copy(q, q + 24, v + size_t(i) * 24);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    glViewport(0, 0, kSpritesW, kSpritesH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.125f, 0.125f, 0.125f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.program);
    glUniform2f(glGetUniformLocation(r.program, "uScreen"), float(kSpritesW), float(kSpritesH));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.tex);
    glBindSampler(0, 0);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    const GLsizeiptr bytes = GLsizeiptr(r.verts.size() * sizeof(float));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, r.verts.data());
    for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glDrawArrays(GL_TRIANGLES, 0, n * 6);
    BenchGl_Present(r.gl, r.fbo, kSpritesW, kSpritesH);
}

void Sprites_Use(SpritesRig& r, bool engine)
{
    BenchGl_Use(r.gl, engine);
}

// Average milliseconds per frame of both paths, frames interleaved so that load from other
// processes falls on both alike.
void Sprites_FrameMsPair(int nEngine, int nRaw, int frames, double& engineMs, double& rawMs)
{
    SpritesRig& r = *Sprites_Rig();
    SpritesRandom re, rr;
    double e = 0, g = 0;
    for (int i = -2; i < frames; ++i) {
        Sprites_Use(r, true);
        auto t0 = std::chrono::steady_clock::now();
        Sprites_EngineFrame(r, nEngine, re);
        auto t1 = std::chrono::steady_clock::now();
        Sprites_Use(r, false);
        Sprites_RawFrame(r, nRaw, rr);
        auto t2 = std::chrono::steady_clock::now();
        if (i < 0) continue;  // warm-up
        e += std::chrono::duration<double, std::milli>(t1 - t0).count();
        g += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    engineMs = e / frames;
    rawMs = g / frames;
}

// The sprite count each path draws in 1/60 s. Frame times are measured at several counts,
// both paths frame by frame in turn, and a straight line (time = fixed + per-sprite x N) is
// fitted to each; a threshold search would hang on single noisy frames.
void Sprites_MaxAt60(int& engine, int& raw, double fixedMs[2], double perThousandMs[2])
{
    const int counts[] = {1000, 2500, 4000, 5500, 7000};
    double sx = 0, sxx = 0, sy[2] = {0, 0}, sxy[2] = {0, 0};
    for (int n : counts) {
        double ms[2];
        Sprites_FrameMsPair(n, n, 20, ms[0], ms[1]);
        sx += n;
        sxx += double(n) * n;
        for (int k = 0; k < 2; ++k) {
            sy[k] += ms[k];
            sxy[k] += n * ms[k];
        }
    }
    const double m = double(sizeof counts / sizeof counts[0]);
    int out[2];
    for (int k = 0; k < 2; ++k) {
        const double slope = (m * sxy[k] - sx * sy[k]) / (m * sxx - sx * sx);
        const double fixed = (sy[k] - slope * sx) / m;
        out[k] = slope > 0 ? int((1000.0 / 60.0 - fixed) / slope) : 0;
        fixedMs[k] = fixed;
        perThousandMs[k] = slope * 1000;
    }
    engine = out[0];
    raw = out[1];
}

void BM_EngineSprites(benchmark::State& state)
{
    SpritesRig* r = Sprites_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    SpritesRandom rnd;
    Sprites_Use(*r, true);
    for (auto _ : state) Sprites_EngineFrame(*r, int(state.range(0)), rnd);
    state.counters["sprites/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RawGLSprites(benchmark::State& state)
{
    SpritesRig* r = Sprites_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    SpritesRandom rnd;
    Sprites_Use(*r, false);
    for (auto _ : state) Sprites_RawFrame(*r, int(state.range(0)), rnd);
    state.counters["sprites/s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SpritesAt60fps(benchmark::State& state)
{
    if (!Sprites_Rig()) {
        state.SkipWithError("no GL device");
        return;
    }
    int engine = 0, raw = 0;
    double fixedMs[2] = {}, perThousand[2] = {};
    for (auto _ : state) {
        // Three rounds; the median of each path is kept.
        std::vector<int> e, g;
        for (int round = 0; round < 3; ++round) {
            int ne, nr;
            Sprites_MaxAt60(ne, nr, fixedMs, perThousand);
            e.push_back(ne);
            g.push_back(nr);
        }
        std::sort(e.begin(), e.end());
        std::sort(g.begin(), g.end());
        engine = e[1];
        raw = g[1];
    }
    state.counters["engine_sprites"] = engine;
    state.counters["rawgl_sprites"] = raw;
    state.counters["ratio"] = raw ? double(engine) / double(raw) : 0.0;
    state.counters["cores"] = double(Process_UsableCoreCount());  // the cores this run may use
    // The fitted lines of the last round: milliseconds per frame at no sprites, and per 1000.
    state.counters["engine_fixed_ms"] = fixedMs[0];
    state.counters["rawgl_fixed_ms"] = fixedMs[1];
    state.counters["engine_ms_per_1000"] = perThousand[0];
    state.counters["rawgl_ms_per_1000"] = perThousand[1];
}
}  // namespace

// Wall time: the software GL device draws on threads of its own, so the main thread's CPU time
// would leave most of the work out of both the times and the sprites/s rates.
BENCHMARK(BM_EngineSprites)->Arg(1000)->Arg(3000)->Arg(6000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGLSprites)->Arg(1000)->Arg(3000)->Arg(6000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritesAt60fps)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
