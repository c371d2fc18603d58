#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_TextureFile.h"

#include <functional>

namespace {
class TextureChunks : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        TXTR_Free();
        GpuNullEngineTest::TearDown();
    }
    TTextureTestFile TwoTextures()
    {
        TTextureTestFile f;
        f.textures.push_back(Test_Texture(DataFile_MakeRawImage(4, 2, 0xFF0000FFu)));
        f.textures.push_back(Test_Texture(GpuGolden_EncodePng(std::vector<uint32_t>(6 * 3, 0xFF00FF00u), 6, 3), 1));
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
    const uint32_t second = f.Word(f.tpag.offset + 8);
    EXPECT_EQ(TPAG_FindByOffset(second), TPAG_Get(1));
    EXPECT_EQ(TPAG_FindByOffset(second + 1), nullptr);
}

TEST_F(TextureChunks, VersionTwoRecordsCarryAnExtraWord)
{
    TTextureTestFile f = TwoTextures();
    f.Build(true);
    g_GR_Version2Project = true;
    ASSERT_TRUE(f.Load());
    EXPECT_EQ(GR_Texture_GetSlot(TXTR_GetTextureId(1))->width, 6);
}

TEST_F(TextureChunks, PageWithAnUnknownTextureIndexIsLeftAsItIs)
{
    TTextureTestFile f = TwoTextures();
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
    const Case cases[] = {
        {"TPAG count too large", [](TTextureTestFile& f) { f.PutWord(f.tpag.offset, 1000); }, true,
         "TPAG: count runs past the end of the chunk\n"},
        {"TPAG entry past the end",
         [](TTextureTestFile& f) { f.PutWord(f.tpag.offset + 4, uint32_t(f.bytes.size() - 10)); }, true,
         "TPAG: entry 0 lies outside the file\n"},
        {"TXTR count too large", [](TTextureTestFile& f) { f.PutWord(f.txtr.offset, 0x40000000u); }, false,
         "TXTR: count runs past the end of the chunk\n"},
        {"TXTR record past the end", [](TTextureTestFile& f) { f.PutWord(f.txtr.offset + 8, 0xFFFFFFF0u); }, false,
         "TXTR: record 1 lies outside the file\n"},
        {"TXTR image past the end",
         [](TTextureTestFile& f) { f.PutWord(f.Word(f.txtr.offset + 4) + 4, uint32_t(f.bytes.size() + 4)); }, false,
         "TXTR: image 0 lies outside the file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_console.m_text.clear();
        TTextureTestFile f = TwoTextures();
        c.breakIt(f);
        EXPECT_EQ(f.LoadPages(), !c.tpag);
        if (!c.tpag) {
            EXPECT_FALSE(f.LoadTextures());
        }
        EXPECT_EQ(m_console.m_text, c.message);
    }
}

TEST_F(TextureChunks, TruncatedRawImageMakesNoTexture)
{
    TTextureTestFile f;
    f.textures.push_back(Test_Texture(DataFile_MakeRawImage(64, 64, std::vector<uint32_t>(16, 0))));  // 16 of 4096
    f.Build();
    ASSERT_TRUE(f.LoadTextures());
    EXPECT_EQ(TXTR_GetTextureId(0), -1);
}
}  // namespace
