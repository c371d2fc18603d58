// Fonts from font files: glyph records and kerning from the face, the cache texture sized from
// the range asked for, glyphs rendered into cells as they are drawn (more distinct ones in a
// frame than there are cells included), and a missing file.
#include "Files/Font/Font_Main.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Runner/Runner_Options.h"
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
        for (const TNullGpuDraw& d : m_gpu->m_draws) n += d.vertices.size() / (6 * sizeof(VertexPosColourTex));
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

TEST_F(FontFile, AMissingFileSaysSoDrawsNothingAndMeasuresZero)
{
    const int font = Font_Add("no-such-font.ttf", 12, false, false, 32, 127);
    EXPECT_NE(m_console.m_text.find("FreeType :: unable to find font file no-such-font.ttf\n"), std::string::npos)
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
