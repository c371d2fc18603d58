// The particle engine per frame: 20,000 live particles of one type with speed, gravity, colour,
// alpha and size stages.
//  - BM_ParticleUpdate: one update of the system (ageing, motion, change), against a plain
//    structure-of-arrays loop doing the same arithmetic on the same particles, in the same run.
//  - BM_ParticleDraw: the system drawn through the batcher on the null GPU, against emitting the
//    same quads one by one with the batcher's own sprite path (page-entry quads, as sprites
//    draw), in the same run.
// Each reports both times per frame, their ratio and the core count.

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Update.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Random.h"
#include "os/Process.h"
#include "os/null/NullGpu.h"
#include "os/null/NullWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
constexpr int kParticlesCount = 20000;
constexpr float kParticlesPi = 3.1415927f;

// The type and system of the run: particles that never die within a run of the benchmark.
struct TParticlesRig
{
    int32_t type = -1, system = -1;
};

TParticlesRig Particles_Make()
{
    g_loader.version2 = false;
    Particle_Reset();
    Random_SetSeed(7);
    TParticlesRig rig;
    rig.type = ParticleType_Create();
    ParticleType_SetShape(rig.type, 1);
    ParticleType_SetLife(rig.type, 1000000000, 1000000000);
    ParticleType_SetSpeed(rig.type, 1, 3, -0.001f, 0);
    ParticleType_SetDirection(rig.type, 0, 360, 0.5f, 0);
    ParticleType_SetGravity(rig.type, 0.05f, 270);
    ParticleType_SetSize(rig.type, 0.1f, 0.3f, 0.0001f, 0);
    ParticleType_SetColour3(rig.type, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetAlpha3(rig.type, 1, 0.6f, 0);
    rig.system = ParticleSystem_Create(-1, true);
    const int32_t e = ParticleEmitter_Create(rig.system);
    ParticleEmitter_SetRegion(rig.system, e, 0, 640, 0, 480, 0, 0);
    ParticleEmitter_Burst(rig.system, e, rig.type, kParticlesCount);
    return rig;
}

// The baseline: the same fields as arrays, the same arithmetic in one loop.
struct TParticlesSoA
{
    std::vector<float> x, y, speed, direction, size, alpha;
    std::vector<int32_t> age, life;
    std::vector<uint32_t> colour;
    explicit TParticlesSoA(const CParticleSystem& s)
    {
        for (int32_t i = 0; i < s.count; ++i) {
            const CParticle& p = s.particles[size_t(i)];
            x.push_back(p.x);
            y.push_back(p.y);
            speed.push_back(p.speed);
            direction.push_back(p.direction);
            size.push_back(p.size);
            alpha.push_back(p.alpha);
            age.push_back(p.age);
            life.push_back(p.life);
            colour.push_back(p.colour);
        }
    }
    void Step(const CParticleType& t)
    {
        constexpr float kRad = kParticlesPi / 180.0f;
        const size_t n = x.size();
        for (size_t i = 0; i < n; ++i) {
            ++age[i];
            float s = std::max(0.0f, speed[i] + t.speedIncrement);
            float d = direction[i] + t.directionIncrement;
            const float vx = std::cos(d * kRad) * s + std::cos(t.gravityDirection * kRad) * t.gravityAmount;
            const float vy = -std::sin(d * kRad) * s - std::sin(t.gravityDirection * kRad) * t.gravityAmount;
            s = std::sqrt(vx * vx + vy * vy);
            const float a = std::atan2(vy, vx) * 180.0f / kParticlesPi;
            d = a <= 0 ? -a : 360 - a;
            d -= 360.0f * std::floor(d / 360.0f);
            speed[i] = s;
            direction[i] = d;
            x[i] += std::cos(d * kRad) * s;
            y[i] -= std::sin(d * kRad) * s;
            size[i] = std::max(0.0f, size[i] + t.sizeIncrement);
            const float f = std::min(2.0f, 2.0f * float(age[i]) / float(life[i]));
            colour[i] = f < 1 ? Colour_Merge(uint32_t(t.colour[0]), uint32_t(t.colour[1]), f)
                              : Colour_Merge(uint32_t(t.colour[1]), uint32_t(t.colour[2]), f - 1);
            const float h = 2.0f * float(age[i]) / float(life[i]);
            alpha[i] = h < 1 ? (1 - h) * t.alpha1 + h * t.alpha2 : (2 - h) * t.alpha2 + (h - 1) * t.alpha3;
        }
    }
};

double Particles_Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Particles_Report(benchmark::State& state, double engine, double baseline)
{
    const double frames = double(state.iterations());
    state.counters["engine_us"] = engine / frames * 1e6;
    state.counters["baseline_us"] = baseline / frames * 1e6;
    state.counters["ratio"] = baseline > 0 ? engine / baseline : 0;
    state.counters["cores"] = double(Process_UsableCoreCount());
}

void BM_ParticleUpdate(benchmark::State& state)
{
    const TParticlesRig rig = Particles_Make();
    TParticlesSoA plain(*ParticleSystem_Get(rig.system));
    const CParticleType& type = *ParticleType_Get(rig.type);
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ParticleSystem_Update(rig.system);
        engine += Particles_Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        plain.Step(type);
        baseline += Particles_Seconds(t0);
        benchmark::DoNotOptimize(plain.x.data());
    }
    if (Particles_Count(rig.system) != kParticlesCount) state.SkipWithError("particles died");
    Particles_Report(state, engine, baseline);
    Particle_Reset();
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State& state)
{
    std::unique_ptr<IWindow> window = NullWindow_Open();
    TWindowDesc desc;
    std::string why;
    if (!window->Create(desc, why) ||
        !GR_D3D_InitWithBackend(std::make_unique<NullGpu>(), window.get(), 640, 480, 0)) {
        state.SkipWithError("no null device");
        return;
    }
    Particle_CreateDefaultTextures();
    const TParticlesRig rig = Particles_Make();
    ParticleSystem_Update(rig.system);  // sizes, colours and alphas of a running system
    // The baseline draws the same disk image (a texture of its own, owned by its slot) through a
    // page entry, as a sprite frame draws.
    const int slot = GR_Texture_CreateFromGPUTexture(EmbeddedImage_CreateTexture(1), 64, 64);
    TPageEntry page{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, int16_t(slot)};
    const CParticleSystem& s = *ParticleSystem_Get(rig.system);
    auto* gpu = static_cast<NullGpu*>(GR_D3D_Device());
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ParticleSystem_Draw(rig.system);
        GR_D3D_FlushBatch();
        engine += Particles_Seconds(t0);
        gpu->m_draws.clear();
        t0 = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < s.count; ++i) {
            const CParticle& p = s.particles[size_t(i)];
            GR_TPage_Draw(&page, 32, 32, p.x, p.y, p.size, p.size, 0, p.colour, p.alpha);
        }
        GR_D3D_FlushBatch();
        baseline += Particles_Seconds(t0);
        gpu->m_draws.clear();
    }
    Particles_Report(state, engine, baseline);
    Particle_Shutdown();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
