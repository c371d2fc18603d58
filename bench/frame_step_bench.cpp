// The frame step over 10,000 instances: the Step sweep alone (every instance has an empty
// Step event), the motion phase alone, the whole frame step with motion on (every instance
// moving), and the whole frame step of an object with several event kinds (Begin Step, Step,
// End Step, an alarm that re-arms itself every frame, Outside Room and Intersect Boundary).
// Baselines in the same run: a plain loop that calls the same empty compiled function once per
// instance, and once per event of the several-kinds object. Per-instance cost per phase =
// time / 10,000 (the counters give it directly).
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
constexpr int kFrameBenchInstances = 10000;

void FrameBench_Empty(CInstance*, CInstance*, RValue*, int, RValue**) {}
const TCompiledFunction kFrameBench_EmptyFn = {"qbs_Object_bench_step", FrameBench_Empty};
// Sets alarm 0 to 1, so the alarm fires again on the next frame.
void FrameBench_Rearm(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    self->m_alarm[0] = 1;
}
const TCompiledFunction kFrameBench_RearmFn = {"qbs_Object_bench_alarm", FrameBench_Rearm};

struct TFrameBenchEvent
{
    int32_t kind, subtype;
    const TCompiledFunction* fn;
};
const TFrameBenchEvent kFrameBench_StepOnly[] = {{EVENT_STEP, kStepNormal, &kFrameBench_EmptyFn}};
const TFrameBenchEvent kFrameBench_Several[] = {
    {EVENT_STEP, kStepBegin, &kFrameBench_EmptyFn},
    {EVENT_STEP, kStepNormal, &kFrameBench_EmptyFn},
    {EVENT_STEP, kStepEnd, &kFrameBench_EmptyFn},
    {EVENT_ALARM, 0, &kFrameBench_RearmFn},
    {EVENT_OTHER, kOtherOutsideRoom, &kFrameBench_EmptyFn},
    {EVENT_OTHER, kOtherIntersectBoundary, &kFrameBench_EmptyFn},
};
// Of those, the events that fire on every frame for an instance inside the room.
constexpr int kFrameBench_SeveralFiring = 4;

// One object with the given events and a room of 10,000 of its instances; the game is started
// so the room runs.
template <size_t N>
void FrameBench_StartWith(const TFrameBenchEvent (&events)[N], bool moving)
{
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    CObject* object = Object_Add("mover", kObjectNoParent);
    for (const TFrameBenchEvent& e : events) {
        auto* code = new CCode(-1, 0);
        code->m_compiled = e.fn;
        object->AddEvent(e.kind, e.subtype, std::make_unique<CEvent>(0, code));
    }
    auto room = std::make_unique<CRoom>();
    room->m_width = room->m_height = 100000;
    for (int i = 0; i < kFrameBenchInstances; ++i) {
        TRoomInstance& record = room->m_records.emplace_back();
        record.x = i % 100;
        record.y = i / 100;
        record.id = 100001 + i;
    }
    g_rooms.Add(std::move(room), "bench");
    g_roomOrder.push_back(0);
    Game_Start();
    for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) {
        if (moving) i->m_hspeed = i->m_vspeed = 0.001f;
        i->m_alarm[0] = 1;
    }
}

void FrameBench_Start(bool moving)
{
    FrameBench_StartWith(kFrameBench_StepOnly, moving);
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

void FrameBench_FrameStepSeveralEvents(benchmark::State& state)
{
    FrameBench_StartWith(kFrameBench_Several, true);
    for (auto _ : state) Main_Step();
    state.counters["ns_per_instance"] =
        benchmark::Counter(double(kFrameBenchInstances),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameBench_Stop();
}

// The baseline of the several-kinds frame: the events that fire, called directly per instance.
void FrameBench_BaselineSeveralDirectCalls(benchmark::State& state)
{
    FrameBench_StartWith(kFrameBench_Several, false);
    std::vector<CInstance*> instances;
    for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) instances.push_back(i);
    TCompiledFn empty = kFrameBench_EmptyFn.m_function, rearm = kFrameBench_RearmFn.m_function;
    benchmark::DoNotOptimize(empty);
    benchmark::DoNotOptimize(rearm);
    for (auto _ : state)
        for (int k = 0; k < kFrameBench_SeveralFiring; ++k)
            for (CInstance* instance : instances)
                (k == 3 ? rearm : empty)(instance, instance, nullptr, 0, nullptr);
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
BENCHMARK(FrameBench_BaselineSeveralDirectCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameBench_FrameStepSeveralEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
