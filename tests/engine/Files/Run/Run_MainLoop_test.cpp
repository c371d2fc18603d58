#include "Files/Run/Run_MainLoop.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Main/Quillborn_Settings.h"
#include "os/null/NullGpu.h"
#include "support/GpuTestWindow.h"

#include "Main/Quillborn.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Platform/Timing.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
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

namespace {
std::vector<std::string> g_mainLoopTestLog;
void MainLoopTest_LoggedTimer(int64_t ms)
{
    g_mainLoopTestLog.push_back("wait");
    g_mainLoopTestNow += ms * 1000;
}
// A device whose presents trail while asked to, and that logs what the loop asks of it.
class MainLoopTrailingGpu : public NullGpu
{
public:
    void Present(int interval) override
    {
        NullGpu::Present(interval);
        m_waiting = m_trailing;
        g_mainLoopTestLog.push_back(m_trailing ? "present trails" : "present");
    }
    void SetPresentTrailing(bool on) override { m_trailing = on; }
    void FinishPresent() override
    {
        if (!m_waiting) return;
        m_waiting = false;
        g_mainLoopTestLog.push_back("shown");
    }
    bool PresentWaiting() const override { return m_waiting; }
    bool m_trailing = false, m_waiting = false;
};
}  // namespace

// The loop's own present trails into the next frame, and the frame is shown before the loop
// waits out what is left of its time or stops stepping; a loop with no time left goes on.
TEST(MainLoopTick, AFrameThatTrailsIsShownBeforeTheLoopWaitsOrPauses)
{
    struct Case
    {
        const char* name;
        int64_t elapsed;  // of the frame before, when the tick starts
        bool paused;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"time left", 1000, false, {"shown", "wait", "present trails"}},
        {"no time left", 40000, false, {"present trails"}},
        {"paused for the debugger", 40000, true, {"shown"}},
    };
    auto window = GpuTest_CreateNullWindow(64, 64);
    auto made = std::make_unique<MainLoopTrailingGpu>();
    MainLoopTrailingGpu* gpu = made.get();
    ASSERT_TRUE(GR_D3D_InitWithBackend(std::move(made), window.get(), 64, 64, 0));
    Timing_SetTestClock(MainLoopTest_Clock, MainLoopTest_LoggedTimer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Main_ResetTiming();
        // Drawn and trailing as a game starts, whatever an earlier test or loop left.
        g_common.drawEventsEnabled = true;
        g_framePacing.trailGate.Reset();
        g_loopTiming.frameStart = g_mainLoopTestNow - c.elapsed;
        g_runnerSettings.runState = 1;
        g_common.debuggerPaused = c.paused;
        g_pendingRoomCode = kRoomEndGame;
        gpu->m_waiting = true;  // the frame before trails
        g_mainLoopTestLog.clear();
        Main_Tick();
        EXPECT_EQ(g_mainLoopTestLog, c.log);
        EXPECT_FALSE(gpu->m_trailing);  // only the loop's own present trails
    }
    g_common.debuggerPaused = false;
    Timing_SetTestClock(nullptr, nullptr);
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_framePacing = TFramePacing();
    g_runnerSettings = TRunnerSettings();
    g_pendingRoomCode = kRoomNone;
}
