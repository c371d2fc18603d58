// Ending a room full of instances, and the removal of many instances destroyed in one step.
// The instances belong to a child object whose parent has an empty Step event, so each one
// leaves three object lists (its object's own list and the descendant lists of the child
// and the parent). Time should grow linearly with the count: compare ns_per_instance across
// the counts. Baseline in the same run: deleting the same number of bare instances that are
// in no list at all.
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Run/Run_Events.h"

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
void RoomEndBench_Empty(CInstance*, CInstance*, RValue*, int, RValue**) {}
const TCompiledFunction kRoomEndBench_EmptyFn = {"qbs_Object_bench_room_end", RoomEndBench_Empty};

// A parent with a Step event, a child of it, and one room holding count instances of the child.
void RoomEndBench_Load(int count)
{
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    CObject* parent = Object_Add("parent", kObjectNoParent);
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kRoomEndBench_EmptyFn;
    parent->AddEvent(EVENT_STEP, kStepNormal, std::make_unique<CEvent>(0, code));
    const CObject* child = Object_Add("child", parent->m_index);
    auto room = std::make_unique<CRoom>();
    room->m_width = room->m_height = 100000;
    for (int i = 0; i < count; ++i) {
        TRoomInstance& record = room->m_records.emplace_back();
        record.x = i % 1000;
        record.y = i / 1000;
        record.objectIndex = child->m_index;
        record.id = 100001 + i;
    }
    g_rooms.Add(std::move(room), "bench");
    g_roomOrder.push_back(0);
}

void RoomEndBench_Unload()
{
    Room_FreeAll();
    Object_FreeAll();
    g_roomOrder.clear();
}

void RoomEndBench_Counters(benchmark::State& state)
{
    state.counters["ns_per_instance"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RoomEndBench_EndRoom(benchmark::State& state)
{
    RoomEndBench_Load(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Game_Start();
        state.ResumeTiming();
        Room_EndRoom(false);
    }
    RoomEndBench_Counters(state);
    RoomEndBench_Unload();
}

// Every instance destroyed in one step, then the removal at the step's end.
void RoomEndBench_RemoveAllDead(benchmark::State& state)
{
    RoomEndBench_Load(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Game_Start();
        for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) {
            i->m_instanceFlags |= kInstanceFlagDestroyed;
            Room_NoteInstanceDestroyed();
        }
        state.ResumeTiming();
        Room_Current()->RemoveDeadInstances();
        state.PauseTiming();
        Room_EndRoom(false);
        state.ResumeTiming();
    }
    RoomEndBench_Counters(state);
    RoomEndBench_Unload();
}

void RoomEndBench_BaselineBareDelete(benchmark::State& state)
{
    RoomEndBench_Load(0);
    std::vector<CInstance*> instances;
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < state.range(0); ++i)
            instances.push_back(new CInstance(0.0f, 0.0f, int32_t(100001 + i), -1, false));
        state.ResumeTiming();
        for (CInstance* i : instances) delete i;
        instances.clear();
    }
    RoomEndBench_Counters(state);
    RoomEndBench_Unload();
}
}  // namespace

BENCHMARK(RoomEndBench_BaselineBareDelete)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RoomEndBench_EndRoom)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RoomEndBench_RemoveAllDead)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
