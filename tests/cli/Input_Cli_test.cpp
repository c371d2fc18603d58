// Input played back from files that the replay tool writes from text scripts: the runner's
// keyboard and mouse phases fire their events step by step, in the phases' order, in a
// legacy and a version-2 project.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {
// One object logs the key events of 'A' (65) and the no-key and any-key subtypes; one, a
// 16 x 16 box at the room's corner, logs the mouse events.
std::string InputCli_Manifest(int major)
{
    return Test_FixtureCompiledLine() + "gen8 bv=15 major=" + std::to_string(major) +
           " name=Input display=Input width=64 height=64 flags=0 rooms=0\n"
           "optn layout=new flags=0x10\n"
           "sprite box width=16 height=16 bbox=0,0,15,15 frames=-1\n"
           "object keys\n"
           "event 5 65 qbs_Object_fixture_log\n"
           "event 5 1 qbs_Object_fixture_log\n"
           "event 9 65 qbs_Object_fixture_log\n"
           "event 9 0 qbs_Object_fixture_log\n"
           "event 10 65 qbs_Object_fixture_log\n"
           "event 10 1 qbs_Object_fixture_log\n"
           "object mouser sprite=0\n"
           "event 6 0 qbs_Object_fixture_log\n"
           "event 6 4 qbs_Object_fixture_log\n"
           "event 6 7 qbs_Object_fixture_log\n"
           "event 6 10 qbs_Object_fixture_log\n"
           "event 6 11 qbs_Object_fixture_log\n"
           "event 6 12 qbs_Object_fixture_log\n"
           "event 6 50 qbs_Object_fixture_log\n"
           "event 6 53 qbs_Object_fixture_log\n"
           "event 6 56 qbs_Object_fixture_log\n"
           "event 6 60 qbs_Object_fixture_log\n"
           "room only width=64 height=64" +
           std::string(major >= 2 ? " version=2" : "") +
           "\n"
           "instance 0 0 0 100001\n"
           "instance 0 0 1 100002\n";
}

// Step 0: nothing; 1: A goes down; 2: A held; 3: A released, the left button pressed;
// 4: the button released, the wheel up. A recorded mouse position does not move the mouse
// during playback: it stays where the window has it (0, 0 headless, over the box).
const char* const kInputCli_Script =
    "mouse move 40 40\n"
    "step\n"
    "key down A\n"
    "step\n"
    "key down A repeat\n"
    "step\n"
    "key up A\n"
    "mouse down left 8 8\n"
    "step\n"
    "mouse up left 8 8\n"
    "wheel up\n"
    "step\n";

struct TInputCliRun
{
    TRunResult run;
    std::string replay;
};

TInputCliRun InputCli_Run(int major, const std::string& script, int frames)
{
    const std::string dir = Test_TempDir("input");
    const std::string game = dir + "/game.win";
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(InputCli_Manifest(major))));
    const std::string scriptFile = dir + "/input.txt";
    EXPECT_TRUE(Test_WriteFile(scriptFile, std::vector<uint8_t>(script.begin(), script.end())));
    TInputCliRun r;
    const TRunResult made = Test_RunProgram("replay", {scriptFile, dir + "/input.rec"});
    r.replay = made.output;
    EXPECT_EQ(made.exitCode, 0) << made.output;
    r.run =
        Test_RunProgram("fixture_runner", {"-game", game, "-headless", "-playback", dir + "/input.rec"},
                        "ZV_TEST_MAX_FRAMES=" + std::to_string(frames) + " XDG_DATA_HOME=" + dir + "/data");
    return r;
}

// The lines the fixture logged for one step, in order.
std::string InputCli_Step(const std::string& output, int step)
{
    const std::string tag = "step " + std::to_string(step) + ": ";
    std::string lines;
    for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
        if (at > 0 && output[at - 1] != '\n') continue;
        const size_t end = output.find('\n', at);
        lines += output.substr(at + tag.size(), end - at - tag.size()) + "\n";
    }
    return lines;
}
}  // namespace

TEST(InputPlayback, KeyAndMouseEventsFireStepByStepInALegacyProject)
{
    const TInputCliRun r = InputCli_Run(1, kInputCli_Script, 5);
    EXPECT_NE(r.replay.find("replay: 5 steps, 25430 bytes"), std::string::npos) << r.replay;
    const std::string& out = r.run.output;
    EXPECT_EQ(r.run.exitCode, 0) << out;
    // No key: the "no key" press event; the box under the mouse is entered at its first phase.
    EXPECT_EQ(InputCli_Step(out, 0), "9.0 keys@100001\n6.10 mouser@100002\n") << out;
    // A goes down: held, then pressed, then the any-key held event.
    EXPECT_EQ(InputCli_Step(out, 1), "5.65 keys@100001\n9.65 keys@100001\n5.1 keys@100001\n") << out;
    // An auto-repeat does not press again.
    EXPECT_EQ(InputCli_Step(out, 2), "5.65 keys@100001\n5.1 keys@100001\n9.0 keys@100001\n") << out;
    // Released; the button held and pressed: a legacy project runs the held events first.
    EXPECT_EQ(
        InputCli_Step(out, 3),
        "10.65 keys@100001\n9.0 keys@100001\n10.1 keys@100001\n"
        "6.0 mouser@100002\n6.50 mouser@100002\n6.4 mouser@100002\n6.12 mouser@100002\n6.53 mouser@100002\n")
        << out;
    EXPECT_EQ(InputCli_Step(out, 4),
              "9.0 keys@100001\n6.7 mouser@100002\n6.56 mouser@100002\n6.60 mouser@100002\n")
        << out;
}

TEST(InputPlayback, AVersionTwoProjectRunsThePressBeforeTheHeldButton)
{
    const TInputCliRun r = InputCli_Run(2, kInputCli_Script, 5);
    const std::string& out = r.run.output;
    EXPECT_EQ(r.run.exitCode, 0) << out;
    EXPECT_EQ(
        InputCli_Step(out, 3),
        "10.65 keys@100001\n9.0 keys@100001\n10.1 keys@100001\n"
        "6.4 mouser@100002\n6.12 mouser@100002\n6.53 mouser@100002\n6.0 mouser@100002\n6.50 mouser@100002\n")
        << out;
}

TEST(InputPlayback, ReplayRefusesALineItCannotRead)
{
    const std::string dir = Test_TempDir("replay");
    const std::string script = "key down A\nstep\nkey sideways A\n";
    ASSERT_TRUE(Test_WriteFile(dir + "/bad.txt", std::vector<uint8_t>(script.begin(), script.end())));
    const TRunResult r = Test_RunProgram("replay", {dir + "/bad.txt", dir + "/bad.rec"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("replay: line 3: cannot read \"key sideways A\""), std::string::npos) << r.output;
}

namespace {
// The fixture runner on an X server of its own with a 1280 x 1024 screen (xvfb-run).
TRunResult InputCli_RunOnXvfb(const std::string& event, const std::string& optionFlags, int frames)
{
    const std::string manifest = Test_FixtureCompiledLine() +
                                 "gen8 bv=15 major=1 name=Window display=Window width=1920 height=1080 "
                                 "flags=0x10 rooms=0\n"
                                 "optn layout=new flags=" +
                                 optionFlags +
                                 "\n"
                                 "object sizer\n"
                                 "event 3 0 " +
                                 event +
                                 "\n"
                                 "room only width=1920 height=1080\n"
                                 "instance 0 0 0 100001\n";
    const std::string dir = Test_TempDir("xvfb");
    const std::string game = dir + "/game.win";
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    return Test_RunProgram("fixture_runner", {"-game", game},
                           "SDL_VIDEODRIVER=x11 ZV_TEST_MAX_FRAMES=" + std::to_string(frames),
                           "xvfb-run -a -s '-screen 0 1280x1024x24'");
}

bool InputCli_HaveXvfb()
{
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}
}  // namespace

TEST(InputWindow, TheWindowOpensFittedAndANewSizeResetsTheDisplayOnTheTenthFrame)
{
    if (!InputCli_HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const TRunResult r = InputCli_RunOnXvfb("qbs_Object_fixture_input_resize", "0x10", 12);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // 1920 x 1080 keeping its aspect on a 1280 x 1024 screen.
    EXPECT_NE(r.output.find("step 0: window 1280x720, back buffer 1280x720"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("step 9: window 320x200, back buffer 1280x720"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("step 10: window 320x200, back buffer 320x200"), std::string::npos) << r.output;
}

TEST(InputWindow, AltEnterSwitchesToFullScreenOnlyWhenTheOptionsAllowIt)
{
    if (!InputCli_HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const TRunResult refused = InputCli_RunOnXvfb("qbs_Object_fixture_input_altenter", "0x10", 4);
    ASSERT_EQ(refused.exitCode, 0) << refused.output;
    EXPECT_NE(refused.output.find("step 3: window 1280x720, back buffer 1280x720, full screen 0/0"),
              std::string::npos)
        << refused.output;
    const TRunResult allowed = InputCli_RunOnXvfb("qbs_Object_fixture_input_altenter", "0x210", 4);
    ASSERT_EQ(allowed.exitCode, 0) << allowed.output;
    EXPECT_NE(allowed.output.find("step 3: window 1280x1024, back buffer 1280x1024, full screen 1/1"),
              std::string::npos)
        << allowed.output;
}
