/*
 * Checks the 2D drawing calls on two levels. The DrawPrimitives tests run on a null GPU that
 * records each draw, so the exact vertices, topology and colours can be compared with worked-out
 * numbers. The DrawGl tests render into a 64 x 64 frame on a real GL device, read it back and
 * compare the pixels, mostly with stored images. Drawing calls are batched, so both fixtures flush
 * before they look, and both set colour, alpha and circle precision first because those persist
 * between calls and decide what comes out.
 */
#include "Files/Graphics/Graphics_Draw.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Graphics/Graphics_Text.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_TextureFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// The common form both vertex layouts are unpacked into, so a test can read positions and colours
// without knowing which layout a shape used. For the layout without texture coordinates u and v
// are 0.
struct TGraphicsDrawTestVertex
{
    float x, y, u, v;
    // Packed with alpha in the top byte, then blue, green and red in the lowest: 0xFF0000FF is
    // opaque red.
    uint32_t colour;
};
// One recorded device draw. The topology is the one the device received, which can differ from the
// one asked for: a fan arrives as Triangles.
struct TGraphicsDrawTestList
{
    EGpuTopology topology;
    std::vector<TGraphicsDrawTestVertex> verts;
};

// Starts each test from opaque white and 24 circle segments. The expected vertex counts and colour
// words below rest on these three values.
class DrawPrimitives : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
        GR_Draw_SetCirclePrecision(24);
    }
    // Every draw since the last look, each with its vertices in either built-in layout.
    std::vector<TGraphicsDrawTestList> Drawn()
    {
        // Shapes still waiting in the batch are not in m_draws yet; without this flush the latest
        // ones would be missing from the result.
        GR_D3D_FlushBatch();
        std::vector<TGraphicsDrawTestList> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            TGraphicsDrawTestList list{d.draw.topology, {}};
            // The vertex size is worked out from the recorded bytes, as the record is read without
            // a layout. A draw of no vertices gives stride 0, which avoids a division by zero here
            // and an endless loop below; it still yields a list, with no vertices in it.
            const size_t stride = d.draw.vertexCount > 0 ? d.vertices.size() / size_t(d.draw.vertexCount) : 0;
            for (size_t at = 0; stride && at + stride <= d.vertices.size(); at += stride) {
                TGraphicsDrawTestVertex v{};
                // The layouts are told apart by size alone, and everything else is read as
                // VertexPosColourTex. A third layout, or a change that makes the two equal in
                // size, needs another test here.
                if (stride == sizeof(VertexPosColour)) {
                    VertexPosColour p;
                    // Copied out rather than cast, because a position inside a byte array need not
                    // be aligned for the struct.
                    std::memcpy(&p, d.vertices.data() + at, sizeof p);
                    v = {p.x, p.y, 0, 0, p.colour};
                } else {
                    VertexPosColourTex p;
                    std::memcpy(&p, d.vertices.data() + at, sizeof p);
                    v = {p.x, p.y, p.u, p.v, p.colour};
                }
                list.verts.push_back(v);
            }
            out.push_back(list);
        }
        // Emptying the record is what makes the next call return later draws alone. The lists
        // handed back are copies, so they outlive it.
        ClearRecord();
        return out;
    }
    // Compares with gtest's float tolerance of 4 units in the last place. A mismatch is reported
    // without ending the test, so the remaining corners are still checked.
    static void ExpectAt(const TGraphicsDrawTestVertex& v, float x, float y)
    {
        EXPECT_FLOAT_EQ(v.x, x);
        EXPECT_FLOAT_EQ(v.y, y);
    }
};

TEST_F(DrawPrimitives, RectanglesPlaceTheirCornersAsTheRasteriserNeedsThem)
{
    GR_Draw_Rectangle(20, 20, 10, 10, false);  // corners swapped into order first
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, EGpuTopology::Triangles);
    // The far corner goes from 20 to 21 so that pixel 20 is covered too, while the near corner
    // stays at 10. The two triangles share the diagonal from (10, 10) to (21, 21).
    const float filled[6][2] = {{10, 10}, {21, 10}, {21, 21}, {21, 21}, {10, 21}, {10, 10}};
    ASSERT_EQ(d[0].verts.size(), 6u);
    for (int i = 0; i < 6; ++i) ExpectAt(d[0].verts[size_t(i)], filled[i][0], filled[i][1]);

    // The outline: a closed strip, then the four corners again as points, all on the offset grid.
    GR_Draw_Rectangle(10, 10, 20, 20, true);
    d = Drawn();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].topology, EGpuTopology::LineStrip);
    EXPECT_EQ(d[1].topology, EGpuTopology::Points);
    // Both corners move by one here, 10 to 11 and 20 to 21, unlike the fill. The fifth entry
    // repeats the first to close the strip; the points use the first four.
    const float outline[5][2] = {{11, 11}, {21, 11}, {21, 21}, {11, 21}, {11, 11}};
    ASSERT_EQ(d[0].verts.size(), 5u);
    ASSERT_EQ(d[1].verts.size(), 4u);
    for (int i = 0; i < 5; ++i) ExpectAt(d[0].verts[size_t(i)], outline[i][0], outline[i][1]);
    for (int i = 0; i < 4; ++i) ExpectAt(d[1].verts[size_t(i)], outline[i][0], outline[i][1]);

    // The corner-colour form offsets only the far corner, nudged off the pixel edge.
    GR_Draw_RectangleColour(30, 10, 20, 20, 1, 2, 3, 4, false);
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, EGpuTopology::Triangles);  // a fan reaches the device as triangles
    // With x given as 30 then 20, the second x takes the whole-pixel offset, 20 to 21, while the
    // nudge of 0.01 lands on the larger one, 30 to 30.01. The y values are in order, so the second
    // takes both, 20 to 21.01. The flags accept the corners in any vertex order.
    bool sawLeft = false, sawRight = false;
    for (const TGraphicsDrawTestVertex& v : d[0].verts) {
        sawLeft |= v.x == 21.0f;
        sawRight |= v.x == 30.01f;
        EXPECT_TRUE(v.y == 10.0f || v.y == 21.01f) << v.y;
    }
    EXPECT_TRUE(sawLeft && sawRight);
}

TEST_F(DrawPrimitives, LinesAndDegenerateShapes)
{
    GR_Draw_Line(0, 0, 10, 0);
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, EGpuTopology::Lines);
    // Both ends of a plain line move by one on each axis: (0, 0) to (1, 1) and (10, 0) to (11, 1).
    ExpectAt(d[0].verts[0], 1, 1);
    ExpectAt(d[0].verts[1], 11, 1);

    // Coinciding ends draw nothing for thick lines and arrows (and never divide by zero).
    GR_Draw_LineWidth(5, 5, 5, 5, 3);
    GR_Draw_Arrow(7, 7, 7, 7, 4);
    EXPECT_TRUE(Drawn().empty());

    GR_Draw_LineWidthColour(0, 0, 10, 0, 2, 0x0000FF, 0x00FF00);
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].verts.size(), 6u);  // the fan of four as two triangles
    // The offset puts the middle of the line at y 1, and half of the width of 2 goes to either
    // side, which gives 0 and 2.
    for (const TGraphicsDrawTestVertex& v : d[0].verts) EXPECT_TRUE(v.y == 0.0f || v.y == 2.0f) << v.y;

    // The arrow: its shaft, then a head of length min(size, length) ending at the tip.
    GR_Draw_Arrow(0, 0, 30, 0, 6);
    d = Drawn();
    ASSERT_EQ(d.size(), 2u);
    // The size 6 is less than the length 30, so the head is 6 long: its base lies at 30 - 6 = 24,
    // or 25 with the offset, and its tip at (31, 1). The base corners stand 2 to either side of y
    // 1.
    ExpectAt(d[1].verts[0], 25, 3);
    ExpectAt(d[1].verts[1], 31, 1);
    ExpectAt(d[1].verts[2], 25, -1);
}

TEST_F(DrawPrimitives, CirclePrecisionDecidesTheVertexCounts)
{
    // The precision is rounded down to a multiple of 4 and held between 4 and 64: 63 becomes 60,
    // 100 becomes 64, and zero or a negative number becomes 4.
    struct Case
    {
        int asked, got;
    } cases[] = {{5, 4}, {63, 60}, {100, 64}, {0, 4}, {-8, 4}, {24, 24}};
    for (const Case& c : cases) {
        GR_Draw_SetCirclePrecision(c.asked);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), c.got) << c.asked;
    }
    // Set again so that the counts below do not hang on which case comes last in the table.
    GR_Draw_SetCirclePrecision(24);
    GR_Draw_Circle(50, 50, 10, false);
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    // One triangle for each of the 24 segments, three vertices each.
    EXPECT_EQ(d[0].verts.size(), 72u);
    ExpectAt(d[0].verts[0], 51, 51);  // the centre, offset
    ExpectAt(d[0].verts[1], 61, 51);  // angle 0 on the edge

    GR_Draw_Circle(50, 50, 10, true);
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].topology, EGpuTopology::LineStrip);
    // The 24 points of the rim and the first one again to close the strip.
    EXPECT_EQ(d[0].verts.size(), 25u);

    GR_Draw_RoundRect(10, 10, 40, 30, 10, 10, false);
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].verts.size(), 3u * 28u);  // a fan of 30 reaches the device as 28 triangles

    GR_Draw_RoundRect(10, 10, 40, 30, 10, 10, true);
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].verts.size(), 30u);
    // Vertices 0, 1 and 29 share one place, so the strip begins with a segment of no length and
    // its last segment returns to the start.
    ExpectAt(d[0].verts[0], d[0].verts[1].x, d[0].verts[1].y);   // the outline starts on the edge
    ExpectAt(d[0].verts[29], d[0].verts[1].x, d[0].verts[1].y);  // and closes on it
}

TEST_F(DrawPrimitives, AlphaAndColourStayInStep)
{
    // Alpha is clamped to 0..1 and then scaled by 255 with the fraction cut off: 0.5 gives 127.5
    // and so 127, or 0x7F.
    struct Case
    {
        float alpha;
        int byte;
    } cases[] = {{1.5f, 255}, {-1, 0}, {0.5f, 127}, {1, 255}};
    for (const Case& c : cases) {
        GR_Draw_SetAlpha(c.alpha);
        EXPECT_EQ(GR_Draw_GetAlphaByte(), c.byte) << c.alpha;
        // The alpha is also kept in the top byte of the colour word, so setting it has to update
        // both.
        EXPECT_EQ(GR_Draw_GetColour() >> 24, uint32_t(c.byte));
    }
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_SetColour(0xAB123456u);  // the caller's alpha byte is ignored
    EXPECT_EQ(GR_Draw_GetColour(), 0x7F123456u);
    GR_Draw_PointColour(0, 0, 0xFF00FF00u);
    const auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].verts[0].colour, 0x7F00FF00u);  // any colour takes the draw alpha
    // Unlike GR_Draw_SetColour this replaces the alpha byte as well, here with 0, so it comes
    // after the checks that need the alpha of 0.5.
    GR_Draw_SetColourWord(0x000000FFu);            // the start colour of the options is taken whole
    EXPECT_EQ(GR_Draw_GetColour(), 0x000000FFu);
}

TEST_F(DrawPrimitives, HealthbarFillsItsShareInTheMergedColour)
{
    // Amount 0: only the back and its border.
    GR_Draw_Healthbar(0, 0, 100, 10, 0, 0x404040, 0x0000FF, 0x800080, 0xFF0000, 0, true, true);
    auto d = Drawn();
    ASSERT_EQ(d.size(), 2u);
    // The back comes first and the black border after it, so that the border lies on top. An
    // amount of 0 adds no draw for the bar.
    EXPECT_EQ(d[0].verts[0].colour, 0xFF404040u);
    EXPECT_EQ(d[1].verts[0].colour, 0xFF000000u);

    // Half full from the left, no back: the bar in the colour at 50, then its border.
    GR_Draw_Healthbar(0, 0, 100, 10, 50, 0, 0x0000FF, 0x800080, 0xFF0000, 0, false, true);
    d = Drawn();
    ASSERT_EQ(d.size(), 2u);
    float right = 0;
    for (const TGraphicsDrawTestVertex& v : d[0].verts) {
        EXPECT_EQ(v.colour, 0xFF800080u);
        right = std::max(right, v.x);
    }
    // Half of the width of 100 ends at 50, and the far edge gets the same 1.01 as in a
    // corner-colour rectangle.
    EXPECT_FLOAT_EQ(right, 51.01f);

    // From the bottom, three quarters: the blend of the colours at 50 and 100 by a half.
    GR_Draw_Healthbar(0, 0, 10, 100, 75, 0, 0x0000FF, 0x000000, 0xFF0000, 3, false, false);
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    // Starts below any vertex of the bar, so the smallest y wins. Three quarters of 100 measured
    // up from the bottom leave the top edge at 25, a near edge and therefore without offset.
    float top = 1000;
    for (const TGraphicsDrawTestVertex& v : d[0].verts) top = std::min(top, v.y);
    EXPECT_FLOAT_EQ(top, 25);
    EXPECT_EQ(d[0].verts[0].colour, 0xFF800000u);  // 127.5 rounds to even: 128
}

TEST_F(DrawPrimitives, BuilderKeepsUpTo1001VerticesAndSubmitsWholeLists)
{
    // A texture argument of -1 asks for untextured vertices.
    GR_Draw_PrimitiveBegin(kPrimPointList, -1);
    // Each x is the index of its vertex, so the last one kept tells which was dropped: the 1002nd,
    // at x 1001, is ignored and the list ends at 1000.
    for (int i = 0; i < 1002; ++i) GR_Draw_Vertex(float(i), 0);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(GR_D3D_GetBatchTexture(), nullptr);  // no texture at all, not even the white one
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].verts.size(), 1001u);
    EXPECT_EQ(d[0].verts.back().x, 1000.0f);  // positions as given, no offset

    // Seven vertices of a triangle list: two triangles; the stray vertex stays in the copy.
    GR_Draw_PrimitiveBegin(kPrimTriangleList, -1);
    // The alpha passed with the vertex goes into its colour, 0.5 giving 0x7F, although the draw
    // alpha is 1.
    for (int i = 0; i < 7; ++i) GR_Draw_VertexColour(float(i), 1, 0x0000FF, 0.5f);
    GR_Draw_PrimitiveEnd();
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].verts.size(), 7u);
    EXPECT_EQ(d[0].verts[0].colour, 0x7F0000FFu);

    // The list is kept: another end submits it again, and later vertices are appended.
    GR_Draw_Vertex(7, 1);
    GR_Draw_Vertex(8, 1);
    GR_Draw_PrimitiveEnd();
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    // The seven vertices from before and the two new ones, now three whole triangles. Only a new
    // begin starts an empty list.
    EXPECT_EQ(d[0].verts.size(), 9u);
    GR_D3D_FlushBatch();

    // Too few vertices for one primitive, or an unknown kind: nothing is submitted.
    GR_Draw_PrimitiveBegin(kPrimLineList, -1);
    GR_Draw_Vertex(0, 0);
    GR_Draw_PrimitiveEnd();
    // Six vertices would be enough for any known kind, so it must be the kind 9 that stops this
    // one.
    GR_Draw_PrimitiveBegin(9, -1);
    for (int i = 0; i < 6; ++i) GR_Draw_Vertex(0, 0);
    GR_Draw_PrimitiveEnd();
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawPrimitives, BuilderTexturesComeFromIdsOrLivePageEntriesOnly)
{
    // Pixels of 64 x 32, used both for the plain texture and for the page, so that coordinates
    // divide by 64 across and by 32 down.
    std::vector<uint32_t> px(64 * 32, 0xFFFFFFFFu);
    const int id =
        GR_Texture_CreateFromPixels(64, 32, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    GR_Draw_PrimitiveBegin(kPrimTriangleStrip, id);
    GR_Draw_VertexTexture(0, 0, 0.25f, 0.5f);
    GR_Draw_Vertex(1, 0);
    GR_Draw_Vertex(0, 1);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(GR_D3D_GetBatchTexture(), GR_Texture_GetGPUTexture(id));
    auto d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].verts[0].u, 0.25f);  // a texture id takes u and v as given

    // A page entry maps u and v into its rectangle on the page.
    TTextureTestFile file;
    file.textures.push_back(Test_Texture(GpuGolden_EncodePng(px, 64, 32)));
    // The first four numbers place the entry at (16, 8) with a size of 32 x 16 on the page. That
    // is u from 16/64 = 0.25 to 48/64 = 0.75 and v from 8/32 = 0.25 to 24/32 = 0.75; a u of 0.5
    // lands on 32/64 = 0.5.
    file.pages.push_back({16, 8, 32, 16, 0, 0, 32, 16, 32, 16, 0});
    file.Build();
    ASSERT_TRUE(file.Load());
    TPageEntry* e = TPAG_Get(0);
    // A page entry is passed as its address through the same parameter that takes texture ids, so
    // the builder has to tell the two apart.
    GR_Draw_PrimitiveBegin(kPrimTriangleList, reinterpret_cast<intptr_t>(e));
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTextureColour(1, 0, 1, 1, 0xFF, 1);
    GR_Draw_VertexTexture(0, 1, 0.5f, 0.5f);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(GR_D3D_GetBatchTexture(), GR_Texture_GetGPUTexture(e->tp));
    d = Drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].verts[0].u, 0.25f);
    EXPECT_FLOAT_EQ(d[0].verts[0].v, 0.25f);
    EXPECT_FLOAT_EQ(d[0].verts[1].u, 0.75f);
    EXPECT_FLOAT_EQ(d[0].verts[1].v, 0.75f);
    EXPECT_FLOAT_EQ(d[0].verts[2].u, 0.5f);

    // Numbers that name neither are refused, small or large, and never read as addresses.
    CErrorRecorder errors;
    // Two numbers that are no texture here, and an address two bytes into a live entry: being near
    // an entry is not enough, it has to be its exact start.
    for (intptr_t bad : {intptr_t(9999), intptr_t(16385), reinterpret_cast<intptr_t>(e) + 2}) {
        // Cleared on each round so that the text compared is the message of this call alone.
        errors.Clear();
        GR_Draw_PrimitiveBegin(kPrimTriangleList, bad);
        EXPECT_EQ(errors.Text(), "Illegal texture supplied.") << bad;
    }
    // A refused texture does not cancel the begin: the vertices are still collected and come out
    // as one untextured draw.
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(1, 0);
    GR_Draw_Vertex(0, 1);
    GR_Draw_PrimitiveEnd();
    EXPECT_EQ(GR_D3D_GetBatchTexture(), nullptr);
    EXPECT_EQ(Drawn().size(), 1u);
    TXTR_Free();
}

TEST_F(DrawPrimitives, ClearsDrawThePendingBatchFirst)
{
    // The recorded draws are read directly below, not through Drawn(), which flushes by itself and
    // would hide whether the clear did.
    GR_Draw_Point(1, 1);
    GR_Draw_Clear(0xFF336699u);
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);  // the point went out before the clear
    ASSERT_EQ(m_gpu->m_clears.size(), 1u);
    EXPECT_EQ(m_gpu->m_clears[0], 3u);  // colour, depth and stencil
}
}  // namespace

// The shapes on the real GL device, read back and compared with stored images.
namespace {
// Renders into a real frame that SetUp leaves open. Each test has to end it once, through
// ExpectGolden or by calling GR_D3D_EndFrame itself.
class DrawGl : public GpuGlEngineTest
{
protected:
    void SetUp() override
    {
        GpuGlEngineTest::SetUp();
        if (!m_ready) return;
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
        GR_Draw_SetCirclePrecision(24);
        ASSERT_TRUE(GR_D3D_StartFrame());
        // The dark grey the pixel checks expect wherever nothing was drawn.
        GR_Draw_Clear(0xFF202020u);
    }
    // Reads the frame, ends it and compares it with tests/golden/graphics/<name>.png.
    void ExpectGolden(const char* name)
    {
        // The flush comes before the read, or the shapes still in the batch would be missing from
        // the picture, and the read comes while the frame is still open.
        GR_D3D_FlushBatch();
        std::vector<uint32_t> px(64 * 64, 0);
        EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
        GR_D3D_EndFrame(false);
        // Kept so that a test can look at single pixels after the comparison.
        m_pixels = px;
        std::string message;
        EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "graphics", name, px, 64, 64, 2, message))
            << message;
    }
    // Rows lie one after another, 64 pixels each, so (16, 2) is entry 144. Valid once ExpectGolden
    // has run and for x and y from 0 to 63.
    uint32_t At(int x, int y) const { return m_pixels[size_t(y * 64 + x)]; }
    std::vector<uint32_t> m_pixels;
};

TEST_F(DrawGl, OutlinesFillsLinesAndPoints)
{
    GR_Draw_Rectangle(2, 2, 12, 12, true);
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(16, 2, 26, 12, false);
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_Line(30, 2, 44, 12);
    GR_Draw_LineWidth(46, 2, 60, 12, 3);
    GR_Draw_SetColour(0xFFFF00);
    // Points at x 2, 4 and so on to 12, with one pixel of background between them, so a shifted or
    // missing point shows.
    for (int i = 0; i < 6; ++i) GR_Draw_Point(float(2 + 2 * i), 16);
    GR_Draw_Triangle(2, 20, 14, 20, 8, 30, true);
    GR_Draw_SetColour(0xFF00FF);
    GR_Draw_Triangle(16, 20, 28, 20, 22, 30, false);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_Arrow(32, 26, 60, 18, 8);
    GR_Draw_RoundRect(2, 34, 30, 50, 10, 10, false);
    GR_Draw_SetColour(0x00FFFF);
    GR_Draw_RoundRect(34, 34, 60, 50, 12, 8, true);
    GR_Draw_LineWidthColour(2, 56, 60, 58, 4, 0x0000FF, 0xFF0000);
    ExpectGolden("draw_shapes");
    if (!m_pixels.empty()) {
        EXPECT_EQ(At(16, 2), 0xFF0000FFu);  // the fill covers both corners inclusive
        EXPECT_EQ(At(26, 12), 0xFF0000FFu);
        // One pixel past the far corner, and one above the near corner below, are still
        // background: the offset of the fill reaches pixel 26 and goes no further.
        EXPECT_EQ(At(27, 12), 0xFF202020u);
        EXPECT_EQ(At(16, 1), 0xFF202020u);
        EXPECT_EQ(At(7, 7), 0xFF202020u);  // an outline leaves its inside alone
    }
}

TEST_F(DrawGl, CirclesAndEllipsesAtEachPrecision)
{
    const int precisions[] = {4, 8, 24, 64};
    for (int i = 0; i < 4; ++i) {
        GR_Draw_SetCirclePrecision(precisions[i]);
        // One column for each precision, centred at 8, 24, 40 and 56, with shapes at most 7 to
        // either side so that neighbours do not overlap.
        const float x = 8 + 16 * float(i);
        GR_Draw_Circle(x, 8, 6, false);
        GR_Draw_CircleColour(x, 24, 6, 0xFFFFFF, 0x0000FF, true);
        GR_Draw_EllipseColour(x - 7, 34, x + 7, 44, 0x00FF00, 0xFF0000, false);
        // The plain ellipse takes the draw colour while the Colour forms bring their own. White is
        // put back afterwards for the plain circle of the next column.
        GR_Draw_SetColour(0x00FFFF);
        GR_Draw_Ellipse(x - 5, 48, x + 5, 62, true);
        GR_Draw_SetColour(0xFFFFFF);
    }
    ExpectGolden("draw_circles");
}

TEST_F(DrawGl, ButtonsHealthbarsCornerColoursAndAlpha)
{
    GR_Draw_SetColour(0xC0C0C0);
    GR_Draw_Button(2, 2, 20, 14, true);
    GR_Draw_Button(24, 2, 42, 14, false);
    // The four bars cover directions 0 to 3 with different choices of back and border. Amounts of
    // 25 and 40 blend the lower two colours, 60 and 80 the upper two.
    GR_Draw_Healthbar(2, 18, 30, 24, 25, 0x404040, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, true);
    GR_Draw_Healthbar(34, 18, 62, 24, 80, 0x404040, 0x0000FF, 0x00FFFF, 0x00FF00, 1, true, false);
    GR_Draw_Healthbar(2, 28, 8, 46, 60, 0, 0x0000FF, 0x800080, 0xFF0000, 2, false, true);
    GR_Draw_Healthbar(12, 28, 18, 46, 40, 0x404040, 0x0000FF, 0x800080, 0xFF0000, 3, true, true);
    GR_Draw_RectangleColour(22, 28, 40, 46, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    GR_Draw_TriangleColour(44, 28, 62, 28, 53, 46, 0x0000FF, 0x00FF00, 0xFF0000, false);
    // Half alpha from here, so the fill and the two-colour circle have to blend with the grey
    // behind them.
    GR_Draw_SetAlpha(0.5f);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_Rectangle(2, 50, 40, 62, false);
    GR_Draw_CircleColour(50, 56, 7, 0x00FF00, 0x0000FF, false);
    GR_Draw_SetAlpha(1);
    ExpectGolden("draw_widgets");
}

TEST_F(DrawGl, EveryPrimitiveKindWithATextureAndVertexColours)
{
    std::vector<uint32_t> px(8 * 8);
    // A checkerboard of squares two texels wide: at (0, 0) the sum is 0 and gives the coloured
    // texel, at (2, 0) it is 1 and gives white. Flipped or swapped coordinates would show in the
    // picture.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = ((x / 2 + y / 2) & 1) ? 0xFFFFFFFFu : 0xFF4080FFu;
    const int id =
        GR_Texture_CreateFromPixels(8, 8, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    GR_Draw_PrimitiveBegin(kPrimPointList, -1);
    for (int i = 0; i < 8; ++i) GR_Draw_VertexColour(float(2 + 2 * i), 2, 0x00FFFF, 1);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveBegin(kPrimLineList, -1);
    GR_Draw_VertexColour(2, 6, 0x0000FF, 1);
    GR_Draw_VertexColour(30, 6, 0x00FF00, 1);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveBegin(kPrimLineStrip, -1);
    const float zig[][2] = {{34, 2}, {40, 8}, {46, 2}, {52, 8}, {58, 2}};
    for (const auto& p : zig) GR_Draw_Vertex(p[0], p[1]);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveBegin(kPrimTriangleList, id);
    GR_Draw_VertexTexture(2, 12, 0, 0);
    GR_Draw_VertexTexture(22, 12, 1, 0);
    GR_Draw_VertexTexture(2, 32, 0, 1);
    // The second half of the square, tinted and at half alpha, next to a first half that is given
    // no colour of its own.
    GR_Draw_VertexTextureColour(22, 12, 1, 0, 0xFF0000, 0.5f);
    GR_Draw_VertexTextureColour(22, 32, 1, 1, 0xFF0000, 0.5f);
    GR_Draw_VertexTextureColour(2, 32, 0, 1, 0xFF0000, 0.5f);
    GR_Draw_PrimitiveEnd();
    // Six vertices of a strip make four triangles, with the colour running from green at the left
    // to blue at the right.
    GR_Draw_PrimitiveBegin(kPrimTriangleStrip, id);
    GR_Draw_VertexTextureColour(26, 12, 0, 0, 0x00FF00, 1);
    GR_Draw_VertexTextureColour(26, 32, 0, 1, 0x00FF00, 1);
    GR_Draw_VertexTexture(44, 12, 0.5f, 0);
    GR_Draw_VertexTexture(44, 32, 0.5f, 1);
    GR_Draw_VertexTextureColour(62, 12, 1, 0, 0x0000FF, 1);
    GR_Draw_VertexTextureColour(62, 32, 1, 1, 0x0000FF, 1);
    GR_Draw_PrimitiveEnd();
    GR_Draw_PrimitiveBegin(kPrimTriangleFan, -1);
    GR_Draw_VertexColour(32, 48, 0xFFFFFF, 1);
    // Seven rim points around the centre vertex make six triangles over half an ellipse. With i =
    // 0 the point is (60, 47.99), with i = 3 about (32, 61.99); the 0.01 keeps the ends of the rim
    // off the whole coordinate 48.
    for (int i = 0; i <= 6; ++i) {
        const float a = float(i) * 3.1415927f / 6.0f;
        GR_Draw_VertexColour(32 + 28 * std::cos(a), 48 + 14 * std::sin(a) - 0.01f,
                             i % 2 ? 0x0000FF : 0xFF00FF, 0.75f);
    }
    GR_Draw_PrimitiveEnd();
    ExpectGolden("draw_primitives");
}

TEST_F(DrawGl, ClearsAreOpaqueOrCarryTheirAlpha)
{
    GR_Draw_ClearAlpha(0x336699u, 0.5f);
    GR_D3D_FlushBatch();
    std::vector<uint32_t> px(64 * 64, 0);
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    // The first and last pixels together show that the clear reached the whole frame; 0.5 is
    // stored as 0x7F.
    EXPECT_EQ(px[0], 0x7F336699u);
    EXPECT_EQ(px[64 * 64 - 1], 0x7F336699u);
    GR_Draw_Clear(0xFF0000FFu);
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    EXPECT_EQ(px[31 * 64 + 31], 0xFF0000FFu);
    // This test does not use ExpectGolden, so it ends the frame from SetUp itself.
    GR_D3D_EndFrame(false);
}
}  // namespace

namespace {
TEST_F(DrawPrimitives, GameEndLeavesOpaqueBlackAndTheTextDefaults)
{
    // Colour, alpha and alignment are first moved away from the expected values, so the checks
    // cannot pass on what was there before.
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_SetAlpha(0.25f);
    GR_Text_SetHAlign(2);
    Game_End();
    EXPECT_EQ(GR_Draw_GetColour(), 0xFF000000u);
    EXPECT_EQ(GR_Draw_GetAlphaByte(), 255);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
    GR_Draw_SetColour(0xFFFFFF);
}
}  // namespace
