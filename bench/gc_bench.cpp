// One frame of script garbage collected by GC_Step (main-thread and thread mode) against the
// baseline of making and deleting the same objects by hand with new and delete (compare the
// times of the rows in the same run).
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Main/Quillborn_Settings.h"

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
constexpr int kGCBenchObjects = 200;  // objects made per frame, each with three properties

void GCBench_Frame()
{
    for (int i = 0; i < kGCBenchObjects; ++i) {
        ZVObjectBase* o = ZVObjectBase_Alloc();
        o->AddString("name", "a string the object owns", 0);
        o->AddReal("x", i, 0);
        o->AddReal("y", -i, 0);
    }
}

void GCBench_Run(benchmark::State& state, bool threadMode)
{
    g_loader.gcOn = true;
    GC_Shutdown();
    Variable_InitNameTables(16, 16);
    GC_SetThreadMode(threadMode);
    Variable_CreateGlobalObject(16);
    for (auto _ : state) {
        GCBench_Frame();
        GC_Step();
    }
    GC_WaitForThread();
    state.counters["registered"] = GC_RegisteredCount();
    state.SetItemsProcessed(state.iterations() * kGCBenchObjects);
    GC_Shutdown();
    Variable_FreeNameTables();
    g_loader.gcOn = false;
}
}  // namespace

static void BM_GC_StepMainThread(benchmark::State& state)
{
    GCBench_Run(state, false);
}
BENCHMARK(BM_GC_StepMainThread)->UseRealTime();

static void BM_GC_StepThreadMode(benchmark::State& state)
{
    GCBench_Run(state, true);
}
// Wall time: in thread mode the collector thread does the work the main thread's CPU time misses.
BENCHMARK(BM_GC_StepThreadMode)->UseRealTime();

// The baseline: the same objects as plain C++ records with a std::string and two doubles.
static void BM_Baseline_NewDelete(benchmark::State& state)
{
    struct TRecord
    {
        std::string name;
        double x, y;
    };
    std::vector<std::unique_ptr<TRecord>> frame(kGCBenchObjects);
    for (auto _ : state) {
        for (int i = 0; i < kGCBenchObjects; ++i)
            frame[size_t(i)] =
                std::make_unique<TRecord>(TRecord{"a string the object owns", double(i), double(-i)});
        benchmark::DoNotOptimize(frame.data());
        for (auto& r : frame) r.reset();
    }
    state.SetItemsProcessed(state.iterations() * kGCBenchObjects);
}
BENCHMARK(BM_Baseline_NewDelete)->UseRealTime();

BENCHMARK_MAIN();
