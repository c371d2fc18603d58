/*
 * Checks texture slots, the quads made for plain, partial and tiled drawing, and the pixels
 * written on upload. The null device records each draw, so a test draws, flushes the batch and
 * reads the vertices back as numbers. A quad is six vertices: index 0 is its top left corner, 1
 * the top right and 2 the bottom right. Recorded draws pile up within a test until they are
 * cleared, so later reads include the earlier quads.
 */
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "support/GpuEngine.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {
class TextureQuads : public GpuNullEngineTest
{
protected:
    // Makes an opaque white texture and returns its slot id. The last argument is a length in
    // bytes, hence 4 per pixel.
    int Make(int w, int h)
    {
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFFFFFFFFu);
        return GR_Texture_CreateFromPixels(w, h, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    }
    // The flush comes first because quads still waiting in the batch are not yet among the
    // recorded draws. Vertices are 24 bytes each and are copied out of the raw byte buffer; a tail
    // shorter than that is ignored.
    std::vector<VertexPosColourTex> Vertices()
    {
        GR_D3D_FlushBatch();
        std::vector<VertexPosColourTex> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws)
            for (size_t i = 0; i + 24 <= d.vertices.size(); i += 24) {
                VertexPosColourTex v;
                std::memcpy(&v, d.vertices.data() + i, 24);
                out.push_back(v);
            }
        return out;
    }
    // The left edge of each draw's first vertex: one draw per tile for the tiled texture.
    std::vector<float> DrawLefts()
    {
        GR_D3D_FlushBatch();
        std::vector<float> lefts;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            VertexPosColourTex v;
            // Reads one whole vertex without a size check, so every recorded draw must hold at
            // least one.
            std::memcpy(&v, d.vertices.data(), 24);
            lefts.push_back(v.x);
        }
        return lefts;
    }
};

TEST_F(TextureQuads, LowestFreeIdIsReused)
{
    // Slots may be in use before the test starts, so ids are counted from here. Filling the gap
    // left by ids[3] must not make the table longer.
    const int base = GR_Texture_SlotCount();
    int ids[6];
    for (int& id : ids) id = Make(2, 2);
    EXPECT_EQ(ids[5], base + 5);
    GR_Texture_Free(ids[3]);
    EXPECT_FALSE(GR_Texture_Exists(ids[3]));
    EXPECT_EQ(Make(2, 2), ids[3]);
    EXPECT_EQ(GR_Texture_SlotCount(), base + 6);
}

TEST_F(TextureQuads, UVSizes)
{
    EXPECT_EQ(GR_Texture_GetUVWidth(-1), 1.0f);
    EXPECT_EQ(GR_Texture_GetUVHeight(9999), 1.0f);
    const int id = Make(100, 60);
    // The storage is rounded up to a power of two: 100 of 128 columns gives 0.78125, and 60 of 64
    // rows. Ids without a texture give 1.
    EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(id), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(id), 60.0f / 64.0f);
}

TEST_F(TextureQuads, DrawWritesTwoTrianglesWithAlphaCut)
{
    const int id = Make(16, 8);
    ASSERT_TRUE(GR_Texture_Draw(id, 8, 4, 100, 50, 2, 1, 0, 0x123456, 0.999f));
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    // With origin (8, 4), position (100, 50) and scale (2, 1), the left edge is 100 - 8 x 2 = 84
    // and the top 50 - 4 = 46. The 16 x 8 texture is drawn 32 x 8, so it ends at (116, 54).
    EXPECT_EQ(v[0].x, 84);  // TL = (x - ox sx, y - oy sy)
    EXPECT_EQ(v[0].y, 46);
    EXPECT_EQ(v[2].x, 116);  // BR
    EXPECT_EQ(v[2].y, 54);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[0].colour, 0xFE123456u);  // 0.999 x 255 = 254.7, cut to 254
    EXPECT_FALSE(GR_Texture_Draw(-1, 0, 0, 0, 0, 1, 1, 0, 0, 1));
}

TEST_F(TextureQuads, SmallAnglesTurnOnlyTheGeneralEmitter)
{
    const int id = Make(10, 10);
    GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, 0.0005f, 0xFFFFFF, 1);
    GR_Texture_DrawGeneral(id, 0, 0, 10, 10, 0, 0, 1, 1, 0.0005f, 0, 0, 0, 0, 1);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 12u);
    // Vertices 0 to 5 come from the plain draw and 6 to 11 from the general one, so index 8 is the
    // second quad's bottom right. The plain draw ignores the tiny angle; the other moves the
    // corner to 10.005.
    EXPECT_EQ(v[2].x, 10.0f);  // unrotated BR
    EXPECT_NE(v[8].x, 10.0f);  // rotated BR
    EXPECT_NEAR(v[8].x, 10.0f + 10.0f * 0.0005f, 1e-4);
}

TEST_F(TextureQuads, PositiveAngleTurnsCounterClockwiseOnScreen)
{
    const int id = Make(10, 10);
    GR_Texture_Draw(id, 0, 0, 0, 0, 1, 1, float(M_PI / 2), 0xFFFFFF, 1);
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[1].x, 0, 1e-4);  // TR (10, 0) goes up to (0, -10)
    EXPECT_NEAR(v[1].y, -10, 1e-4);
}

TEST_F(TextureQuads, PartLeftOfTheDrawnAreaDrawsNothing)
{
    const int id = Make(16, 16);
    // An 8 x 8 image that sits at (8, 8) inside a 16 x 16 frame, so the frame's left and top
    // halves are empty.
    TPageEntry e = {0, 0, 8, 8, 8, 8, 8, 8, 16, 16, int16_t(id)};
    // Columns 0 to 4 lie wholly in the empty half. That counts as success, though no quad is made.
    EXPECT_TRUE(GR_TPage_DrawPart(&e, 0, 0, 4, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(Vertices().empty());
    // The part covers 6 to 10 and the image starts at 8, so 2 pixels remain. They keep their place
    // within the part, at 2 to 4, and take 2 of the texture's 16 columns.
    EXPECT_TRUE(GR_TPage_DrawPart(&e, 6, 6, 4, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    const auto v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 2);  // the clipped 2 pixels move the quad
    EXPECT_EQ(v[2].x, 4);
    EXPECT_FLOAT_EQ(v[2].u, 2.0f / 16.0f);
}

TEST_F(TextureQuads, TilingAcrossStartsBeforeTheRegion)
{
    const int id = Make(10, 10);
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 13, 0, 1, 1, true, false, 0, 0, 40, 10, 0xFFFFFF, 1));
    const std::vector<float> lefts = DrawLefts();
    // From 13 the tiles step back by 10 to -7, the one that covers the region's left edge at 0.
    // The last, at 33, reaches past 40.
    EXPECT_EQ(lefts, (std::vector<float>{-7, 3, 13, 23, 33}));
}

// Mended: the first tile was found one tile at a time and the tiles drawn without a bound, so
// a region set far out by a script, or a huge one with tiny tiles, never finished drawing.
TEST_F(TextureQuads, TilingFarOutOrWithoutBoundEndsAtOnce)
{
    const int id = Make(10, 10);
    // Four thousand million pixels out: straight to the first tile, as near the origin.
    ASSERT_TRUE(GR_Texture_DrawTiled(id, 0, 0, 3, 0, 1, 1, true, false, 4e9f, 0, 1024, 10, 0xFFFFFF, 1));
    const std::vector<float> lefts = DrawLefts();
    ASSERT_GE(lefts.size(), 102u);  // 1024 pixels of tiles 10 wide
    ASSERT_LE(lefts.size(), 104u);
    EXPECT_LE(lefts[0], 4e9f);
    // Floats near 4e9 are 256 apart, so the allowance is two such steps; a bound of one tile could
    // not be met there.
    EXPECT_GE(lefts[0], 4e9f - 512);  // at the region's edge, to float precision out there
    // A region of 1e9 x 1e9 pixels in tiles of one pixel: refused, nothing drawn.
    m_gpu->m_draws.clear();
    // The scale of 0.1 shrinks the 10 pixel texture to tiles of one pixel.
    EXPECT_FALSE(GR_Texture_DrawTiled(id, 0, 0, 0, 0, 0.1f, 0.1f, true, true, 0, 0, 1e9f, 1e9f, 0xFFFFFF, 1));
    TPageEntry e = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(id)};
    const TViewBounds saved = GR_GetViewBounds();
    // The page form gets zeros for its last four numbers before the colour, and its area comes
    // from the view bounds, so those are made huge here and restored afterwards.
    GR_SetViewBounds(0, 0, 2e9f, 2e9f, 0);
    EXPECT_FALSE(GR_TPage_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    GR_SetViewBoundsRect(saved);
    GR_D3D_FlushBatch();
    EXPECT_TRUE(m_gpu->m_draws.empty());
}

TEST_F(TextureQuads, TiledPageItem)
{
    const int id = Make(16, 16);
    TPageEntry e = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
    // A scale of 0 gives tiles without width, which could never fill a region, so the call is
    // refused. With both directions off, the next call draws a single quad.
    EXPECT_FALSE(GR_TPage_DrawTiled(&e, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(GR_TPage_DrawTiled(&e, 0, 0, 5, 5, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Vertices().size(), 6u);
}

TEST_F(TextureQuads, TintedTilingAgreesForBothKinds)
{
    const int id = Make(16, 16);
    TPageEntry e = {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
    GR_Texture_DrawTiled(id, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 64, 64, 0x3366CC, 0.5f);
    GR_TPage_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0x3366CC, 0.5f);
    const auto v = Vertices();
    ASSERT_GT(v.size(), 6u);
    // The first vertex is from the texture draw and the last from the page draw; the size check
    // above proves that both drew. Alpha is masked out, so only the colour is compared.
    EXPECT_EQ(v[0].colour & 0xFFFFFFu, v.back().colour & 0xFFFFFFu);
}

TEST_F(TextureQuads, UploadRepeatsTheEdgeOnce)
{
    GPUTexture* t = GR_D3D_CreateTexture(4, 4, 0, 0, kTexFormatRGBA8);
    for (int i = 0; i < 16; ++i) t->pixels[i] = 0xDEADu;
    const uint32_t img[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(Texture_UploadPixels(t, 3, 2, img));
    // Each 3 pixel row gets its last pixel again as a fourth, and the second row is repeated as
    // the third. The fourth row keeps the filler, which shows that the edge grows by one pixel
    // only.
    const uint32_t want[16] = {1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t->pixels[i], want[i]) << i;
    GR_D3D_FreeTexture(t);
}

TEST_F(TextureQuads, AlphaBytesTextureIsWhite)
{
    const uint8_t alpha[4] = {0, 64, 128, 255};
    const int id = GR_Texture_CreateAlphaFromBytes(2, 2, alpha);
    GPUTexture* t = GR_Texture_GetGPUTexture(id);
    ASSERT_NE(t, nullptr);
    // The byte becomes the alpha in the top 8 bits, 64 being 0x40, over full white.
    EXPECT_EQ(t->pixels[1], 0x40FFFFFFu);
    EXPECT_EQ(t->pixels[3], 0xFFFFFFFFu);  // row 1 starts at the texture's width (2)
}
}  // namespace
