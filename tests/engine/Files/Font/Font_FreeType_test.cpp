// Fonts from font files: glyph records and kerning from the face, the cache texture sized from
// the range asked for, glyphs rendered into cells as they are drawn (more distinct ones in a
// frame than there are cells included), and a missing file.
#include "Files/Font/Font_Main.h"

#include "Files/Font/Font_FreeType.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_Global.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
const char* const kFontFreeType_Face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFile : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        g_options.fileAccessOutsideSandbox = true;
        Font_Init();
        GR_Text_Reset();
        GR_Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        Font_Init();
        GR_Text_Shutdown();
        g_options.fileAccessOutsideSandbox = false;
        GpuNullEngineTest::TearDown();
    }
    // Glyph quads drawn since the last look, and whether each one's cell held its glyph.
    size_t QuadsDrawn()
    {
        GR_D3D_FlushBatch();
        size_t n = 0;
        for (const TNullGpuDraw& d : m_gpu->m_draws)
            n += d.vertices.size() / (6 * sizeof(VertexPosColourTex));
        ClearRecord();
        return n;
    }
};

TEST_F(FontFile, GlyphsComeFromTheFaceAndTheCacheFitsTheRange)
{
    const int font = Font_Add(kFontFreeType_Face, 12, false, false, 32, 127);
    const CFontQB* f = Font_Data(font);
    ASSERT_NE(f, nullptr);
    ASSERT_GT(f->m_glyphs.size(), 96u);
    const TFontGlyph* a = f->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->shift, 0);
    EXPECT_GT(f->TextHeight(), 10);
    // Pairs are kept for characters of the range only.
    bool kerned = false;
    for (const TFontGlyph& g : f->m_glyphs) {
        if (g.character < 32 || g.character > 127) EXPECT_TRUE(g.kerning.empty()) << g.character;
        kerned = kerned || !g.kerning.empty();
    }
    EXPECT_TRUE(kerned);
    // The largest halving of 1024 that still gives at least 4 x 96 cells of a x b, or one more
    // halving would fall below that.
    const int s = f->CacheTextureSize();
    EXPECT_LT(s, 1024);
    EXPECT_GE(f->CacheSlotCount(), 1);
    EXPECT_LE(f->CacheSlotCount(), 96);
    // Characters above U+FFFF are never in the font: the box, when the face has one.
    EXPECT_EQ(f->GetGlyph(0x1F600), f->GetGlyph(0x25AF));
    GR_Text_SetFont(font);
    EXPECT_EQ(GR_Text_Width("AV", -1), f->GetShift('A') + f->GetShift('V'));
}

TEST_F(FontFile, TheDynamicTextureSizeStartsTheCache)
{
    const int32_t saved = g_variableGlobals.fontTexturePageSize;
    // Never larger than the size asked for; a size below one cell still holds one; a huge one
    // is held to what a texture can be.
    g_variableGlobals.fontTexturePageSize = 128;
    const CFontQB* small = Font_Data(Font_Add(kFontFreeType_Face, 12, false, false, 32, 127));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->CacheTextureSize(), 128);
    g_variableGlobals.fontTexturePageSize = 4;
    const CFontQB* tiny = Font_Data(Font_Add(kFontFreeType_Face, 12, false, false, 32, 127));
    ASSERT_NE(tiny, nullptr);
    EXPECT_GT(tiny->CacheTextureSize(), 4);
    EXPECT_GE(tiny->CacheSlotCount(), 1);
    g_variableGlobals.fontTexturePageSize = 1 << 30;
    const CFontQB* huge = Font_Data(Font_Add(kFontFreeType_Face, 12, false, false, 32, 33));
    ASSERT_NE(huge, nullptr);
    EXPECT_LE(huge->CacheTextureSize(), 16384);
    g_variableGlobals.fontTexturePageSize = saved;
}

TEST_F(FontFile, MoreDistinctGlyphsInAFrameThanCellsAllDraw)
{
    // A range of two characters: a cache of a few cells.
    const int font = Font_Add(kFontFreeType_Face, 12, false, false, 65, 66);
    const CFontQB* f = Font_Data(font);
    ASSERT_NE(f, nullptr);
    const int cells = f->CacheSlotCount();
    ASSERT_LT(cells, 20);
    GR_Text_SetFont(font);
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    GR_Text_Draw(0, 0, text.c_str(), -1, -1);
    EXPECT_EQ(QuadsDrawn(), text.size());
    // Each reuse of a cell drawn this frame drew the batch first: more than one batch went out.
    GR_Text_Draw(0, 0, text.c_str(), -1, -1);
    GR_D3D_FlushBatch();
    EXPECT_GT(m_gpu->m_draws.size(), 1u);
    ClearRecord();
    // Only the last glyphs drawn are still on the texture.
    int onTexture = 0;
    for (const TFontGlyph& g : f->m_glyphs) onTexture += g.x != -1;
    EXPECT_LE(onTexture, cells);
}

// The coverage values the cache texture holds after the glyph is drawn.
std::vector<unsigned> FontFreeType_Coverage(const CFontQB& f, uint32_t character)
{
    std::vector<unsigned> seen(256, 0);
    const TFontGlyph* g = f.GetGlyph(character);
    const GPUTexture* t = f.m_cache ? GR_Texture_GetGPUTexture(f.m_cache->textureId) : nullptr;
    if (!g || !t || !t->pixels || g->x < 0) return seen;
    for (int y = 0; y < f.m_cache->cellHeight; ++y)
        for (int x = 0; x < f.m_cache->cellWidth; ++x)
            ++seen[t->pixels[size_t(g->y + y) * size_t(t->width) + size_t(g->x + x)] >> 24];
    return seen;
}

TEST_F(FontFile, TheAntialiasSettingChoosesGreyOrOneBitCoverageForFontsAddedAfter)
{
    ASSERT_TRUE(Font_GetFileAntialias());
    const CFontQB* grey = Font_Data(Font_Add(kFontFreeType_Face, 14, false, false, 32, 127));
    Font_SetFileAntialias(false);
    const CFontQB* mono = Font_Data(Font_Add(kFontFreeType_Face, 14, false, false, 32, 127));
    Font_SetFileAntialias(true);
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(grey->m_antialias, 3);
    EXPECT_EQ(mono->m_antialias, 0);
    auto partial = [](const std::vector<unsigned>& seen) {
        unsigned n = 0;
        for (int a = 1; a < 255; ++a) n += seen[size_t(a)];
        return n;
    };
    const std::vector<unsigned> g = FontFreeType_Coverage(*grey, 'O'), m = FontFreeType_Coverage(*mono, 'O');
    EXPECT_GT(partial(g), 0u);
    EXPECT_EQ(partial(m), 0u);
    EXPECT_GT(m[255], 0u);
}

// A new device empties the texture table: the font makes its cache texture again rather than
// drawing on, or later freeing, whatever took the old id.
TEST_F(FontFile, AFileFontOutlivingTheTextureTableMakesItsCacheTextureAgain)
{
    const int font = Font_Add(kFontFreeType_Face, 12, false, false, 32, 127);
    CFontQB* f = Font_Data(font);
    ASSERT_NE(f, nullptr);
    GR_Text_SetFont(font);
    GR_Text_Draw(0, 0, "AB", -1, -1);
    ClearRecord();
    const int old = f->m_cache->textureId;
    GR_Texture_ClearTable();
    const uint32_t white = 0xFFFFFFFFu;
    int other = -1;
    for (int i = 0; i <= old; ++i)
        other = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    ASSERT_EQ(other, old);
    GR_Text_Draw(0, 0, "AB", -1, -1);
    GR_D3D_FlushBatch();
    EXPECT_NE(f->m_cache->textureId, other);
    const GPUTexture* mine = GR_Texture_GetGPUTexture(f->m_cache->textureId);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->record, nullptr);
    ASSERT_FALSE(m_gpu->m_draws.empty());
    for (const TNullGpuDraw& d : m_gpu->m_draws) EXPECT_EQ(d.texture0, mine->record->texture);
    ClearRecord();
    EXPECT_GE(f->GetGlyph('A')->x, 0);
    const int remade = f->m_cache->textureId;
    ASSERT_TRUE(Font_Delete(font));
    EXPECT_TRUE(GR_Texture_Exists(other));
    EXPECT_FALSE(GR_Texture_Exists(remade));
}

TEST_F(FontFile, AMissingFileSaysSoDrawsNothingAndMeasuresZero)
{
    const int slots = GR_Texture_SlotCount();
    const int font = Font_Add("no-such-font.ttf", 12, false, false, 32, 127);
    // No glyphs and no coverage map to make a texture from.
    EXPECT_EQ(Font_Data(font)->m_textureId, -1);
    EXPECT_EQ(GR_Texture_SlotCount(), slots);
    EXPECT_NE(m_console.m_text.find("FreeType :: unable to find font file no-such-font.ttf\n"),
              std::string::npos)
        << m_console.m_text;
    ASSERT_TRUE(Font_Exists(font));
    GR_Text_SetFont(font);
    GR_Text_Draw(0, 0, "AB", -1, -1);
    EXPECT_EQ(QuadsDrawn(), 0u);
    EXPECT_EQ(GR_Text_Width("AB", -1), 0);
    EXPECT_EQ(GR_Text_Height("AB", -1, -1), 0);
}
}  // namespace

// A file font on the real GL device: plain, right-aligned, coloured and turned lines, and a
// text with more distinct characters than the cache has cells, read back and compared with a
// stored image.
namespace {
class FontFileGl : public GpuGlEngineTest
{
};

TEST_F(FontFileGl, FileFontTextDrawsAsTheReferenceImage)
{
    if (!m_ready) GTEST_SKIP() << "no GL device";
    g_options.fileAccessOutsideSandbox = true;
    Font_Init();
    GR_Text_Reset();
    const int wide = Font_Add(kFontFreeType_Face, 9, false, false, 32, 127);
    const int narrow = Font_Add(kFontFreeType_Face, 9, false, false, 65, 67);  // a cache of a few cells
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_Draw_Clear(0xFF202020u);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    GR_Text_SetFont(wide);
    GR_Text_Draw(2, 2, "Hi, AV!", -1, -1);
    GR_Text_SetHAlign(2);
    GR_Text_DrawColour(62, 16, "Right", -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 1);
    GR_Text_SetHAlign(0);
    GR_Text_DrawTransformed(8, 62, "Turn", -1, -1, 1, 1, 30);
    GR_Text_SetFont(narrow);
    GR_Text_Draw(2, 30, "QWERTYU", -1, -1);
    GR_D3D_FlushBatch();
    std::vector<uint32_t> px(64 * 64, 0);
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "text", "file_font", px, 64, 64, 2, message))
        << message;
    Font_Init();
    GR_Text_Shutdown();
    g_options.fileAccessOutsideSandbox = false;
}
}  // namespace
