// Collision-event detection: every frame each instance (32 x 32 box) moves by its speed,
// bouncing off the room's edges, then the collision pass finds the overlapping pairs and
// fires their (empty) Collision events. The room grows with the count so the density stays
// the same; time per frame should then grow close to linearly. Baseline in the same run: a
// plain all-pairs box test over the same instances after the same moves.
// CollisionBench_Growth times 500 and 8,000 instances in alternating blocks of frames for
// the whole run and reports the growth of the frame time against n log n: timed one after
// the other, the two sizes meet different load from the other processes of a shared machine
// (the small world lives in a core's own cache, which they empty), and the growth swings.
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
void CollisionBench_Empty(CInstance*, CInstance*, RValue*, int, RValue**) {}
const TCompiledFunction kCollisionBench_EmptyFn = {"qbs_Object_bench_collision", CollisionBench_Empty};

struct TCollisionBenchWorld
{
    std::vector<CInstance*> instances;
    float side = 0;
};

TCollisionBenchWorld CollisionBench_Start(int count)
{
    g_options.collisionTracking = true;
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    const int spriteIndex = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Data(spriteIndex);
    sprite->m_width = sprite->m_height = 32;
    sprite->m_bboxRight = sprite->m_bboxBottom = 31;
    sprite->m_numFrames = 1;
    CObject* object = Object_Add("mover", kObjectNoParent);
    object->m_flags |= kCollisionObjectEnabled;
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kCollisionBench_EmptyFn;
    object->AddEvent(EVENT_COLLISION, object->m_index, std::make_unique<CEvent>(object->m_index, code));
    Object_BuildEventLists();
    Collision_ResetTree();
    TCollisionBenchWorld world;
    world.side = std::sqrt(float(count)) * 96.0f;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> place(0, world.side), speed(-3, 3);
    for (int i = 0; i < count; ++i) {
        auto* instance =
            new CInstance(place(random), place(random), kInstanceFirstId + i, object->m_index, false);
        instance->m_spriteIndex = spriteIndex;
        instance->m_instanceFlags |= kInstanceFlagBoxDirty;
        instance->m_hspeed = speed(random);
        instance->m_vspeed = speed(random);
        object->m_instances.Append(instance);
        Collision_AddNewInstance(instance);
        world.instances.push_back(instance);
    }
    return world;
}

void CollisionBench_Stop(TCollisionBenchWorld& world)
{
    for (CInstance* instance : world.instances) delete instance;
    world.instances.clear();
    Collision_ResetTree();
    Object_FreeAll();
    Object_BuildEventLists();
    Sprite_Free();
    Variable_FreeNameTables();
}

void CollisionBench_Move(TCollisionBenchWorld& world)
{
    for (CInstance* instance : world.instances) {
        instance->m_xprevious = instance->m_x;
        instance->m_yprevious = instance->m_y;
        if (instance->m_x + instance->m_hspeed < 0 || instance->m_x + instance->m_hspeed > world.side)
            instance->m_hspeed = -instance->m_hspeed;
        if (instance->m_y + instance->m_vspeed < 0 || instance->m_y + instance->m_vspeed > world.side)
            instance->m_vspeed = -instance->m_vspeed;
        instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
    }
}

void CollisionBench_Pass(benchmark::State& state)
{
    TCollisionBenchWorld world = CollisionBench_Start(int(state.range(0)));
    int64_t pairs = 0;
    for (auto _ : state) {
        CollisionBench_Move(world);
        Collision_StepPass();
        pairs += Collision_PairCount();
    }
    state.counters["pairs_per_frame"] = benchmark::Counter(double(pairs) / double(state.iterations()));
    state.counters["ns_per_instance"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    CollisionBench_Stop(world);
}

// The baseline: the same moves, then every pair's boxes compared directly.
void CollisionBench_AllPairs(benchmark::State& state)
{
    TCollisionBenchWorld world = CollisionBench_Start(int(state.range(0)));
    int64_t pairs = 0;
    for (auto _ : state) {
        CollisionBench_Move(world);
        const size_t n = world.instances.size();
        for (CInstance* instance : world.instances) instance->EnsureBoundingBox();
        for (size_t i = 0; i < n; ++i) {
            const CInstance* a = world.instances[i];
            for (size_t j = i + 1; j < n; ++j) {
                const CInstance* b = world.instances[j];
                pairs += b->m_bboxLeft <= a->m_bboxRight && a->m_bboxLeft <= b->m_bboxRight &&
                         b->m_bboxTop <= a->m_bboxBottom && a->m_bboxTop <= b->m_bboxBottom;
            }
        }
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs_per_frame"] = benchmark::Counter(double(pairs) / double(state.iterations()));
    CollisionBench_Stop(world);
}
double CollisionBench_ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Blocks of about the same time for each size, each in a world of its own; the first frames
// of a block fill the caches and are not timed.
void CollisionBench_Growth(benchmark::State& state)
{
    constexpr int kSmall = 500, kLarge = 8000, kWarm = 10;
    double seconds[2] = {}, cpuSeconds[2] = {}, frames[2] = {};
    for (auto _ : state) {
        for (int which = 0; which < 2; ++which) {
            TCollisionBenchWorld world = CollisionBench_Start(which == 0 ? kSmall : kLarge);
            const int timed = which == 0 ? 128 : 8;
            for (int f = 0; f < kWarm + timed; ++f) {
                const double c0 = CollisionBench_ThreadSeconds();
                const auto t0 = std::chrono::steady_clock::now();
                CollisionBench_Move(world);
                Collision_StepPass();
                const auto t1 = std::chrono::steady_clock::now();
                const double c1 = CollisionBench_ThreadSeconds();
                if (f < kWarm) continue;
                seconds[which] += std::chrono::duration<double>(t1 - t0).count();
                cpuSeconds[which] += c1 - c0;
                frames[which] += 1;
            }
            CollisionBench_Stop(world);
        }
    }
    const double small = seconds[0] / frames[0], large = seconds[1] / frames[1];
    const double nlogn = (kLarge * std::log(double(kLarge))) / (kSmall * std::log(double(kSmall)));
    state.counters["us_500"] = small * 1e6;
    state.counters["us_8000"] = large * 1e6;
    state.counters["growth"] = large / small;
    state.counters["growth/nlogn"] = large / small / nlogn;
    // The same from the thread's own running time: a frame the scheduler interrupted for
    // another process of a shared machine counts only what it ran.
    const double cpuSmall = cpuSeconds[0] / frames[0], cpuLarge = cpuSeconds[1] / frames[1];
    state.counters["cpu_growth/nlogn"] = cpuLarge / cpuSmall / nlogn;
}
}  // namespace

BENCHMARK(CollisionBench_Pass)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(CollisionBench_AllPairs)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CollisionBench_Growth)->Unit(benchmark::kMillisecond)->Iterations(24);
BENCHMARK_MAIN();
