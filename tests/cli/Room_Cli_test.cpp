// A two-room game run by the fixture runner: the frame-by-frame event order, inheritance,
// alarms, a room change from Begin Step, a persistent instance carried over, and the headless
// stop after the creation code of the second room.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

namespace {
TRunResult RoomCli_Run(const std::string& manifest)
{
    const std::string dir = Test_TempDir("rooms");
    const std::string game = dir + "/game.win";
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    return Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=50");
}

const char* const kRoomCli_Game =
    "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0 rooms=0,1\n"
    "optn layout=new flags=0x10\n"
    "object base\n"
    "event 0 0 qbs_Object_fixture_log\n"
    "event 2 0 qbs_Object_fixture_log\n"
    "event 3 0 qbs_Object_fixture_log\n"
    "event 7 2 qbs_Object_fixture_log\n"
    "event 7 4 qbs_Object_fixture_log\n"
    "event 7 5 qbs_Object_fixture_log\n"
    "object mover parent=0\n"
    "event 0 0 qbs_Object_fixture_create\n"
    "event 3 2 qbs_Object_fixture_log\n"
    "object keeper parent=0 persistent=1\n"
    "event 3 1 qbs_Object_fixture_goto\n"
    "room first width=100 height=100\n"
    "instance 10 10 1 100001\n"
    "instance 20 20 2 100002\n"
    "room second width=100 height=100 code=qbs_Room_fixture_roomcode\n"
    "instance 30 30 1 100003\n";
}  // namespace

TEST(RoomRunner, TwoRoomsRunFrameByFrameAndTheHeadlessRunStopsAfterTheSecondRoomsCode)
{
    const auto r = RoomCli_Run(Test_FixtureCompiledLine() + kRoomCli_Game);
    const std::string expected =
        // Room start: creation in record order (the mover's Create calls the base's), then
        // Game Start and Room Start.
        "step 0: 0.0 mover@100001\nstep 0: 0.0 base@100001\nstep 0: 0.0 base@100002\n"
        "step 0: 7.2 base@100001\nstep 0: 7.2 base@100002\nstep 0: 7.4 base@100001\nstep 0: 7.4 base@100002\n"
        "**********************************.\nEntering main loop.\n**********************************.\n"
        // Step 0: begin step, step (object by object), end step.
        "step 0: 3.1 keeper@100002\nstep 0: 3.0 base@100001\nstep 0: 3.0 base@100002\nstep 0: 3.2 "
        "mover@100001\n"
        // Step 1: alarm 0 (set to 2 by Create) fires after Begin Step and before Step.
        "step 1: 3.1 keeper@100002\nstep 1: 2.0 base@100001\nstep 1: 3.0 base@100001\nstep 1: 3.0 "
        "base@100002\n"
        "step 1: 3.2 mover@100001\n"
        // Step 2: the keeper's Begin Step asks for the next room; the step stops there.
        "step 2: 3.1 keeper@100002\n"
        // Room end, then the next room: its own instance is made, the keeper came along, and
        // the headless run ends right after the room's creation code.
        "step 2: 7.5 base@100001\nstep 2: 7.5 base@100002\n"
        "step 2: 0.0 mover@100003\nstep 2: 0.0 base@100003\nroom code of second\n";
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("7.4 base@100003"), std::string::npos);      // Room Start never came
    EXPECT_EQ(r.output.find("step 3:"), std::string::npos) << r.output;  // nor another step
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

namespace {
// One room: the runner (child of base) moves right from x = 50 at 60 a step, turns back at
// step 2 and leaves again on the left; the director restarts the game at step 5 and ends it
// with exit code 3 at step 1 of the second run.
const char* const kRoomCli_Flow =
    "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0 rooms=0\n"
    "optn layout=new flags=0x10\n"
    "object base\n"
    "event 0 0 qbs_Object_fixture_rooms_log\n"
    "event 2 1 qbs_Object_fixture_rooms_log\n"
    "event 3 2 qbs_Object_fixture_rooms_log\n"
    "event 7 0 qbs_Object_fixture_rooms_log\n"
    "event 7 2 qbs_Object_fixture_rooms_log\n"
    "event 7 3 qbs_Object_fixture_rooms_log\n"
    "event 7 5 qbs_Object_fixture_rooms_log\n"
    "object runner parent=0\n"
    "event 0 0 qbs_Object_fixture_rooms_runner_create\n"
    "event 3 0 qbs_Object_fixture_rooms_runner_step\n"
    "object director\n"
    "event 3 0 qbs_Object_fixture_rooms_director\n"
    "room arena width=100 height=100\n"
    "instance 50 50 1 100001\n"
    "instance 0 0 2 100002\n";
}  // namespace

TEST(RoomRunner, MotionOtherEventsAlarmsRestartAndGameEndWithItsExitCode)
{
    const auto r = RoomCli_Run(Test_FixtureCompiledLine() + kRoomCli_Flow);
    const std::string expected =
        // Creation (the runner's Create calls the base's through event_inherited), Game Start.
        "step 0: 0.0 runner@100001 x=50\nstep 0: 0.0 base@100001 x=50\nstep 0: 7.2 base@100001 x=50\n"
        "**********************************.\nEntering main loop.\n**********************************.\n"
        // Step, then motion, then Outside Room (x = 110 is out), then End Step.
        "step 0: 3.0 runner@100001 x=50\nstep 0: 3.0 director@100002 x=0\nstep 0: 7.0 base@100001 x=110\n"
        "step 0: 3.2 base@100001 x=110\n"
        // Still outside: no second Outside Room.
        "step 1: 3.0 runner@100001 x=110\nstep 1: 3.0 director@100002 x=0\nstep 1: 3.2 base@100001 x=170\n"
        // Alarm 1, set to 3 at creation, fires in the third step before the Step events.
        "step 2: 2.1 base@100001 x=170\nstep 2: 3.0 runner@100001 x=170\nstep 2: 3.0 director@100002 x=0\n"
        "step 2: 3.2 base@100001 x=110\n"
        "step 3: 3.0 runner@100001 x=110\nstep 3: 3.0 director@100002 x=0\nstep 3: 3.2 base@100001 x=50\n"
        // Back inside at step 3, out again on the left: Outside Room once more.
        "step 4: 3.0 runner@100001 x=50\nstep 4: 3.0 director@100002 x=0\nstep 4: 7.0 base@100001 x=-10\n"
        "step 4: 3.2 base@100001 x=-10\n"
        // The restart stops the step after Step: Room End and Game End, then the game starts again.
        "step 5: 3.0 runner@100001 x=-10\nstep 5: 3.0 director@100002 x=0\nstep 5: 7.5 base@100001 x=-10\n"
        "step 5: 7.3 base@100001 x=-10\n"
        "step 0: 0.0 runner@100001 x=50\nstep 0: 0.0 base@100001 x=50\nstep 0: 7.2 base@100001 x=50\n"
        "step 0: 3.0 runner@100001 x=50\nstep 0: 3.0 director@100002 x=0\nstep 0: 7.0 base@100001 x=110\n"
        "step 0: 3.2 base@100001 x=110\n"
        // game_end: the end events run and the process leaves with the game's exit code.
        "step 1: 3.0 runner@100001 x=110\nstep 1: 3.0 director@100002 x=0\nstep 1: 7.5 base@100001 x=110\n"
        "step 1: 7.3 base@100001 x=110\n";
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("step 2:", r.output.find("step 1: 7.3")), std::string::npos) << r.output;
    EXPECT_EQ(r.exitCode, 3) << r.output;
}

// Each data file that runs is a run of its own: the game-end scripts run once per run, however
// often the game is ended, and again for the game that "-exit" starts afterwards.
TEST(RoomRunner, GameEndScriptsRunOncePerLoadedGame)
{
    const std::string dir = Test_TempDir("game-end");
    const std::string game = Test_FixtureCompiledLine() +
                             "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n"
                             "optn layout=new flags=0x10\n"
                             "qben qbs_Script_fixture_hello\n"
                             "object ender\n"
                             "event 3 0 qbs_Object_fixture_rooms_end_twice\n"
                             "room only width=64 height=64\n"
                             "instance 0 0 0 100001\n";
    const std::string a = dir + "/a.win", b = dir + "/b.win";
    ASSERT_TRUE(Test_WriteFile(a, Test_DataFile(game)));
    ASSERT_TRUE(Test_WriteFile(b, Test_DataFile(game)));
    const auto r =
        Test_RunProgram("fixture_runner", {"-game", a, "-exit", b, "-headless"}, "ZV_TEST_MAX_FRAMES=5");
    const std::string ran = "fixture_hello ran with the global object as self\n";
    const size_t first = r.output.find(ran);
    ASSERT_NE(first, std::string::npos) << r.output;
    const size_t second = r.output.find(ran, first + ran.size());
    ASSERT_NE(second, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(ran, second + ran.size()), std::string::npos) << r.output;
    // One each side of the second game's start.
    const size_t restart = r.output.find("Entering main loop.", r.output.find("Entering main loop.") + 1);
    EXPECT_LT(first, restart) << r.output;
    EXPECT_GT(second, restart) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// The headless stop after the first room's creation code: no Room Start and no frame follow,
// the game ends as after game_end (Room End, Game End), and the process leaves through the
// runner's shutdown with the exit code the game set, its console text in the output file.
TEST(RoomRunner, TheHeadlessStopAfterTheFirstRoomsCodeEndsThePassWithTheGamesExitCode)
{
    const std::string dir = Test_TempDir("headless-stop");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game, Test_DataFile(Test_FixtureCompiledLine() +
                            "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n"
                            "optn layout=new flags=0x10\n"
                            "object watcher\n"
                            "event 0 0 qbs_Object_fixture_rooms_log\n"
                            "event 3 0 qbs_Object_fixture_rooms_log\n"
                            "event 7 3 qbs_Object_fixture_rooms_log\n"
                            "event 7 4 qbs_Object_fixture_rooms_log\n"
                            "room only width=64 height=64 code=qbs_Room_fixture_exit_code\n"
                            "instance 0 0 0 100001\n")));
    const auto r = Test_RunProgram(
        "fixture_runner", {"-game", game, "-headless", "-output", dir + "/out.txt"}, "ZV_TEST_MAX_FRAMES=50");
    EXPECT_EQ(r.exitCode, 4) << r.output;
    const std::string expected =
        "step 0: 0.0 watcher@100001 x=0\nroom code sets exit code 4\n"
        "step 0: 7.3 watcher@100001 x=0\n";
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("7.4 watcher"), std::string::npos) << r.output;  // Room Start never came
    EXPECT_EQ(r.output.find("3.0 watcher"), std::string::npos) << r.output;  // nor a step
    EXPECT_EQ(r.output.find("Entering main loop."), std::string::npos) << r.output;
    EXPECT_NE(Test_ReadText(dir + "/out.txt").find(expected), std::string::npos);
}
