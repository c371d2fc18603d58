/*
 * Checks the layer that turns numbered render states into device state. Plain functions translate
 * blend, comparison and stencil numbers, while g_StateManager keeps the current values with dirty
 * bits for what has yet to reach the device. The StateCache tests change a setting, draw so that
 * pending changes are sent, and inspect what the null device recorded: blend and sampler
 * descriptions and raw uniform blocks.
 */
#include "Files/Graphics_API/StateManagerM.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "support/GpuEngine.h"

#include <cstring>

namespace {
struct BlendCase
{
    int in, colour, alpha;
};
// The two outputs differ only for 3, 4, 9 and 10, which become 5, 6, 7 and 8 on the alpha side.
// The inputs 0, 12, 13 and 16 fall back to 1.
constexpr BlendCase kBlendCases[] = {
    {0, 1, 1},  {1, 1, 1},  {2, 2, 2},    {3, 3, 5},    {4, 4, 6},   {5, 5, 5},
    {6, 6, 6},  {7, 7, 7},  {8, 8, 8},    {9, 9, 7},    {10, 10, 8}, {11, 11, 11},
    {12, 1, 1}, {13, 1, 1}, {14, 14, 14}, {15, 15, 15}, {16, 1, 1},
};

TEST(StateManagerTranslate, BlendFactors)
{
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(StateManager_ColourBlend(c.in), c.colour);
        EXPECT_EQ(StateManager_AlphaBlend(c.in), c.alpha);
    }
}

// Numbers outside the accepted range fall back to a default: 0 and 9 compare as 8, and stencil
// operation 0 becomes 1.
TEST(StateManagerTranslate, ComparisonsAndStencilOperations)
{
    EXPECT_EQ(StateManager_Compare(0), 8);
    EXPECT_EQ(StateManager_Compare(1), 1);
    EXPECT_EQ(StateManager_Compare(7), 7);
    EXPECT_EQ(StateManager_Compare(9), 8);
    EXPECT_EQ(StateManager_StencilOp(1), 1);
    EXPECT_EQ(StateManager_StencilOp(2), 2);
    EXPECT_EQ(StateManager_StencilOp(8), 8);
    EXPECT_EQ(StateManager_StencilOp(0), 1);
}

class StateCache : public GpuNullEngineTest
{
protected:
    // Flushes at once, because state changes are sent with a draw. The vertices are left unfilled,
    // as only the state is looked at.
    void DrawOne(int format = 24)
    {
        GR_D3D_AllocVerts(kPrimTriangleList, nullptr, format, 3);
        GR_D3D_FlushBatch();
    }
    // Reads a float at a byte offset of an uploaded block. A block too short for it gives 0, so a
    // missing upload fails the comparison instead of reading past the end.
    float Block(int slot, int offset)
    {
        float f = 0;
        const auto& b = m_gpu->m_uniformBlocks[slot];
        if (b.size() >= size_t(offset + 4)) std::memcpy(&f, b.data() + offset, 4);
        return f;
    }
};

TEST_F(StateCache, AlphaTestFunctionReachesNothing)
{
    DrawOne();
    const uint32_t before = g_StateManager.Dirty();
    g_StateManager.SetRenderState(11, 3);
    // Compared with a snapshot rather than with zero, so whatever the draw leaves dirty does not
    // matter.
    EXPECT_EQ(g_StateManager.Dirty(), before);
}

TEST_F(StateCache, AlphaFactorGivenAsColourFactorBecomesItsAlphaCounterpart)
{
    GR_D3D_SetBlendModeExt(3, 10);
    DrawOne();
    const TNullGpuDraw& d = m_gpu->m_draws.back();
    EXPECT_EQ(d.blend.srcColour, 3);
    EXPECT_EQ(d.blend.dstColour, 10);
    // The same two factors serve colour and alpha, but on the alpha side 3 becomes 5 and 10
    // becomes 8.
    EXPECT_EQ(d.blend.srcAlpha, 5);
    EXPECT_EQ(d.blend.dstAlpha, 8);
}

TEST_F(StateCache, FogScaleIsOneWhenEndEqualsStart)
{
    GR_D3D_SetFog(true, 0x0000FF, 50, 50);
    DrawOne();
    EXPECT_EQ(Block(kSMSlotFog, 8), 50.0f);
    // The scale is 1 / (end - start). With 50 and 50 that would divide by zero, so 1 is stored;
    // with 10 and 30 it is 1 / 20 = 0.05.
    EXPECT_EQ(Block(kSMSlotFog, 12), 1.0f);
    GR_D3D_SetFog(true, 0x0000FF, 10, 30);
    DrawOne();
    EXPECT_FLOAT_EQ(Block(kSMSlotFog, 12), 0.05f);
    EXPECT_FLOAT_EQ(Block(kSMSlotPixel, 4), 1.0f);  // fog red
}

TEST_F(StateCache, AlphaReferenceAndEnableReachThePixelBlock)
{
    GR_D3D_SetAlphaTest(true);
    GR_D3D_SetAlphaTestRef(51);
    DrawOne();
    int32_t enable = 0;
    // The enable flag is an integer, so it is copied out as one; Block would read its bits as a
    // float.
    std::memcpy(&enable, m_gpu->m_uniformBlocks[kSMSlotPixel].data() + 16, 4);
    EXPECT_EQ(enable, 1);
    // The reference is scaled from a byte to the range 0 to 1: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(Block(kSMSlotPixel, 20), 0.2f);
}

TEST_F(StateCache, SamplerOfAStageWithoutTextureWaitsForOne)
{
    DrawOne();
    EXPECT_EQ(GR_D3D_GetStageTexture(3), nullptr);
    g_GPUState.SetSamplerState(3, 0, 0);
    g_GPUState.Flush();
    // With no texture on stage 3 the flush must not mark its sampler dirty. The setting is kept,
    // though, and reaches the device once a texture is bound and drawn.
    EXPECT_EQ(g_StateManager.Dirty() & (kSMDirtySampler0 << 3), 0u);
    const uint32_t px = 0xFFFFFFFFu;
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&px), 4);
    GR_D3D_SetTexture(3, GR_Texture_GetGPUTexture(id));
    DrawOne();
    EXPECT_FALSE(m_gpu->m_samplers[3].magLinear);
}

TEST_F(StateCache, VersionOneProjectsTieDepthWriteToDepthTest)
{
    // Depth writing is asked for first, so it is turning the depth test off that clears it. In a
    // version 2 project the two are independent and writing stays on.
    g_StateManager.SetRenderState(4, 1);
    g_StateManager.SetRenderState(1, 0);
    EXPECT_FALSE(g_StateManager.Values().depthWrite);
    g_GR_Version2Project = true;
    g_StateManager.SetRenderState(4, 1);
    g_StateManager.SetRenderState(1, 0);
    EXPECT_TRUE(g_StateManager.Values().depthWrite);
}

TEST_F(StateCache, SaveAndRestoreBracketDirectChanges)
{
    g_StateManager.Save();
    // Changed directly, without going through SetRenderState.
    g_StateManager.EditValues().cullMode = 2;
    g_StateManager.Restore();
    EXPECT_EQ(g_StateManager.Values().cullMode, 0);
    // Restoring also marks all states dirty, so the next draw sends them again in case the device
    // was changed in between.
    EXPECT_EQ(g_StateManager.Dirty() & kSMDirtyAllStates, uint32_t(kSMDirtyAllStates));
}
}  // namespace
