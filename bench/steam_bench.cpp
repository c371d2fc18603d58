// The Steam glue on the stand-in client (libsteam_api.so beside this program), in the same run
// as its baselines:
// - a leaderboard download of 100 entries with 64 detail words each, from the call into the
//   frame's Steam phase (the call result, the 100 entries read from the client) to the event
//   map with its entries text built by the asynchronous phase, against building the same text
//   alone with std::string appends and snprintf (aim: within 2x);
// - the frame's Steam phase with nothing pending, against calling the client's
//   SteamAPI_RunCallbacks directly (aim: within 1.5x);
// - a workshop query of 50 items, from sending it to its event with the 50 details maps of 27
//   keys in their list (the client's answer, the records read, the maps made, the event
//   delivered and freed), against making the same 50 maps with DS_CreateMapWithEntries and
//   freeing them (aim: within 1.5x).
#include "Files/Base/Console.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Steam/Steam_Leaderboard.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Steam/Steam_UGCQuery.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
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
constexpr int kSteamBench_Items = 50;

int32_t SteamBench_Word(int entry, int word)
{
    return entry * 1000003 + word * 7919;
}

std::string SteamBench_Name(int entry)
{
    return "Player number " + std::to_string(entry);
}

std::string SteamBench_Title(int item)
{
    return "Workshop level number " + std::to_string(item);
}

std::string SteamBench_Description(int item)
{
    return "A level of the workshop with its own rooms, enemies and secrets, number " + std::to_string(item) +
           ", made by a player for the others to play.";
}

// The scenario's items: every detail given, as a query answers them.
std::string SteamBench_Items()
{
    std::string items;
    for (int i = 0; i < kSteamBench_Items; ++i) {
        items +=
            std::string(i ? ", " : "") + "{\"published_file_id\": " + std::to_string(2000000 + i) +
            ", \"file_type\": 0, \"title\": \"" + SteamBench_Title(i) + "\", \"description\": \"" +
            SteamBench_Description(i) +
            "\", \"steam_id_owner\": 76561198000000123, \"time_created\": 1600000000, "
            "\"time_updated\": 1600000100, \"time_added_to_user_list\": 1600000200, \"visibility\": 0, "
            "\"tags\": \"maps,hard\", \"handle_file\": " +
            std::to_string(5000000000000 + i) +
            ", \"handle_preview_file\": " + std::to_string(6000000000000 + i) + ", \"filename\": \"level" +
            std::to_string(i) +
            ".map\", \"file_size\": 12345, \"preview_file_size\": 678, "
            "\"url\": \"https://example.org/level\", \"votes_up\": 10, \"votes_down\": 2, \"score\": 0.75, "
            "\"num_children\": 0}";
    }
    return items;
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
                        << "], \"boards\": [{\"name\": \"bench\", \"entries\": [" << entries
                        << "]}], \"items\": [" << SteamBench_Items() << "]}";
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

int32_t SteamBench_LiveMaps()
{
    DS_Lock lock;
    int32_t n = 0;
    for (int32_t i = 0; i < g_dsMaps.count; ++i) n += g_dsMaps.items[i] != nullptr;
    return n;
}

void BM_Query50ToDetailsMaps(benchmark::State& state)
{
    if (!SteamBench_Start()) {
        state.SkipWithError("the stand-in client did not start");
        return;
    }
    for (auto _ : state) {
        const UGCQueryHandle_t query = Workshop_CreateQueryAll(0, 0, 1);
        benchmark::DoNotOptimize(Workshop_SendQuery(query));
        Steam_RunFrame();  // the result: 50 records read and turned into details maps
        Event_Async();     // its event, then the maps are freed with it
    }
    // Once more outside the timing: the maps one result holds before its event frees them.
    Workshop_SendQuery(Workshop_CreateQueryAll(0, 0, 1));
    const int32_t before = SteamBench_LiveMaps();
    Steam_RunFrame();
    state.counters["maps"] = SteamBench_LiveMaps() - before;
    Event_Async();
}
BENCHMARK(BM_Query50ToDetailsMaps)->Unit(benchmark::kMicrosecond);

// The baseline: the same 50 maps of 27 keys, made directly from values at hand and freed.
void BM_DetailsMapsWithCreateMapWithEntries(benchmark::State& state)
{
    std::vector<std::string> titles, descriptions, files;
    for (int i = 0; i < kSteamBench_Items; ++i) {
        titles.push_back(SteamBench_Title(i));
        descriptions.push_back(SteamBench_Description(i));
        files.push_back("level" + std::to_string(i) + ".map");
    }
    int32_t maps[kSteamBench_Items];
    for (auto _ : state) {
        for (int i = 0; i < kSteamBench_Items; ++i) {
            maps[i] = DS_CreateMapWithEntries(
                27, "published_file_id", double(2000000 + i), nullptr, "result", 1.0, nullptr, "file_type",
                0.0, nullptr, "creator_app_id", 480.0, nullptr, "consumer_app_id", 480.0, nullptr, "title",
                0.0, titles[size_t(i)].c_str(), "description", 0.0, descriptions[size_t(i)].c_str(),
                "steam_id_owner", 76561198000000123.0, nullptr, "time_created", 1600000000.0, nullptr,
                "time_updated", 1600000100.0, nullptr, "time_added_to_user_list", 1600000200.0, nullptr,
                "visibility", 0.0, nullptr, "banned", 0.0, nullptr, "accepted_for_use", 1.0, nullptr,
                "tags_truncated", 0.0, nullptr, "tags", 0.0, "maps,hard", "handle_file",
                double(5000000000000 + i), nullptr, "handle_preview_file", double(6000000000000 + i), nullptr,
                "filename", 0.0, files[size_t(i)].c_str(), "file_size", 12345.0, nullptr, "preview_file_size",
                678.0, nullptr, "url", 0.0, "https://example.org/level", "votes_up", 10.0, nullptr,
                "votes_down", 2.0, nullptr, "score", 0.75, nullptr, "num_children", 0.0, nullptr,
                "account_id_owner", 39734395.0, nullptr);
        }
        for (int i = 0; i < kSteamBench_Items; ++i) DS_DestroyMapById(maps[i]);
    }
}
BENCHMARK(BM_DetailsMapsWithCreateMapWithEntries)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
