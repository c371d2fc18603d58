// Whole games of the game built-ins, run by the fixture runner from data files: a ship game
// played back from a recorded input file, and instances of an object that collides with its
// own kind, with and without collision tracking.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// 16 x 16 boxes. The first room's keeper goes to the field at once. There the ship (100002) at
// 24,80 fires while space is held; the enemies 100003 (24,40) and 100004 (24,16) stand above it.
const char* const kGameCli_Ship =
    "gen8 bv=15 major=1 name=Ship display=Ship width=64 height=96 flags=0 rooms=0,1\n"
    "optn layout=new flags=0x4000010\n"
    "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
    "txtr raw=16x16 fill=0xFFFFFFFF\n"
    "sprite square width=16 height=16 bbox=0,0,15,15 frames=0\n"
    "object ship sprite=0\n"
    "event 5 32 qbs_Object_ship_fire\n"
    "event 3 1 qbs_Object_ship_begin\n"
    "event 3 2 qbs_Object_ship_watch\n"
    "object bullet sprite=0\n"
    "event 3 0 qbs_Object_bullet_step\n"
    "object enemy sprite=0\n"
    "event 1 0 qbs_Object_enemy_destroy\n"
    "object keeper\n"
    "event 3 0 qbs_Object_keeper_step\n"
    "room hall width=64 height=96\n"
    "instance 0 0 3 100001\n"
    "room field width=64 height=96\n"
    "instance 24 80 0 100002\n"
    "instance 24 40 2 100003\n"
    "instance 24 16 2 100004\n";

// Space goes down before step 1 and up after step 3: the ship fires in steps 1 to 3.
const char* const kGameCli_ShipInput =
    "step\n"
    "key down 32\n"
    "step 3\n"
    "key up 32\n"
    "step 40\n";

// Two overlapping instances of one object with a Collision event for that object.
std::string GameCli_Clumps(bool tracking)
{
    return Test_FixtureCompiledLine() +
           "gen8 bv=15 major=1 name=Clumps display=Clumps width=64 height=64 flags=0 rooms=0\n"
           "optn layout=new flags=" +
           std::string(tracking ? "0x4000010" : "0x10") +
           "\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "txtr raw=16x16 fill=0xFFFFFFFF\n"
           "sprite square width=16 height=16 bbox=0,0,15,15 frames=0\n"
           "object clump sprite=0\n"
           "event 4 0 qbs_Object_fixture_log\n"
           "room only width=64 height=64\n"
           "instance 0 0 0 100001\n"
           "instance 8 8 0 100002\n";
}

std::string GameCli_Events(const TRunResult& r)
{
    std::string events;
    size_t at = 0;
    while ((at = r.output.find("step ", at)) != std::string::npos) {
        const size_t end = r.output.find('\n', at);
        events += r.output.substr(at, end - at + 1);
        at = end;
    }
    return events;
}
}  // namespace

TEST(GameRunner, ShipFiresHitsSavesChangesRoomLoadsAndEndsWithItsCode)
{
    const std::string dir = Test_TempDir("ship");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kGameCli_Ship)));
    ASSERT_TRUE(Test_WriteText(dir + "/input.txt", kGameCli_ShipInput));
    const TRunResult made = Test_RunProgram("replay", {dir + "/input.txt", dir + "/input.rec"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const TRunResult r =
        Test_RunProgram("fixture_runner", {"-game", game, "-headless", "-playback", dir + "/input.rec"},
                        "ZV_TEST_MAX_FRAMES=40 XDG_DATA_HOME=" + dir + "/data");
    const std::string expected =
        // The room change asked for in the hall's step happens after it.
        "step 0: room_goto 1 asked in room 0\n"
        // One bullet a step while space is held.
        "step 0: fire 100005\n"
        "step 1: fire 100006\n"
        "step 1: bullet 100005 hits 100003\n"
        "step 1: enemy 100003 destroyed\n"
        "step 2: fire 100007\n"
        "step 5: bullet 100006 hits 100004\n"
        "step 5: enemy 100004 destroyed\n"
        // The field is clear: saved with the ship and the last bullet, then changed.
        "step 5: saved with the ship at 24,80 and 2 instances\n"
        "step 5: moved to 40,80 with 1 enemies; load asked\n"
        // The next step runs in the field as it was saved.
        "step 6: loaded in room 1 with the ship at 24,80 and 0 enemies; game_end 3\n";
    EXPECT_EQ(GameCli_Events(r), expected) << r.output;
    EXPECT_EQ(r.exitCode, 3) << r.output;
}

TEST(GameRunner, AnObjectCollidingWithItselfGetsOneEventPerInstancePerStepWithOrWithoutTracking)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracked" : "untracked");
        const std::string dir = Test_TempDir(tracking ? "clumps_tracked" : "clumps_untracked");
        const std::string game = dir + "/game.win";
        ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(GameCli_Clumps(tracking))));
        const TRunResult r =
            Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=3");
        // Which of the two fires first differs between the passes; the count per step does not.
        std::vector<std::string> lines;
        const std::string events = GameCli_Events(r);
        for (size_t at = 0, end; (end = events.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(events.substr(at, end - at));
        std::sort(lines.begin(), lines.end());
        const std::vector<std::string> expected = {
            "step 0: 4.0 clump@100001", "step 0: 4.0 clump@100002", "step 1: 4.0 clump@100001",
            "step 1: 4.0 clump@100002", "step 2: 4.0 clump@100001", "step 2: 4.0 clump@100002",
        };
        EXPECT_EQ(lines, expected) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}
