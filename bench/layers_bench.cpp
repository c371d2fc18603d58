// Instances following their depth across layers. A version-2 room holds count instances spread
// over three dynamic layers 100 apart; each step of BM_LayersDepthChanging gives every instance
// the depth of the next layer, so each one leaves its layer and joins another when the step's
// depth list is processed. BM_LayersDepthSteady writes the same depths back unchanged and
// processes the (empty) list, the cost a step pays without depth changes. Compare
// ns_per_instance of the two at the same count (10,000 is the case that matters).
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
std::vector<CInstance*> LayersBench_Load(int count)
{
    g_loader.version2 = true;
    g_GR_Version2Project = true;
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    const CObject* walker = Object_Add("walker", kObjectNoParent);
    auto room = std::make_unique<CRoom>();
    room->m_width = room->m_height = 1000;
    g_rooms.Add(std::move(room), "bench");
    g_roomOrder.push_back(0);
    Game_Start();
    std::vector<CInstance*> made;
    made.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        made.push_back(
            Room_Current()->CreateInstanceAtDepth(float(i % 1000), 0, float(i % 3 * 100), walker->m_index));
    Room_ProcessPendingLists();
    return made;
}

void LayersBench_Unload()
{
    Room_FreeAll();
    Object_FreeAll();
    g_roomOrder.clear();
}

void LayersBench_Counters(benchmark::State& state)
{
    state.counters["ns_per_instance"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["layers"] = double(Room_DrawState(Room_Current())->layers.size());
}

void BM_LayersDepthChanging(benchmark::State& state)
{
    const std::vector<CInstance*> made = LayersBench_Load(int(state.range(0)));
    for (auto _ : state) {
        for (CInstance* instance : made) {
            instance->m_depth = float((int(instance->m_depth) + 100) % 300);
            Room_AddPendingDepth(instance);
        }
        Room_ProcessPendingLists();
    }
    LayersBench_Counters(state);
    LayersBench_Unload();
}

void BM_LayersDepthSteady(benchmark::State& state)
{
    const std::vector<CInstance*> made = LayersBench_Load(int(state.range(0)));
    for (auto _ : state) {
        // What the depth setter does for an unchanged depth: nothing is queued.
        for (CInstance* instance : made) {
            const float depth = float(int(instance->m_depth));
            if (depth != instance->m_depth) Room_AddPendingDepth(instance);
            instance->m_depth = depth;
        }
        Room_ProcessPendingLists();
        benchmark::DoNotOptimize(made.data());
    }
    LayersBench_Counters(state);
    LayersBench_Unload();
}
}  // namespace

BENCHMARK(BM_LayersDepthChanging)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayersDepthSteady)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
