// The game's deck room with the game's code in: the game's data file (build/data.win, or the
// file ZV_GAME_DATA names) started as the runner starts it, the deck room (room 1) entered from
// the intro room as the intro hands over, and whole frames timed, Main_Tick after Main_Tick, on
// the real GL device. The baseline is the frame budget: the aim is half of 60 frames a second
// (8.3 ms); the counter budget_share gives the frame time over 16.67 ms, cpu_ms the CPU time a
// frame takes on all the process's threads. For figures that include
// llvmpipe finishing each frame, run it under Xvfb (SDL's offscreen driver does not wait for it):
//   taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x1024x24" \
//     env SDL_VIDEODRIVER=x11 LP_NUM_THREADS=2 build/bench/deckroom_bench
#include "Files/Code/Code_Value.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn.h"
#include "game/common/Game_Code.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "os/Process.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include <benchmark/benchmark.h>

namespace {
constexpr int kDeckRoomBench_Warmup = 60;
constexpr double kDeckRoomBench_FrameMs = 1000.0 / 60.0;
// The ship's start on deck 1's first runway, and the same place on deck 2 (deck 2 lies 1,572
// pixels lower, its bands being 1631 to 3143 against deck 1's 0 to 1630).
constexpr double kDeckRoomBench_ShipX = 556, kDeckRoomBench_Deck2Y = 979 + 1572;

// The controller's palette: 0 on deck 1 (nothing bound), 1 to 4 on decks 2 to 5. The calls
// go as the game's own code makes them, with no instance.
double DeckRoomBench_Palette()
{
    const CValueHolder object = Game_Builtin<"asset_get_index">(nullptr, nullptr, {"myglobal"});
    const CValueHolder controller = Game_Builtin<"instance_find">(nullptr, nullptr, {object, 0});
    const CValueHolder pal =
        Game_Builtin<"variable_instance_get">(nullptr, nullptr, {controller, "current_pal"});
    return pal.Get()->Kind() == VALUE_REAL ? pal.Get()->m_real : -1;
}

// Puts the ship on deck 2's runway; its next Step picks deck 2's palette.
bool DeckRoomBench_ToDeck2()
{
    const CValueHolder object = Game_Builtin<"asset_get_index">(nullptr, nullptr, {"obj_player"});
    const CValueHolder ship = Game_Builtin<"instance_find">(nullptr, nullptr, {object, 0});
    if (ship.Get()->Kind() != VALUE_REAL || ship.Get()->m_real < 0) return false;
    Game_Builtin<"variable_instance_set">(nullptr, nullptr, {ship, "x", kDeckRoomBench_ShipX});
    Game_Builtin<"variable_instance_set">(nullptr, nullptr, {ship, "y", kDeckRoomBench_Deck2Y});
    return true;
}

// The CPU time of the whole process, llvmpipe's drawing threads included, in milliseconds.
double DeckRoomBench_ProcessCpuMs()
{
    return double(std::clock()) * 1e3 / double(CLOCKS_PER_SEC);
}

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

// The deck the ship is on: 1 as the room starts, 2 for the palette deck. The runner is started
// once; the second row moves the ship on from where the first left the game.
bool g_deckRoomBenchStarted = false;

void BM_DeckRoomFrame(benchmark::State& state)
{
    static std::string why;
    if (!g_deckRoomBenchStarted) {
        g_deckRoomBenchStarted = true;
        if (!DeckRoomBench_Start(why) && why.empty()) why = "the game could not be started";
    }
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (state.range(0) == 2) {
        if (!DeckRoomBench_ToDeck2()) {
            state.SkipWithError("the ship was not found");
            return;
        }
        for (int i = 0; i < kDeckRoomBench_Warmup; ++i) DeckRoomBench_Tick();
    }
    const int64_t start = Timing_NowMicroseconds();
    const double cpuStart = DeckRoomBench_ProcessCpuMs();
    for (auto _ : state) DeckRoomBench_Tick();
    const double ms = double(Timing_NowMicroseconds() - start) / 1e3 / double(state.iterations());
    // The work of a frame on all threads: steadier than the frame time on a loaded machine.
    state.counters["cpu_ms"] = (DeckRoomBench_ProcessCpuMs() - cpuStart) / double(state.iterations());
    state.counters["frame_ms"] = ms;
    state.counters["budget_share"] = ms / kDeckRoomBench_FrameMs;
    state.counters["room"] = Room_CurrentIndex();
    state.counters["palette"] = DeckRoomBench_Palette();
}
}  // namespace

BENCHMARK(BM_DeckRoomFrame)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("deck")
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The game ends and the runner shuts down as the runner's own loop ends them, so its threads
// (the music's streaming among them) are stopped before the program exits.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_deckRoomBenchStarted) {
        Runner_EndCodeCut();
        if (Runner_GameStarted()) Game_End();
        Runner_EndRun();
        Runner_PostQuit();
        Runner_Shutdown();
    }
    return 0;
}
