// Sprite drawing on the null GPU: which frame is drawn, culling against the view, the quad
// each variant emits, and refused draws.
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/GpuEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <vector>

namespace {
class SpriteDraw : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        GR_SetViewArea(0, 0, 200, 100, 0);
        // Four 8 x 6 frames; frame f is filled with the value f + 1 (red byte).
        std::vector<uint32_t> px(32 * 6);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i % 32) / 8 + 1);
        ASSERT_TRUE(m_sprite.LoadFromPixels(px.data(), 32, 6, 4, false, false, false, 0, 0, true));
        m_sprite.m_name = "four";
        ClearRecord();
    }
    void TearDown() override
    {
        m_sprite.Reset();
        GpuNullEngineTest::TearDown();
    }
    // The draws since the last clear, as textured quads: their texture's frame and corners.
    struct TQuad
    {
        int frame;
        std::vector<VertexPosColourTex> v;
    };
    std::vector<TQuad> Quads()
    {
        GR_D3D_FlushBatch();
        std::vector<TQuad> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            if (d.draw.vertexCount <= 0) continue;
            int frame = -1;
            for (int f = 0; f < 4; ++f) {
                const GPUTexture* t = GR_Texture_GetGPUTexture(m_sprite.GetPageEntry(f)->tp);
                if (t && t->record && t->record->texture == d.texture0) frame = f;
            }
            std::vector<VertexPosColourTex> v(size_t(d.draw.vertexCount));
            std::memcpy(v.data(), d.vertices.data(), v.size() * sizeof(VertexPosColourTex));
            for (size_t i = 0; i + 5 < v.size(); i += 6)
                out.push_back({frame, {v.begin() + ptrdiff_t(i), v.begin() + ptrdiff_t(i + 6)}});
        }
        ClearRecord();
        return out;
    }
    CSprite m_sprite;
};
}  // namespace

TEST_F(SpriteDraw, FramesWrapByEachVariantsRule)
{
    CInstance instance(50, 50, 100001, 0, false);
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        int frame;
    };
    const Case cases[] = {
        {"ext 5.7", [&] { m_sprite.DrawExt(5.7f, 50, 50, 1, 1, 0, 0xFFFFFF, 1); }, 1},
        {"ext -0.5 floors", [&] { m_sprite.DrawExt(-0.5f, 50, 50, 1, 1, 0, 0xFFFFFF, 1); }, 3},
        {"plain -1", [&] { m_sprite.Draw(-1, 50, 50); }, 3},
        {"stretched -1", [&] { m_sprite.DrawStretched(-1, 50, 50, 16, 12, 0xFFFFFF, 1); }, 3},
        {"instance -0.5 truncates",
         [&] {
             instance.m_imageIndex = -0.5f;
             m_sprite.DrawInstance(&instance);
         },
         0},
        {"simple instance 6.9",
         [&] {
             instance.m_imageIndex = 6.9f;
             m_sprite.DrawInstanceSimple(&instance);
         },
         2},
        {"part 9", [&] { m_sprite.DrawPart(9, 0, 0, 4, 4, 50, 50, 1, 1, 0xFFFFFF, 1); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        const std::vector<TQuad> q = Quads();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].frame, c.frame);
    }
}

TEST_F(SpriteDraw, QuadsCarryTheTransformColourAndAlpha)
{
    m_sprite.m_xorigin = 4;
    m_sprite.m_yorigin = 3;
    m_sprite.DrawExt(0, 100, 50, 2, 1, 90, 0x112233, 0.5f);
    std::vector<TQuad> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    // The top-left corner (-8, -3) about the origin, turned a quarter counter-clockwise.
    EXPECT_NEAR(q[0].v[0].x, 100 - 3, 1e-4);
    EXPECT_NEAR(q[0].v[0].y, 50 + 8, 1e-4);
    EXPECT_EQ(q[0].v[0].colour, 0x7F112233u);
    m_sprite.Draw(0, 100, 50);  // origin applied, white at the draw alpha
    q = Quads();
    EXPECT_EQ(q[0].v[0].x, 96);
    EXPECT_EQ(q[0].v[0].y, 47);
    EXPECT_EQ(q[0].v[2].x, 104);
    EXPECT_EQ(q[0].v[0].colour >> 24, 0xFFu);
    m_sprite.DrawStretched(0, 10, 20, 16, 3, 0xFFFFFF, 1);  // from its top-left, origin ignored
    q = Quads();
    EXPECT_EQ(q[0].v[0].x, 10);
    EXPECT_EQ(q[0].v[2].x, 26);
    EXPECT_EQ(q[0].v[2].y, 23);
    m_sprite.DrawTiled(0, 0, 0, 1, 1, true, false, 0, 0, 20, 6, 0xFFFFFF, 1);
    EXPECT_GE(Quads().size(), 3u);  // 20 pixels of 8-pixel frames
}

// draw_sprite's plain draw lays exactly the vertices, bytes and all, of the extended draw at
// scale 1, angle 0 and white: frames to wrap, fractional and far places, an origin, a page
// item trimmed on its page, alpha, and a place the view culls.
TEST_F(SpriteDraw, APlainDrawIsTheExtendedDrawAtScaleOneUnturnedAndWhite)
{
    struct Case
    {
        float frame, x, y;
        int xorigin, yorigin;
        bool trimmed;
        float alpha;
    };
    const Case cases[] = {{0, 50, 50, 0, 0, false, 1},
                          {5.7f, 12.3f, 7.9f, 4, 3, false, 1},
                          {-0.5f, 100.25f, 0.1f, -2, 7, true, 0.5f},
                          {2, 1e6f, -3.3f, 1, 1, false, 0.3f},
                          {1, 199.99f, 99.99f, 8, 6, true, 1},
                          {3, -40, 50, 0, 0, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " at " << c.x << ", " << c.y);
        m_sprite.m_xorigin = c.xorigin;
        m_sprite.m_yorigin = c.yorigin;
        TPageEntry* e = m_sprite.GetPageEntry(Sprite_WrapFrame(int(std::floor(c.frame)), 4));
        const TPageEntry kept = *e;
        if (c.trimmed) {
            e->xOffset = 1;
            e->yOffset = 2;
            e->cropWidth = 5;
            e->cropHeight = 3;
        }
        std::vector<std::vector<uint8_t>> drawn[2];
        for (int way = 0; way < 2; ++way) {
            if (way == 0)
                m_sprite.DrawPlain(c.frame, c.x, c.y, c.alpha);
            else
                m_sprite.DrawExt(c.frame, c.x, c.y, 1, 1, 0, 0xFFFFFF, c.alpha);
            GR_D3D_FlushBatch();
            for (const TNullGpuDraw& d : m_gpu->m_draws) drawn[way].push_back(d.vertices);
            ClearRecord();
        }
        *e = kept;
        EXPECT_EQ(drawn[0], drawn[1]);
        EXPECT_EQ(drawn[0].size(), c.x < 0 || c.x > 1000 ? 0u : 1u);
    }
}

TEST_F(SpriteDraw, CullingUsesTheScaledRadiusUnlessSwitchedOff)
{
    // Frames of 8 x 6 from (0, 0): a culling radius of 10.
    ASSERT_EQ(m_sprite.m_cullRadius, 10);
    GR_D3D_UpdateCullRect();
    const float left = float(GR_D3D_GetCullRect().minX);
    m_sprite.DrawExt(0, left - 15, 50, 2, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Quads().size(), 1u);
    m_sprite.DrawExt(0, left - 15, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Quads().size(), 0u);
    g_GR_NoCullSprites = true;
    m_sprite.DrawExt(0, left - 15, 50, 1, 1, 0, 0xFFFFFF, 1);
    g_GR_NoCullSprites = false;
    EXPECT_EQ(Quads().size(), 1u);
    GR_Set3DMode(true);
    m_sprite.DrawExt(0, left - 15, 50, 1, 1, 0, 0xFFFFFF, 1);
    m_sprite.Draw(0, left - 15, 50);  // the plain draw culls in 3D mode too
    GR_Set3DMode(false);
    EXPECT_EQ(Quads().size(), 1u);
    // The general draw culls about its part's centre; negative scales as positive ones.
    m_sprite.DrawGeneral(0, 0, 0, 8, 6, 100, 50, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    m_sprite.DrawGeneral(0, 0, 0, 8, 6, left - 30, 50, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(SpriteDraw, RefusedDrawsAndTheirReports)
{
    // (The console is read before the quads: reading them clears the record.)
    m_sprite.DrawStretched(0, 10, 10, 16, 0, 0xFFFFFF, 1);
    EXPECT_EQ(m_console.m_text, "");
    EXPECT_TRUE(Quads().empty());
    // The tiling refuses scales below 0.0001, negative ones included.
    m_sprite.DrawTiled(0, 0, 0, -1, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1);
    EXPECT_EQ(m_console.m_text, "Error attempting to draw sprite four\n");
    EXPECT_TRUE(Quads().empty());
    // A frame whose page entry is missing.
    CSprite broken;
    broken.m_numFrames = 1;
    broken.m_pageOffsets = {12345};
    broken.m_name = "broken";
    broken.Draw(0, 50, 50);
    EXPECT_EQ(m_console.m_text, "Error attempting to draw sprite broken\n");
    broken.m_pageOffsets.clear();
    broken.m_numFrames = 0;
    m_console.m_text.clear();
    broken.DrawExt(0, 50, 50, 1, 1, 0, 0, 1);  // no frames: nothing, and nothing said
    EXPECT_EQ(m_console.m_text, "");
}
