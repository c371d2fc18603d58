// The frame step over 10,000 instances: the Step sweep alone (every instance has an empty
// Step event), the motion phase alone, and the whole frame step with motion on (every instance moving). Baseline in
// the same run: a plain loop that calls the same empty compiled function once per instance.
// Per-instance cost per phase = time / 10,000 (the counters give it directly).
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"

#include <memory>

#include <benchmark/benchmark.h>

namespace {
constexpr int kFrameBenchInstances = 10000;

void FrameBench_Empty(CInstance*, CInstance*, RValue*, int, RValue**) {}
const TCompiledFunction kFrameBench_EmptyFn = {"qbs_Object_bench_step", FrameBench_Empty};

// One object with an empty Step event and a room of 10,000 of its instances; the game is
// started so the room runs.
void FrameBench_Start(bool moving)
{
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    CObject* object = Object_Add("mover", kObjectNoParent);
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kFrameBench_EmptyFn;
    object->AddEvent(EVENT_STEP, kStepNormal, std::make_unique<CEvent>(0, code));
    auto room = std::make_unique<CRoom>();
    room->m_width = room->m_height = 100000;
    for (int i = 0; i < kFrameBenchInstances; ++i)
        room->m_records.push_back({i % 100, i / 100, 0, 100001 + i});
    g_rooms.Add(std::move(room), "bench");
    g_roomOrder.push_back(0);
    Game_Start();
    if (moving)
        for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) i->m_hspeed = i->m_vspeed = 0.001f;
}

void FrameBench_Stop()
{
    Room_FreeAll();
    Object_FreeAll();
}

void FrameBench_StepSweep(benchmark::State& state)
{
    FrameBench_Start(false);
    for (auto _ : state) Event_Step(kStepNormal);
    state.counters["ns_per_instance"] =
        benchmark::Counter(double(kFrameBenchInstances),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameBench_Stop();
}

void FrameBench_FrameStepWithMotion(benchmark::State& state)
{
    FrameBench_Start(true);
    for (auto _ : state) Main_Step();
    state.counters["ns_per_instance"] =
        benchmark::Counter(double(kFrameBenchInstances),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameBench_Stop();
}

void FrameBench_MotionPhase(benchmark::State& state)
{
    FrameBench_Start(true);
    for (auto _ : state) Motion_Step(false);
    state.counters["ns_per_instance"] =
        benchmark::Counter(double(kFrameBenchInstances),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameBench_Stop();
}

void FrameBench_BaselineDirectCalls(benchmark::State& state)
{
    FrameBench_Start(false);
    std::vector<CInstance*> instances;
    for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) instances.push_back(i);
    TCompiledFn fn = kFrameBench_EmptyFn.m_function;
    benchmark::DoNotOptimize(fn);
    for (auto _ : state)
        for (CInstance* instance : instances) fn(instance, instance, nullptr, 0, nullptr);
    state.counters["ns_per_instance"] =
        benchmark::Counter(double(kFrameBenchInstances),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameBench_Stop();
}
}  // namespace

BENCHMARK(FrameBench_BaselineDirectCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameBench_StepSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameBench_MotionPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameBench_FrameStepWithMotion)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
