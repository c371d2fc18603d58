// The allocator, the lock and the clock against the plain C++ they stand in for (the
// baselines run in the same program: compare each pair's times).
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Timing.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

// Times batches of 64 allocations and frees, an uncontended lock and unlock, and a single clock
// read, each beside a standard library counterpart. The two allocation benchmarks compare only
// while their batch size, order of frees and Arg sizes stay the same.
static void BM_MemoryManager_AllocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> live(64);
    for (auto _ : state) {
        // The whole batch is live before the first free, so one block cannot serve every
        // allocation.
        for (auto& p : live) p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        for (auto* p : live) MemoryManager::Free(p);
    }
    // Time is reported per batch, items per block: 1,000 iterations count as 64,000 items.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_MemoryManager_AllocFree)->Arg(16)->Arg(200)->Arg(2000);

static void BM_Baseline_MallocFree(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<void*> live(64);
    for (auto _ : state) {
        for (auto& p : live) {
            p = std::malloc(size);
            // Without this the compiler may remove the malloc and free pair, since the memory is
            // never used.
            benchmark::DoNotOptimize(p);
        }
        for (auto* p : live) std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Baseline_MallocFree)->Arg(16)->Arg(200)->Arg(2000);

static void BM_Mutex_LockUnlock(benchmark::State& state)
{
    // Built outside the loop, so construction is not timed.
    Mutex m("bench");
    for (auto _ : state) {
        m.Lock();
        m.Unlock();
    }
}
BENCHMARK(BM_Mutex_LockUnlock);

static void BM_Baseline_RecursiveMutex(benchmark::State& state)
{
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
    }
}
BENCHMARK(BM_Baseline_RecursiveMutex);

static void BM_Timing_Now(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Timing_NowMicroseconds());
}
BENCHMARK(BM_Timing_Now);

static void BM_Baseline_SteadyClock(benchmark::State& state)
{
    // The time point is kept as it is, so no unit conversion is timed.
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_Baseline_SteadyClock);

BENCHMARK_MAIN();
