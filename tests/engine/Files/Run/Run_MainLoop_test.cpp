#include "Files/Run/Run_MainLoop.h"

#include "Files/Run/FrameTimer_Class.h"
#include "Main/Quillborn_Settings.h"

#include "Main/Quillborn.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Platform/Timing.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

TEST(MainLoopSleep, BudgetLessElapsedNeverNegative)
{
    EXPECT_EQ(Main_SleepTime(true, 60, 0), 16666);
    EXPECT_EQ(Main_SleepTime(true, 60, 6666), 10000);
    EXPECT_EQ(Main_SleepTime(true, 60, 50000), 0);
    EXPECT_EQ(Main_SleepTime(false, 60, 0), 0);
    EXPECT_EQ(Main_SleepTime(true, 1, 0), 1000000);
    // A rate below one frame a second truncates to 0: the longest wait, not an unpaced loop.
    EXPECT_EQ(Main_SleepTime(true, 0, 0), 1000000);
}

TEST(MainLoopSleep, VsyncWholeNumberRule)
{
    struct Case
    {
        const char* name;
        float refresh;
        int target;
        bool baseSync;
        int64_t wantSleep;
        int wantInterval;
    };
    const Case cases[] = {
        {"60 on 60 Hz", 60, 60, true, 0, 1},
        {"30 on 60 Hz waits two blanks", 60, 30, true, 0, 2},
        {"50 on 60 Hz sleeps", 60, 50, true, 20000, 1},
        {"1000 on 60 Hz keeps the base", 60, 1000, false, 0, 0},
        {"12 on 60 Hz is too many blanks", 60, 12, true, 83333, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDisplayPacing pacing;
        pacing.refreshRate = c.refresh;
        pacing.baseSyncInterval = c.baseSync;
        int64_t sleep = Main_SleepTime(true, c.target, 0);
        int32_t interval = 7;
        Main_ApplyVsync(pacing, true, c.target, sleep, interval);
        EXPECT_EQ(sleep, c.wantSleep);
        EXPECT_EQ(interval, c.wantInterval);
    }
    // Pacing handed to the back end leaves both alone.
    TDisplayPacing pacing;
    pacing.backEndFrameWait = true;
    int64_t sleep = 100;
    int32_t interval = 7;
    Main_ApplyVsync(pacing, true, 60, sleep, interval);
    EXPECT_EQ(sleep, 100);
    EXPECT_EQ(interval, 7);
}

TEST(MainLoopTick, StopCodesEndTheLoop)
{
    struct Case
    {
        const char* name;
        int32_t code;
        bool nextGame;
    };
    const Case cases[] = {{"end the game", kRoomEndGame, false},
                          {"stop", kRoomStop, false},
                          {"a next game forces a stop", kRoomNone, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Main_ResetTiming();
        g_runnerSettings.runState = 1;
        g_pendingRoomCode = c.code;
        g_nextGameRequest.requested = c.nextGame;
        EXPECT_EQ(Main_Tick(), 60);
        EXPECT_EQ(g_runnerSettings.runState, 0);
        EXPECT_EQ(g_loopTiming.framesTicked, 1);
    }
    g_nextGameRequest = TNextGameRequest();
    g_runnerSettings = TRunnerSettings();
    g_pendingRoomCode = kRoomNone;
}

TEST(MainLoopTick, ExtremeGameSpeedsStayWithinTheirIntegers)
{
    // Checked in the sanitizer build: each of these overflowed a float-to-integer conversion.
    g_loader.version2 = true;
    for (double rate : {1e30, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(rate);
        g_FrameTimer.SetFPS(rate);
        Main_ResetTiming();
        g_runnerSettings.runState = 1;
        g_pendingRoomCode = kRoomEndGame;
        Main_Tick();
        EXPECT_EQ(g_TargetFrameRate, INT32_MAX);
    }
    g_FrameTimer.SetFPS(1e-30);
    const int64_t before = g_FrameTimer.m_lastTime;
    g_FrameTimer.Tick();
    EXPECT_EQ(g_FrameTimer.m_lastTime - before, 1000000000);  // at most 1000 s a tick
    g_FrameTimer.SetFPS(0);
    g_loader.version2 = false;
    g_runnerSettings = TRunnerSettings();
    g_pendingRoomCode = kRoomNone;
}

namespace {
// A clock that moves by a microsecond a reading and by what the timer waits.
int64_t g_mainLoopTestNow = 0;
std::vector<int64_t> g_mainLoopTestWaits;
int64_t MainLoopTest_Clock()
{
    return g_mainLoopTestNow++;
}
void MainLoopTest_Timer(int64_t ms)
{
    g_mainLoopTestWaits.push_back(ms);
    g_mainLoopTestNow += ms * 1000;
}
}  // namespace

TEST(MainLoopTick, VsyncHandsTheWaitToThePresent)
{
    struct Case
    {
        const char* name;
        bool vsync, failed;
        bool sleeps;
        int vblanks;
    };
    const Case cases[] = {
        {"vsync on at 60 Hz, 60 frames a second", true, false, false, 1},
        {"vsync off", false, false, true, 0},
        {"vertical-blank waits given up", true, true, true, 0},
    };
    Timing_SetTestClock(MainLoopTest_Clock, MainLoopTest_Timer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GR_D3D_SetVsync(c.vsync);
        g_framePacing.vsyncFailed = c.failed;
        g_framePacing.refreshRate = 60;
        g_mainLoopTestWaits.clear();
        Main_ResetTiming();
        g_runnerSettings.runState = 1;
        g_pendingRoomCode = kRoomEndGame;
        Main_Tick();
        EXPECT_EQ(!g_mainLoopTestWaits.empty(), c.sleeps);
        EXPECT_EQ(g_framePacing.vblanksPerFrame, c.vblanks);
        EXPECT_EQ(g_framePacing.targetFrameRate, 60);
    }
    Timing_SetTestClock(nullptr, nullptr);
    GR_D3D_SetVsync(false);
    g_framePacing = TFramePacing();
    g_runnerSettings = TRunnerSettings();
    g_pendingRoomCode = kRoomNone;
}
