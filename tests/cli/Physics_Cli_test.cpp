// The physics debug drawing of the real runner on the GL device: a small physics game whose
// draw events call the debug built-ins, its bodies and joints made by the physics built-ins
// through the call harness, the frame read back and compared with stored images
// (tests/golden/physics/).
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
const char* const kPhysicsCli_Asm =
    ".code draw_world\n"
    "    push.d 11\n    conv.d.v\n    call.i physics_world_draw_debug 1\n    popz.v\n"
    ".code draw_body\n"
    "    push.d 65535\n    conv.d.v\n    call.i draw_set_colour 1\n    popz.v\n"
    "    call.i physics_draw_debug 0\n    popz.v\n";

// A 96 x 96 room on black with a world of 0.1 m a pixel and no gravity, so nothing moves: the
// posts (static boxes) and boxes draw nothing themselves. POST and DRAWER are the lines of
// the post object and the drawer.
std::string PhysicsCli_Manifest(const std::string& dir, const char* post, const char* drawer)
{
    return "gen8 bv=15 major=1 name=PhysicsDebug display=PhysicsDebug width=96 height=96 flags=0 rooms=0\n"
           "optn layout=new\n"
           "bytecode " +
           dir +
           "/game.asm\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "txtr raw=16x16 fill=0xFFFFFFFF\n"
           "sprite spr width=16 height=16 xorigin=8 yorigin=8 bbox=0,0,15,15 frames=0\n" +
           std::string(post) + "object box sprite=0 visible=0\n" + drawer +
           "room lab width=96 height=96 speed=60 physics=1 gravityx=0 gravityy=0 ptm=0.1 colour=0x000000 "
           "showcolour=1\n"
           "instance 48 12 post 100001\n"
           "instance 20 44 box 100002\n"
           "instance 76 44 box 100003\n"
           "instance 48 60 box 100004\n"
           "instance 14 84 post 100005\n"
           "instance 46 84 box 100006\n"
           "instance 80 80 box 100007\n"
           "instance 0 0 drawer 100008\n";
}

// The bodies (a static box on each post; a box, a circle, a triangle and boxes to move) and one
// joint of each kind that draws: a revolute, a distance and a rope joint on the first post, a
// prismatic on the second, a weld and a pulley between boxes.
const char* const kPhysicsCli_Calls =
    "physics_fixture_create\nphysics_fixture_set_box_shape r:1 r:4 r:4\n"
    "physics_fixture_bind r:1 r:0\n"
    "physics_fixture_create\nphysics_fixture_set_box_shape r:2 r:6 r:6\nphysics_fixture_set_density r:2 r:1\n"
    "physics_fixture_bind r:2 r:100002\nphysics_fixture_bind r:2 r:100006\nphysics_fixture_bind r:2 "
    "r:100007\n"
    "physics_fixture_create\nphysics_fixture_set_circle_shape r:3 r:7\nphysics_fixture_set_density r:3 r:1\n"
    "physics_fixture_bind r:3 r:100003\n"
    "physics_fixture_create\nphysics_fixture_set_polygon_shape r:4\nphysics_fixture_add_point r:4 r:0 r:-7\n"
    "physics_fixture_add_point r:4 r:7 r:6\nphysics_fixture_add_point r:4 r:-7 r:6\n"
    "physics_fixture_set_density r:4 r:1\nphysics_fixture_bind r:4 r:100004\n"
    "physics_joint_revolute_create r:100001 r:100002 r:48 r:12 r:0 r:0 b:0 r:0 r:0 b:0 b:0\n"
    "physics_joint_distance_create r:100001 r:100003 r:48 r:12 r:76 r:44 b:0\n"
    "physics_joint_rope_create r:100001 r:100004 r:48 r:12 r:48 r:60 r:60 b:0\n"
    "physics_joint_prismatic_create r:100005 r:100006 r:46 r:84 r:1 r:0 r:-10 r:10 b:1 r:0 r:0 b:0 b:0\n"
    "physics_joint_weld_create r:100006 r:100007 r:64 r:82 r:0 r:0 r:0 b:0\n"
    "physics_joint_pulley_create r:100002 r:100007 r:20 r:30 r:80 r:66 r:0 r:0 r:0 r:0 r:1 b:0\n"
    "@step 2\n";

void PhysicsCli_Expect(const char* name, const char* post, const char* drawer)
{
    const std::string dir = Test_TempDir(std::string("physics_") + name);
    ASSERT_TRUE(Test_WriteText(dir + "/game.asm", kPhysicsCli_Asm));
    ASSERT_TRUE(Test_WriteFile(dir + "/game.win", Test_DataFile(PhysicsCli_Manifest(dir, post, drawer))));
    ASSERT_TRUE(Test_WriteText(dir + "/calls.txt", kPhysicsCli_Calls));
    const TRunResult r = Test_RunProgram(
        "tools/harness/zvcall", {"--game", dir + "/game.win"},
        "ZV_TEST_SCREENSHOTS=1 ZV_TEST_SCREENSHOT_DIR=" + dir + " XDG_DATA_HOME=" + dir + "/save",
        "<'" + dir + "/calls.txt'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("number -1"), std::string::npos) << r.output;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(GpuGolden_ReadPng(dir + "/step_1.png", pixels, w, h)) << r.output;
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "physics", name, pixels, w, h, 2, message))
        << message;
}
}  // namespace

TEST(PhysicsRunner, TheWorldsShapesJointsAndBoxesAsTheReferenceImageShows)
{
    PhysicsCli_Expect("world_draw_debug", "object post sprite=0 visible=0\n",
                      "object drawer\nevent 8 0 draw_world\n");
}

TEST(PhysicsRunner, ABodysShapesAndJointsInTheDrawColourLeaveTheRopeOut)
{
    // The first post draws itself: its box, the revolute joint's cross and the distance
    // joint's line, and nothing for the rope; the other post draws its prismatic joint's line.
    PhysicsCli_Expect("body_draw_debug", "object post sprite=0\nevent 8 0 draw_body\n", "object drawer\n");
}
