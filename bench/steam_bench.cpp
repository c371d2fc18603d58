// The Steam glue on the stand-in client (libsteam_api.so beside this program), in the same run
// as its baselines:
// - a leaderboard download of 100 entries with 64 detail words each, from the call into the
//   frame's Steam phase (the call result, the 100 entries read from the client) to the event
//   map with its entries text built by the asynchronous phase, against building the same text
//   alone with std::string appends and snprintf (aim: within 2x);
// - the frame's Steam phase with nothing pending, against calling the client's
//   SteamAPI_RunCallbacks directly (aim: within 1.5x).
#include "Files/Base/Console.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Steam/Steam_Leaderboard.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Base64.h"
#include "os/Library.h"
#include "os/Process.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int kSteamBench_Entries = 100;
constexpr int kSteamBench_Details = 64;

int32_t SteamBench_Word(int entry, int word)
{
    return entry * 1000003 + word * 7919;
}

std::string SteamBench_Name(int entry)
{
    return "Player number " + std::to_string(entry);
}

// Starts Steam once for the whole run, on a board whose entries all belong to friends.
bool SteamBench_Start()
{
    static bool started = false;
    static DummyConsole quiet;
    if (started) return Steam_IsInitialised();
    started = true;
    g_debugConsole = &quiet;
    std::string friends, entries;
    for (int i = 0; i < kSteamBench_Entries; ++i) {
        const std::string id = std::to_string(3000 + i);
        friends += (i ? ", " : "") + std::string("{\"steam_id\": ") + id + ", \"name\": \"" +
                   SteamBench_Name(i) + "\"}";
        std::string words;
        for (int w = 0; w < kSteamBench_Details; ++w)
            words += (w ? ", " : "") + std::to_string(SteamBench_Word(i, w));
        entries += (i ? ", " : "") + std::string("{\"steam_id\": ") + id +
                   ", \"score\": " + std::to_string(100000 - i) + ", \"details\": [" + words + "]}";
    }
    const std::string path = Process_ExecutableFolder() + "steam_bench_scenario.json";
    std::ofstream(path) << "{\"friends\": [" << friends
                        << "], \"boards\": [{\"name\": \"bench\", \"entries\": [" << entries << "]}]}";
    Process_SetEnv("ZV_TEST_STEAM_SCENARIO", path.c_str());
    g_loader.header.steamAppId = 480;
    Steam_Init();
    // The board is found once, before any timing.
    Leaderboard_DownloadScores("bench", kSteamDownloadGlobal, 1, kSteamBench_Entries);
    for (int i = 0; i < 4; ++i) {
        Steam_RunFrame();
        Event_Async();
    }
    return Steam_IsInitialised();
}

void BM_LeaderboardDownloadToEvent(benchmark::State& state)
{
    if (!SteamBench_Start()) {
        state.SkipWithError("the stand-in client did not start");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Leaderboard_DownloadScores("bench", kSteamDownloadGlobal, 1, kSteamBench_Entries));
        Steam_RunFrame();  // the download's result: 100 entries read into its record
        Event_Async();     // its event: the map and the entries text, then freed
    }
}
BENCHMARK(BM_LeaderboardDownloadToEvent)->Unit(benchmark::kMicrosecond);

// The baseline: the same entries text from names and details at hand.
void BM_EntriesTextWithSnprintf(benchmark::State& state)
{
    std::vector<std::string> names;
    std::vector<std::vector<int32_t>> details;
    for (int i = 0; i < kSteamBench_Entries; ++i) {
        names.push_back(SteamBench_Name(i));
        std::vector<int32_t> words;
        for (int w = 0; w < kSteamBench_Details; ++w) words.push_back(SteamBench_Word(i, w));
        details.push_back(words);
    }
    std::vector<char> data(size_t(Base64_EncodedSize(kSteamBench_Details * 4)));
    char line[1024];
    for (auto _ : state) {
        std::string text = "{\n\"entries\": [\n";
        for (int i = 0; i < kSteamBench_Entries; ++i) {
            Base64_Encode(details[size_t(i)].data(), kSteamBench_Details * 4, data.data());
            std::snprintf(line, sizeof line,
                          "{ \"name\":\"%s\" , \"score\":%d , \"rank\":%d, \"data\":\"%s\" }",
                          names[size_t(i)].c_str(), 100000 - i, i + 1, data.data());
            text += line;
            text += i + 1 < kSteamBench_Entries ? ",\n" : "\n";
        }
        text += "]}";
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_EntriesTextWithSnprintf)->Unit(benchmark::kMicrosecond);

void BM_SteamPhaseIdle(benchmark::State& state)
{
    if (!SteamBench_Start()) {
        state.SkipWithError("the stand-in client did not start");
        return;
    }
    for (auto _ : state) Steam_RunFrame();
}
BENCHMARK(BM_SteamPhaseIdle);

// The baseline: the client's own pump, called directly.
void BM_ClientRunCallbacksDirect(benchmark::State& state)
{
    if (!SteamBench_Start()) {
        state.SkipWithError("the stand-in client did not start");
        return;
    }
    int code = 0;
    std::string why;
    TLibrary* library = Library_Open(Process_ExecutableFolder() + "libsteam_api.so", code, why);
    const auto runCallbacks = reinterpret_cast<void (*)()>(Library_Symbol(library, "SteamAPI_RunCallbacks"));
    if (!runCallbacks) {
        state.SkipWithError("no SteamAPI_RunCallbacks");
        return;
    }
    for (auto _ : state) runCallbacks();
    Library_Close(library);
}
BENCHMARK(BM_ClientRunCallbacksDirect);
}  // namespace

BENCHMARK_MAIN();
