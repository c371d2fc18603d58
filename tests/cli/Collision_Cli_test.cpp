// Collision events and queries in a game the fixture runner loads from a data file: walkers
// with Collision events walk into a solid block and through each other, and a prober asks the
// collision queries from compiled code.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

namespace {
// Every sprite is a 16 x 16 box. Lane y = 0: walker 100002 from x = 16 towards the solid
// block 100001 at x = 40. Lane y = 40: walkers 100003 (x = 48) and 100004 (x = 72) towards
// each other. The prober 100005 waits at (0, 80). Walkers move 4 a step towards x = 60.
const char* const kCollisionCli_Game =
    "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0 rooms=0\n"
    "optn layout=new flags=0x4000010\n"
    "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
    "txtr raw=16x16 fill=0xFFFFFFFF\n"
    "sprite square width=16 height=16 bbox=0,0,15,15 frames=0\n"
    "object block sprite=0 solid=1\n"
    "object walker sprite=0\n"
    "event 0 0 qbs_Object_fixture_collision_walker_create\n"
    "event 4 0 qbs_Object_fixture_collision_hit\n"
    "event 4 1 qbs_Object_fixture_collision_hit\n"
    "object prober sprite=0\n"
    "event 3 2 qbs_Object_fixture_collision_probe\n"
    "room lanes width=120 height=100\n"
    "instance 40 0 0 100001\n"
    "instance 16 0 1 100002\n"
    "instance 48 40 1 100003\n"
    "instance 72 40 1 100004\n"
    "instance 0 80 2 100005\n";
}  // namespace

TEST(CollisionRunner, CollisionEventsSolidsAndQueriesFromCompiledCode)
{
    const std::string dir = Test_TempDir("collisions");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kCollisionCli_Game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    const std::string expected =
        // After the first step's moves nothing touches; the queries answer from those places.
        "step 0: collision_rectangle 100001\n"
        "step 0: collision_point 100003\n"
        "step 0: collision_line 100003\n"
        "step 0: collision_circle 100004\n"
        "step 0: place_free 0 1\n"
        "step 0: place_meeting 1 0\n"
        "step 0: instance_place 100001\n"
        "step 0: instance_place_list 100003 100004\n"
        "step 0: move_contact_solid 44,16\n"
        "step 0: move_outside_solid 44,16\n"
        "step 0: walkers at 100002=20 100003=52 100004=68\n"
        // The lower walkers overlap from step 1 to 3: one event on each side per step, the
        // last one to move first (it heads the candidates).
        "step 1: walker@100004 hits walker@100003 at 64,40\n"
        "step 1: walker@100003 hits walker@100004 at 56,40\n"
        "step 1: walkers at 100002=24 100003=56 100004=64\n"
        "step 2: walker@100004 hits walker@100003 at 60,40\n"
        "step 2: walker@100003 hits walker@100004 at 60,40\n"
        // The upper walker reaches the solid block: both go back to where they were before the
        // step, the event sees that place, and moving on would overlap again, so they stay.
        "step 2: walker@100002 hits block@100001 at 24,0\n"
        "step 2: walkers at 100002=24 100003=60 100004=60\n"
        "step 3: walker@100004 hits walker@100003 at 56,40\n"
        "step 3: walker@100003 hits walker@100004 at 64,40\n"
        "step 3: walker@100002 hits block@100001 at 24,0\n"
        "step 3: walkers at 100002=24 100003=64 100004=56\n"
        // Apart again: only the block is hit.
        "step 4: walker@100002 hits block@100001 at 24,0\n"
        "step 4: walkers at 100002=24 100003=68 100004=52\n";
    const size_t at = r.output.find("step 0:");
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(at, expected.size()), expected) << r.output;
    EXPECT_EQ(r.output.find("step 5:"), std::string::npos) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}
