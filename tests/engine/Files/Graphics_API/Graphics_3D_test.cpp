// The legacy 3D builder, shapes, projections and transforms on the null GPU: what reaches the
// device, chunk by chunk.
#include "Files/Graphics_API/Graphics_3D.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_TextureFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
struct TGraphics3DTestDraw
{
    EGpuTopology topology;
    GpuHandle texture;
    std::vector<VertexPosNormColourTex> verts;
};

class Builder3D : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
    }
    // Every draw since the last look, with its 36-byte vertices.
    std::vector<TGraphics3DTestDraw> Drawn()
    {
        GR_D3D_FlushBatch();
        std::vector<TGraphics3DTestDraw> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            TGraphics3DTestDraw draw{d.draw.topology, d.texture0, {}};
            EXPECT_EQ(d.vertices.size() % sizeof(VertexPosNormColourTex), 0u);
            draw.verts.resize(d.vertices.size() / sizeof(VertexPosNormColourTex));
            if (!draw.verts.empty()) std::memcpy(draw.verts.data(), d.vertices.data(), d.vertices.size());
            out.push_back(draw);
        }
        ClearRecord();
        return out;
    }
    static std::vector<size_t> Sizes(const std::vector<TGraphics3DTestDraw>& d)
    {
        std::vector<size_t> n;
        for (const auto& x : d) n.push_back(x.verts.size());
        return n;
    }
};

// Long lists go out in chunks; strips and fans repeat what keeps them joined and facing the
// same way.
TEST_F(Builder3D, LongListsAreSplitAndStayJoined)
{
    GR_3D_PrimitiveBegin(kPrimLineStrip, -1);
    for (int i = 0; i < 2500; ++i) GR_3D_Vertex(float(i), 0, 0);
    GR_3D_PrimitiveEnd();
    auto d = Drawn();
    ASSERT_EQ(Sizes(d), (std::vector<size_t>{1000, 1000, 502}));
    EXPECT_EQ(d[1].verts[0].x, 999.0f);  // each later chunk starts with the last vertex before it
    EXPECT_EQ(d[2].verts[0].x, 1998.0f);
    EXPECT_EQ(d[2].verts[501].x, 2499.0f);

    GR_3D_PrimitiveBegin(kPrimTriangleStrip, -1);
    for (int i = 0; i < 1001; ++i) GR_3D_Vertex(float(i), float(i & 1), 0);
    GR_3D_PrimitiveEnd();
    d = Drawn();
    ASSERT_EQ(Sizes(d), (std::vector<size_t>{1000, 3}));
    // Vertices 998, 999, 1000: triangle 998 of the strip, in its even (unturned) place.
    EXPECT_EQ(d[1].verts[0].x, 998.0f);
    EXPECT_EQ(d[1].verts[1].x, 999.0f);
    EXPECT_EQ(d[1].verts[2].x, 1000.0f);

    GR_3D_PrimitiveBegin(kPrimTriangleFan, -1);
    for (int i = 0; i < 1500; ++i) GR_3D_Vertex(float(i), 0, 0);
    GR_3D_PrimitiveEnd();
    d = Drawn();
    // Fans reach the device as triangle lists: the second starts with the centre and the
    // last vertex of the first.
    ASSERT_EQ(Sizes(d), (std::vector<size_t>{998 * 3, 500 * 3}));
    EXPECT_EQ(d[1].verts[0].x, 0.0f);
    EXPECT_EQ(d[1].verts[1].x, 999.0f);
    EXPECT_EQ(d[1].verts[2].x, 1000.0f);

    // 1,000 list vertices: 999 go out, then the single one left is no triangle and draws nothing.
    GR_3D_PrimitiveBegin(kPrimTriangleList, -1);
    for (int i = 0; i < 1000; ++i) GR_3D_Vertex(float(i), 0, 0);
    GR_3D_PrimitiveEnd();
    EXPECT_EQ(Sizes(Drawn()), (std::vector<size_t>{999}));

    // An unknown kind takes no vertices and draws nothing.
    GR_3D_PrimitiveBegin(7, -1);
    for (int i = 0; i < 10; ++i) GR_3D_Vertex(0, 0, 0);
    GR_3D_PrimitiveEnd();
    EXPECT_TRUE(Drawn().empty());
}

// A list that is not a whole number of primitives keeps its stray vertices out of the batch,
// so the next list merged after it is not shifted.
TEST_F(Builder3D, StrayListVerticesNeverShiftTheNextList)
{
    for (int list = 0; list < 2; ++list) {
        GR_3D_PrimitiveBegin(kPrimTriangleList, -1);
        for (int i = 0; i < 4; ++i) GR_3D_Vertex(float(10 * list + i), 0, 0);
        GR_3D_PrimitiveEnd();
    }
    const auto d = Drawn();
    ASSERT_EQ(Sizes(d), (std::vector<size_t>{6}));
    EXPECT_EQ(d[0].verts[3].x, 10.0f);
}

TEST_F(Builder3D, VertexColoursMarkTheirOriginInBitZero)
{
    GR_Draw_SetColour(0xFFFFFF);
    GR_3D_PrimitiveBegin(kPrimPointList, -1);
    GR_3D_VertexColour(0, 0, 0, 0xFFFFFF, 1);
    GR_3D_Vertex(1, 0, 0);
    GR_3D_VertexNormalTextureColour(2, 0, 0, 0, 0, 1, 0.5f, 0.25f, 0x000080, 0.5f);
    GR_Draw_SetAlpha(0.5f);
    GR_3D_VertexTexture(3, 0, 0, 0.5f, 0.5f);
    GR_3D_PrimitiveEnd();
    const auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    const auto& v = d[0].verts;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFEu);
    EXPECT_EQ(v[2].colour, 0x7F000081u);
    EXPECT_EQ(v[2].nz, 1.0f);
    EXPECT_EQ(v[2].u, 0.5f);  // no page entry: u and v as given
    EXPECT_EQ(v[3].colour, 0x7FFFFFFEu);
}

TEST_F(Builder3D, RoundShapesClampTheirStepsAndShapesKeepTheRepeatSetting)
{
    GR_D3D_SetTextureRepeat(false);
    GR_3D_DrawCylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 2);
    // Closed, 3 steps: a fan of centre + 4 (drawn as 3 triangles), the side strip of 2 x 4, the
    // bottom fan.
    EXPECT_EQ(Sizes(Drawn()), (std::vector<size_t>{9, 8, 9}));
    GR_3D_DrawCone(0, 0, 0, 10, 10, 10, -1, 1, 1, false, 500);
    EXPECT_EQ(Sizes(Drawn()), (std::vector<size_t>{2 * 129}));
    GR_3D_DrawEllipsoid(0, 0, 0, 10, 10, 10, -1, 1, 1, 24);
    EXPECT_EQ(Sizes(Drawn()), std::vector<size_t>(12, 50));
    GR_3D_DrawBlock(0, 0, 0, 10, 10, 10, -1, 1, 1);
    EXPECT_EQ(Sizes(Drawn()), (std::vector<size_t>{36}));
    EXPECT_FALSE(GR_D3D_GetTextureRepeat());

    // Degenerate walls and floors draw nothing and leave the repeat setting alone.
    GR_3D_DrawWall(5, 5, 0, 5, 5, 10, -1, 1, 1);
    GR_3D_DrawFloor(5, 0, 3, 5, 10, 3, -1, 1, 1);
    EXPECT_TRUE(Drawn().empty());
    GR_3D_DrawWall(0, 0, 0, 10, 0, 10, -1, 2, 3);
    const auto d = Drawn();
    ASSERT_EQ(Sizes(d), (std::vector<size_t>{6}));  // a fan of 4, drawn as two triangles
    EXPECT_EQ(d[0].verts[0].ny, -1.0f);
    EXPECT_EQ(d[0].verts[2].u, 2.0f);
    EXPECT_EQ(d[0].verts[2].v, 3.0f);
}

// A page entry maps the shape's coordinates into its rectangle on the page, repeats past it
// included; a number that names no texture draws untextured and is never followed.
TEST_F(Builder3D, TexturesComeFromIdsOrLivePageEntriesOnly)
{
    std::vector<uint32_t> px(64 * 32, 0xFFFFFFFFu);
    TTextureTestFile file;
    file.textures.push_back(Test_Texture(GpuGolden_EncodePng(px, 64, 32)));
    file.pages.push_back({16, 8, 32, 16, 0, 0, 32, 16, 32, 16, 0});
    file.Build();
    ASSERT_TRUE(file.Load());
    TPageEntry* e = TPAG_Get(0);
    GR_3D_DrawBlock(0, 0, 0, 10, 10, 10, reinterpret_cast<intptr_t>(e), 2, 1);
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].texture, 0u);
    EXPECT_FLOAT_EQ(d[0].verts[2].u, (2 * 32 + 16) / 64.0f);
    EXPECT_FLOAT_EQ(d[0].verts[2].v, (1 * 16 + 8) / 32.0f);

    const GpuHandle white = [&] {
        GR_3D_PrimitiveBegin(kPrimTriangleList, -1);
        for (int i = 0; i < 3; ++i) GR_3D_Vertex(float(i), 0, 0);
        GR_3D_PrimitiveEnd();
        return Drawn()[0].texture;
    }();
    for (intptr_t bad : {intptr_t(9999), intptr_t(16385), reinterpret_cast<intptr_t>(e) + 2}) {
        GR_3D_PrimitiveBegin(kPrimTriangleList, bad);
        GR_3D_VertexTexture(0, 0, 0, 1, 1);
        GR_3D_VertexTexture(1, 0, 0, 1, 1);
        GR_3D_VertexTexture(0, 1, 0, 1, 1);
        GR_3D_PrimitiveEnd();
        d = Drawn();
        ASSERT_EQ(d.size(), 1u) << bad;
        EXPECT_EQ(d[0].texture, white) << bad;
        EXPECT_EQ(d[0].verts[0].u, 1.0f) << bad;  // not mapped through any entry
    }
    EXPECT_TRUE(m_console.m_text.empty()) << m_console.m_text;
    TXTR_Free();
}

// The rectangle of an orthographic projection fills the view corner to corner; the
// perspective one shows the same rectangle on the plane z = 0.
TEST_F(Builder3D, ProjectionsMapTheirRectangleOntoTheView)
{
    auto clip = [](float x, float y, float out[4]) {
        const Matrix& m = GR_D3D_GetWVP().m[kMatrixWorldViewProj];
        for (int c = 0; c < 4; ++c) out[c] = x * m.m[c] + y * m.m[4 + c] + m.m[12 + c];
    };
    float p[4];
    GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
    EXPECT_TRUE(GR_D3D_IsOrthographic());
    EXPECT_TRUE(g_GR_NoCullSprites);
    clip(0, 0, p);
    EXPECT_NEAR(p[0] / p[3], -1, 1e-5);
    EXPECT_NEAR(p[1] / p[3], 1, 1e-5);  // top left
    clip(640, 480, p);
    EXPECT_NEAR(p[0] / p[3], 1, 1e-5);
    EXPECT_NEAR(p[1] / p[3], -1, 1e-5);  // bottom right

    GR_3D_SetProjectionPerspective(100, 50, 200, 100, 0);
    EXPECT_FALSE(GR_D3D_IsOrthographic());
    EXPECT_FALSE(g_GR_NoCullSprites);
    clip(300, 50, p);
    EXPECT_NEAR(p[0] / p[3], 1, 1e-5);
    EXPECT_NEAR(std::fabs(p[1] / p[3]), 1, 1e-5);
    g_GR_NoCullSprites = false;
}

TEST_F(Builder3D, WorldTransformsComposeInTheirOrderAndTheStackHoldsFiftyOne)
{
    Matrix rz;
    Matrix::BuildRotationZ(rz, 90);
    GR_3D_TransformSet(rz);
    GR_3D_TransformAdd(GR_3D_TranslationMatrix(10, 0, 0));
    float out[3];
    GR_3D_TransformVertex(1, 0, 0, out);  // the rotation applies first
    EXPECT_NEAR(out[0], 10, 1e-5);
    EXPECT_NEAR(out[1], -1, 1e-5);
    EXPECT_NEAR(out[2], 0, 1e-5);

    GR_3D_TransformStackClear();
    EXPECT_FALSE(GR_3D_TransformStackPop());
    EXPECT_FALSE(GR_3D_TransformStackTop());
    EXPECT_FALSE(GR_3D_TransformStackDiscard());
    for (int i = 0; i < kTransformStackSize; ++i) {
        GR_3D_TransformSet(GR_3D_TranslationMatrix(float(i), 0, 0));
        ASSERT_TRUE(GR_3D_TransformStackPush()) << i;
    }
    EXPECT_FALSE(GR_3D_TransformStackPush());
    EXPECT_TRUE(GR_3D_TransformStackTop());  // the top stays
    GR_3D_TransformVertex(0, 0, 0, out);
    EXPECT_EQ(out[0], 50.0f);
    EXPECT_TRUE(GR_3D_TransformStackDiscard());
    EXPECT_TRUE(GR_3D_TransformStackPop());
    GR_3D_TransformVertex(0, 0, 0, out);
    EXPECT_EQ(out[0], 49.0f);
    GR_3D_TransformStackClear();
    EXPECT_TRUE(GR_3D_TransformStackEmpty());
    GR_D3D_ResetWorldMatrix();
}
}  // namespace
