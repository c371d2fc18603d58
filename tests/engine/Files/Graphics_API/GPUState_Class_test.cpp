/*
 * Checks the global state cache g_GPUState on the null engine: values are first requested, Flush
 * carries them to the device side, and Push and Pop save and bring back the requested ones.
 * AnyDirty tells whether requested and applied values differ. Errors are read from the text the
 * fixture's console gathers, so several tests compare that text exactly. The limits shown are 32
 * stack entries, render states up to 35, 8 sampler stages and 10 sampler states.
 */
#include "Files/Graphics_API/GPUState_Class.h"

#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "support/GpuEngine.h"

namespace {
class GPUStateStack : public GpuNullEngineTest
{
};

TEST_F(GPUStateStack, ValueSetAndResetLeavesNothingDirty)
{
    // Flushing first makes requested and applied values equal, so the one write to state 12 is the
    // only difference. The last check needs 1 to be the value applied here.
    g_GPUState.Flush();
    g_GPUState.SetRenderState(12, 0);
    EXPECT_TRUE(g_GPUState.AnyDirty());
    g_GPUState.SetRenderState(12, 1);
    EXPECT_FALSE(g_GPUState.AnyDirty());
    const uint32_t was = g_GPUState.GetSamplerState(7, 2);
    g_GPUState.SetSamplerState(7, 2, was ^ 1);
    EXPECT_TRUE(g_GPUState.AnyDirty());
    g_GPUState.SetSamplerState(7, 2, was);
    EXPECT_FALSE(g_GPUState.AnyDirty());
}

TEST_F(GPUStateStack, ThirtyTwoPushesFitAndTheNextIsRefused)
{
    for (int i = 0; i < 32; ++i) {
        g_GPUState.SetRenderState(10, uint32_t(i));
        g_GPUState.Push();
    }
    EXPECT_EQ(g_GPUState.StackDepth(), 32);
    EXPECT_EQ(m_console.m_text, "");
    // Entry i holds value i, so the top entry holds 31. The refused push keeps 99 as the current
    // request without storing it, and the pop therefore gives 31.
    g_GPUState.SetRenderState(10, 99);
    g_GPUState.Push();
    EXPECT_EQ(m_console.m_text, "GPU state stack has run out of space\n");
    EXPECT_EQ(g_GPUState.StackDepth(), 32);
    EXPECT_EQ(g_GPUState.GetRenderState(10), 99u);
    g_GPUState.Pop();
    EXPECT_EQ(g_GPUState.GetRenderState(10), 31u);
}

TEST_F(GPUStateStack, PopRestoresRequestedValues)
{
    g_GPUState.SetRenderState(6, 2);
    g_GPUState.SetSamplerState(3, 4, 0);
    g_GPUState.Push();
    g_GPUState.SetRenderState(6, 9);
    g_GPUState.SetSamplerState(3, 4, 2);
    g_GPUState.Pop();
    EXPECT_EQ(g_GPUState.GetRenderState(6), 2u);
    EXPECT_EQ(g_GPUState.GetSamplerState(3, 4), 0u);
    EXPECT_EQ(g_GPUState.StackDepth(), 0);
}

TEST_F(GPUStateStack, PopOnEmptyStackLogsAndReRequestsEntryZero)
{
    g_GPUState.SetRenderState(7, 4);
    g_GPUState.Push();
    g_GPUState.Pop();
    g_GPUState.SetRenderState(7, 2);
    // The first pop left the 4 in entry 0, and this one, at depth 0, requests it again in place of
    // the 2.
    g_GPUState.Pop();
    EXPECT_EQ(m_console.m_text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(g_GPUState.StackDepth(), 0);
    EXPECT_EQ(g_GPUState.GetRenderState(7), 4u);
}

TEST_F(GPUStateStack, GettersAnswerZeroOutOfRange)
{
    EXPECT_EQ(g_GPUState.GetRenderState(36), 0u);
    EXPECT_EQ(g_GPUState.GetRenderState(-1), 0u);
    EXPECT_EQ(g_GPUState.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(g_GPUState.GetSamplerState(0, 10), 0u);
    EXPECT_EQ(g_GPUState.GetAppliedSamplerState(8, 0), 0u);
    // An in-range state can hold a value other than zero, which tells it apart from the refused
    // indexes above.
    EXPECT_EQ(g_GPUState.GetRenderState(31), 0xFFFFFFFFu);
}

TEST_F(GPUStateStack, LastSamplerStagesFlushLikeTheFirst)
{
    for (int stage : {0, 6, 7}) {
        SCOPED_TRACE(stage);
        g_GPUState.SetSamplerState(stage, 3, 1);
        g_GPUState.SetSamplerStateFloat(stage, 7, 1.5f);
        g_GPUState.Flush();
        // Sampler state 3 lands in addressV and state 7 in lodBias, the latter passed as a float.
        EXPECT_EQ(g_StateManager.Values().addressV[stage], 1);
        EXPECT_EQ(g_StateManager.Values().lodBias[stage], 1.5f);
        EXPECT_EQ(g_GPUState.GetAppliedSamplerState(stage, 3), 1u);
    }
}

TEST_F(GPUStateStack, WriteRenderStatesGivesStatesOneToThirtyFive)
{
    // 35 states of 4 bytes each make 140. State n starts at byte (n - 1) * 4, so state 2 is at 4
    // and state 35 at 136, low byte first.
    uint8_t out[140];
    g_GPUState.SetRenderState(35, 0x01020304u);
    g_GPUState.WriteRenderStates(out);
    EXPECT_EQ(out[4], 3);  // state 2, fill mode solid
    EXPECT_EQ(out[136], 0x04);
    EXPECT_EQ(out[139], 0x01);
}
}  // namespace
