// The physics world's particles.
//
// Dam break: a block of 2,500, 5,000 or 10,000 water particles (2 px radius, at the fill
// spacing) stands at the left of a closed tank four times its width and falls for 120 frames
// of the world's step (one sub-step each); the figure is the time of a step. Aim: each doubling
// of the count costs at most 2.3 times the smaller count's step (the solver is linear).
//
// Neighbours: the solver's pair search over 10,000 particles as the dam break leaves them after
// 60 frames, against a plain grid hash written here (cells a diameter wide in a hash map of
// index lists, each particle testing the nine cells around it) over the same positions, in the
// same run; both count the same pairs. Aim: within 2 times the plain count.
#include "Files/Physics/PhysicsParticles_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
constexpr float kParticleBench_Scale = 0.1f;
constexpr float kParticleBench_Radius = 0.2f;  // metres: 2 pixels

void ParticleBench_Static(CPhysicsWorld& world, float x, float y, float hw, float hh)
{
    b2BodyDef def;
    def.position.Set(x, y);
    b2Body* body = world.Library()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(hw, hh);
    body->CreateFixture(&box, 0);
}

// A tank with a block of n water particles at its left, in metres.
std::unique_ptr<CPhysicsWorld> ParticleBench_Dam(int32_t n)
{
    auto world = std::make_unique<CPhysicsWorld>(kParticleBench_Scale, 60);
    CPhysicsParticleSystem& s = world->Particles();
    s.SetRadius(kParticleBench_Radius);
    const float spacing = kParticleFillSpacing * 2 * kParticleBench_Radius;
    const int32_t columns = int32_t(std::sqrt(float(n)));
    const int32_t rows = (n + columns - 1) / columns;
    const float width = float(columns) * spacing, height = float(rows) * spacing;
    const float tank = 4 * width;
    ParticleBench_Static(*world, tank / 2, height + 1, tank / 2 + 1, 1);
    ParticleBench_Static(*world, -1, height / 2, 1, height);
    ParticleBench_Static(*world, tank + 1, height / 2, 1, height);
    for (int32_t i = 0; i < n; ++i) {
        TParticleDef def;
        def.position.Set(spacing * (0.5f + float(i % columns)),
                         height - spacing * (0.5f + float(i / columns)));
        s.CreateParticle(def);
    }
    return world;
}

void BM_ParticleDamBreak(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    constexpr int kFrames = 120;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CPhysicsWorld> world = ParticleBench_Dam(n);
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) world->Update(60, false);
        benchmark::DoNotOptimize(world->Particles().Positions());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    // Seconds a step.
    state.counters["step"] = benchmark::Counter(
        kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The positions the neighbour searches look at: 10,000 particles 60 frames into the dam break.
std::vector<b2Vec2> ParticleBench_Positions(std::unique_ptr<CPhysicsWorld>& world)
{
    world = ParticleBench_Dam(10000);
    for (int f = 0; f < 60; ++f) world->Update(60, false);
    const CPhysicsParticleSystem& s = world->Particles();
    return std::vector<b2Vec2>(s.Positions(), s.Positions() + s.Count());
}

void BM_ParticleNeighbours(benchmark::State& state)
{
    std::unique_ptr<CPhysicsWorld> world;
    ParticleBench_Positions(world);
    size_t pairs = 0;
    for (auto _ : state) {
        world->Particles().FindContacts();
        pairs = world->Particles().Contacts().size();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = double(pairs);
}

// The plain count: a hash map from cell to the particles in it.
size_t ParticleBench_GridHash(const std::vector<b2Vec2>& p, float diameter)
{
    std::unordered_map<int64_t, std::vector<int32_t>> cells;
    auto key = [](int64_t x, int64_t y) { return (y << 32) ^ (x & 0xFFFFFFFF); };
    const float inverse = 1 / diameter, d2 = diameter * diameter;
    std::vector<std::pair<int64_t, int64_t>> at(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        at[i] = {int64_t(std::floor(p[i].x * inverse)), int64_t(std::floor(p[i].y * inverse))};
        cells[key(at[i].first, at[i].second)].push_back(int32_t(i));
    }
    size_t pairs = 0;
    for (size_t i = 0; i < p.size(); ++i)
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const auto it = cells.find(key(at[i].first + dx, at[i].second + dy));
                if (it == cells.end()) continue;
                for (int32_t j : it->second)
                    if (size_t(j) > i && (p[size_t(j)] - p[i]).LengthSquared() < d2) ++pairs;
            }
    return pairs;
}

void BM_ParticleNeighboursGridHash(benchmark::State& state)
{
    std::unique_ptr<CPhysicsWorld> world;
    const std::vector<b2Vec2> positions = ParticleBench_Positions(world);
    size_t pairs = 0;
    for (auto _ : state) {
        pairs = ParticleBench_GridHash(positions, 2 * kParticleBench_Radius);
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = double(pairs);
}
}  // namespace

BENCHMARK(BM_ParticleDamBreak)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ParticleNeighbours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleNeighboursGridHash)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
