// Pads and legacy joysticks in the runner: virtual devices attached from a Step event reach
// the game as system events and through the gamepad and joystick built-ins.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Builds a data file around the given object text, runs it headless for the given number of frames
// and returns the run's output and exit code. The object text must end with a newline, since the
// room line is joined straight onto it, and its first object is the one that gets placed: the
// instance line names object 0.
TRunResult GamepadCli_Run(int major, const std::string& object, int frames)
{
    // With major 2 the room line also gets version=2; with major 1 that part is an empty string
    // and the line ends after the height.
    const std::string manifest = Test_FixtureCompiledLine() + "gen8 bv=15 major=" + std::to_string(major) +
                                 " name=Pads display=Pads width=64 height=64 flags=0 rooms=0\n"
                                 "optn layout=new flags=0\n" +
                                 object + "room only width=64 height=64" +
                                 std::string(major >= 2 ? " version=2" : "") +
                                 "\n"
                                 "instance 0 0 0 100001\n";
    // The directory name follows the major version, so the two tests, which differ in it, do not
    // ask for the same place for their game.win.
    const std::string dir = Test_TempDir(major >= 2 ? "pads" : "joysticks");
    const std::string game = dir + "/game.win";
    // An ASSERT macro returns without a value, so it cannot stand in a function that returns a
    // result. A failed write is recorded here and the runner is still started.
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    return Test_RunProgram("fixture_runner", {"-game", game, "-headless"},
                           "ZV_TEST_MAX_FRAMES=" + std::to_string(frames));
}

// Checks that the n texts occur in the output in the given order, with anything else allowed
// between them. Each is a plain substring search, so an entry need not name its step.
void GamepadCli_Expect(const TRunResult& r, const char* const* lines, size_t n)
{
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        // Searching from the last match is what gives the order its meaning: "gamepad discovered
        // 0" after "step 4: restart" cannot be met by the discovery in step 1, which lies before
        // that point.
        const size_t found = r.output.find(lines[i], at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << lines[i] << "\n" << r.output;
        // A missing text leaves the position where it was, so the texts after it are still
        // searched from the last match and one gap does not fail them all.
        if (found != std::string::npos) at = found;
    }
}
}  // namespace

// The Step event drives the devices and logs what the built-ins answer, while event 7 75 logs pads
// found and lost. The expected texts follow one run through discovery, reading, the loss of slot 4
// and a restart.
TEST(GamepadCli, VirtualPadsAreDiscoveredReadAndLost)
{
    const TRunResult r = GamepadCli_Run(2,
                                        "object pads\n"
                                        "event 3 0 qbs_Object_fixture_gamepad_step\n"
                                        "event 7 75 qbs_Object_fixture_gamepad_system\n",
                                        8);
    // The dead-zone report is non-fatal: the game runs all its frames.
    ASSERT_NE(r.output.find("Test stop after 8 frames"), std::string::npos) << r.output;
    // After the restart only slots 0 and 5 are expected again, as the pad in slot 4 was lost in
    // step 3.
    const char* const lines[] = {
        "step 0: gamepad_get_device_count = 12.000000",
        // Two identical sticks take slots 4 and 5; the console pad takes slot 0 only.
        "step 1: gamepad discovered 0",
        "step 1: gamepad discovered 4",
        "step 1: gamepad discovered 5",
        "step 2: gamepad_button_check = 1.000000",
        "step 2: gamepad_button_check = 0.000000",
        "step 2: gamepad_axis_value = -1.000000",
        "step 2: gamepad_get_description = Acme",
        "step 2: gamepad_button_check = 1.000000",  // both triggers half pressed
        "step 2: gamepad_button_check = 1.000000",
        "step 2: gamepad_is_connected = 0.000000",
        "Axis dead zone is outside the accepted range",
        "step 2: gamepad_get_axis_deadzone = 0.000000",
        "step 2: gamepad_get_axis_deadzone = 1.000000",
        "step 2: gamepad_get_guid = device index out of range",
        "step 2: gamepad_get_guid = none",
        "step 2: gamepad_get_guid = 8f0e1200000000000000504944564944",
        "setting pad color to 0x100ff00",
        "step 2: rumble 65535 32767",
        "step 3: gamepad lost 4",
        "step 4: restart",
        "gamepad discovered 0",
        "gamepad discovered 5",
    };
    // The count is taken here, where lines is still an array; inside the helper it is only a
    // pointer.
    GamepadCli_Expect(r, lines, sizeof lines / sizeof lines[0]);
    // Two sticks fill slots 4 and 5, so a discovery in slot 6 would mean that one device was
    // counted twice. The search covers the whole run, the restart included.
    EXPECT_EQ(r.output.find("gamepad discovered 6"), std::string::npos) << r.output;
}

TEST(GamepadCli, LegacyJoystickEventsAndBuiltIns)
{
    // All five joystick events are given a logging handler, including 6 17 and 6 22, which the
    // checks at the end expect to be silent. Without a handler their absence from the output would
    // prove nothing.
    const TRunResult r = GamepadCli_Run(1,
                                        "object stick\n"
                                        "event 3 0 qbs_Object_fixture_joystick_step\n"
                                        "event 6 16 qbs_Object_fixture_log\n"
                                        "event 6 17 qbs_Object_fixture_log\n"
                                        "event 6 21 qbs_Object_fixture_log\n"
                                        "event 6 22 qbs_Object_fixture_log\n"
                                        "event 6 23 qbs_Object_fixture_log\n",
                                        4);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const char* const lines[] = {
        // Held stick and buttons fire every step they hold: 19999 is left.
        "step 1: 6.16",
        "step 1: 6.21",
        "step 1: 6.23",
        "step 1: joystick_exists = 1.000000",
        "step 1: joystick_exists = 0.000000",
        "step 1: joystick_direction = 100.000000",
        "step 1: joystick_direction = 100.000000",  // 3 addresses the first joystick too
        "step 1: joystick_direction = 101.000000",  // the second is absent
        "step 1: joystick_pov = 90.000000",
        "step 1: joystick_check_button = 1.000000",
        "step 1: joystick_check_button = 0.000000",
        "step 1: joystick_check_button = 0.000000",
        "step 1: joystick_buttons = 4.000000",
        "step 1: joystick_name = fixture stick",
        "step 2: 6.23",
        "step 2: joystick_pov = -1.000000",
    };
    GamepadCli_Expect(r, lines, sizeof lines / sizeof lines[0]);
    // 20000 is neither left nor right; button 2 was never held.
    EXPECT_EQ(r.output.find("step 2: 6.16"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("step 2: 6.17"), std::string::npos) << r.output;
    // This search names no step because 6.22 must not fire in the whole run. The check for 6.16
    // has to name step 2, since that event is expected in step 1.
    EXPECT_EQ(r.output.find("6.22"), std::string::npos) << r.output;
}
