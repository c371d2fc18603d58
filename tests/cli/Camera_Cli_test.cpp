// A version-2 project: the cameras of a room's views come from the data file's view entries
// and follow an instance with the views' borders and speeds.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A 400 x 100 room with two 80 x 60 views side by side, both following the mover (from x 40,
// 8 a step): the left one centres it, the right one keeps it 10 pixels inside its edges and
// moves at most 2 a step. The reporter prints both cameras in its Step event and restarts the
// room once.
const char* const kCameraCli_Game =
    "gen8 bv=15 major=2 name=Test display=Test width=160 height=120 rooms=0\n"
    "optn layout=new\n"
    "glob\n"
    "object mover\n"
    "event 0 0 qbs_Object_fixture_screen_mover_create\n"
    "object reporter\n"
    "event 3 0 qbs_Object_fixture_screen_cameras\n"
    "room main width=400 height=100 views=1 colour=0xFF0000 showcolour=1\n"
    "view 0 visible=1 x=0 y=0 w=80 h=60 px=0 py=0 pw=80 ph=60 hborder=40 vborder=30 object=0\n"
    "view 1 visible=1 x=0 y=20 w=80 h=60 px=80 py=0 pw=80 ph=60 hborder=10 vborder=10 hspeed=2 "
    "vspeed=2 object=0\n"
    "instance 40 50 0 100001\n"
    "instance 0 0 1 100002\n";
}  // namespace

TEST(CameraRunner, ViewCamerasComeFromTheRoomFollowTheMoverAndARestartMakesNoMore)
{
    const std::string dir = Test_TempDir("cameras");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kCameraCli_Game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game}, "ZV_TEST_MAX_FRAMES=30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string lines[] = {
        // Before the first frame: the views' rectangles, in clones of the room's cameras.
        "step 0 camera 0: view 0 0 80 60 id 9 temporary 1 of 17\n",
        "step 0 camera 1: view 0 20 80 60 id 10 temporary 1 of 17\n",
        std::string("step 3 camera 0: view 24 20 80 60 id 9 temporary 1 of 17\n") +
            "step 3 camera 1: view 0 20 80 60 id 10 temporary 1 of 17\n"
            // The restart frees the room's copies and makes new ones from the room's cameras.
            "step 3 camera 0: view 0 0 80 60 id 9 temporary 1 of 17\n",
        // The right camera starts moving once the mover is within 10 of its edge, 2 a step.
        std::string("step 9 camera 0: view 48 20 80 60 id 9 temporary 1 of 17\n") +
            "step 9 camera 1: view 6 20 80 60 id 10 temporary 1 of 17\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}
