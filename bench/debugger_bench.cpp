// The remote debugger's cost. The interpreter's sum of 1 to 10,000,000 in a local (the loop of
// bytecode_bench) with a debugger server and a client's session present, breakpoints armed in
// another code entry and no step asked for, against the same loop with no server (the
// baseline, BM_SumNoServer) in the same run: the ratio of the two rows' times is the link's cost
// (aim: within 1.2). And a batch read (command 19) of 1,000 instances, by one sub-command 7
// naming them all: its time and its reply's size (reply_bytes).
#include "support/Bench_Bytecode.h"

#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Main/Quillborn.h"
#include "Main/Quillborn_Settings.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kDebuggerBench_LoopCount = 10000000;
constexpr int kDebuggerBench_Instances = 1000;
constexpr int32_t kDebuggerBench_FirstId = 100001;

struct TDebuggerBenchGame
{
    CCode* sum = nullptr;
    CCode* elsewhere = nullptr;
    std::string why;

    TDebuggerBenchGame()
    {
        const std::string source =
            Bench_BytecodeSumEntry("sum", kDebuggerBench_LoopCount) +
            ".code elsewhere\n    push.i.e 1\n    popz.i\n    push.i.e 2\n    popz.i\n";
        std::string body =
            "script sum sum\nscript elsewhere elsewhere\nobject thing\nroom only width=64 height=64\n";
        for (int i = 0; i < kDebuggerBench_Instances; ++i)
            body += "instance " + std::to_string(i % 64) + " " + std::to_string(i / 64) + " thing " +
                    std::to_string(kDebuggerBench_FirstId + i) + "\n";
        if (!Bench_LoadBytecodeGame(
                "gen8 bv=15 major=1 name=Bench display=Bench width=64 height=64 flags=0 rooms=0\n", source,
                body, why))
            return;
        sum = Script_Data(Script_Find("sum")) ? Script_Data(Script_Find("sum"))->GetCode() : nullptr;
        elsewhere = Script_Data(Script_Find("elsewhere")) ? Script_Data(Script_Find("elsewhere"))->GetCode()
                                                          : nullptr;
        if (!Object_Prepare() || !Room_Prepare()) why = "the objects or rooms were refused";
        Game_Start();
    }
};

const TDebuggerBenchGame& DebuggerBench_Game()
{
    static const TDebuggerBenchGame game;
    return game;
}

std::vector<uint8_t> DebuggerBench_Request(uint32_t command, const std::vector<uint32_t>& words)
{
    std::vector<uint32_t> all = {0xBE11C0DEu, 44, uint32_t(16 + 4 * words.size()), command};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<uint8_t> out(all.size() * 4);
    std::memcpy(out.data(), all.data(), out.size());
    return out;
}

void DebuggerBench_RunSum(benchmark::State& state, const TDebuggerBenchGame& game)
{
    for (auto _ : state) {
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(game.sum, nullptr, nullptr, &result, 0);
        benchmark::DoNotOptimize(result.m_real);
        RValue_Free(&result);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDebuggerBench_LoopCount);
}

// The baseline: no server exists.
void BM_SumNoServer(benchmark::State& state)
{
    const TDebuggerBenchGame& game = DebuggerBench_Game();
    if (!game.sum) return state.SkipWithError(("no game: " + game.why).c_str());
    DebuggerBench_RunSum(state, game);
}

void BM_SumWithDebugger(benchmark::State& state)
{
    const TDebuggerBenchGame& game = DebuggerBench_Game();
    if (!game.sum || !game.elsewhere) return state.SkipWithError(("no game: " + game.why).c_str());
    g_runnerSettings.debugServerPort = 0;
    if (!Debug_InitRemoteInterface()) return state.SkipWithError("the debugger server could not listen");
    Debug_StartTestSession(nullptr);
    // Two breakpoints in the other entry, armed as the tick arms them.
    const auto address = reinterpret_cast<uintptr_t>(game.elsewhere->m_bytecode->m_words);
    const std::vector<uint32_t> set = {2, uint32_t(address),     uint32_t(uint64_t(address) >> 32),     1,
                                       0, uint32_t(address + 8), uint32_t(uint64_t(address + 8) >> 32), 1,
                                       0};
    const std::vector<uint8_t> request = DebuggerBench_Request(9, set);
    ProcessDebugPacket(nullptr, request.data(), request.size());
    VM_RearmBreakpoints();
    if (!VM_BreakWordsInCode()) state.SkipWithError("no breakpoint was armed");
    DebuggerBench_RunSum(state, game);
    Debug_EndTestSession();
    Debug_Shutdown();
    g_runnerSettings.debugServerPort = -1;
}

// Command 19 with sub-command 7 naming the 1,000 instances of the room.
void BM_BatchReadOf1000Instances(benchmark::State& state)
{
    const TDebuggerBenchGame& game = DebuggerBench_Game();
    if (!game.sum) return state.SkipWithError(("no game: " + game.why).c_str());
    std::vector<uint32_t> words = {1, 7, uint32_t(kDebuggerBench_Instances)};
    for (int i = 0; i < kDebuggerBench_Instances; ++i) words.push_back(uint32_t(kDebuggerBench_FirstId + i));
    const std::vector<uint8_t> request = DebuggerBench_Request(19, words);
    Debug_StartTestSession(nullptr);
    for (auto _ : state) {
        ProcessDebugPacket(nullptr, request.data(), request.size());
        benchmark::DoNotOptimize(Debug_LastReply().data());
    }
    state.counters["reply_bytes"] = double(Debug_LastReply().size());
    // Found, each instance takes its whole record; missing, 8 bytes.
    state.counters["bytes_per_instance"] = double(Debug_LastReply().size()) / kDebuggerBench_Instances;
    Debug_EndTestSession();
    state.SetItemsProcessed(int64_t(state.iterations()) * kDebuggerBench_Instances);
}

BENCHMARK(BM_SumNoServer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumWithDebugger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchReadOf1000Instances)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
