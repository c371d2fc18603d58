// The profiler's cost: a code entry that makes 1,000,000 built-in calls (abs of a local) from
// bytecode, run with the profiler off and, in the same iteration, on (one section per call).
// Baseline: the same loop with the profiler off. Counters: on_vs_off (aim: at most 2), and
// reported_vs_measured, the total the profiler gives the loop against the loop's measured
// time less the profiler's own measured cost (aim: within 10% of 1).
#include "support/Bench_Bytecode.h"

#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Profiler.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/Timing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
constexpr int kProfilerBench_Calls = 1000000;

std::string ProfilerBench_Source()
{
    const std::string n = std::to_string(kProfilerBench_Calls);
    return ".code loop\n    push.i 0\n    pop.v.i local.i\nLOOP:\n    push.l.v i\n    call.i abs 1\n    "
           "popz.v\n"
           "    push.l.v i\n    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.i " +
           n + "\n    set.i.v 1\n    bt LOOP\n";
}

CCode* ProfilerBench_Loop(std::string& why)
{
    static std::string reason;
    static CCode* const loop = [] {
        if (!Bench_LoadBytecodeGame(
                "gen8 bv=15 major=1 name=Bench display=Bench width=64 height=64 flags=0\n",
                ProfilerBench_Source(), "script loop loop\n", reason))
            return static_cast<CCode*>(nullptr);
        const CScript* script = Script_Data(Script_Find("loop"));
        return script ? script->GetCode() : nullptr;
    }();
    why = reason.empty() ? "no loop entry" : reason;
    return loop;
}

// Runs the loop once as the engine runs a code entry; the microseconds it took.
int64_t ProfilerBench_RunOnce(CCode* loop)
{
    RValue result;
    RValue_InitUnset(&result);
    const int64_t start = Timing_NowMicroseconds();
    Code_Execute(loop, nullptr, nullptr, &result, 0);
    const int64_t took = Timing_NowMicroseconds() - start;
    RValue_Free(&result);
    return took;
}

void BM_BuiltinCallsProfilerOnAgainstOff(benchmark::State& state)
{
    std::string why;
    CCode* loop = ProfilerBench_Loop(why);
    if (!loop) {
        state.SkipWithError(why.c_str());
        return;
    }
    Timing_Init();
    double off = 0, on = 0, reported = 0, measuredLessOverhead = 0;
    for (auto _ : state) {
        off += double(ProfilerBench_RunOnce(loop));
        Profiler::Init("", 0);
        Profiler::SetEnabled(true);
        Profiler::FrameStart();
        const int64_t took = ProfilerBench_RunOnce(loop);
        Profiler::FrameEnd();
        Profiler::FrameStart();  // hands over the frame's overhead
        const uint32_t key = uint32_t(kProfileKindCode) << 28 | uint32_t(loop->m_index);
        for (const ProfileNode& n : Profiler::Nodes())
            if (n.key == key) reported += double(n.total);
        on += double(took);
        measuredLessOverhead += double(took - g_profilerLastOverhead);
        Profiler::Free();
    }
    const double n = double(state.iterations());
    state.counters["off_ms"] = off / n / 1000;
    state.counters["on_ms"] = on / n / 1000;
    state.counters["on_vs_off"] = off > 0 ? on / off : 0;
    state.counters["reported_vs_measured"] = measuredLessOverhead > 0 ? reported / measuredLessOverhead : 0;
    state.SetItemsProcessed(int64_t(state.iterations()) * kProfilerBench_Calls * 2);
}
BENCHMARK(BM_BuiltinCallsProfilerOnAgainstOff)->Unit(benchmark::kMillisecond)->Iterations(10);
}  // namespace

BENCHMARK_MAIN();
