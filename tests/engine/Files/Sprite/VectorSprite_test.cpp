// Vector sprites on the null GPU: reading the generated fixtures (from ".zvs" bytes and sprite
// records), gradient and bitmap textures, malformed data refused, the point limits, the
// stencil clip stack, anti-aliased edges, tiling, draw_shape sequences and collision_shape.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/VectorSprite_Data.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Main/QuillbornM.h"
#include "datafile/DataFile_Vector.h"
#include "datafile/DataFile_VectorFixtures.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
// An unknown name records a test failure and the description is returned as it stands; ASSERT
// could not be used here, since it needs a function that returns nothing.
TVectorDesc VectorTest_Fixture(const char* name)
{
    TVectorDesc d;
    EXPECT_TRUE(DataFile_VectorFixture(name, d)) << name;
    return d;
}

// The description goes through the writer and then the sprite's reader, so a test sees what the
// stored bytes give. ox and oy become the sprite's origin.
bool VectorTest_Load(CSprite& s, const TVectorDesc& d, int ox = 0, int oy = 0)
{
    const std::vector<uint8_t> bytes = DataFile_WriteVector(d);
    return s.LoadVectorData(bytes.data(), bytes.size(), ox, oy);
}

class VectorSprite : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        Harness_Start();
        // The anti-aliasing level a game starts with, whatever an earlier test set.
        Test_CallBuiltin("draw_set_swf_aa_level", {Test_Real(1)});
    }
    void TearDown() override
    {
        // Render state 25 and the anti-aliasing switch are global; both are turned off here so
        // that they do not reach the next test.
        g_GPUState.SetRenderState(25, 0);
        Test_CallBuiltin("draw_enable_swf_aa", {Test_Real(0)});
        Sprite_Free();
        GpuNullEngineTest::TearDown();
    }
    // The vertices drawn since the last clear, with each draw's state.
    std::vector<TNullGpuDraw> Draws()
    {
        // Vertices wait in a batch until it is flushed, so without this the last ones would be
        // missing. Draws of no vertices are left out, which also keeps Points from dividing by
        // zero.
        GR_D3D_FlushBatch();
        std::vector<TNullGpuDraw> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws)
            if (d.draw.vertexCount > 0) out.push_back(d);
        return out;
    }
    static int Vertices(const std::vector<TNullGpuDraw>& draws)
    {
        int n = 0;
        for (const TNullGpuDraw& d : draws) n += d.draw.vertexCount;
        return n;
    }
    // Every drawn vertex's position and colour, whatever its layout.
    struct TVertex
    {
        float x, y;
        uint32_t colour;
    };
    // The stride is a draw's bytes over its vertex count, so that count must not be 0. It tells
    // two layouts apart: VertexPosColour has the position at byte 0 and the colour at 12, the
    // other has the colour at 8 and the position at 12.
    static std::vector<TVertex> Points(const std::vector<TNullGpuDraw>& draws)
    {
        std::vector<TVertex> out;
        for (const TNullGpuDraw& d : draws) {
            const size_t stride = d.vertices.size() / size_t(d.draw.vertexCount);
            for (int i = 0; i < d.draw.vertexCount; ++i) {
                const uint8_t* v = d.vertices.data() + size_t(i) * stride;
                float x, y;
                uint32_t c;
                const size_t at = stride == sizeof(VertexPosColour) ? 0 : 12,
                             colourAt = stride == sizeof(VertexPosColour) ? 12 : 8;
                std::memcpy(&x, v + at, 4), std::memcpy(&y, v + at + 4, 4), std::memcpy(&c, v + colourAt, 4);
                out.push_back({x, y, c});
            }
        }
        return out;
    }
};
}  // namespace

TEST_F(VectorSprite, FixturesReadWithTheirFramesSizesAndMasks)
{
    struct Case
    {
        const char* name;
        int frames, width, height, masks;
        bool precise;
        int cull;  // from the origin (8, 4)
    };
    // The cull radius is the distance from the origin to the farthest corner, cut to a whole
    // number: version4 is 32 x 32, so from (8, 4) it is sqrt(24² + 28²) = 36.9, stored as 36.
    const Case cases[] = {
        {"fills", 1, 64, 64, 1, true, 82},
        {"bitmaps", 1, 80, 32, 0, false, 77},
        {"timeline", 4, 48, 48, 4, true, 59},
        {"version4", 1, 32, 32, 0, false, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSprite s;
        ASSERT_TRUE(VectorTest_Load(s, VectorTest_Fixture(c.name), 8, 4));
        EXPECT_EQ(s.m_kind, kSpriteKindVector);
        EXPECT_EQ(s.m_numFrames, c.frames);
        EXPECT_EQ(s.m_width, c.width);
        EXPECT_EQ(s.m_height, c.height);
        EXPECT_EQ(s.MaskCount(), c.masks);
        EXPECT_EQ(s.m_precise, c.precise);
        // Masks count as one per frame when there are as many masks as frames, which includes a
        // single mask on a single frame.
        if (c.masks > 0) EXPECT_EQ(s.m_perFrameMasks, c.masks == c.frames);
        // Right and bottom are the size itself, one past the last pixel.
        EXPECT_EQ((std::vector<int>{s.m_bboxLeft, s.m_bboxTop, s.m_bboxRight, s.m_bboxBottom}),
                  (std::vector<int>{0, 0, c.width, c.height}));
        EXPECT_EQ(s.m_xorigin, 8);
        EXPECT_EQ(s.m_cullRadius, c.cull);
        EXPECT_TRUE(s.m_transparent && s.m_preload);
        EXPECT_EQ(s.m_bboxMode, 0);
        const TBitmapRect frame = s.GetFrameBBox(c.frames - 1);
        EXPECT_EQ((std::vector<int>{frame.left, frame.top, frame.right, frame.bottom}),
                  (std::vector<int>{0, 0, c.width, c.height}));
        // Textures belong to the items of the vector data, so a frame has none of its own to give.
        EXPECT_EQ(s.GetTexture(0), -1);
        s.Reset();
        EXPECT_EQ(s.VectorData(), nullptr);
    }
}

TEST_F(VectorSprite, RecordsOfTheDataFileKeepTheirCollisionKindAndPageEntries)
{
    // The manifest names its vector data by path, so these files are written before the data file
    // is built from it.
    const std::string dir = Test_TempDir("vector_records");
    for (const char* name : {"timeline", "pages"}) {
        ASSERT_TRUE(
            Test_WriteFile(dir + "/" + name + ".zvs", DataFile_WriteVector(VectorTest_Fixture(name))));
    }
    CLoadedFile file(
        "gen8 bv=15 major=2\ntpag 0 0 8 8 0 0 8 8 8 8 0\ntpag 0 8 32 1 0 0 32 1 32 1 0\n"
        "sprite exact width=9 height=9 xorigin=24 yorigin=24 extended=1 kind=1 collision=1 vector=" +
        dir +
        "/timeline.zvs\n"
        "sprite boxed width=9 height=9 bbox=1,2,3,4 mode=2 extended=1 kind=1 vector=" +
        dir +
        "/timeline.zvs\n"
        "sprite paged width=48 height=24 extended=1 kind=1 frames=0,1 vector=" +
        dir + "/pages.zvs\n");
    g_loader.version2 = true;
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    g_loader.version2 = false;
    const CSprite* exact = Sprite_Data(0);
    // With collision=1 the sprite gets the four masks of its data. The size comes from the data as
    // well: 48, not the record's 9.
    EXPECT_TRUE(exact->m_precise);
    EXPECT_EQ(exact->MaskCount(), 4);
    EXPECT_EQ(exact->m_width, 48);
    // Not precise: no masks are made, and the record's box and mode stay.
    const CSprite* boxed = Sprite_Data(1);
    EXPECT_FALSE(boxed->m_precise);
    EXPECT_EQ(boxed->MaskCount(), 0);
    EXPECT_EQ(
        (std::vector<int>{boxed->m_bboxLeft, boxed->m_bboxTop, boxed->m_bboxRight, boxed->m_bboxBottom}),
        (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(boxed->m_bboxMode, 2);
    // The two page entries are pictures for the bitmaps inside the vector data, not frames: the
    // data has one frame, and that is the count kept.
    EXPECT_EQ(Sprite_Data(2)->m_pageOffsets.size(), 2u);
    EXPECT_EQ(Sprite_Data(2)->m_numFrames, 1);
}

TEST_F(VectorSprite, GradientsGetTexturesOfTheirStops)
{
    const uint32_t blue = 0xFFFF0000u, yellow = 0xFF00FFFFu, red = 0x800000FFu;
    // Reads the texture of the first fill in the first subshape of the first item, so the cases
    // below move the gradient they want to that place. The size asked for is 256 x 1 for a linear
    // gradient and 64 x 64 for a radial one.
    auto texels = [](const TVectorDesc& d, int w, int h) {
        CSprite s;
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        EXPECT_TRUE(VectorTest_Load(s, d));
        const int id = s.VectorData()->items[0].subshapes[0].fills[0].texture;
        EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_Texture_GetGPUTexture(id), 0, 0, w, h, px.data()));
        return px;
    };
    TVectorDesc d = VectorTest_Fixture("fills");
    TVectorFillDesc& linear = d.items[0].subshapes[1].fills[0];
    std::swap(d.items[0].subshapes[0], d.items[0].subshapes[1]);
    linear = d.items[0].subshapes[0].fills[0];
    // Before 64 and after 192 the nearest stop's colour continues. Texel 128 is 64 of the 128
    // steps between them, which gives the f of 128 used below.
    d.items[0].subshapes[0].fills[0].stops = {{64, blue}, {192, yellow}};
    std::vector<uint32_t> px = texels(d, 256, 1);
    EXPECT_EQ(px[0], blue);
    EXPECT_EQ(px[64], blue);
    EXPECT_EQ(px[192], yellow);
    EXPECT_EQ(px[255], yellow);
    // Halfway: each channel (f x b >> 8) + (a x (256 - f) >> 8) with f = 128, so two opaque
    // stops mix to an alpha of 254.
    EXPECT_EQ(px[128], 0xFE7F7F7Fu);
    // A single stop has nothing to blend with: the row takes its colour throughout, and its alpha
    // of 0x80 stays as it is.
    d.items[0].subshapes[0].fills[0].stops = {{10, red}};
    px = texels(d, 256, 1);
    EXPECT_EQ(px[0], red);
    EXPECT_EQ(px[200], red);
    // A radial gradient: the centre has the first colour, the corners (past the radius) the last.
    TVectorDesc r = VectorTest_Fixture("fills");
    std::swap(r.items[0], r.items[1]);
    // A frame's objects name items by position, which the swap has changed; nothing is drawn here,
    // so they are dropped.
    r.frames[0].objects.clear();
    r.items[0].subshapes[0].fills[0].stops = {{0, blue}, {255, yellow}};
    px = texels(r, 64, 64);
    EXPECT_EQ(px[31 * 64 + 31], blue);
    EXPECT_EQ(px[0], yellow);
    EXPECT_EQ(px[63 * 64 + 63], yellow);
}

TEST_F(VectorSprite, BitmapsOfEveryStoredFormatBecomeTheirPictures)
{
    CSprite s;
    ASSERT_TRUE(VectorTest_Load(s, VectorTest_Fixture("bitmaps")));
    for (int format = 0; format < 10; ++format) {
        SCOPED_TRACE(format);
        // The fixture has two items per format with the bitmap first, so format 5 is item 10.
        const TVectorItem& item = s.VectorData()->items[size_t(2 * format)];
        ASSERT_EQ(item.format, format);
        // A 6 x 6 bitmap is stretched onto a texture of a power of two: each pixel is read at
        // its centre there.
        GPUTexture* texture = GR_Texture_GetGPUTexture(item.texture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 32);
        std::vector<uint32_t> whole(size_t(texture->width) * size_t(texture->height)), px(36);
        ASSERT_TRUE(GR_D3D_ReadTexturePixels(texture, 0, 0, texture->width, texture->height, whole.data()));
        // Column c of 6 has its centre at (2c + 1) / 12 of the width: on 32 texels, column 0 reads
        // texel 2 and column 5 reads texel 29. The row is divided by 12 before it is multiplied by
        // the width, so that the product is the start of a whole row.
        for (int i = 0; i < 36; ++i)
            px[size_t(i)] = whole[size_t((i / 6 * 2 + 1) * texture->height / 12 * texture->width +
                                         (i % 6 * 2 + 1) * texture->width / 12)];
        const std::vector<uint32_t> want = DataFile_VectorFixturePicture(6, 6, uint32_t(format), format > 1);
        // Every quadrant's colour, and the distance of a texel from one.
        const uint32_t quadrants[4] = {want[7], want[10], want[25], want[28]};
        auto distance = [](uint32_t a, uint32_t b) {
            int d = 0;
            for (int c = 0; c < 24; c += 8) d += std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF));
            return d;
        };
        for (int i = 0; i < 36; ++i) {
            const uint32_t got = px[size_t(i)], w = want[size_t(i)];
            // GIF keeps one clear colour: what is less than half opaque.
            const int alpha = format == 4 ? ((w >> 24) < 128 ? 0 : 255) : int(w >> 24);
            EXPECT_EQ(int(got >> 24), alpha) << "pixel " << i;
            // The colour behind a fully clear pixel does not show, so it is not compared.
            if (alpha == 0) continue;
            // Formats above 2 must match to the bit; 0 to 2 go on to the nearest-colour test.
            if (format > 2) {
                EXPECT_EQ(got & 0xFFFFFFu, w & 0xFFFFFFu) << "pixel " << i;
                continue;
            }
            // The JPEG encodings blur 3 x 3 quadrants: each texel is still nearest its own colour.
            for (uint32_t q : quadrants)
                if ((q & 0xFFFFFFu) != (w & 0xFFFFFFu))
                    EXPECT_LT(distance(got, w), distance(got, q)) << "pixel " << i;
        }
    }
}

TEST_F(VectorSprite, MalformedDataIsRefusedAndTheSpriteStaysAsItWas)
{
    // A case damages either the description before it is written or the bytes after, and a null
    // function is skipped. The page entry case damages nothing: its data is well formed, but a
    // sprite loaded straight from bytes has no page entries to match it.
    struct Case
    {
        const char* name;
        const char* fixture;
        std::function<void(TVectorDesc&)> breakDesc;
        std::function<void(std::vector<uint8_t>&)> breakBytes;
        const char* why;
    };
    auto mesh = [](TVectorDesc& d) -> TVectorMeshDesc& { return d.items[0].subshapes[0].meshes[0]; };
    // The last column is part of the message of the check that has to refuse the data. In the
    // bitmaps fixture a bitmap sits at twice its format, so items[10] has format 5 and items[12]
    // format 6. Bytes 8 and 9 of the written data belong to the item count.
    const Case cases[] = {
        {"cut short", "fills", nullptr, [](auto& b) { b.resize(b.size() / 2); }, "past the end"},
        {"an item count past the data", "fills", nullptr, [](auto& b) { b[8] = 0xFF, b[9] = 0xFF; },
         "the item count is larger than the data"},
        {"a triangle's point", "fills", [&](auto& d) { mesh(d).triangles[4] = 99; }, nullptr,
         "mesh triangles name a point that does not exist"},
        {"a line triangle's point", "fills", [&](auto& d) { mesh(d).lineTriangles[0] = 8; }, nullptr,
         "line triangles name a point that does not exist"},
        {"an edge's point", "fills", [&](auto& d) { mesh(d).fillEdges[1] = 4; }, nullptr,
         "fill edges name a point that does not exist"},
        {"an edge past the offsets", "fills", [&](auto& d) { mesh(d).fillOffsets.resize(4); }, nullptr,
         "fill edges name a point that does not exist"},
        {"a fill style", "fills", [&](auto& d) { mesh(d).fill = 1; }, nullptr,
         "a mesh names a fill style its subshape does not have"},
        {"a line style", "fills", [&](auto& d) { mesh(d).line = -2; }, nullptr,
         "a mesh names a line style its subshape does not have"},
        {"an object's item", "fills", [](auto& d) { d.frames[0].objects[1].item = 4; }, nullptr,
         "an object names an item that does not exist"},
        {"a bitmap fill's bitmap", "fills", [](auto& d) { d.items[3].subshapes[0].fills[0].bitmapId = 2; },
         nullptr, "a bitmap fill names a bitmap that does not exist"},
        {"a colour index", "bitmaps", [](auto& d) { d.items[10].bitmap.table.resize(4); }, nullptr,
         "names a colour its table lacks"},
        {"colour indices cut short", "bitmaps", [](auto& d) { d.items[10].bitmap.image.resize(20); }, nullptr,
         "a colour-mapped bitmap is shorter than its size"},
        {"pixels cut short", "bitmaps", [](auto& d) { d.items[12].bitmap.image.resize(100); }, nullptr,
         "a bitmap is shorter than its size"},
        {"a damaged JPEG", "bitmaps", [](auto& d) { d.items[2].bitmap.image.assign(40, 7); }, nullptr,
         "a bitmap's image cannot be decoded"},
        {"a damaged alpha plane", "bitmaps", [](auto& d) { d.items[4].bitmap.alpha.assign(9, 1); }, nullptr,
         "a bitmap's alpha plane is damaged or short"},
        {"a bitmap of no width", "bitmaps", [](auto& d) { d.items[6].bitmap.width = 0; }, nullptr,
         "a bitmap's size is out of range"},
        {"a page entry the sprite lacks", "pages", nullptr, nullptr, "a bitmap names a page entry"},
        {"masks of no size", "timeline", [](auto& d) { d.maskWidth = 0; }, nullptr,
         "the masks' size is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVectorDesc d = VectorTest_Fixture(c.fixture);
        if (c.breakDesc) c.breakDesc(d);
        std::vector<uint8_t> bytes = DataFile_WriteVector(d);
        if (c.breakBytes) c.breakBytes(bytes);
        CSprite s;
        // A good sprite, 32 wide with one item, is loaded first; the refused load must leave it in
        // place, which the last checks of the loop read back.
        ASSERT_TRUE(VectorTest_Load(s, VectorTest_Fixture("version4")));
        m_console.m_text.clear();
        EXPECT_FALSE(s.LoadVectorData(bytes.data(), bytes.size(), 0, 0));
        // The reason is searched for from the refusal onwards, so text printed before it cannot
        // count as a match.
        const size_t refused = m_console.m_text.find("Vector sprite data refused: ");
        ASSERT_NE(refused, std::string::npos) << m_console.m_text;
        EXPECT_NE(m_console.m_text.find(c.why, refused), std::string::npos) << m_console.m_text;
        EXPECT_EQ(s.m_width, 32);
        ASSERT_NE(s.VectorData(), nullptr);
        EXPECT_EQ(s.VectorData()->items.size(), 1u);
    }
}

TEST_F(VectorSprite, MaskRunsPastTheEndAreCutOff)
{
    TVectorDesc d = VectorTest_Fixture("timeline");
    const std::vector<uint8_t> first = d.masks[0];
    // A mask of 48 x 48 takes 2304 pixels, and 5000 more follow them here. Reading must stop at
    // the mask's size and still find where the next mask begins, hence the count of 4 and the
    // comparison with the mask as it was before.
    d.masks[0].insert(d.masks[0].end(), 5000, 1);
    CSprite s;
    ASSERT_TRUE(VectorTest_Load(s, d, 24, 24));
    ASSERT_EQ(s.MaskCount(), 4);
    const uint8_t* mask = s.GetMask(0);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 48 * 48), first);
}

TEST_F(VectorSprite, MeshesPastThePointBuffersAreSkippedAndDrawingGoesOn)
{
    TVectorDesc d = VectorTest_Fixture("version4");
    TVectorMeshDesc& big = d.items[0].subshapes[0].meshes[0];
    // Two floats make a point, so this is 65537 points, one more than a 16-bit index can tell
    // apart.
    big.points.assign(2 * 65537, 100.0f);
    // The edge data goes too, so that the number of points is what gets this mesh skipped.
    big.fillOffsets.clear(), big.fillEdges.clear();
    const size_t bar = d.items[0].subshapes[0].meshes[1].triangles.size();
    d.version = 7;
    CSprite s;
    ASSERT_TRUE(VectorTest_Load(s, d));
    ClearRecord();
    s.DrawVector(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_NE(m_console.m_text.find("SWF subshape has too many verts!!\n"), std::string::npos);
    // The second mesh is still drawn, with one vertex per triangle index, and nothing of the
    // first.
    EXPECT_EQ(Vertices(Draws()), int(bar));
    // Edge offsets past the buffer skip a mesh only when edges are drawn.
    TVectorDesc e = VectorTest_Fixture("fills");
    TVectorMeshDesc& edged = e.items[0].subshapes[0].meshes[0];
    edged.fillOffsets.resize(2 * 65537, 0.25f);
    CSprite t;
    ASSERT_TRUE(VectorTest_Load(t, e));
    // The mesh has 65537 offset pairs now, but its points are unchanged. With anti-aliasing off
    // the offsets are not needed and nothing is reported; with it on the message appears, and the
    // sprite's other meshes are still drawn.
    for (bool aa : {false, true}) {
        Test_CallBuiltin("draw_enable_swf_aa", {Test_Real(aa)});
        m_console.m_text.clear();
        ClearRecord();
        t.DrawVector(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(m_console.m_text.find("SWF subshape has too many aa verts!!\n") != std::string::npos, aa);
        EXPECT_GT(Vertices(Draws()), 0);
    }
}

// A clip object counts itself into the stencil, the objects of its depths draw where it is
// counted, it is counted out again before the first deeper object, and the states come back.
TEST_F(VectorSprite, ClipObjectsWorkThroughTheStencil)
{
    CSprite s;
    ASSERT_TRUE(VectorTest_Load(s, VectorTest_Fixture("timeline"), 24, 24));
    g_GPUState.SetRenderState(24, 15);
    // The copy is taken after state 24 is set, so the comparison at the end asks for the caller's
    // own values back.
    uint32_t before[36];
    for (int i = 0; i < 36; ++i) before[i] = g_GPUState.GetRenderState(i);
    ClearRecord();
    s.DrawVector(1, 24, 24, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<TNullGpuDraw> draws = Draws();
    std::vector<std::string> steps;
    for (const TNullGpuDraw& d : draws) {
        const TGpuDepthStencilState& st = d.depth;
        // Names a draw by its stencil setup. The mask passes write no colour and change the count
        // where they draw; clipped draws write colour where the count equals 1, that is inside the
        // one mask. A setup that fits none of these becomes "other" and fails the comparison
        // below.
        const char* step = !st.stencilEnable                                                      ? "free"
                           : st.stencilPass == 7 && st.stencilFunc == 8 && !d.blend.writeMask     ? "mask in"
                           : st.stencilPass == 8 && st.stencilFunc == 8 && !d.blend.writeMask     ? "mask out"
                           : st.stencilFunc == 3 && st.stencilRef == 1 && d.blend.writeMask == 15 ? "clipped"
                                                                                                  : "other";
        // Repeats are folded together, so the list shows the order of the steps and not how many
        // draws each took.
        if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"mask in", "clipped", "mask out", "free"}));
    for (int i = 0; i < 36; ++i) EXPECT_EQ(g_GPUState.GetRenderState(i), before[i]) << "state " << i;
}

TEST_F(VectorSprite, EdgesFadeOutOverAPixelWithAntiAliasing)
{
    CSprite s;
    ASSERT_TRUE(VectorTest_Load(s, VectorTest_Fixture("version4")));
    TVectorDesc d = VectorTest_Fixture("fills");
    // Cut down to the square alone, so that the smallest and largest x found below are its own.
    // The load that follows replaces the version4 data already in the sprite.
    d.items.resize(1), d.items[0].subshapes.resize(1);
    d.frames[0].objects.resize(1);
    ASSERT_TRUE(VectorTest_Load(s, d));
    for (float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        Test_CallBuiltin("draw_enable_swf_aa", {Test_Real(1)});
        ClearRecord();
        s.DrawVector(0, 0, 0, 100, 100, scale, scale, 0, 0xFFFFFF, 1);
        const std::vector<TVertex> v = Points(Draws());
        // The square from 6 to 28 and its outline 2 wide: the outer edge ends a pixel out.
        float minX = 1e9f, maxOuter = 0;
        for (const TVertex& p : v) {
            minX = std::min(minX, p.x);
            // Vertices of alpha 0 are where the fade ends, so the outer edge is looked for among
            // those.
            if ((p.colour >> 24) == 0) maxOuter = std::max(maxOuter, p.x);
        }
        EXPECT_NEAR(minX, 100 + 5 * scale - 1, 0.05f);
        EXPECT_NEAR(maxOuter, 100 + 29 * scale + 1, 0.05f);
    }
}

TEST_F(VectorSprite, TilingAlongOneAxisDrawsOneRow)
{
    CSprite s;
    ASSERT_TRUE(VectorTest_Load(s, VectorTest_Fixture("version4"), 16, 16));
    ClearRecord();
    s.DrawVectorTiled(0, 5, 40, 1, 1, true, false, 0, 0, 100, 300, 0xFFFFFF, 1);
    const std::vector<TVertex> v = Points(Draws());
    // Columns at 5, 37, 69, 101 and 133: ceil(100 / 32) + 1 of them, 18 vertices each.
    EXPECT_EQ(v.size(), 5u * 18u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const TVertex& p : v) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // The shape covers 2 to 30 of its 32 pixels and the origin is 16, so a tile placed at x spans
    // x - 14 to x + 14: from -9 for the first column to 147 for the last.
    EXPECT_NEAR(minX, 5 - 16 + 2, 0.5f);
    EXPECT_NEAR(maxX, 133 + 14, 0.5f);
    EXPECT_GE(minY, 40 - 16.0f);
    EXPECT_LE(maxY, 40 + 16.0f);
    ClearRecord();
    // At an x scale of 0 a tile has no width, so no number of columns would fill the area; the
    // call must return without drawing.
    s.DrawVectorTiled(0, 5, 40, 0, 1, true, true, 0, 0, 100, 300, 0xFFFFFF, 1);
    EXPECT_TRUE(Draws().empty());
}

// draw_shape and collision_shape through the built-ins on a sprite added from a ".zvs" file.
TEST_F(VectorSprite, ShapeBuiltinsDrawAndTestTheShapesById)
{
    const std::string area = Test_TempDir("vector shapes") + "/";
    // Relative names are looked up under this prefix, so sprite_add can be given a bare file name.
    // The prefix is global and is cleared at the end of the test.
    Runner_SetSavePrePend(area);
    // The ending is in capitals here, and the sprite must still come out as a vector one.
    ASSERT_TRUE(Test_WriteFile(area + "fills.ZVS", DataFile_WriteVector(VectorTest_Fixture("fills"))));
    const CValueHolder added = Test_CallBuiltin(
        "sprite_add",
        {Test_Str("fills.ZVS"), Test_Real(1), Test_Real(0), Test_Real(0), Test_Real(32), Test_Real(32)});
    const double sprite = added.Get()->m_real;
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(Sprite_Data(int(sprite))->m_kind, kSpriteKindVector);
    EXPECT_EQ(Sprite_Data(int(sprite))->m_xorigin, 32);
    struct Case
    {
        double shape, x, y, angle, xs, ys, px, py;
        bool hit;
    };
    // A point is taken back through position, angle and scale into the shape's own coordinates;
    // the sprite's origin of (32, 32) plays no part. (110, 110) becomes (10, 10), inside the
    // square, and at scale 2 (150, 150) becomes (25, 25). With the shape turned by 90, (110, 80)
    // lies 10 right and 20 up of its position, which is (20, 10) in the shape, while (110, 110)
    // becomes (-10, 10) and misses.
    const Case cases[] = {
        {1, 100, 100, 0, 1, 1, 110, 110, true},  // the red square, 6..28
        {1, 100, 100, 0, 1, 1, 103, 110, false},
        {1, 100, 100, 0, 1, 1, 150, 110, true},  // its second subshape, the gradient bar
        {1, 100, 100, 0, 2, 2, 150, 150, true},
        {1, 100, 100, 90, 1, 1, 110, 80, true},  // turned counter-clockwise
        {1, 100, 100, 90, 1, 1, 110, 110, false},
        {2, 0, 0, 0, 1, 1, 16, 46, true},    // the disc
        {9, 0, 0, 0, 1, 1, 4, 4, false},     // a bitmap, not a shape
        {42, 0, 0, 0, 1, 1, 10, 10, false},  // no such item
    };
    for (const Case& c : cases) {
        const CValueHolder r =
            Test_CallBuiltin("collision_shape", {Test_Real(sprite), Test_Real(c.shape), Test_Real(c.x),
                                                 Test_Real(c.y), Test_Real(c.angle), Test_Real(c.xs),
                                                 Test_Real(c.ys), Test_Real(c.px), Test_Real(c.py)});
        // The answer is a bool for a miss, a bitmap and an unknown id as well.
        EXPECT_EQ(r.Get()->Kind(), VALUE_BOOL);
        EXPECT_EQ(r.Get()->m_i64 != 0, c.hit) << c.shape << " at " << c.px << "," << c.py;
    }
    // A sequence: the disc as a mask, the square drawn inside it; the states come back after.
    const uint32_t saved = g_GPUState.GetRenderState(25);
    // An id of -1 opens a sequence and -2 closes it. The disc is given depth 1 and a clip of 2, so
    // it masks the square at depth 2.
    auto shape = [&](double id, double depth, double clip) {
        Test_CallBuiltin("draw_shape", {Test_Real(sprite), Test_Real(id), Test_Real(depth), Test_Real(clip),
                                        Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(1), Test_Real(0),
                                        Test_Real(0xFFFFFF), Test_Real(0), Test_Real(1)});
    };
    ClearRecord();
    shape(-1, 0, 0);
    shape(2, 1, 2);
    shape(1, 2, 0);
    // An unknown id inside a sequence draws nothing and leaves the mask as it is, so it adds no
    // step to the list below.
    shape(42, 2, 0);
    shape(-2, 0, 0);
    std::vector<int> passes;
    for (const TNullGpuDraw& d : Draws()) {
        // Packs the pass operation and the function into two digits, with 0 for a draw without the
        // stencil. No 0 is expected, so nothing of the sequence may be drawn outside it.
        const int pass = d.depth.stencilEnable ? int(d.depth.stencilPass * 10 + d.depth.stencilFunc) : 0;
        if (passes.empty() || passes.back() != pass) passes.push_back(pass);
    }
    // Counted in (increment, always), clipped (keep, equal), counted out (decrement, always).
    EXPECT_EQ(passes, (std::vector<int>{78, 13, 88}));
    EXPECT_EQ(g_GPUState.GetRenderState(25), saved);
    // Made at this point so that it holds the error of the next call alone.
    CErrorRecorder errors;
    Test_CallBuiltin("collision_shape",
                     {Test_Real(999), Test_Real(1), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(1),
                      Test_Real(1), Test_Real(0), Test_Real(0)});
    EXPECT_EQ(errors.Text(), "Trying to draw non-existing sprite.");
    Runner_SetSavePrePend("");
}

// sprite_set_precise turns precise collisions on only for a vector sprite whose data carries
// masks; off and on again, the masks stay.
TEST_F(VectorSprite, PreciseCollisionsNeedTheDataMasks)
{
    const std::string area = Test_TempDir("vector_precise") + "/";
    Runner_SetSavePrePend(area);
    double added[2] = {-1, -1};
    // By the fixture table above, bitmaps has no masks and fills has one, so the first sprite must
    // refuse precise collisions and the second accept them.
    const char* const names[2] = {"bitmaps", "fills"};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(
            Test_WriteFile(area + names[k] + ".zvs", DataFile_WriteVector(VectorTest_Fixture(names[k]))));
        const CValueHolder r =
            Test_CallBuiltin("sprite_add", {Test_Str((std::string(names[k]) + ".zvs").c_str()), Test_Real(1),
                                            Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)});
        added[k] = r.Get()->m_real;
        ASSERT_GE(added[k], 0);
    }
    {
        // The inner scope ends this recorder before the next one is made, so the empty text
        // expected at the end speaks for the second sprite alone.
        CErrorRecorder errors;
        Test_CallBuiltin("sprite_set_precise", {Test_Real(added[0]), Test_Real(1)});
        EXPECT_EQ(errors.Text(),
                  "sprite_set_precise: can't set precise collision on vector sprite with no collision masks "
                  "generated");
        EXPECT_FALSE(Sprite_Data(int(added[0]))->m_precise);
    }
    CErrorRecorder errors;
    const CSprite* fills = Sprite_Data(int(added[1]));
    // The fills sprite is precise from its load, so it is switched off first. Switching on again
    // needs the masks, which is why switching off must not drop them.
    Test_CallBuiltin("sprite_set_precise", {Test_Real(added[1]), Test_Real(0)});
    EXPECT_FALSE(fills->m_precise);
    Test_CallBuiltin("sprite_set_precise", {Test_Real(added[1]), Test_Real(1)});
    EXPECT_TRUE(fills->m_precise);
    EXPECT_EQ(fills->MaskCount(), 1);
    EXPECT_EQ(errors.Text(), "");
    Runner_SetSavePrePend("");
}
