// The game's deck room with the game's code in: the game's data file (build/data.win, or the
// file ZV_GAME_DATA names) started as the runner starts it, the deck room (room 1) entered from
// the intro room as the intro hands over, and whole frames timed, Main_Tick after Main_Tick, on
// the real GL device. The baseline is the frame budget: the aim is half of 60 frames a second
// (8.3 ms); the counter budget_share gives the frame time over 16.67 ms. For figures that include
// llvmpipe finishing each frame, run it under Xvfb (SDL's offscreen driver does not wait for it):
//   taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x1024x24" \
//     env SDL_VIDEODRIVER=x11 LP_NUM_THREADS=2 build/bench/deckroom_bench
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "os/Process.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace {
constexpr int kDeckRoomBench_Warmup = 60;
constexpr double kDeckRoomBench_FrameMs = 1000.0 / 60.0;

void DeckRoomBench_Tick()
{
    Main_Tick();
    Runner_ProcessMessages();
}

bool DeckRoomBench_Start(std::string& why)
{
    const char* named = std::getenv("ZV_GAME_DATA");
    const std::string path = named && *named ? named : ZV_BINARY_DIR "/data.win";
    if (!std::getenv("SDL_VIDEODRIVER")) Process_SetEnv("SDL_VIDEODRIVER", "offscreen");
    if (!std::getenv("SDL_AUDIODRIVER")) Process_SetEnv("SDL_AUDIODRIVER", "dummy");
    Runner_ParseTokens({"deckroom_bench", "-game", path});
    if (!Runner_InitSubsystems()) {
        why = "the runner could not start";
        return false;
    }
    Runner_Start();
    if (!Runner_GameStarted()) {
        why = "the game '" + path + "' could not be started";
        return false;
    }
    // No waiting on the clock: each tick is a whole frame drawn and shown.
    Main_SetPacing(false);
    DeckRoomBench_Tick();
    g_pendingRoomCode = 1;
    for (int i = 0; i < kDeckRoomBench_Warmup; ++i) DeckRoomBench_Tick();
    if (Room_CurrentIndex() != 1) {
        why = "the game did not reach the deck room";
        return false;
    }
    return true;
}

void BM_DeckRoomFrame(benchmark::State& state)
{
    std::string why;
    if (!DeckRoomBench_Start(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const int64_t start = Timing_NowMicroseconds();
    for (auto _ : state) DeckRoomBench_Tick();
    const double ms = double(Timing_NowMicroseconds() - start) / 1e3 / double(state.iterations());
    state.counters["frame_ms"] = ms;
    state.counters["budget_share"] = ms / kDeckRoomBench_FrameMs;
    state.counters["room"] = Room_CurrentIndex();
}
}  // namespace

BENCHMARK(BM_DeckRoomFrame)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
