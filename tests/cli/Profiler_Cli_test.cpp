// The runner's "-profiledump FILE N": a game whose step calls one script ten times a frame, run
// headless under the virtual clock, and the report it leaves in the save area.
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace {
std::string ProfilerCli_Asm()
{
    std::string s = ".code scr_tick\n    push.d 1\n    ret.d\n.code obj_step\n";
    for (int i = 0; i < 10; ++i) s += "    call.i scr_tick 0\n    popz.v\n";
    return s;
}

struct TProfilerCliRow
{
    double msPerFrame = -1, msPerCall = -1, callsPerFrame = -1;
};

struct TProfilerCliRun
{
    std::string dir;
    TRunResult run;
    std::string report;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, TProfilerCliRow>> rows;  // in report order
    std::map<std::string, TProfilerCliRow> byName;
};

// Runs the game for frames frames with "-profiledump dumpPath 5"; the report is read from the
// save area.
TProfilerCliRun ProfilerCli_Run(const std::string& name, int frames, const std::string& dumpPath = "prof.txt")
{
    const std::string dir = Test_TempDir("profiler_" + name);
    EXPECT_TRUE(Test_WriteText(dir + "/game.asm", ProfilerCli_Asm()));
    const std::string manifest =
        "gen8 bv=15 major=1 name=ProfTest display=ProfTest width=64 height=64 flags=0 "
        "rooms=0 debugoff=0\nbytecode " +
        dir +
        "/game.asm\nscript scr_tick scr_tick\nobject thing\nevent 3 0 obj_step\n"
        "room only width=64 height=64 speed=60\ninstance 10 10 0 100001\n";
    // The game sits in a folder of its own: names below the data file's folder go to the save area.
    std::filesystem::create_directories(dir + "/game");
    EXPECT_TRUE(Test_WriteFile(dir + "/game/game.win", Test_DataFile(manifest)));
    TProfilerCliRun r;
    r.dir = dir;
    // No sleep margin: the virtual clock jumps over each whole wait instead of spinning through it.
    r.run = Test_RunRunner(
        {"-game", dir + "/game/game.win", "-headless", "-sleepmargin", "0", "-profiledump", dumpPath, "5"},
        "ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_MAX_FRAMES=" + std::to_string(frames) + " XDG_DATA_HOME=" + dir +
            "/data");
    r.report = Test_ReadText(dir + "/data/ProfTest/prof.txt");
    std::stringstream in(r.report);
    std::string line;
    while (std::getline(in, line)) {
        r.lines.push_back(line);
        if (r.lines.size() <= 7) continue;
        char rowName[64];
        TProfilerCliRow row;
        if (std::sscanf(line.c_str(), "%63s %lf %lf %lf", rowName, &row.msPerFrame, &row.msPerCall,
                        &row.callsPerFrame) == 4) {
            r.rows.emplace_back(rowName, row);
            r.byName[rowName] = row;
        }
    }
    return r;
}

size_t ProfilerCli_Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(ProfilerRunner, AScriptCalledTenTimesAFrameForSixtyFramesIsReportedPerFrame)
{
    const TProfilerCliRun r = ProfilerCli_Run("calls", 60);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.output;
    ASSERT_GE(r.lines.size(), 8u) << r.report << r.run.output;
    EXPECT_NE(r.lines[0].find("game.win (Linux)"), std::string::npos) << r.lines[0];
    EXPECT_EQ(r.lines[1], "Frame Count:                   60");
    EXPECT_EQ(r.lines[2].rfind("Frame total ms:                ", 0), 0u) << r.lines[2];
    EXPECT_EQ(r.lines[3].rfind("Average frame time(ms):        ", 0), 0u) << r.lines[3];
    EXPECT_EQ(r.lines[4].rfind("Average step time(ms):         ", 0), 0u) << r.lines[4];
    EXPECT_EQ(r.lines[5], "");
    EXPECT_EQ(r.lines[6],
              "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME");
    // 600 calls of the script in 60 frames; its caller once a frame.
    ASSERT_EQ(r.byName.count("scr_tick"), 1u) << r.report;
    EXPECT_DOUBLE_EQ(r.byName.at("scr_tick").callsPerFrame, 10.0);
    EXPECT_DOUBLE_EQ(r.byName.at("obj_step").callsPerFrame, 1.0) << r.report;
    // The phases of the frame step; the step events run three times a frame (begin, normal, end).
    for (const char* phase : {"[DoAStep]", "[HandleStep]", "[HandleCollision]", "[HandleInstanceMovement]",
                              "[HandleAlarm]", "[HandleMouse]", "[HandleOther]", "[ParticleSystem_UpdateAll]",
                              "[UpdateActiveLists]", "[SoundTick]", "[RoomSpeedSync]"}) {
        SCOPED_TRACE(phase);
        ASSERT_EQ(r.byName.count(phase), 1u) << r.report;
        EXPECT_GT(r.byName.at(phase).callsPerFrame, 0.0);
    }
    EXPECT_DOUBLE_EQ(r.byName.at("[DoAStep]").callsPerFrame, 1.0);
    EXPECT_DOUBLE_EQ(r.byName.at("[HandleStep]").callsPerFrame, 3.0);
    for (size_t i = 1; i < r.rows.size(); ++i)
        EXPECT_GE(r.rows[i - 1].second.msPerFrame, r.rows[i].second.msPerFrame) << "row " << i << "\n"
                                                                                << r.report;
    EXPECT_EQ(ProfilerCli_Count(r.run.output, "Dumping profile data to "), 1u) << r.run.output;
}

TEST(ProfilerRunner, TheReportIsRewrittenEveryFiveSecondsAndAtExit)
{
    // 660 frames at 60 a second: reports after a little over 5 and 10 seconds, and at exit.
    const TProfilerCliRun r = ProfilerCli_Run("interval", 660);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.output;
    EXPECT_EQ(ProfilerCli_Count(r.run.output, "Dumping profile data to "), 3u) << r.run.output;
    ASSERT_GE(r.lines.size(), 2u) << r.report;
    EXPECT_EQ(r.lines[1], "Frame Count:                   660");
}

TEST(ProfilerRunner, ADumpPathOutsideTheSaveAreaIsRefused)
{
    // Re-rooted: a path below the working folder lands in the save area; refused: any other.
    const TProfilerCliRun r = ProfilerCli_Run("outside", 3, "/zv-profiler-nowhere/prof.txt");
    EXPECT_EQ(r.run.exitCode, 0) << r.run.output;
    EXPECT_NE(
        r.run.output.find("Dumping profile data to /zv-profiler-nowhere/prof.txt\n...FAILED to open file\n"),
        std::string::npos)
        << r.run.output;
}
