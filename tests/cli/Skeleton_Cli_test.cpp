// Skeleton sprites in games the fixture runner loads: figures animated by image index, with
// a skin, a mix, a made attachment, a clipping polygon and outlines, and the skeleton draw
// built-ins, compared with a stored image; animation events, collision events and the
// queries against the bounding-box attachments.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Sprite 0 the stick figure (tests/fixtures/skeletons), precise; sprite 1 an 8 x 8 tag
// centred on its origin (the left half white, the right half magenta).
std::string SkeletonCli_Assets(const std::string& tagPage)
{
    const std::string skeletons = Test_SourceDir() + "/tests/fixtures/skeletons/";
    return "tpag 0 0 8 8 0 0 8 8 8 8 0\n"
           "txtr file=" +
           tagPage +
           "\n"
           "sprite stick extended=1 kind=2 collision=1 skeleton=" +
           skeletons +
           "stick.json\n"
           "sprite tag width=8 height=8 xorigin=4 yorigin=4 bbox=0,0,7,7 frames=0\n";
}

std::string SkeletonCli_TagPage(const std::string& dir)
{
    std::vector<uint32_t> px(64);
    for (int i = 0; i < 64; ++i) px[size_t(i)] = i % 8 < 4 ? 0xFFFFFFFFu : 0xFFFF00FFu;
    const std::string path = dir + "/tag.png";
    EXPECT_TRUE(GpuGolden_WritePng(path, px, 8, 8));
    return path;
}
}  // namespace

TEST(SkeletonRunner, FiguresAndTheSkeletonDrawBuiltinsDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("skeletons_picture");
    // Top row, at step 4: 100001 waving by image_speed (frame 4); 100002 in the red skin
    // with the arm held up (frame 15); 100003 two frames into a 3-frame mix from wave to walk;
    // 100004 mirrored, the tag on its hat slot, clipped to the diamond, outlined. Bottom row,
    // from the painter: draw_skeleton (walk at 15, blue skin), draw_skeleton_time (pulse at
    // 0.125 s, tinted, faded), draw_skeleton_collision (turned 30 degrees), and a half-size
    // draw_skeleton_instance of 100001.
    const std::string game =
        "gen8 bv=15 major=1 name=Test display=Test width=192 height=128 rooms=0\n"
        "optn layout=new\n"
        "glob\n" +
        SkeletonCli_Assets(SkeletonCli_TagPage(dir)) +
        "object fig sprite=0\n"
        "event 0 0 qbs_Object_fixture_skeleton_setup\n"
        "event 3 0 qbs_Object_fixture_skeleton_step\n"
        "object painter\n"
        "event 8 0 qbs_Object_fixture_skeleton_painter\n"
        "object grabber\n"
        "event 8 75 qbs_Object_fixture_screen_grab\n"
        "room main width=192 height=128 colour=0x404040 showcolour=1\n"
        "instance 24 60 0 100001\n"
        "instance 64 60 0 100002\n"
        "instance 104 60 0 100003\n"
        "instance 152 60 0 100004 xscale=-1\n"
        "instance 0 0 1 100005\n"
        "instance 0 0 2 100006\n";
    const TScreenGrab grab = Test_RunAndGrab(dir, game);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_EQ(grab.run.output.find("Spine Error"), std::string::npos) << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 192, 128, "skeletons", "figures", 2, message)) << message;
}

TEST(SkeletonRunner, AnimationEventsCollisionsAndQueriesMeetTheBoundingBoxes)
{
    const std::string dir = Test_TempDir("skeletons_events");
    // 100001 waves at (50, 60), its box x 42..58, y 30..62; 100002 stands at (130, 60) turned
    // 45 degrees, so its box (103..137, 33..67) is wider than its polygon; 100030 walks at
    // (50, 110) from its Create event. Tag 100010 lies inside 100001's polygon; tag 100011 inside 100002's
    // box only.
    const std::string game =
        "gen8 bv=15 major=1 name=Test display=Test width=200 height=140 rooms=0\n"
        "optn layout=new\n"
        "glob\n" +
        SkeletonCli_Assets(SkeletonCli_TagPage(dir)) +
        "object fig sprite=0\n"
        "event 0 0 qbs_Object_fixture_skeleton_setup\n"
        "event 7 58 qbs_Object_fixture_skeleton_animation_update\n"
        "event 7 59 qbs_Object_fixture_skeleton_animation_event\n"
        "event 4 1 qbs_Object_fixture_skeleton_hit\n"
        "object tag sprite=1\n"
        "object prober\n"
        "event 3 2 qbs_Object_fixture_skeleton_probe\n"
        "room main width=200 height=140\n"
        "instance 50 60 0 100001\n"
        "instance 130 60 0 100002 angle=45\n"
        "instance 50 110 0 100030\n"
        "instance 50 45 1 100010\n"
        "instance 134 38 1 100011\n"
        "instance 0 0 2 100020\n";
    const std::string path = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(path, Test_DataFile(Test_FixtureCompiledLine() + game)));
    const TRunResult r =
        Test_RunProgram("fixture_runner", {"-game", path, "-headless"}, "ZV_TEST_MAX_FRAMES=30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> expected = {
        "step 0: animation update 100001\n",
        "step 0: collision 100001 with 100010\n",
        // 100002's Create set its image index to 15: the first pose plays up to it and so
        // passes the wave's event.
        "step 0: animation event 100002 name=step track=0 integer=7 float=1.5 string=half\n",
        "step 0: figure 100001 box 42 30 58 62\n",
        "step 0: figure 100030 box 42 80 59 112\n",
        "step 1: place_meeting tag 100010 1\n",
        "step 1: place_meeting tag 100011 0\n",
        "step 1: collision_point inside 100001\n",
        "step 1: collision_point box corner -4\n",
        "step 1: collision_point box corner imprecise 100002\n",
        "step 1: collision_line across 100001\n",
        "step 1: collision_line above -4\n",
        "step 1: collision_rectangle inside 100001\n",
        "step 1: collision_ellipse corner -4\n",
        // The wave's event at 0.5 s, frame 15: the image index reaches it during step 14, and
        // the event carries the values keyed in the animation.
        "step 14: animation event 100001 name=step track=0 integer=7 float=1.5 string=half\n",
        "step 15: figure 100001 box 42 30 58 62\n",
        // Walking moves and turns the body, and the box with it: half a second in, it is 8
        // to the right and turned 15 degrees.
        "step 15: figure 100030 box 49 79 72 114\n",
        "step 16: event_data -1\n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = r.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << line << r.output;
        if (found != std::string::npos) at = found + line.size();
    }
    // 100002's box reaches tag 100011 but its polygon does not.
    EXPECT_EQ(r.output.find("collision 100002"), std::string::npos) << r.output;
}
