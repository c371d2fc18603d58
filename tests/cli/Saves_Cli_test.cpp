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
