/*
 * Builds small data files in memory, loads their page (TPAG) and texture (TXTR) chunks, and checks
 * the resulting ids, sizes and messages. Most tests start from one file with two textures, change
 * a word or field of it, and load it again. Pages refer to textures by index in the file, and
 * loading replaces that index with the id of the texture made. The last test calls the texture
 * reader directly, to see the reason it gives and to count the textures left alive after a
 * refusal.
 */
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_TextureFile.h"

#include <functional>
#include <string>
#include <vector>

namespace {
class TextureChunks : public GpuNullEngineTest
{
protected:
    // The chunk tables are released first, while the engine set up by the base fixture has not yet
    // been taken down.
    void TearDown() override
    {
        TXTR_Free();
        GpuNullEngineTest::TearDown();
    }
    // Texture 0 is a raw 4 x 2 image and texture 1 a 6 x 3 PNG. The last field of a page is its
    // texture index, and the two are crossed (page 0 uses texture 1), so a loader that matched
    // pages to textures by position would fail. Fields changed afterwards reach the bytes only
    // through another Build().
    TTextureTestFile TwoTextures()
    {
        TTextureTestFile f;
        f.textures.push_back(Test_Texture(DataFile_MakeRawImage(4, 2, 0xFF0000FFu)));
        f.textures.push_back(
            Test_Texture(GpuGolden_EncodePng(std::vector<uint32_t>(6 * 3, 0xFF00FF00u), 6, 3), 1));
        f.pages.push_back({0, 0, 4, 2, 0, 0, 4, 2, 4, 2, 1});
        f.pages.push_back({1, 1, 2, 1, 0, 0, 2, 1, 2, 1, 0});
        f.Build();
        return f;
    }
};

TEST_F(TextureChunks, PagesPointAtTheTexturesMadeFromBothImageKinds)
{
    TTextureTestFile f = TwoTextures();
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(TPAG_Count(), 2);
    const int raw = TXTR_GetTextureId(0), png = TXTR_GetTextureId(1);
    EXPECT_EQ(TPAG_Get(0)->tp, png);
    EXPECT_EQ(TPAG_Get(1)->tp, raw);
    EXPECT_EQ(GR_Texture_GetSlot(raw)->width, 4);
    EXPECT_EQ(GR_Texture_GetSlot(png)->width, 6);
    EXPECT_EQ(GR_Texture_GetSlot(png)->height, 3);
    // Flag bit 0 asks for full-size decoding of a PNG.
    EXPECT_TRUE(GR_Texture_GetGPUTexture(png)->flags & kTexFlagFullSize);
    EXPECT_EQ(TPAG_Get(1)->x, 1);
    EXPECT_EQ(TPAG_Get(2), nullptr);
    // The chunk starts with its count, then one offset per entry: +4 holds entry 0 and +8 entry 1.
    // The lookup needs the exact start of an entry, so one byte further finds nothing.
    const uint32_t second = f.Word(f.tpag.offset + 8);
    EXPECT_EQ(TPAG_FindByOffset(second), TPAG_Get(1));
    EXPECT_EQ(TPAG_FindByOffset(second + 1), nullptr);
}

TEST_F(TextureChunks, VersionTwoRecordsCarryAnExtraWord)
{
    TTextureTestFile f = TwoTextures();
    // The bytes are laid out again with the extra word, and the flag is set before loading so that
    // the reader expects the same layout.
    f.Build(true);
    g_GR_Version2Project = true;
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(GR_Texture_GetSlot(TXTR_GetTextureId(1))->width, 6);
}

TEST_F(TextureChunks, PageWithAnUnknownTextureIndexIsLeftAsItIs)
{
    TTextureTestFile f = TwoTextures();
    // Only indices 0 and 1 exist. The load still succeeds, with a message, and tp keeps the 7 from
    // the file.
    f.pages[0].texture = 7;
    f.Build();
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(TPAG_Get(0)->tp, 7);
    EXPECT_NE(m_console.m_text.find("what!!!!\n"), std::string::npos);
}

TEST_F(TextureChunks, DamagedChunksAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(TTextureTestFile&)> breakIt;
        bool tpag;  // which reader must refuse
        const char* message;
    };
    // Each case overwrites one word: the count at the chunk's start, an entry in the offset list
    // behind it, or the second word of a record, which is the image's offset. The page entry
    // placed 10 bytes before the end starts inside the file but does not fit there.
    const Case cases[] = {
        {"TPAG count too large", [](TTextureTestFile& f) { f.PutWord(f.tpag.offset, 1000); }, true,
         "TPAG: count runs past the end of the chunk\n"},
        {"TPAG entry past the end",
         [](TTextureTestFile& f) { f.PutWord(f.tpag.offset + 4, uint32_t(f.bytes.size() - 10)); }, true,
         "TPAG: entry 0 lies outside the file\n"},
        {"TXTR count too large", [](TTextureTestFile& f) { f.PutWord(f.txtr.offset, 0x40000000u); }, false,
         "TXTR: count runs past the end of the chunk\n"},
        {"TXTR record past the end", [](TTextureTestFile& f) { f.PutWord(f.txtr.offset + 8, 0xFFFFFFF0u); },
         false, "TXTR: record 1 lies outside the file\n"},
        {"TXTR image past the end",
         [](TTextureTestFile& f) { f.PutWord(f.Word(f.txtr.offset + 4) + 4, uint32_t(f.bytes.size() + 4)); },
         false, "TXTR: image 0 lies outside the file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_console.m_text.clear();
        TTextureTestFile f = TwoTextures();
        c.breakIt(f);
        // The pages are read first in every case. When the damage is in TXTR they must still load,
        // and only then is the texture reader tried.
        EXPECT_EQ(f.LoadPages(), !c.tpag);
        if (!c.tpag) {
            EXPECT_FALSE(f.LoadTextures());
        }
        // The whole console text is compared, so a second message would fail too. That is why it
        // is cleared for each case.
        EXPECT_EQ(m_console.m_text, c.message);
    }
}

TEST_F(TextureChunks, TruncatedRawImageMakesNoTexture)
{
    TTextureTestFile f;
    f.textures.push_back(
        Test_Texture(DataFile_MakeRawImage(64, 64, std::vector<uint32_t>(16, 0))));  // 16 of 4096
    f.Build();
    // Unlike a damaged chunk, one bad image does not refuse the load: its record just gets the id
    // -1.
    ASSERT_TRUE(f.LoadTextures());
    EXPECT_EQ(TXTR_GetTextureId(0), -1);
}

// A PNG that is its signature and IHDR only: the size it states is all the loader may read.
std::vector<uint8_t> TextureLoadTest_PngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first, so 16384 (0x4000) is written as 0, 0, 0x40, 0.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, RGBA, methods, a CRC left unchecked
    return b;
}

// Walks the device's linked list of textures, so it also sees textures that no chunk record names
// any more.
int TextureLoadTest_LiveTextures()
{
    int n = 0;
    for (const GPUTexture* t = GR_D3D_FirstTexture(); t; t = t->next) ++n;
    return n;
}

// Mended: a small data file may not make the runner decode without bound, through one huge
// image or through many records that name the same image. The first row runs at the real
// limits; the others lower them to keep the images small.
TEST_F(TextureChunks, TexturesPastThePixelLimitsRefuseTheChunk)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<uint8_t>> images;
        bool shareFirst;  // every record names the first image
        TTexturePixelLimits limits;
        const char* message;  // empty: the chunk loads
    };
    const std::vector<uint8_t> png64 =
        GpuGolden_EncodePng(std::vector<uint32_t>(64 * 64, 0xFF00FF00u), 64, 64);
    const std::vector<uint8_t> raw64 = DataFile_MakeRawImage(64, 64, std::vector<uint32_t>(64 * 64, 0xFFu));
    const TTexturePixelLimits real;
    // One 64 x 64 image has 4096 pixels, so 8192 is used up by exactly two. Two must load, as the
    // limit itself is allowed, and a third brings the sum to 12288.
    const TTexturePixelLimits total8192{real.perTexture, 8192};
    const TTexturePixelLimits each1000{1000, real.total};
    const Case cases[] = {
        {"a huge image stated by a small file",
         {TextureLoadTest_PngHeader(16384, 16384)},
         false,
         real,
         "TXTR: texture 0 is 16384 x 16384 pixels, more than the 67108864 one texture may have"},
        {"one image named by many records",
         {png64, png64, png64, png64},
         true,
         total8192,
         "TXTR: texture 2 brings the textures to 12288 pixels, more than the 8192 they may have in all"},
        {"exactly the total", {png64, png64}, true, total8192, ""},
        {"raw images count too",
         {raw64, raw64, raw64},
         false,
         total8192,
         "TXTR: texture 2 brings the textures to 12288 pixels, more than the 8192 they may have in all"},
        {"a raw image past the limit for one",
         {raw64},
         false,
         each1000,
         "TXTR: texture 0 is 64 x 64 pixels, more than the 1000 one texture may have"},
    };
    // The limits outlive a load, so they are put back after the loop. The checks inside it are
    // EXPECTs, which carry on after a failure and so still reach that line.
    const TTexturePixelLimits saved = TXTR_PixelLimits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_console.m_text.clear();
        TXTR_SetPixelLimits(c.limits);
        TTextureTestFile f;
        for (const std::vector<uint8_t>& image : c.images) f.textures.push_back(Test_Texture(image));
        f.Build();
        if (c.shareFirst) {
            // Every record's data offset (its second word) names the first record's image.
            const uint32_t first = f.Word(f.Word(f.txtr.offset + 4) + 4);
            // Word 1 + i of the chunk is the offset of record i. Its second word is redirected, so
            // the file holds several records but uses one image, and each use must count towards
            // the total.
            for (size_t i = 1; i < c.images.size(); ++i)
                f.PutWord(f.Word(f.txtr.offset + 4 + 4 * i) + 4, first);
        }
        const int before = TextureLoadTest_LiveTextures();
        std::string why;
        const bool loaded =
            TXTR_Load(f.bytes.data() + f.txtr.offset, f.txtr.length, f.bytes.data(), f.bytes.size(), why);
        EXPECT_EQ(why, c.message);
        if (*c.message) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(m_console.m_text, std::string(c.message) + "\n");
            // Refused whole: the textures made before the one past the limit are gone too.
            EXPECT_EQ(TextureLoadTest_LiveTextures(), before);
            EXPECT_EQ(TXTR_Count(), 0);
        } else {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(TXTR_Count(), int(c.images.size()));
        }
        // The ids are read from the table, so the textures are freed before TXTR_Free drops it.
        // After a refusal the count is 0 and the loop does nothing.
        for (int i = 0; i < TXTR_Count(); ++i) GR_Texture_Free(TXTR_GetTextureId(i));
        TXTR_Free();
    }
    TXTR_SetPixelLimits(saved);
}

}  // namespace
