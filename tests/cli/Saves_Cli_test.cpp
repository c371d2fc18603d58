// A game saved into a buffer and loaded back from compiled code, in the fixture runner: the
// load waits for the next frame step, gives back the saved instances, tiles, layers and
// globals, and a damaged save is refused whole. The crates are made on a layer by its name
// and by its id; a missing id makes none.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

namespace {
const char* const kSavesCli_Header =
    "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0 rooms=0";
const char* const kSavesCli_Game =
    "\noptn layout=new flags=0x10\n"
    "object saver\n"
    "event 3 0 qbs_Object_fixture_saver_step\n"
    "object crate\n"
    "room yard width=200 height=100\n"
    "instance 0 0 0 100001\n"
    "instance 10 20 1 100002\n"
    "instance 30 40 1 100003\n"
    "tile 16 16 0 0 0 8 8 100 10000005\n";
}  // namespace

TEST(SavesRunner, ALoadQueuedByGameCodeRestoresTheSavedGameAtTheNextStep)
{
    const std::string dir = Test_TempDir("saves");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(
        Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kSavesCli_Header + kSavesCli_Game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string saved =
        "100001@0,0 100002@10,20 100003@30,40 100004@60,60 100005@70,70 | tiles 10000005 | "
        "layer Crates 50: 100005 100004 | coins 7\n";  // the newer instance first
    const std::string expected =
        "Specified layer does not exist\nno layer, no crate\n"
        "step 1 saved: " +
        saved +
        "step 2 changed: 100001@0,0 100003@130,40 100006@5,5 100004@160,60 100005@170,70 | "
        "tiles 10000005 10000006 | layer Crates 50: 100004 | coins 1\n"
        "step 3 loaded: " +
        saved;
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    // The cut copy is refused with its reason, and the game is as the good load left it.
    EXPECT_NE(r.output.find("game_load: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("step 4 after a damaged load: 100001@1,0 100002@10,20 100003@30,40 100004@60,60 "
                            "100005@70,70 | tiles 10000005 | layer Crates 50: 100005 100004 | coins 7\n"),
              std::string::npos)
        << r.output;
}

// A header whose last ids lie below the ids of the room's records: new instances and tiles
// still get ids of their own.
TEST(SavesRunner, IdsHandedOutAtRunTimeStayAboveTheRoomRecords)
{
    const std::string dir = Test_TempDir("ids");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kSavesCli_Header +
                                                   " lastinst=100000 lasttile=10000000" + kSavesCli_Game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    EXPECT_NE(r.output.find("new instances continue from 100003, new tiles from 10000005\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(
        r.output.find("step 2 changed: 100001@0,0 100003@130,40 100006@5,5 100004@160,60 100005@170,70 | "
                      "tiles 10000005 10000006 |"),
        std::string::npos)
        << r.output;
}

// A whole game saved to a file and loaded from another room: the file opens with the format
// tag and the game id and holds the same bytes as a save into a buffer; the load brings back
// the saved room, the score and the instance-id counter; a second load while the first waits
// is refused, and a cut file changes nothing.
TEST(SavesRunner, AFileSaveLoadedInAnotherRoomBringsBackTheSavedRoom)
{
    const std::string dir = Test_TempDir("saves_file");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game,
        Test_DataFile(Test_FixtureCompiledLine() +
                      "gen8 bv=15 major=1 name=Travel display=Travel width=64 height=64 flags=0 rooms=0,1\n"
                      "optn layout=new flags=0x10\n"
                      "object traveller\n"
                      "event 3 0 qbs_Object_fixture_traveller_step\n"
                      "room start width=64 height=64\n"
                      "instance 0 0 0 100001\n"
                      "room other width=64 height=64\n"
                      "instance 0 0 0 100002\n")));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"},
                                   "ZV_TEST_MAX_FRAMES=20 XDG_DATA_HOME='" + dir + "/data'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string expected =
        "step 0 saved in room 0: 54 03 00 00, game id kept, same as the buffer: yes, counter 100002\n"
        "step 1 in room 1: counter 100003\n"
        "WARNING: Game load failed, slot1/missing.sav not found\n"
        "WARNING: Load game being ignored due to load game already queued\n"
        "step 2 in room 0: instance 100001, score 42, counter 100002\n";
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("game_load: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("step 3 in room 0: score 7\n"), std::string::npos) << r.output;
}

// One save holding two persistent rooms: the second, where it was made, comes back at once,
// and the first, left earlier, comes back as it was when the walker returns to it.
TEST(SavesRunner, ASaveRestoresEveryPersistentRoomAtOnce)
{
    const std::string dir = Test_TempDir("saves_rooms");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game, Test_DataFile(Test_FixtureCompiledLine() +
                            "gen8 bv=15 major=1 name=Walk display=Walk width=64 height=64 flags=0 rooms=0,1\n"
                            "optn layout=new flags=0x10\n"
                            "object walker persistent=1\n"
                            "event 3 0 qbs_Object_fixture_walker_step\n"
                            "object crate\n"
                            "room first width=64 height=64 persistent=1\n"
                            "instance 5 5 0 100001\n"
                            "room second width=64 height=64 persistent=1\n")));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string expected =
        "saved, room 1: 100001@5,5 100003@22,22\n"
        "back before the load, room 0: 100001@5,5 100002@11,11\n"
        "loaded, room 1: 100001@5,5 100003@22,22\n"
        "back after the load, room 0: 100001@5,5 100002@11,11\n"
        "next id 100004\n";
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
}
