// The instance, motion, room and game commands called from compiled code in a game the fixture
// runner loads from a data file (bodies in tests/fixtures/Fixture_Commands.cpp).
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

namespace {
// Room 0: the solid wall 100001 at x = 100, ball A 100002 at (80, 0), ball B 100003 at (24, 40)
// and the driver; room 1: the visitor. Every sprite is a 16 x 16 box.
const char* const kCommandsCli_Game =
    "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0 rooms=0,1\n"
    "optn layout=new flags=0x10\n"
    "sprite square width=16 height=16 bbox=0,0,15,15 frames=-1\n"
    "object wall sprite=0 solid=1\n"
    "object ball sprite=0\n"
    "object mover sprite=0\n"
    "event 0 0 qbs_Object_fixture_commands_mover_create\n"
    "object driver\n"
    "event 0 0 qbs_Object_fixture_commands_driver_create\n"
    "event 3 0 qbs_Object_fixture_commands_driver_step\n"
    "object visitor\n"
    "event 0 0 qbs_Object_fixture_commands_visitor_create\n"
    "event 3 0 qbs_Object_fixture_commands_visitor_step\n"
    "room yard width=200 height=100\n"
    "instance 100 0 0 100001\n"
    "instance 80 0 1 100002\n"
    "instance 24 40 1 100003\n"
    "instance 0 90 3 100004\n"
    "room porch width=200 height=100\n"
    "instance 0 0 4 100005\n";
}  // namespace

TEST(CommandsRunner, InstanceMotionRoomAndGameCommandsFromCompiledCode)
{
    const std::string dir = Test_TempDir("commands");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kCommandsCli_Game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=40");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string expected =
        // B (24, 40) is nearer the corner than A (80, 0).
        "driver 1: instance_number=2 nearest=100003 furthest=100002\n"
        "driver 1: position_meeting=1 instance_position=100001\n"
        // A heads for the wall at speed 8; one step on it would overlap, so it bounces back.
        "driver 1: move_towards_point hspeed=8 bounce hspeed=-8\n"
        // 24 / 16 = 1.5 snaps to 32; moving left at x = -3 wraps to 200 - 3 + 16.
        "driver 1: move_snap 32,40 wrap 213\n"
        "mover create @100003\n"
        "driver 1: after the change balls=1 movers=1\n"
        "driver 1: after position_destroy walls=0\n"
        "visitor 1 in room 1\n"
        "visitor 2 in room 1\n"
        "driver 2: game restart\n"
        "driver 3: game end\n";
    std::string log;
    for (size_t at = 0, end; (end = r.output.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = r.output.substr(at, end + 1 - at);
        if (line.rfind("driver ", 0) == 0 || line.rfind("mover ", 0) == 0 || line.rfind("visitor ", 0) == 0)
            log += line;
    }
    EXPECT_EQ(log, expected) << r.output;
}
