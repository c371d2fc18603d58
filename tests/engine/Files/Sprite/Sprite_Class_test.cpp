// The sprite resource: records of the data file, textures and page entries, and sprites
// built at run time from images, strips, bitmaps and other sprites.
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Main/QuillbornM.h"
#include "Platform/TBitmap.h"
#include "datafile/DataFile_VectorFixtures.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Images.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
class SpriteBuild : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        Sprite_Free();
        GR_D3D_SetMaxTextureSize(16384);
        TXTR_SetPixelLimits(TTexturePixelLimits{});
        GpuNullEngineTest::TearDown();
    }
};

std::vector<uint32_t> SpriteClassTest_Ramp(int w, int h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i);
    return px;
}
}  // namespace

TEST(SpriteRecord, ExtendedRecordsOfEveryKind)
{
    // The vector record carries the generated "version4" shapes.
    TVectorDesc vector;
    ASSERT_TRUE(DataFile_VectorFixture("version4", vector));
    const std::string shapes = Test_TempDir("extended_records") + "/shapes.zvs";
    ASSERT_TRUE(Test_WriteFile(shapes, DataFile_WriteVector(vector)));
    CLoadedFile file(
        "gen8 bv=15 major=2\ntpag 0 0 8 8 0 0 8 8 8 8 0\n"
        "sprite three width=32 height=32 xorigin=16 yorigin=16 extended=1 frames=0,0,0 masks=3\n"
        "sprite shared width=32 height=32 xorigin=16 yorigin=16 extended=1 frames=0,0,0 masks=1\n"
        "sprite shape width=8 height=8 extended=1 kind=1 frames=0,0 vector=" +
        shapes +
        "\n"
        "sprite bones width=8 height=8 extended=1 kind=2\n"
        "sprite old width=8 height=8 frames=0\n");
    g_loader.version2 = true;
    GpuRecordingConsole console;
    tagIConsole* saved = g_debugConsole;
    g_debugConsole = &console;
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    g_debugConsole = saved;
    g_loader.version2 = false;
    EXPECT_TRUE(Sprite_Data(0)->m_perFrameMasks);
    EXPECT_EQ(Sprite_Data(0)->m_cullRadius, 23);  // ceil(22.63)
    EXPECT_FALSE(Sprite_Data(1)->m_perFrameMasks);
    const CSprite* shape = Sprite_Data(2);
    EXPECT_EQ(shape->m_kind, kSpriteKindVector);
    EXPECT_EQ(shape->m_pageOffsets.size(), 2u);
    EXPECT_EQ(shape->m_numFrames, 1);
    EXPECT_EQ(shape->GetTexture(0), -1);
    const CSprite* bones = Sprite_Data(3);
    EXPECT_EQ(bones->m_numFrames, kSpriteSkeletonFrames);
    // A skeleton record without texts: reported with the reader's reason, and still read.
    const std::string bar(77, '!');
    EXPECT_NE(
        console.m_text.find(bar + "\n" + bar + "\nSpine Error Detected: bones - the atlas has no page\n" +
                            bar + "\n" + bar + "\n"),
        std::string::npos)
        << console.m_text;
    EXPECT_EQ(bones->m_kind, kSpriteKindSkeletal);
    ASSERT_NE(bones->m_skeleton, nullptr);
    EXPECT_FALSE(bones->m_skeleton->IsValid());
    const CSprite* old = Sprite_Data(4);
    EXPECT_EQ(old->m_kind, kSpriteKindBitmap);
    EXPECT_EQ(old->m_playbackSpeed, 30.0f);
    EXPECT_EQ(old->m_speedType, 0);
    Sprite_Free();
}

TEST_F(SpriteBuild, TexturesEntriesAndFrameWrapping)
{
    CSprite s;
    const std::vector<uint32_t> px = SpriteClassTest_Ramp(40, 10);
    ASSERT_TRUE(s.LoadFromPixels(px.data(), 40, 10, 2, false, false, false, 0, 0, true));
    ASSERT_EQ(s.m_numFrames, 2);
    const TPageEntry* e = s.GetPageEntry(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::vector<int>{e->x, e->y, e->w, e->h, e->xOffset, e->yOffset, e->cropWidth, e->cropHeight,
                                e->originalWidth, e->originalHeight}),
              (std::vector<int>{0, 0, 20, 10, 0, 0, 20, 10, 20, 10}));
    EXPECT_TRUE(GR_Texture_Exists(e->tp));
    EXPECT_EQ(s.GetTexture(-1), reinterpret_cast<intptr_t>(s.GetPageEntry(1)));
    // The second frame's texture holds the strip's right half.
    uint32_t first = 0;
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(GR_Texture_GetGPUTexture(e->tp), 0, 0, 1, 1, &first));
    EXPECT_EQ(first, px[20]);
    const int texture = e->tp;
    s.Reset();
    EXPECT_FALSE(GR_Texture_Exists(texture));  // freed with the sprite's frames
    EXPECT_EQ(s.GetTexture(0), -1);
}

TEST_F(SpriteBuild, StripsAreCutIntoEqualFrames)
{
    struct Case
    {
        int frames, wantFrames, wantWidth;
    };
    const Case cases[] = {{3, 3, 33}, {0, 1, 100}, {-4, 1, 100}, {100, 100, 1}};
    const std::vector<uint32_t> px = SpriteClassTest_Ramp(100, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        CSprite s;
        ASSERT_TRUE(s.LoadFromPixels(px.data(), 100, 20, c.frames, false, false, false, 0, 0, true));
        EXPECT_EQ(s.m_numFrames, c.wantFrames);
        EXPECT_EQ(s.m_width, c.wantWidth);
        EXPECT_EQ(s.m_height, 20);
        EXPECT_EQ(s.GetBitmap(s.m_numFrames - 1)->At(0, 0), px[size_t((c.wantFrames - 1) * c.wantWidth)]);
    }
}

// A failed decode leaves the sprite as it was, and each format falls back to the next.
TEST_F(SpriteBuild, ImageBytesByTheirFirstBytesWithFallbacks)
{
    CSprite s;
    const std::vector<uint32_t> px = SpriteClassTest_Ramp(4, 2);
    ASSERT_TRUE(s.LoadFromPixels(px.data(), 4, 2, 1, false, false, false, 0, 0, true));
    const std::vector<uint8_t> png = Test_EncodeRGBA(6, 3, SpriteClassTest_Ramp(6, 3));
    TTestGifImage image;
    image.width = 2, image.height = 1, image.raster = {0, 1};
    const std::vector<uint8_t> gif = Test_EncodeGIF(2, 1, {0, 0, 0, 255, 255, 255}, {image});
    const std::vector<uint8_t> jpeg = Test_EncodeJPEG(8, 8, 1, std::vector<uint8_t>(64, 9));
    std::vector<uint8_t> notJpeg = {0xFF, 0xD8, 0xFF, 0, 0, 0, 0};
    std::vector<uint8_t> jpegLookingPng = png;
    jpegLookingPng.insert(jpegLookingPng.begin(), {0xFF, 0xD8, 0xFF});  // fails as JPEG, then as PNG
    std::vector<uint8_t> brokenGif = gif;
    brokenGif.resize(12);
    std::vector<uint8_t> brokenPng = png;
    brokenPng.resize(png.size() / 2);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool ok;
        int width;
    };
    const Case cases[] = {{"png", png, true, 6},
                          {"gif", gif, true, 2},
                          {"jpeg", jpeg, true, 8},
                          {"FF D8 FF that is nothing", notJpeg, false, 0},
                          {"FF D8 FF then a PNG", jpegLookingPng, false, 0},
                          {"cut gif", brokenGif, false, 0},
                          {"cut png", brokenPng, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = s.m_width;
        EXPECT_EQ(s.LoadFromImageBytes(c.bytes.data(), c.bytes.size(), 1, false, false, false, 0, 0, true),
                  c.ok);
        EXPECT_EQ(s.m_width, c.ok ? c.width : before);
    }
}

TEST_F(SpriteBuild, AFrameLargerThanTheLargestTextureIsRefused)
{
    GR_D3D_SetMaxTextureSize(16);
    CSprite s;
    const std::vector<uint32_t> px = SpriteClassTest_Ramp(40, 8);
    EXPECT_FALSE(s.LoadFromPixels(px.data(), 40, 8, 1, false, false, false, 0, 0, true));
    EXPECT_EQ(s.m_numFrames, 0);
    EXPECT_NE(m_console.m_text.find("40 x 8 frame is larger than the largest texture (16)"),
              std::string::npos);
    EXPECT_TRUE(s.LoadFromPixels(px.data(), 40, 8, 4, false, false, false, 0, 0, true));  // frames of 10 x 8
}

// The stored sprites' images share a pixel budget: a load past it, or past the budget of one
// image, is refused and leaves the sprite and the others as they were; reloading a sprite
// does not count the image it gives up.
TEST_F(SpriteBuild, ImagesPastThePixelCapsAreRefused)
{
    TXTR_SetPixelLimits({400, 1000});
    const int a = Sprite_AddEmpty(), b = Sprite_AddEmpty();
    const std::vector<uint32_t> px = SpriteClassTest_Ramp(40, 10);
    ASSERT_TRUE(Sprite_Data(a)->LoadFromPixels(px.data(), 40, 10, 1, false, false, false, 0, 0, true));
    ASSERT_TRUE(Sprite_Data(b)->LoadFromPixels(px.data(), 40, 10, 1, false, false, false, 0, 0, true));
    const std::vector<uint32_t> tall = SpriteClassTest_Ramp(20, 21);
    EXPECT_FALSE(
        Sprite_Data(b)->LoadFromPixels(tall.data(), 20, 21, 1, false, false, false, 0, 0, true));  // 420
    EXPECT_NE(m_console.m_text.find("20 x 21 image brings the sprites to 820 pixels"), std::string::npos)
        << m_console.m_text;
    const int c = Sprite_AddEmpty();
    const std::vector<uint32_t> more = SpriteClassTest_Ramp(30, 10);
    EXPECT_FALSE(
        Sprite_Data(c)->LoadFromPixels(more.data(), 30, 10, 1, false, false, false, 0, 0, true));  // 1100
    EXPECT_EQ(Sprite_Data(c)->m_numFrames, 0);
    EXPECT_EQ(Sprite_Data(b)->m_width, 40);
    EXPECT_TRUE(
        Sprite_Data(b)->LoadFromPixels(more.data(), 30, 10, 1, false, false, false, 0, 0, true));  // 700
    EXPECT_EQ(Sprite_Data(b)->m_width, 30);
}

// The data file's texture pages count against the same total: with a 16 x 16 page loaded, a
// total of 300 leaves room for a 4 x 4 image but not for an 8 x 8 one, until the pages go.
TEST_F(SpriteBuild, TheDataFilesTexturePagesCountAgainstThePixelCap)
{
    CLoadedFile file("txtr flags=0 raw=16x16 fill=0xFFFFFFFF\n");
    ASSERT_TRUE(TXTR_Load(file.Payload("TXTR"), file.Length("TXTR"), file.Image(), file.Bytes().size()));
    TXTR_SetPixelLimits({400, 300});
    const int s = Sprite_AddEmpty();
    const std::vector<uint32_t> small = SpriteClassTest_Ramp(4, 4), large = SpriteClassTest_Ramp(8, 8);
    EXPECT_TRUE(Sprite_Data(s)->LoadFromPixels(small.data(), 4, 4, 1, false, false, false, 0, 0, true));
    EXPECT_FALSE(Sprite_Data(s)->LoadFromPixels(large.data(), 8, 8, 1, false, false, false, 0, 0, true));
    EXPECT_NE(m_console.m_text.find("8 x 8 image brings the sprites to 320 pixels"), std::string::npos)
        << m_console.m_text;
    for (int i = 0; i < TXTR_Count(); ++i) GR_Texture_Free(TXTR_GetTextureId(i));
    TXTR_Free();
    EXPECT_TRUE(Sprite_Data(s)->LoadFromPixels(large.data(), 8, 8, 1, false, false, false, 0, 0, true));
}

TEST_F(SpriteBuild, FramesFromBitmapsMergesAndAlpha)
{
    const uint32_t big[64 * 64] = {};
    const uint32_t small[2] = {0xFF0000FFu, 0xFF00FF00u};
    const std::unique_ptr<TBitmap> grab64(BitmapLoader(big, 64, 64).GetImage(0));
    const std::unique_ptr<TBitmap> grab2(BitmapLoader(small, 2, 1).GetImage(0));
    CSprite s;
    s.AddFromBitmap(*grab64, false, false, true);
    EXPECT_EQ(s.m_width, 64);
    s.AddFromBitmap(*grab2, false, false, true);
    ASSERT_EQ(s.m_numFrames, 2);
    // Stretched to 64 x 64 by nearest pixels.
    EXPECT_EQ(s.GetBitmap(1)->At(31, 40), small[0]);
    EXPECT_EQ(s.GetBitmap(1)->At(32, 0), small[1]);
    CSprite other;
    other.CreateFromBitmap(*grab2, false, false, false, true, 0, 0, false);
    ASSERT_TRUE(s.Merge(other));
    EXPECT_EQ(s.m_numFrames, 3);
    EXPECT_EQ(s.GetBitmap(2)->GetWidth(), 64);
    EXPECT_TRUE(s.SetAlphaFromSprite(other));
    EXPECT_EQ(s.GetBitmap(0)->At(0, 0) >> 24, 0u);  // frame 0 of black: no brightness
    // A sprite that holds no bitmaps takes no merge: the error is reported (and recorded here,
    // so that it ends no game).
    CErrorRecorder errors;
    CSprite empty;
    EXPECT_FALSE(empty.Merge(other));
    EXPECT_EQ(errors.Text(), "sprite_merge() requires the destination sprite to have been duplicated");
}

// A copy of a sprite of the data file draws from the same entries without bitmaps; a
// duplicate gets frames of its own, read back from the page.
TEST_F(SpriteBuild, CopiesOfDataFileSprites)
{
    CLoadedFile file(
        "gen8 bv=15\ntpag 2 0 4 4 0 0 4 4 4 4 0\ntxtr raw=8x4 fill=0xFF336699\n"
        "sprite page width=4 height=4 frames=0\n");
    ASSERT_TRUE(TPAG_Load(file.Payload("TPAG"), file.Length("TPAG"), file.Image(), file.Bytes().size()));
    ASSERT_TRUE(TXTR_Load(file.Payload("TXTR"), file.Length("TXTR"), file.Image(), file.Bytes().size()));
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    Sprite_InitTextures();
    const CSprite* page = Sprite_Data(0);
    CSprite copy;
    copy.Assign(*page);
    EXPECT_EQ(copy.GetPageEntry(0), page->GetPageEntry(0));
    EXPECT_EQ(copy.BitmapCount(), 0);
    const int duplicate = Sprite_Duplicate(0);
    const CSprite* own = Sprite_Data(duplicate);
    ASSERT_EQ(own->BitmapCount(), 1);
    EXPECT_EQ(own->GetBitmap(0)->At(1, 1), 0xFF336699u);
    EXPECT_NE(own->GetPageEntry(0), page->GetPageEntry(0));
    EXPECT_EQ(own->GetPageEntry(0)->cropWidth, 4);
    Sprite_Free();
    TXTR_Free();
}

// A frame's entry follows what the sprite and the page table hold now: an offset changed by
// hand, the entries read again from another file, and the entries freed.
TEST_F(SpriteBuild, AFramesEntryFollowsItsOffsetAndThePageTable)
{
    std::vector<std::unique_ptr<CLoadedFile>> files;
    const auto load = [&files](const char* pages) {
        files.push_back(std::make_unique<CLoadedFile>(
            std::string("gen8 bv=15\n") + pages +
            "txtr raw=8x8 fill=0xFF336699\nsprite two width=4 height=4 frames=0,1\n"));
        CLoadedFile& file = *files.back();
        EXPECT_TRUE(TPAG_Load(file.Payload("TPAG"), file.Length("TPAG"), file.Image(), file.Bytes().size()));
        EXPECT_TRUE(TXTR_Load(file.Payload("TXTR"), file.Length("TXTR"), file.Image(), file.Bytes().size()));
        EXPECT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    };
    load("tpag 0 0 4 4 0 0 4 4 4 4 0\ntpag 4 0 2 2 1 1 2 2 4 4 0\n");
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->m_pageOffsets.size(), 2u);
    ASSERT_NE(s->GetPageEntry(0), nullptr);
    EXPECT_EQ(s->GetPageEntry(0)->cropWidth, 4);
    EXPECT_EQ(s->GetPageEntry(1)->cropWidth, 2);
    std::swap(s->m_pageOffsets[0], s->m_pageOffsets[1]);
    EXPECT_EQ(s->GetPageEntry(0)->cropWidth, 2);
    EXPECT_EQ(s->GetPageEntry(1)->cropWidth, 4);
    std::swap(s->m_pageOffsets[0], s->m_pageOffsets[1]);
    // The same offsets name other entries in the file read now.
    const std::vector<uint32_t> offsets = s->m_pageOffsets;
    Sprite_Free();
    load("tpag 0 0 3 3 0 0 3 3 4 4 0\ntpag 4 0 1 1 1 1 1 1 4 4 0\n");
    s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->m_pageOffsets, offsets);
    EXPECT_EQ(s->GetPageEntry(0)->cropWidth, 3);
    TXTR_Free();
    EXPECT_EQ(s->GetPageEntry(0), nullptr);
    EXPECT_EQ(s->GetPageEntry(1), nullptr);
}

// Files in the save area through the registry: a strip becomes frames, and a damaged file or
// one too large for a texture makes no sprite, with the game going on.
TEST_F(SpriteBuild, TheRegistryLoadsImageFilesFromTheSaveArea)
{
    const std::string area = Test_TempDir("sprite files") + "/";
    Runner_SetSavePrePend(area);
    std::vector<uint32_t> strip(8 * 2);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = 0xFF000000u | uint32_t(i % 8 / 4 + 1);
    const std::vector<uint8_t> png = Test_EncodeRGBA(8, 2, strip);
    std::vector<uint8_t> damaged = png;
    damaged.resize(40);
    const std::vector<uint8_t> wide = Test_EncodeRGBA(64, 1, std::vector<uint32_t>(64, 0xFFFFFFFFu));
    ASSERT_TRUE(Test_WriteFile(area + "strip.png", png));
    ASSERT_TRUE(Test_WriteFile(area + "damaged.png", damaged));
    ASSERT_TRUE(Test_WriteFile(area + "wide.png", wide));
    const int index = Sprite_Add("strip.png", 2, false, false, false, true, 1, 1);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_numFrames, 2);
    EXPECT_EQ(s->m_width, 4);
    EXPECT_EQ(s->GetBitmap(1)->At(0, 0), 0xFF000002u);
    EXPECT_STREQ(s->m_name, Sprite_Name(index));
    const int count = Sprite_Count();
    EXPECT_EQ(Sprite_Add("damaged.png", 1, false, false, false, true, 0, 0), -1);
    GR_D3D_SetMaxTextureSize(32);
    EXPECT_EQ(Sprite_Add("wide.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), count);
    EXPECT_NE(m_console.m_text.find("wide.png: a 64 x 1 frame is larger than the largest texture (32)"),
              std::string::npos)
        << m_console.m_text;
    EXPECT_TRUE(Sprite_Replace(index, "wide.png", 2, false, false, false, true, 0, 0));  // two frames of 32
    Runner_SetSavePrePend("");
}
