#include "Files/Graphics_API/Graphics_TrailGate.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "os/null/NullGpu.h"
#include "support/GpuTestWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
using Gate = CPresentTrailGate;
constexpr int kTrialFrames = Gate::kBlockFrames * Gate::kTrialBlocks;

// Presents `frames` frames, each taking `on` microseconds when its present trails and `off`
// when it does not; returns the ways, 'T' trailing and '.' not.
std::string TrailGate_Run(Gate& gate, int64_t& now, int frames, int64_t on, int64_t off)
{
    std::string ways;
    for (int i = 0; i < frames; ++i) {
        const bool trail = gate.Present(now);
        ways += trail ? 'T' : '.';
        now += trail ? on : off;
    }
    return ways;
}

std::string TrailGate_Trial()
{
    std::string ways;
    for (int b = 0; b < Gate::kTrialBlocks; ++b) ways += std::string(Gate::kBlockFrames, b % 2 ? 'T' : '.');
    return ways;
}
}  // namespace

// The gate trails through its warm-up, tries both ways in alternating blocks, and keeps not
// trailing only where its frames are clearly shorter.
TEST(PresentTrailGate, KeepsNotTrailingOnlyWhereItsFramesAreClearlyShorter)
{
    struct Case
    {
        const char* name;
        int64_t on, off;
        bool trails;
    };
    const Case cases[] = {
        {"trailing slows the frame", 12000, 8000, false},
        {"trailing speeds the frame", 8000, 12000, true},
        {"the same either way", 10000, 10000, true},
        {"not trailing shorter by less than the margin", 10000, 9700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        int64_t now = 5000;
        EXPECT_EQ(TrailGate_Run(gate, now, Gate::kWarmUpFrames, c.on, c.off),
                  std::string(Gate::kWarmUpFrames, 'T'));
        EXPECT_EQ(TrailGate_Run(gate, now, kTrialFrames, c.on, c.off), TrailGate_Trial());
        EXPECT_EQ(TrailGate_Run(gate, now, Gate::kSettleFrames, c.on, c.off),
                  std::string(Gate::kSettleFrames, c.trails ? 'T' : '.'));
        EXPECT_FALSE(gate.InTrial());
        // Then it tries again.
        EXPECT_EQ(TrailGate_Run(gate, now, kTrialFrames, c.on, c.off), TrailGate_Trial());
    }
}

// A choice holds only until the next trial: frames that change their cost change it back, a
// hitch in a block is outvoted, and a long pause starts the gate over.
TEST(PresentTrailGate, FollowsTheFramesFromTrialToTrialAndStartsOverAfterAPause)
{
    Gate gate;
    int64_t now = 0;
    // The present after a trial is the first of the choice it made.
    EXPECT_EQ(TrailGate_Run(gate, now, Gate::kWarmUpFrames + kTrialFrames + 1, 12000, 8000).back(), '.');
    EXPECT_EQ(TrailGate_Run(gate, now, Gate::kSettleFrames - 1 + kTrialFrames + 1, 8000, 12000).back(), 'T');

    // One 60 ms frame in each block of the next trial does not move the medians.
    TrailGate_Run(gate, now, Gate::kSettleFrames - 1, 12000, 8000);
    for (int b = 0; b < Gate::kTrialBlocks; ++b) {
        TrailGate_Run(gate, now, Gate::kBlockFrames - 1, 12000, 8000);
        TrailGate_Run(gate, now, 1, 60000, 60000);
    }
    EXPECT_EQ(TrailGate_Run(gate, now, 1, 12000, 8000), ".");

    // Trailing that was faster in its trial but slows after it brings the next trial forward.
    TrailGate_Run(gate, now, Gate::kSettleFrames - 1 + kTrialFrames + 1, 8000, 10000);
    ASSERT_TRUE(gate.Trailing());
    const std::string ways = TrailGate_Run(
        gate, now, Gate::kLeastSettleFrames + Gate::kBlockFrames + kTrialFrames + 1, 12000, 10000);
    const size_t trial = ways.find(TrailGate_Trial());
    ASSERT_NE(trial, std::string::npos);
    EXPECT_LE(trial, size_t(Gate::kLeastSettleFrames + Gate::kBlockFrames));
    EXPECT_EQ(ways.substr(0, trial), std::string(trial, 'T'));
    EXPECT_EQ(ways.back(), '.');
    // From then on trailing is kept only where it is clearly faster.
    EXPECT_EQ(TrailGate_Run(gate, now, Gate::kSettleFrames - 1 + kTrialFrames + 1, 10000, 10000).back(), '.');
    EXPECT_EQ(TrailGate_Run(gate, now, Gate::kSettleFrames - 1 + kTrialFrames + 1, 8000, 10000).back(), 'T');

    now += Gate::kLongestPeriod + 1;
    EXPECT_EQ(TrailGate_Run(gate, now, Gate::kWarmUpFrames, 12000, 8000),
              std::string(Gate::kWarmUpFrames, 'T'));
    EXPECT_FALSE(gate.InTrial());
    EXPECT_EQ(TrailGate_Run(gate, now, 1, 12000, 8000), ".");
    EXPECT_TRUE(gate.InTrial());
}

namespace {
// A device whose frames take 12 ms while its presents trail and 8 ms while they do not, on
// the pacing clock.
int64_t g_trailGateNow = 0;
int64_t TrailGate_Clock()
{
    return g_trailGateNow;
}
class TrailGateGpu : public NullGpu
{
public:
    void SetPresentTrailing(bool on) override { m_trailing = on; }
    void Present(int interval) override
    {
        NullGpu::Present(interval);
        g_trailGateNow += m_trailing ? 12000 : 8000;
        ++(m_trailing ? m_trailed : m_untrailed);
    }
    bool m_trailing = false;
    int m_trailed = 0, m_untrailed = 0;
};
}  // namespace

// The main loop's present goes the way the gate finds faster; other presents never trail.
TEST(PresentTrailGate, TheMainLoopsPresentStopsTrailingWhereTrailingSlowsItsFrames)
{
    auto window = GpuTest_CreateNullWindow(64, 64);
    auto made = std::make_unique<TrailGateGpu>();
    TrailGateGpu* gpu = made.get();
    ASSERT_TRUE(GR_D3D_InitWithBackend(std::move(made), window.get(), 64, 64, 0));
    g_framePacing = TFramePacing();
    GR_D3D_SetPacingClock(TrailGate_Clock, nullptr);
    const int frames = Gate::kWarmUpFrames + kTrialFrames + 100;
    for (int i = 0; i < frames; ++i) {
        ASSERT_TRUE(GR_D3D_StartFrame());
        GR_D3D_EndFrame(true, true);
    }
    EXPECT_EQ(gpu->m_trailed, Gate::kWarmUpFrames + kTrialFrames / 2);
    EXPECT_EQ(gpu->m_untrailed, frames - gpu->m_trailed);
    gpu->m_trailed = 0;
    GR_D3D_StartFrame();
    GR_D3D_EndFrame(true);
    EXPECT_EQ(gpu->m_trailed, 0);
    GR_D3D_SetPacingClock(nullptr, nullptr);
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_framePacing = TFramePacing();
}
