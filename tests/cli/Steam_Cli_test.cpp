// Games with a Steam app id, run by the runner headless: Steam started while the built-ins
// register, pumped by the frame step, its events delivered to the game and taken down at the
// end; and the runs where the client library is missing, cannot be bound or will not start,
// in which the game goes on without Steam. The library is only ever taken from the runner's own
// folder: one planted in the current folder or on the library path is never loaded.
#include "support/Support_Runner.h"
#include "support/Test_BytecodeGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {
const char* const kSteamCli_Code =
    ".builtin async_load\n"
    ".code say args=1\n    push.v arg.#0\n    call.i string 1\n    call.i $PRINT 1\n    popz.v\n"
    ".code ctl_create\n"
    "    call.i steam_initialised 0\n    call.i say 1\n    popz.v\n"
    "    call.i steam_get_persona_name 0\n    call.i say 1\n    popz.v\n"
    "    push.d 10\n    pop.i.d global.arg\n    push.v global.arg\n"
    "    push.d 1\n    pop.i.d global.arg\n    push.v global.arg\n"
    "    push.s \"scores\"\n    pop.i.s global.arg\n    push.v global.arg\n"
    "    call.i steam_download_scores 3\n    call.i say 1\n    popz.v\n"
    ".code ctl_async\n"
    "    push.s \"event_type\"\n    pop.i.s global.arg\n    push.v global.arg\n"
    "    push.v self.async_load\n    call.i ds_map_find_value 2\n    call.i say 1\n    popz.v\n"
    "    push.s \"num_entries\"\n    pop.i.s global.arg\n    push.v global.arg\n"
    "    push.v self.async_load\n    call.i ds_map_find_value 2\n    call.i say 1\n    popz.v\n";

const char* const kSteamCli_Scenario = R"({"persona_name": "Ann",
  "friends": [{"steam_id": 1001, "name": "Bo"}],
  "boards": [{"name": "scores", "entries": [{"steam_id": 1001, "score": 50}, {"steam_id": 1002, "score": 40}]}]})";

struct TSteamCliRun
{
    int exitCode;
    std::string printed;  // the game's lines
    std::string log;      // the debug console's file
    std::string output;   // everything on stdout and stderr
};

// Runs the game with app id 480 through the runner at program (relative to the build folder),
// for a few frames on the virtual clock.
TSteamCliRun SteamCli_Run(const std::string& dir, const std::string& program, const std::string& env,
                          const std::string& wrapper = "")
{
    const std::string game = dir + "/game.win", log = dir + "/out.txt", source = dir + "/game.asm";
    EXPECT_TRUE(Test_WriteText(source, kSteamCli_Code));
    EXPECT_TRUE(Test_WriteText(dir + "/scenario.json", kSteamCli_Scenario));
    const std::vector<uint8_t> bytes = Test_DataFile(
        "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0 steam=480\n"
        "bytecode " +
        source +
        "\nscript say say\n"
        "object ctl\nevent 0 0 ctl_create\nevent 7 69 ctl_async\n"
        "room only width=64 height=64 speed=30\ninstance 10 10 0 100001\n");
    EXPECT_TRUE(Test_WriteFile(game, bytes));
    const TRunResult r = Test_RunProgram(
        program, {"-game", game, "-headless", "-debugoutput", log},
        "ZV_TEST_MAX_FRAMES=6 ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_STEAM_SCENARIO=" + dir + "/scenario.json " + env,
        wrapper);
    const std::string text = Test_ReadText(log);
    return {r.exitCode, Test_PrintedLines(text), text, r.output};
}

// A copy of the runner in a folder of its own (a hard link when the file system allows), with
// the library named, or none.
std::string SteamCli_RunnerCopy(const std::string& dir, const std::string& library)
{
    const std::string folder = dir + "/program";
    fs::create_directories(folder);
    std::error_code error;
    fs::create_hard_link(Test_BinaryDir() + "/runner", folder + "/runner", error);
    if (error) fs::copy_file(Test_BinaryDir() + "/runner", folder + "/runner");
    if (!library.empty()) fs::copy_file(library, folder + "/libsteam_api.so");
    return folder.substr(Test_BinaryDir().size() + 1) + "/runner";
}

size_t SteamCli_At(const std::string& text, const std::string& what)
{
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << " in\n" << text;
    return at;
}
}  // namespace

TEST(SteamRunner, StartsWithTheBuiltinsRunsEachFrameAndEndsWithTheGame)
{
    const std::string dir = Test_TempDir("steam_started");
    const auto r = SteamCli_Run(dir, "runner", "");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // steam_initialised, the persona name, the download's id, then its event two frames later.
    EXPECT_EQ(r.printed.substr(0, 6), "1\nAnn\n") << r.output;
    EXPECT_NE(r.printed.find("\nleaderboard_download\n2\n"), std::string::npos) << r.output;
    const size_t started = SteamCli_At(r.log, "Steam_Init\nSteam - SteamAPI_InitSafe\n");
    const size_t ok = SteamCli_At(
        r.log, "g_bSteamInitialised being set to trueSteam_Init\nLoadSteamLib and _steamInit both ok\n");
    EXPECT_LT(started, ok);
    EXPECT_LT(ok, SteamCli_At(r.log, "Run_Start\n"));
    EXPECT_LT(SteamCli_At(r.log, "Run_Start\n"), SteamCli_At(r.log, "found leaderboard: scores\n"));
    const std::string shutdown =
        "Steam_Shutdown1\nSteam_Shutdown2\nSteam_Shutdown3\nSteam_Shutdown4\nSteam_Shutdown5\n"
        "Steam_Shutdown6\nSteam_Shutdown7\nSteam_Shutdown8\nSteam_Shutdown9\n";
    EXPECT_EQ(r.log.substr(r.log.size() - std::min(r.log.size(), shutdown.size())), shutdown);
}

// Without a usable client the start-up logs why, once, and the game runs on with Steam's
// not-running answers; the shutdown then leaves Steam alone.
TEST(SteamRunner, WithoutAUsableClientTheGameGoesOnWithoutSteam)
{
    struct Case
    {
        const char* name;
        const char* library;   // the file beside the runner copy, relative to the build folder
        const char* scenario;  // extra environment
        const char* lines;
    };
    const Case cases[] = {
        {"no library", "", "",
         "Steam_Init\nERROR: Failed to load libsteam_api.so error 2\n"
         "Failed LoadSteamLib() call: Error loading libsteam_api.so\nSteamInit failed: Error loading "
         "libsteam_api.so\n"},
        {"a library without SteamAPI_Init", "tests/steam_without_init/libsteam_api.so", "",
         "Steam_Init\nERROR: Failed to find function SteamAPI_Init error 0\n"
         "Failed LoadSteamLib() call: Failed to find steam api functions\n"
         "SteamInit failed: Failed to find steam api functions\n"},
        {"a client that will not start", "libsteam_api.so", "ZV_TEST_STEAM_SCENARIO=",
         "Steam_Init\nSteam - SteamAPI_InitSafe\nSteamAPI_InitSafe() failed\nSteam_Init\n"
         "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Test_TempDir("steam_" + std::to_string(++row));
        const std::string library = *c.library ? Test_BinaryDir() + "/" + c.library : "";
        const auto r = SteamCli_Run(dir, SteamCli_RunnerCopy(dir, library), c.scenario);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.printed, "0\n\n-1\n") << r.output;
        SteamCli_At(r.log, c.lines);
        SteamCli_At(r.log, "Not shutting down steam as it is not initialised\n");
        EXPECT_EQ(r.log.find("Steam_Shutdown1"), std::string::npos);
    }
}

TEST(SteamRunner, ALibraryOutsideTheRunnersFolderIsNeverLoaded)
{
    const std::string dir = Test_TempDir("steam_planted");
    const std::string planted = dir + "/planted";
    fs::create_directories(planted);
    fs::copy_file(Test_BinaryDir() + "/libsteam_api.so", planted + "/libsteam_api.so");
    const auto r =
        SteamCli_Run(dir, SteamCli_RunnerCopy(dir, ""),
                     "LD_LIBRARY_PATH=" + planted + " ZV_TEST_STEAM_JOURNAL=" + planted + "/journal.txt",
                     "env -C " + planted);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.printed, "0\n\n-1\n") << r.output;
    SteamCli_At(r.log, "ERROR: Failed to load libsteam_api.so error 2\n");
    EXPECT_FALSE(fs::exists(planted + "/journal.txt"));
}

// The cloud and the workshop from the game's own code: a file written to the cloud and read
// back, a download into the save area and a query whose event the game reads.
TEST(SteamRunner, TheGameWritesTheCloudDownloadsAndQueriesTheWorkshop)
{
    const std::string dir = Test_TempDir("steam_workshop");
    const std::string code =
        ".builtin async_load\n"
        ".code say args=1\n    push.v arg.#0\n    call.i string 1\n    call.i $PRINT 1\n    popz.v\n"
        ".code ctl_create\n"
        "    push.d 5\n    pop.i.d global.arg\n    push.v global.arg\n"
        "    push.s \"hello\"\n    pop.i.s global.arg\n    push.v global.arg\n"
        "    push.s \"notes.txt\"\n    pop.i.s global.arg\n    push.v global.arg\n"
        "    call.i steam_file_write 3\n    call.i say 1\n    popz.v\n"
        "    push.s \"notes.txt\"\n    pop.i.s global.arg\n    push.v global.arg\n"
        "    call.i steam_file_read 1\n    call.i say 1\n    popz.v\n"
        "    push.s \"mods/got.bin\"\n    pop.i.s global.arg\n    push.v global.arg\n"
        "    push.d 77\n    pop.i.d global.arg\n    push.v global.arg\n"
        "    call.i steam_ugc_download 2\n    popz.v\n"
        "    push.d 1\n    pop.i.d global.arg\n    push.v global.arg\n"
        "    push.d 0\n    pop.i.d global.arg\n    push.v global.arg\n"
        "    push.d 0\n    pop.i.d global.arg\n    push.v global.arg\n"
        "    call.i steam_ugc_create_query_all 3\n    call.i steam_ugc_send_query 1\n    popz.v\n"
        ".code ctl_async\n"
        "    push.s \"event_type\"\n    pop.i.s global.arg\n    push.v global.arg\n"
        "    push.v self.async_load\n    call.i ds_map_find_value 2\n    call.i say 1\n    popz.v\n"
        "    push.s \"num_results\"\n    pop.i.s global.arg\n    push.v global.arg\n"
        "    push.v self.async_load\n    call.i ds_map_find_value 2\n    call.i say 1\n    popz.v\n";
    const std::string game = dir + "/game.win", log = dir + "/out.txt", source = dir + "/game.asm";
    fs::create_directories(dir + "/cloud");
    EXPECT_TRUE(Test_WriteText(source, code));
    EXPECT_TRUE(Test_WriteText(
        dir + "/scenario.json",
        "{\"remote_storage\": \"" + dir +
            "/cloud\", \"stats_received\": {\"never\": true}, "
            "\"items\": [{\"published_file_id\": 5, \"title\": \"Castle\"}], "
            "\"ugc_files\": [{\"handle\": 77, \"name\": \"castle.bin\", \"content\": \"DATA\"}]}"));
    EXPECT_TRUE(Test_WriteFile(
        game, Test_DataFile(
                  "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0 steam=480\n"
                  "bytecode " +
                  source +
                  "\nscript say say\n"
                  "object ctl\nevent 0 0 ctl_create\nevent 7 69 ctl_async\n"
                  "room only width=64 height=64 speed=30\ninstance 10 10 0 100001\n")));
    const TRunResult r = Test_RunProgram("runner", {"-game", game, "-headless", "-debugoutput", log},
                                         "ZV_TEST_MAX_FRAMES=6 ZV_TEST_VIRTUAL_TIME=1 XDG_DATA_HOME=" + dir +
                                             "/xdg ZV_TEST_STEAM_SCENARIO=" + dir + "/scenario.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string printed = Test_PrintedLines(Test_ReadText(log));
    const std::string lines = "1\nhello\nugc_download\nundefined\nugc_query\n1\n";
    EXPECT_EQ(printed.substr(0, lines.size()), lines) << r.output;
    EXPECT_EQ(Test_ReadText(dir + "/cloud/notes.txt"), "hello");
    EXPECT_EQ(Test_ReadText(dir + "/xdg/Test/mods/got.bin"), "DATA");
}
