// The cost of the built-in layer over the engine routines it calls: place_meeting,
// instance_exists and instance_create_depth with instance_destroy, each called by number
// through the built-in table as compiled code calls them (VM_CallBuiltin), against the same
// command routines called directly in the same run. The built-in forms should stay within
// 1.5 times their direct baselines. instance_exists is also called from interpreted code
// (1,000 call.i per run, items per second beside the direct lookup's). The room holds 200
// instances of 16 x 16 boxes with collision tracking on.
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Command/Command_Game.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Bench_Clock.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
constexpr int kGameBench_Instances = 200;
int32_t GameBench_object = -1;

// One room of instances of one object, started; the first instance is self.
CInstance* GameBench_Start()
{
    static bool started = false;
    if (!started) {
        started = true;
        g_options.collisionTracking = true;
        Variable_BuiltIn_Init();
        Variable_InitNameTables(16, 16);
        Variable_CreateGlobalObject(16);
        Code_RegisterBuiltinFamilies(nullptr);
        const int sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(sprite);
        s->m_width = s->m_height = 16;
        s->m_bboxRight = s->m_bboxBottom = 15;
        s->m_numFrames = 1;
        CObject* object = Object_Add("box", kObjectNoParent);
        object->m_sprite = sprite;
        GameBench_object = object->m_index;
        auto room = std::make_unique<CRoom>();
        room->m_width = room->m_height = 4096;
        for (int i = 0; i < kGameBench_Instances; ++i) {
            TRoomInstance& record = room->m_records.emplace_back();
            record.x = (i % 20) * 24;
            record.y = (i / 20) * 24;
            record.objectIndex = object->m_index;
            record.id = kInstanceFirstId + 1 + i;
        }
        g_rooms.Add(std::move(room), "bench");
        g_roomOrder.push_back(0);
        Collision_ResetTree();
        Game_Start();
    }
    return Instance_FindById(kInstanceFirstId + 1);
}

int32_t GameBench_Builtin(const char* name)
{
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

void GameBench_SetReal(RValue& v, double d)
{
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
}

// The destroyed instances leave the room as after an event phase.
void GameBench_Sweep()
{
    Room_ProcessPendingLists();
    Room_Current()->RemoveDeadInstances();
}

void GameBench_PlaceMeetingDirect(benchmark::State& state)
{
    CInstance* self = GameBench_Start();
    int64_t hits = 0;
    for (auto _ : state) hits += Command_PlaceMeeting(self, 20, 0, GameBench_object);
    benchmark::DoNotOptimize(hits);
}

void GameBench_PlaceMeetingBuiltin(benchmark::State& state)
{
    CInstance* self = GameBench_Start();
    const int32_t id = GameBench_Builtin("place_meeting");
    RValue values[3];
    GameBench_SetReal(values[0], 20);
    GameBench_SetReal(values[1], 0);
    GameBench_SetReal(values[2], GameBench_object);
    RValue* args[3] = {&values[0], &values[1], &values[2]};
    CValueHolder result;
    // Counted in a whole number whose address is never taken, so that it stays in a register
    // across the call as the direct row's does (a real would be saved and reloaded each time).
    int64_t hits = 0;
    for (auto _ : state) {
        VM_CallBuiltin(self, self, result.Get(), 3, id, args);
        hits += result.Get()->m_real > 0.5;
    }
    int64_t total = hits;
    benchmark::DoNotOptimize(total);
}

void GameBench_ExistsDirect(benchmark::State& state)
{
    CInstance* self = GameBench_Start();
    int64_t found = 0;
    for (auto _ : state) found += Command_InstanceExists(self, self, kInstanceFirstId + kGameBench_Instances);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void GameBench_ExistsBuiltin(benchmark::State& state)
{
    CInstance* self = GameBench_Start();
    const int32_t id = GameBench_Builtin("instance_exists");
    RValue value;
    GameBench_SetReal(value, kInstanceFirstId + kGameBench_Instances);
    RValue* args[1] = {&value};
    CValueHolder result;
    // Counted as the place_meeting row counts.
    int64_t found = 0;
    for (auto _ : state) {
        VM_CallBuiltin(self, self, result.Get(), 1, id, args);
        found += result.Get()->m_real > 0.5;
    }
    int64_t total = found;
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The built-in and the direct lookup in turn, 1,000 calls each, so that load from other
// processes falls on both alike: builtin/direct, also on the thread's processor time.
void GameBench_ExistsRatio(benchmark::State& state)
{
    constexpr int kCalls = 1000;
    CInstance* self = GameBench_Start();
    const int32_t id = GameBench_Builtin("instance_exists");
    const int32_t target = kInstanceFirstId + kGameBench_Instances;
    RValue value;
    GameBench_SetReal(value, target);
    RValue* args[1] = {&value};
    CValueHolder result;
    int64_t found = 0;
    TBenchPair pair;
    for (auto _ : state)
        pair.Run(
            [&] {
                for (int i = 0; i < kCalls; ++i) {
                    VM_CallBuiltin(self, self, result.Get(), 1, id, args);
                    found += result.Get()->m_real > 0.5;
                }
            },
            [&] {
                for (int i = 0; i < kCalls; ++i) found += Command_InstanceExists(self, self, target);
            });
    int64_t total = found;
    benchmark::DoNotOptimize(total);
    const double n = double(state.iterations()) * kCalls;
    state.counters["builtin_ns"] = pair.wall[0] / n * 1e9;
    state.counters["direct_ns"] = pair.wall[1] / n * 1e9;
    pair.SetRatio(state, "builtin/direct", 0, 1);
}

// 1,000 of push.d ID, conv.d.v, call.i instance_exists 1, popz.v, as one code entry.
void GameBench_ExistsInterpreted(benchmark::State& state)
{
    constexpr int kCalls = 1000;
    CInstance* self = GameBench_Start();
    const int32_t id = GameBench_Builtin("instance_exists");
    const double target = kInstanceFirstId + kGameBench_Instances;
    uint32_t bits[2];
    std::memcpy(bits, &target, sizeof bits);
    std::vector<uint32_t> words;
    for (int i = 0; i < kCalls; ++i)
        words.insert(words.end(),
                     {0xC0000000u, bits[0], bits[1], 0x07500000u, 0xD9020001u, uint32_t(id), 0x9E050000u});
    CCode code(-1, 0);
    code.m_name = "bench_exists";
    code.m_bytecode =
        new VMBuffer(reinterpret_cast<const uint8_t*>(words.data()), int32_t(words.size() * 4), true);
    for (auto _ : state) VM_ExecuteCode(&code, self, self, nullptr, 0, nullptr);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void GameBench_CreateDestroyDirect(benchmark::State& state)
{
    GameBench_Start();
    int64_t n = 0;
    for (auto _ : state) {
        CInstance* made = Command_CreateInstanceDepth(GameBench_object, 600, 600, 0);
        Command_DestroyInstance(made);
        if (++n % 256 == 0) GameBench_Sweep();
    }
    GameBench_Sweep();
}

void GameBench_CreateDestroyBuiltin(benchmark::State& state)
{
    CInstance* self = GameBench_Start();
    const int32_t create = GameBench_Builtin("instance_create_depth");
    const int32_t destroy = GameBench_Builtin("instance_destroy");
    RValue values[4];
    GameBench_SetReal(values[0], 600);
    GameBench_SetReal(values[1], 600);
    GameBench_SetReal(values[2], 0);
    GameBench_SetReal(values[3], GameBench_object);
    RValue* args[4] = {&values[0], &values[1], &values[2], &values[3]};
    CValueHolder result, made;
    int64_t n = 0;
    for (auto _ : state) {
        VM_CallBuiltin(self, self, made.Get(), 4, create, args);
        RValue* target[1] = {made.Get()};
        VM_CallBuiltin(self, self, result.Get(), 1, destroy, target);
        if (++n % 256 == 0) GameBench_Sweep();
    }
    GameBench_Sweep();
}
}  // namespace

BENCHMARK(GameBench_PlaceMeetingDirect);
BENCHMARK(GameBench_PlaceMeetingBuiltin);
BENCHMARK(GameBench_ExistsDirect);
BENCHMARK(GameBench_ExistsBuiltin);
BENCHMARK(GameBench_ExistsRatio);
BENCHMARK(GameBench_ExistsInterpreted);
BENCHMARK(GameBench_CreateDestroyDirect);
BENCHMARK(GameBench_CreateDestroyBuiltin);
BENCHMARK_MAIN();
