// Grid path searches: mp_grid_path from corner to corner of a 200 x 200 grid with 30% of its
// cells blocked (a fixed seed), with and without diagonals, through MPGrid_Path into a path.
// Baseline in the same run: a plain breadth-first search over a std::vector<int32_t> grid with
// a std::deque queue that returns the same cells (tests/support/Test_PlainGridSearch). The
// second pair repeats 1,000 searches on one grid and counts the allocations after the first.
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Path/Path_Motion.h"
#include "support/Test_PlainGridSearch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

// Every allocation of the program is counted, so a benchmark can see whether its loop allocates.
namespace {
std::atomic<int64_t> MotionGridBench_allocations{0};
}  // namespace

void* operator new(size_t size)
{
    ++MotionGridBench_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace {
constexpr int32_t kMotionGridBench_Side = 200;
constexpr int32_t kMotionGridBench_Cell = 16;

struct TMotionGridBenchWorld
{
    int32_t grid = -1;
    int32_t path = -1;
    std::vector<int32_t> plain;  // row by row
};

// The grid of both searches: 30% blocked, corners free, and a way between the corners (the
// first seed from 2024 that gives one).
const TMotionGridBenchWorld& MotionGridBench_World()
{
    static TMotionGridBenchWorld world = [] {
        TMotionGridBenchWorld w;
        const int32_t n = kMotionGridBench_Side;
        for (uint32_t seed = 2024;; ++seed) {
            std::mt19937 random(seed);
            std::bernoulli_distribution blocked(0.3);
            w.plain.assign(size_t(n * n), 0);
            for (int32_t& cell : w.plain) cell = blocked(random) ? -1 : 0;
            w.plain.front() = w.plain.back() = 0;
            if (!PlainGrid_Search(w.plain, n, n, {0, 0}, {n - 1, n - 1}, false).empty()) break;
        }
        w.grid = MPGrid_Create(0, 0, n, n, kMotionGridBench_Cell, kMotionGridBench_Cell);
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
                if (w.plain[size_t(r * n + c)] < 0) MPGrid_AddCell(w.grid, c, r);
        w.path = Path_Add();
        return w;
    }();
    return world;
}

constexpr int32_t kMotionGridBench_Near = kMotionGridBench_Cell / 2;
constexpr int32_t kMotionGridBench_Far =
    kMotionGridBench_Side * kMotionGridBench_Cell - kMotionGridBench_Cell / 2;

bool MotionGridBench_Engine(const TMotionGridBenchWorld& w, bool diagonal)
{
    return MPGrid_Path(w.grid, w.path, kMotionGridBench_Near, kMotionGridBench_Near, kMotionGridBench_Far,
                       kMotionGridBench_Far, diagonal);
}

std::vector<TPlainGridCell> MotionGridBench_Plain(const TMotionGridBenchWorld& w, bool diagonal)
{
    const int32_t n = kMotionGridBench_Side;
    return PlainGrid_Search(w.plain, n, n, {0, 0}, {n - 1, n - 1}, diagonal);
}

// Both searches must give the same way, or the comparison means nothing.
void MotionGridBench_CheckSame(benchmark::State& state, const TMotionGridBenchWorld& w, bool diagonal)
{
    const std::vector<TPlainGridCell> way = MotionGridBench_Plain(w, diagonal);
    if (!MotionGridBench_Engine(w, diagonal) || Path_Data(w.path)->GetCount() != int(way.size())) {
        state.SkipWithError("the two searches disagree");
        return;
    }
    for (size_t i = 1; i + 1 < way.size(); ++i) {
        const PathPoint p = Path_Data(w.path)->GetPoint(int(i));
        if (p.x != float(way[i].column * kMotionGridBench_Cell + kMotionGridBench_Near) ||
            p.y != float(way[i].row * kMotionGridBench_Cell + kMotionGridBench_Near)) {
            state.SkipWithError("the two searches disagree");
            return;
        }
    }
    state.counters["cells"] = double(way.size());
}

void BM_GridPathEngine(benchmark::State& state)
{
    const TMotionGridBenchWorld& w = MotionGridBench_World();
    const bool diagonal = state.range(0) != 0;
    MotionGridBench_CheckSame(state, w, diagonal);
    for (auto _ : state) benchmark::DoNotOptimize(MotionGridBench_Engine(w, diagonal));
}
BENCHMARK(BM_GridPathEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GridPathPlainBaseline(benchmark::State& state)
{
    const TMotionGridBenchWorld& w = MotionGridBench_World();
    const bool diagonal = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(MotionGridBench_Plain(w, diagonal));
}
BENCHMARK(BM_GridPathPlainBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 1,000 searches on one grid (diagonals on and off in turn): the allocations after the first
// search of each run.
template <typename Search>
void MotionGridBench_Repeat(benchmark::State& state, Search search)
{
    const TMotionGridBenchWorld& w = MotionGridBench_World();
    int64_t after = 0;
    for (auto _ : state) {
        search(w, true);
        const int64_t before = MotionGridBench_allocations.load();
        for (int i = 1; i < 1000; ++i) benchmark::DoNotOptimize(search(w, i & 1));
        after += MotionGridBench_allocations.load() - before;
    }
    state.counters["allocs_after_first"] =
        benchmark::Counter(double(after), benchmark::Counter::kAvgIterations);
}

void BM_GridPath1000Engine(benchmark::State& state)
{
    MotionGridBench_Repeat(state, MotionGridBench_Engine);
}
BENCHMARK(BM_GridPath1000Engine)->Unit(benchmark::kMillisecond);

void BM_GridPath1000PlainBaseline(benchmark::State& state)
{
    MotionGridBench_Repeat(state, MotionGridBench_Plain);
}
BENCHMARK(BM_GridPath1000PlainBaseline)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
