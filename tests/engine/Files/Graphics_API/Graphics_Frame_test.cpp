/*
 * Drives the frame pacing against a null device and a fake clock, so that its sleep lengths, drift
 * and fallbacks can be checked to the microsecond. FramePacing_Clock and FramePacing_Sleep share
 * FramePacing_now: a sleep moves the time that the pacing reads next, and a test adds to it to
 * play a slow frame. The fixture installs both through GR_D3D_SetPacingClock and resets
 * g_framePacing, a global that would otherwise carry drift and failure flags from one test to the
 * next. Results are read back from that global, the recorded sleeps, the device's presents and the
 * console text.
 */
#include "Files/Graphics_API/Graphics_API.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "support/GpuEngine.h"

#include <vector>

namespace {
// A clock that moves only when the pacing sleeps or waits.
int64_t FramePacing_now = 0;
std::vector<int64_t> FramePacing_sleeps;
int64_t FramePacing_Clock()
{
    return FramePacing_now;
}
void FramePacing_Sleep(int64_t us)
{
    FramePacing_sleeps.push_back(us);
    FramePacing_now += us;
}

class FramePacing : public GpuNullEngineTest
{
protected:
    // The base class goes first, then the pacing state is put at known values. The clock starts at
    // one second rather than zero and the sleep record is emptied, because both are globals shared
    // by the tests.
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        g_framePacing = TFramePacing{};
        g_framePacing.vblanksPerFrame = 1;
        FramePacing_now = 1000000;
        FramePacing_sleeps.clear();
        GR_D3D_SetPacingClock(FramePacing_Clock, FramePacing_Sleep);
    }
    // The test clock is taken out before the engine goes down, so later tests do not run on a
    // clock that stands still.
    void TearDown() override
    {
        GR_D3D_SetPacingClock(nullptr, nullptr);
        g_framePacing = TFramePacing{};
        GpuNullEngineTest::TearDown();
    }
};

TEST_F(FramePacing, FirstCallWaitsButLeavesTheDrift)
{
    m_gpu->m_vblank = true;
    EXPECT_FALSE(GR_D3D_FrameWait());
    // 16666 - 0.9 x 16666.666 - 0 + 0
    ASSERT_EQ(FramePacing_sleeps.size(), 1u);
    // One frame at 60 per second is 16666 us. The sleep stops 0.9 of a refresh period (15000 us)
    // short of it, which leaves 1666, and the vertical blank wait covers the rest.
    EXPECT_EQ(FramePacing_sleeps[0], 1666);
    EXPECT_EQ(g_framePacing.drift, 0);
    EXPECT_EQ(g_framePacing.previousTime, FramePacing_now);
}

TEST_F(FramePacing, DriftCarriesLatenessWithinOneRefreshPeriod)
{
    m_gpu->m_vblank = true;
    GR_D3D_FrameWait();
    FramePacing_now += 20000;  // the frame took 20 ms: late by more than a frame
    EXPECT_TRUE(GR_D3D_FrameWait());
    EXPECT_EQ(FramePacing_sleeps.size(), 1u);  // no sleep and no wait for the late frame
    // The drift is the frame's target time less the time it took, here -3334. It stays negative so
    // that later frames can make up the lateness.
    EXPECT_EQ(g_framePacing.drift, 16666 - 20000);
    FramePacing_now += 100000;
    GR_D3D_FrameWait();
    // Another 100 ms would take the drift far below one refresh period, so it is held at -16666.
    // Without that bound one long hitch would leave many frames hurrying to catch up.
    EXPECT_EQ(g_framePacing.drift, -16666);
}

TEST_F(FramePacing, LateFramePresentsOnTheBlankWhenBlanksAreAsked)
{
    m_gpu->m_vblank = true;
    GR_D3D_FrameWait();
    FramePacing_now += 40000;
    // Being 40 ms late does not drop the interval to 0 while vblanksPerFrame is 1; only asking for
    // no blanks does.
    EXPECT_EQ(GR_D3D_ChooseSyncInterval(), 1);
    g_framePacing.vblanksPerFrame = 0;
    EXPECT_EQ(GR_D3D_ChooseSyncInterval(), 0);
}

TEST_F(FramePacing, NoBlankWaitFallsBackToSleepTiming)
{
    // A device that reports no vertical blank makes the first wait fail, which sets vsyncFailed
    // and prints the message once.
    m_gpu->m_vblank = false;
    EXPECT_FALSE(GR_D3D_FrameWait());
    EXPECT_EQ(m_console.m_text,
              "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    EXPECT_TRUE(g_framePacing.vsyncFailed);
    // From now on the sync interval follows the vertical-sync setting and no wait is made.
    m_console.m_text.clear();
    // Both records are emptied so that the checks below speak only of calls made after the
    // fallback.
    FramePacing_sleeps.clear();
    EXPECT_EQ(GR_D3D_ChooseSyncInterval(), 0);
    GR_D3D_SetVsync(true);
    EXPECT_EQ(GR_D3D_ChooseSyncInterval(), 1);
    EXPECT_TRUE(FramePacing_sleeps.empty());
    EXPECT_EQ(m_console.m_text, "");
}

TEST_F(FramePacing, TenOverLongWaitsOfSixtySwitchToSleepTimingAndNineDoNot)
{
    struct NullGpuSlowBlank : public NullGpu
    {
        int slow = 0;
        bool WaitForVerticalBlank() override
        {
            // The first `slow` waits take 20 ms, longer than a 16.7 ms refresh, and the later ones
            // 1 ms. The clock has to move here because the pacing measures the wait with it.
            FramePacing_now += slow-- > 0 ? 20000 : 1000;
            return true;
        }
    };
    for (int slowCount : {9, 10}) {
        SCOPED_TRACE(slowCount);
        // The fixture's device is replaced by the slow one, so textures and device go first. From
        // here the test does not use m_gpu, which belonged to the device that was shut down.
        GR_Texture_FreeAll();
        GR_D3D_Shutdown();
        auto gpu = std::make_unique<NullGpuSlowBlank>();
        // The count is set before the device is moved into the engine. Nine and ten lie on either
        // side of the limit within the 60 calls below.
        gpu->slow = slowCount;
        ASSERT_TRUE(GR_D3D_InitWithBackend(std::move(gpu), m_window.get(), 640, 480, 0));
        g_framePacing = TFramePacing{};
        g_framePacing.vblanksPerFrame = 1;
        m_console.m_text.clear();
        for (int i = 0; i < 60; ++i) GR_D3D_FrameWait();
        EXPECT_EQ(g_framePacing.vsyncFailed, slowCount == 10);
        EXPECT_EQ(
            m_console.m_text.find("Vsync wait times out of bounds - reverting to sleep based timing\n") !=
                std::string::npos,
            slowCount == 10);
    }
}

TEST_F(FramePacing, SleepIsClampedToOneSecond)
{
    m_gpu->m_vblank = true;
    g_framePacing.targetFrameRate = 0;  // treated as 1 frame per second
    GR_D3D_FrameWait();
    ASSERT_EQ(FramePacing_sleeps.size(), 1u);
    // A rate of 1 gives a frame of 1000000 us, less 15000 for 0.9 of a refresh period.
    EXPECT_EQ(FramePacing_sleeps[0], 985000);
    g_framePacing.drift = 100000;
    GR_D3D_FrameWait();
    // With the added drift the sum is 1000000 - 15000 + 100000 = 1085000, which is cut to one
    // second.
    EXPECT_EQ(FramePacing_sleeps.back(), 1000000);
}

TEST_F(FramePacing, DisplayResetPassNeitherWaitsNorPresents)
{
    m_gpu->m_vblank = true;
    // While the countdown is not zero a frame still starts and ends with success, but nothing is
    // presented or slept.
    g_framePacing.displayResetCountdown = 1;
    ASSERT_TRUE(GR_D3D_StartFrame());
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    EXPECT_TRUE(m_gpu->m_presents.empty());
    EXPECT_TRUE(FramePacing_sleeps.empty());
    g_framePacing.displayResetCountdown = 0;
    ASSERT_TRUE(GR_D3D_StartFrame());
    ASSERT_TRUE(GR_D3D_EndFrame(true));
    ASSERT_EQ(m_gpu->m_presents.size(), 1u);
    EXPECT_EQ(m_gpu->m_presents[0], 1);
}

TEST_F(FramePacing, RefreshRateFollowsTheDisplay)
{
    m_gpu->m_refreshRate = 75.0f;
    GR_D3D_UpdateRefreshRate();
    EXPECT_EQ(g_framePacing.refreshRate, 75.0f);
    g_framePacing.vsyncFailed = true;
    // A changed display clears vsyncFailed, since the earlier failure says nothing about the new
    // output.
    g_framePacing.currentDisplay = 3;  // the window moved to another display
    GR_D3D_UpdateRefreshRate();
    EXPECT_FALSE(g_framePacing.vsyncFailed);
    m_gpu->m_refreshRate = 0.0f;  // unknown: keep the last rate
    GR_D3D_UpdateRefreshRate();
    EXPECT_EQ(g_framePacing.refreshRate, 75.0f);
}
}  // namespace
