#pragma once

#include "os/Clock.h"

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

// The processor time the calling thread has had, in seconds. The side-by-side rows time each
// pass with it as well as with the wall clock: on a machine shared with other work a pass
// may be preempted for longer than it runs, which the wall clock counts and this does not.
inline double BenchClock_ThreadSeconds()
{
    return double(Clock_ThreadCpuNanoseconds()) * 1e-9;
}

// A side-by-side row: two parts run in turn, pass by pass, so that load from other processes
// falls on both alike, their seconds summed on the wall clock and on the thread's processor
// time.
struct TBenchPair
{
    double wall[2] = {0, 0};
    double cpu[2] = {0, 0};

    template <typename First, typename Second>
    void Run(First&& first, Second&& second)
    {
        const double c0 = BenchClock_ThreadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        first();
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = BenchClock_ThreadSeconds();
        second();
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = BenchClock_ThreadSeconds();
        wall[0] += std::chrono::duration<double>(t1 - t0).count();
        wall[1] += std::chrono::duration<double>(t2 - t1).count();
        cpu[0] += c1 - c0;
        cpu[1] += c2 - c1;
    }

    // Sets the counter `name` to part `over`'s wall time against part `under`'s, and
    // "cpu `name`" to the same on the processor time.
    void SetRatio(benchmark::State& state, const std::string& name, int over, int under) const
    {
        state.counters[name] = wall[under] > 0 ? wall[over] / wall[under] : 0;
        state.counters["cpu " + name] = cpu[under] > 0 ? cpu[over] / cpu[under] : 0;
    }
};
