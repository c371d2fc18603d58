/*
 * Checks how drawing settings turn into numbered render and sampler states, mostly by calling a
 * setter and reading g_GPUState back. Some settings are wishes that take effect only in a certain
 * mode: the depth test, the perspective and the drawing depth depend on g_GR_3DMode or
 * g_GR_Version2Project. These are globals, so the tests that change them put them back at the end.
 */
#include "Files/Graphics_API/Graphics_Settings.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "support/GpuEngine.h"

#include <cstring>

namespace {
class RenderSettings : public GpuNullEngineTest
{
};

TEST_F(RenderSettings, BlendModes)
{
    struct Case
    {
        int mode;
        uint32_t src, dst;
    };
    // Mode 42 is unknown and gets the same factors as mode 0.
    const Case cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {42, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 1 is set first, so a mode that was silently ignored would leave its factors behind
        // and show up for the cases that differ from it.
        GR_D3D_SetBlendMode(1);
        GR_D3D_SetBlendMode(c.mode);
        EXPECT_EQ(g_GPUState.GetRenderState(6), c.src);
        // Each factor goes to two states, 6 and 34 for the source and 7 and 35 for the
        // destination, and the two have to agree.
        EXPECT_EQ(g_GPUState.GetRenderState(34), c.src);
        EXPECT_EQ(g_GPUState.GetRenderState(7), c.dst);
        EXPECT_EQ(g_GPUState.GetRenderState(35), c.dst);
    }
}

TEST_F(RenderSettings, FogDistancesPassThroughSixteenBits)
{
    GR_D3D_SetFog(true, 0x112233, 10, 40000);
    EXPECT_EQ(GPUState_BitsFloat(g_GPUState.GetRenderState(17)), 10.0f);
    // The distance is stored as a signed 16-bit number, so 40000 wraps to 40000 - 65536 = -25536,
    // while 10 comes through unchanged.
    EXPECT_EQ(GPUState_BitsFloat(g_GPUState.GetRenderState(18)), -25536.0f);
    EXPECT_EQ(g_GPUState.GetRenderState(15), 0xFF112233u);
    EXPECT_EQ(g_GPUState.GetRenderState(16), 3u);
    GR_D3D_SetFog(false, 0, 0, 0);
    EXPECT_EQ(g_GPUState.GetRenderState(13), 0u);
}

TEST_F(RenderSettings, DepthTestWishOnlyAppliesInThreeDMode)
{
    GR_D3D_SetDepthTest(true);
    EXPECT_EQ(g_GPUState.GetRenderState(1), 0u);
    g_GR_3DMode = true;
    // Setting the flag directly does not touch the states; this call applies the remembered wish
    // for the new mode.
    GR_D3D_RestoreStates();
    EXPECT_EQ(g_GPUState.GetRenderState(1), 1u);
    g_GR_3DMode = false;
}

// The limit of 16000 either way holds in version 2 projects and in 3D mode. In a 2D legacy project
// the depth reads as 0 whatever was set.
TEST_F(RenderSettings, DrawingDepthIsClampedWhereItAppliesAndZeroElsewhere)
{
    struct Case
    {
        const char* name;
        bool version2, mode3D;
        float depth, want;
    };
    const Case cases[] = {
        {"layers, far", true, false, 20000, 16000},      {"layers, near", true, false, -20000, -16000},
        {"layers, inside", true, false, 123.5f, 123.5f}, {"legacy 2D", false, false, 500, 0},
        {"legacy 3D", false, true, 20000, 16000},        {"legacy 3D, inside", false, true, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_GR_Version2Project = c.version2;
        GR_Set3DMode(c.mode3D);
        GR_Draw_SetDepth(c.depth);
        EXPECT_EQ(GR_Draw_GetDepth(), c.want);
        // Back to 2D, so that the next case does not inherit the mode.
        GR_Set3DMode(false);
    }
    g_GR_Version2Project = false;
    GR_Draw_SetDepth(0);
}

TEST_F(RenderSettings, ThreeDModeSwitchDrawsThePendingBatchOnlyOnAChange)
{
    ClearRecord();
    GR_D3D_SetDepthTest(false);  // the wish is cleared while 2D
    // Three vertices are left pending without a flush, so a draw can appear only if the mode
    // switch itself sends the batch.
    auto* v = GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColour, 3);
    std::memset(v, 0, 3 * sizeof(VertexPosColour));
    EXPECT_TRUE(GR_Set3DMode(false));  // no change: the batch stays pending
    EXPECT_TRUE(m_gpu->m_draws.empty());
    GR_D3D_SetPerspective(false);
    EXPECT_TRUE(GR_Set3DMode(true));
    // The batch was built under the 2D settings, so it has to be drawn before they change.
    EXPECT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_TRUE(g_GR_3DMode);
    // Entering 3D turns perspective and depth test on even though both wishes were just cleared;
    // leaving it turns them off.
    EXPECT_TRUE(GR_D3D_GetPerspective());
    EXPECT_EQ(g_GPUState.GetRenderState(1), 1u);  // the depth test is on again
    GR_Set3DMode(false);
    EXPECT_FALSE(GR_D3D_GetPerspective());
    EXPECT_EQ(g_GPUState.GetRenderState(1), 0u);
    GR_D3D_SetPerspective(true);
    GR_D3D_SetDepthTest(true);
}

TEST_F(RenderSettings, PerStageSettingsIgnoreStagesAboveSeven)
{
    GR_D3D_SetInterpolationExt(8, false);
    GR_D3D_SetTextureRepeatExt(8, true);
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(g_GPUState.GetSamplerState(s, 0), 0u) << s;  // started without interpolation
    GR_D3D_SetInterpolationExt(2, true);
    EXPECT_EQ(g_GPUState.GetSamplerState(2, 0), 1u);
    EXPECT_EQ(g_GPUState.GetSamplerState(2, 1), 1u);
    GR_D3D_SetTextureRepeat(true);
    // Repeat is stored as 0 in sampler state 2, and the call without a stage reaches stage 5 too.
    EXPECT_EQ(g_GPUState.GetSamplerState(5, 2), 0u);
    EXPECT_TRUE(GR_D3D_GetTextureRepeat());
}

TEST_F(RenderSettings, ColourWriteMask)
{
    GR_D3D_SetColourWrite(true, false, true, false);
    // The first and third flags give bits 1 and 4, which add up to 5.
    EXPECT_EQ(g_GPUState.GetRenderState(24), 5u);
    GR_D3D_SetCulling(true);
    EXPECT_EQ(g_GPUState.GetRenderState(8), 2u);
}
}  // namespace
