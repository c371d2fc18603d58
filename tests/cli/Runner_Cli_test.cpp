// Runs the built runner on data files written by the data-file writer.
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>

namespace {
// A failed write is recorded with EXPECT, since gtest's ASSERT macros need a void function, so the
// path comes back even then and the caller goes on with it. Games that must exist side by side in
// one folder need different names: the -exit test uses a.win and b.win, while the malformed files
// reuse bad.win because each is run before the next is written.
std::string CliTest_Game(const std::string& dir, const std::string& name, const std::string& manifest)
{
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(Test_WriteFile(path, Test_DataFile(manifest)));
    return path;
}

// Every line of want appears in text, in this order.
void CliTest_ExpectInOrder(const std::string& text, const std::vector<std::string>& want)
{
    size_t pos = 0;
    for (const auto& line : want) {
        // The search resumes past the previous match, so listing the same line twice demands two
        // separate occurrences; the -exit test counts its two main loops this way. Text between
        // the matches is ignored.
        const size_t found = text.find(line, pos);
        // A failed ASSERT leaves only this helper: the calling test continues with its next check.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- text:\n" << text;
        pos = found + line.size();
    }
}
}  // namespace

TEST(RunnerCli, StartsUpInOrderAndWritesTheConsoleFiles)
{
    const std::string dir = Test_TempDir("game");
    const std::string game = CliTest_Game(dir, "g.win", Test_MinimalManifest());
    // Both console files are requested at once, so the checks below can tell which text belongs to
    // which file, while r.output is expected to carry lines of both.
    const auto r = Test_RunRunner(
        {"-game", game, "-headless", "-debugoutput", dir + "/debug.txt", "-output", dir + "/out.txt"},
        "ZV_TEST_MAX_FRAMES=3");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string debug = Test_ReadText(dir + "/debug.txt");
    // Only landmarks are listed, so further start-up lines may appear between them. Entries
    // without a closing newline, such as the "Loaded File" one, leave the rest of their line open.
    CliTest_ExpectInOrder(debug, {"Create Error Form\n",
                                  "*     Zuvo Games Runner v1.0(999)[r32908]    *\n",
                                  "RunnerLoadGame: " + game + "\n",
                                  "Loaded File " + game + "(",
                                  "Get Resolution\n",
                                  "Get Header Information\n",
                                  "HighScore..Game..Math..",
                                  "InitPushFunctions...Zuvo..Fini\n",
                                  "Create Window\n",
                                  "Init Graphics\n",
                                  "GR_D3D_Init()\n",
                                  "IO Init\n",
                                  "Process Messages\n",
                                  "Splash!\n",
                                  "Start Frame\n",
                                  "Part Create Textures\n",
                                  "Debug Init Remote Interface\n",
                                  "VM Init\n",
                                  "Create Score Form\n",
                                  "Create Load Form\n",
                                  "Do The Work\n",
                                  "LoadGameData()\n",
                                  "Process Chunk: GEN8   ",
                                  "PrepareGame()\n",
                                  "Code_Constant_Prepare() \n",
                                  "Finished PrepareGame() \n",
                                  "Run_Start\n"});
    EXPECT_EQ(debug.find("Entering main loop."), std::string::npos);  // that goes to the output console
    CliTest_ExpectInOrder(Test_ReadText(dir + "/out.txt"), {"Entering main loop.\n"});
    CliTest_ExpectInOrder(r.output, {"Create Error Form\n", "Entering main loop.\n"});
}

TEST(RunnerCli, WithoutDebugOutputTheStartUpStepsAreSilent)
{
    const std::string dir = Test_TempDir("game");
    const auto r = Test_RunRunner({"-game", CliTest_Game(dir, "g.win", Test_MinimalManifest()), "-headless"},
                                  "ZV_TEST_MAX_FRAMES=2");
    EXPECT_EQ(r.exitCode, 0);
    // The first start-up step stands for the rest here; the main loop line must still appear, as
    // it belongs to the other console.
    EXPECT_EQ(r.output.find("Create Error Form"), std::string::npos);
    EXPECT_NE(r.output.find("Entering main loop.\n"), std::string::npos);
}

TEST(RunnerCli, MissingGameFileExitsOne)
{
    // The folder is requested but absent.win is never written, so it is the file that is missing.
    const std::string missing = Test_TempDir("none") + "/absent.win";
    const auto r = Test_RunRunner({"-game", missing, "-headless"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Unable to find game!!: " + missing), std::string::npos) << r.output;
}

TEST(RunnerCli, MalformedFilesFailWithoutCrashing)
{
    // One way to damage a data file, with the text the runner must print for it.
    struct Case
    {
        const char* name;
        std::string manifest;
        std::string line;  // besides "Failed to load the game"
    };
    const std::string m = Test_MinimalManifest();
    // Apart from the options case, which has a manifest of its own, each starts from the valid
    // manifest and adds one directive, so a single fault is under test. A patch gives an offset
    // and the bytes to put there, low byte first: "patch 28 ffffff7f" yields the 2147483647 of the
    // expected message. Likewise the number after ABCD is its four letters read as a little-endian
    // integer, 0x44434241. These offsets depend on the layout of the minimal file, so changing
    // that manifest can move the fields they hit.
    const Case cases[] = {
        {"unknown tag", m + "raw ABCD 00\n", "unknown Chunk ABCD:1145258561"},
        {"wrong container length", m + "append 0000\n", "does not match the file size"},
        {"chunk length past the end", m + "patch 12 ffff0000\n", "chunk GEN8 at offset 8"},
        {"string offset out of range", m + "patch 24 ffffff7f\n", "GEN8: the header"},
        {"room count out of range", m + "patch 144 ffffff0f\n", "room order runs past"},
        {"no instance ids left", m + "patch 28 ffffff7f\n",
         "GEN8: the last instance id 2147483647 leaves no ids for new instances"},
        {"options layout refused", "gen8\noptn version=1\n", "Chunk OPTN could not be read"},
        {"not a data file", m + "patch 0 464f5258\n", "no FORM container"},
    };
    const std::string dir = Test_TempDir("bad");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = CliTest_Game(dir, "bad.win", c.manifest);
        const auto r = Test_RunRunner({"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=2");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The general line shows that loading failed, the one below that it failed for this case's
        // own reason and not an earlier check.
        EXPECT_NE(r.output.find("Failed to load the game\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Entering main loop."), std::string::npos);
    }
}

TEST(RunnerCli, ExitRunsTheSecondGameAfterTheFirst)
{
    const std::string dir = Test_TempDir("games");
    const std::string a = CliTest_Game(dir, "a.win", Test_MinimalManifest());
    const std::string b = CliTest_Game(dir, "b.win", Test_MinimalManifest());
    const auto r = Test_RunRunner({"-game", a, "-exit", b, "-headless", "-debugoutput", dir + "/log.txt"},
                                  "ZV_TEST_MAX_FRAMES=2");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // One debug log covers both games, so the second load must come after the first game's
    // Run_Start.
    CliTest_ExpectInOrder(Test_ReadText(dir + "/log.txt"), {"RunnerLoadGame: " + a + "\n", "Run_Start\n",
                                                            "RunnerLoadGame: " + b + "\n", "Run_Start\n"});
    CliTest_ExpectInOrder(r.output, {"Entering main loop.\n", "Entering main loop.\n"});
}

// What the main loop reports at a test stop: seconds for frames 1 to N and the shortest frame.
struct TCliLoopTime
{
    // The negative defaults stay when no report is found, which makes the timing checks fail
    // instead of passing on zeros.
    double seconds = -1, shortest = -1;
};
static TCliLoopTime CliTest_LoopTime(const std::string& output)
{
    TCliLoopTime t;
    const size_t at = output.find("Test stop after ");
    long long frames = 0, us = 0, shortest = 0;
    // All three numbers must parse before any is stored, so a cut-off report counts as none.
    // Microseconds become seconds: 500000 gives 0.5.
    if (at != std::string::npos &&
        std::sscanf(output.c_str() + at, "Test stop after %lld frames in %lld us, shortest frame %lld us",
                    &frames, &us, &shortest) == 3) {
        t.seconds = double(us) / 1e6;
        t.shortest = double(shortest) / 1e6;
    }
    return t;
}

TEST(RunnerCli, FramesTickAtTheGameSpeed)
{
    const std::string dir = Test_TempDir("speed");
    // 31 frames, so 30 frame intervals: half a second at 60 (no room), a second at a version-2
    // game speed of 30. On the virtual clock a frame lasts what its wait makes it, plus a
    // microsecond for each look at the clock.
    const auto at60 = Test_RunRunner(
        {"-game", CliTest_Game(dir, "a.win", Test_MinimalManifest()), "-headless", "-sleepmargin", "2"},
        "ZV_TEST_MAX_FRAMES=31 ZV_TEST_VIRTUAL_TIME=1");
    const auto at30 =
        Test_RunRunner({"-game", CliTest_Game(dir, "b.win", "gen8 bv=15 major=2 speed=30\noptn\n"),
                        "-headless", "-sleepmargin", "2"},
                       "ZV_TEST_MAX_FRAMES=31 ZV_TEST_VIRTUAL_TIME=1");
    EXPECT_EQ(at60.exitCode, 0);
    EXPECT_EQ(at30.exitCode, 0);
    const TCliLoopTime t60 = CliTest_LoopTime(at60.output), t30 = CliTest_LoopTime(at30.output);
    // The total may be 5 ms off over 30 intervals, so one short frame could hide in it; the
    // shortest frame is therefore held to 0.2 ms of its nominal length, about 16.67 ms at 60.
    EXPECT_NEAR(t60.seconds, 0.5, 0.005) << at60.output;
    EXPECT_NEAR(t30.seconds, 1.0, 0.005) << at30.output;
    EXPECT_NEAR(t60.shortest, 1.0 / 60, 0.0002) << at60.output;
    EXPECT_NEAR(t30.shortest, 1.0 / 30, 0.0002) << at30.output;
}

TEST(RunnerCli, HeadlessWithoutRoomsStops)
{
    const std::string dir = Test_TempDir("game");
    const auto r = Test_RunRunner({"-game", CliTest_Game(dir, "g.win", Test_MinimalManifest()), "-headless"});
    // It stops by itself (a run that hangs is ended by the test's time limit).
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(RunnerCli, InterruptEndsTheGameNormally)
{
    const std::string dir = Test_TempDir("game");
    const std::string game = CliTest_Game(dir, "g.win", Test_MinimalManifest());
    const std::string out = dir + "/out.txt";
    // Not headless and no room: the run goes on until SIGINT, sent once the main loop runs.
    const std::string script = "'" + Test_BinaryDir() + "/runner' -game '" + game + "' >'" + out +
                               "' 2>&1 & pid=$!; for i in $(seq 300); do grep -q 'Entering main loop' '" +
                               out + "' && break; sleep 0.1; done; kill -INT $pid; wait $pid";
    // The script polls up to 300 times, 0.1 s apart, and sends the signal after about 30 seconds
    // even if the loop never started. Bash without job control starts a background job with SIGINT
    // ignored, so the runner must set up its own handling for the signal to end it. The closing
    // wait makes the runner's exit status the script's.
    ASSERT_TRUE(Test_WriteText(dir + "/interrupt.sh", script + "\n"));
    // The offscreen driver lets the windowed run work without a display. std::system returns a
    // wait status, hence WEXITSTATUS.
    const int status = std::system(("SDL_VIDEODRIVER=offscreen bash '" + dir + "/interrupt.sh'").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0) << Test_ReadText(out);
    // Confirms that the loop was reached, since the polling can also run out.
    EXPECT_NE(Test_ReadText(out).find("Entering main loop.\n"), std::string::npos);
}

TEST(RunnerCli, DefaultDataFileRuns)
{
    // This data file is not written by the test: it must already be in the build folder beside the
    // runner.
    const auto r =
        Test_RunRunner({"-game", Test_BinaryDir() + "/data.win", "-headless"}, "ZV_TEST_MAX_FRAMES=2");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(RunnerCli, InvalidConstantNameStopsStartUp)
{
    const std::string dir = Test_TempDir("const");
    // The two manifests differ only in the constant's name, so this passing run ties the later
    // failure to the leading digit of 9lives.
    const auto good = Test_RunRunner(
        {"-game", CliTest_Game(dir, "ok.win", "gen8 bv=15\noptn\nconstant Fine_1 3\n"), "-headless"},
        "ZV_TEST_MAX_FRAMES=2");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    const auto bad = Test_RunRunner(
        {"-game", CliTest_Game(dir, "bad.win", "gen8 bv=15\noptn\nconstant 9lives 3\n"), "-headless"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("Constant name 9lives  is not valid."), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Failed to define the constants."), std::string::npos) << bad.output;
}

TEST(RunnerCli, SoundOutputFallsBackToTheNullDevice)
{
    const std::string dir = Test_TempDir("sound");
    const std::string game = CliTest_Game(dir, "g.win", Test_MinimalManifest());
    // SDL has no driver called nonesuch, so opening a device fails on any machine, with or without
    // sound hardware.
    const auto none =
        Test_RunRunner({"-game", game, "-headless"}, "SDL_AUDIODRIVER=nonesuch ZV_TEST_MAX_FRAMES=3");
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_NE(
        none.output.find("Could not initialize audio output device.  Falling back to use dummy output.\n"),
        std::string::npos)
        << none.output;
    // The same unusable driver is kept, so a missing fallback message means that no device was
    // tried, not that one opened.
    const auto off = Test_RunRunner({"-game", game, "-headless", "-noaudio"},
                                    "SDL_AUDIODRIVER=nonesuch ZV_TEST_MAX_FRAMES=3");
    EXPECT_EQ(off.exitCode, 0);
    EXPECT_EQ(off.output.find("Falling back"), std::string::npos) << "-noaudio opens no device";
}
