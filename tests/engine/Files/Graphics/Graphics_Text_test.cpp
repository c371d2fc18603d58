// Text layout with a data-file font: explicit line ends, word wrapping, "#" in legacy projects,
// the measures, line placement by alignment, the missing-character box and the default font.
#include "Files/Graphics/Graphics_Text.h"

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn_Settings.h"
#include "support/GpuEngine.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Shifts: space 3, A B C D 5, E 7, M 8 (the tallest, 16), W 12, the box U+25AF 4.
const char* const kTextTest_Manifest =
    "gen8 bv=17\n"
    "font body size=12 first=32 last=127\n"
    "glyph 32 0 0 2 10 3 0\n"
    "glyph 65 2 0 4 10 5 0\n"
    "glyph 66 8 0 4 10 5 0\n"
    "glyph 67 14 0 4 10 5 0\n"
    "glyph 68 20 0 4 10 5 0\n"
    "glyph 69 26 0 6 10 7 0\n"
    "glyph 77 34 0 7 16 8 0\n"
    "glyph 87 42 0 11 10 12 0\n"
    "glyph 9647 56 0 3 10 4 1\n";

class TextLayout : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        m_file = std::make_unique<CLoadedFile>(kTextTest_Manifest);
        g_loader.header.bv = 17;
        Font_Init();
        ASSERT_TRUE(Font_Load(m_file->Payload("FONT"), m_file->Length("FONT"), m_file->Image()));
        std::vector<uint32_t> px(64 * 16, 0xFFFFFFFFu);
        Font_Data(0)->m_textureId =
            GR_Texture_CreateFromPixels(64, 16, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
        GR_Text_Reset();
        GR_Text_SetFont(0);
        GR_Draw_SetColour(0xFFFFFF);
    }
    void TearDown() override
    {
        Font_Init();
        GR_Text_Shutdown();
        m_file.reset();
        g_loader.header.bv = 15;
        g_loader.version2 = false;
        GpuNullEngineTest::TearDown();
    }
    static std::vector<std::string> Lines(const char* text, float wrap)
    {
        TTextLineList list;
        GR_Text_SplitLines(text, wrap, list);
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) {
            std::string line;
            for (const uint32_t* c = list.Line(i); *c; ++c) line += char(*c);
            out.push_back(line);
        }
        return out;
    }
    // The top-left corner and texture u of each glyph quad drawn since the last look.
    struct Quad
    {
        float x, y, u;
    };
    std::vector<Quad> Quads()
    {
        GR_D3D_FlushBatch();
        std::vector<Quad> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws)
            for (size_t at = 0; at + 6 * sizeof(VertexPosColourTex) <= d.vertices.size();
                 at += 6 * sizeof(VertexPosColourTex)) {
                VertexPosColourTex v;
                std::memcpy(&v, d.vertices.data() + at, sizeof v);
                out.push_back({v.x, v.y, v.u * 64});
            }
        ClearRecord();
        return out;
    }
    std::unique_ptr<CLoadedFile> m_file;
};

using LineList = std::vector<std::string>;

TEST_F(TextLayout, ExplicitLineEndsAndHashInLegacyProjects)
{
    struct Case
    {
        const char* text;
        LineList lines;
    } const cases[] = {
        {"AB\r\nCD", {"AB", "CD"}},
        {"AB\n\rCD", {"AB", "CD"}},
        {"AB\nCD", {"AB", "CD"}},
        {"AB\n\nCD", {"AB", "", "CD"}},
        {"AB\r\rCD", {"AB", "", "CD"}},
        {"AB\n", {"AB"}},
        {"\nAB", {"", "AB"}},
        {"", {}},
        {"A#B", {"A", "B"}},
        {"A\\#B", {"A#B"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, -1), c.lines) << c.text;
    EXPECT_EQ(Lines(nullptr, -1), LineList{});
    g_loader.version2 = true;
    EXPECT_EQ(Lines("A#B", -1), LineList{"A#B"});
}

TEST_F(TextLayout, WrappingBreaksBetweenWordsAndKeepsLongWordsWhole)
{
    struct Case
    {
        const char* text;
        float wrap;
        LineList lines;
    } const cases[] = {
        {"AB CD", 12, {"AB", "CD"}},      // the space at the break is dropped
        {"AB   CD  ", 12, {"AB", "CD"}},  // and so are runs of them
        {"AB CD", 100, {"AB CD"}},
        {"AAAA B", 12, {"AAAA", "B"}},  // a word wider than the line, kept whole
        {"AB C", 10, {"AB", "C"}},      // a sum equal to the width keeps the character
        {"AB\n\nCD", 100, {"AB", "", "CD"}},
        {"A\r\nB", 100, {"A\r", "B"}},  // only LF ends a wrapped line
        {"AB CD", 0, {}},               // not even one character fits
        {"AB CD", 4, {}},
        {"   ", 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.wrap), c.lines) << c.text << " in " << c.wrap;
}

TEST_F(TextLayout, MeasuresTakeTheWidestLineAndTheLineHeight)
{
    EXPECT_EQ(GR_Text_Width("AB\nW", -1), 12);
    EXPECT_EQ(GR_Text_Width("AB CD", 12), 10);
    EXPECT_EQ(GR_Text_Width("A\rB", 100), 14);  // CR shows the box: 5 + 4 + 5
    EXPECT_EQ(GR_Text_Width("", -1), 0);
    EXPECT_EQ(GR_Text_Width(nullptr, -1), 0);
    EXPECT_EQ(GR_Text_Height("A\nB\nC", 20, -1), 56);
    EXPECT_EQ(GR_Text_Height("A\nB\nC", -1, -1), 48);
    EXPECT_EQ(GR_Text_Height("", 20, -1), 0);
    EXPECT_EQ(GR_Text_Height("AB CD", -1, 0), 0);
    // Each scaled shift is truncated as it is added: 7.5 gives 7, then 14.
    Font_Data(0)->m_xscale = 1.5f;
    EXPECT_EQ(GR_Text_Width("AB", -1), 14);
}

TEST_F(TextLayout, AlignmentPlacesEachLine)
{
    struct Case
    {
        int halign, valign;
        const char* text;
        std::vector<Quad> quads;  // one per glyph: x = pen - 1, y = line top - 1
    } const cases[] = {
        {0, 0, "E", {{49, 19, 25}}},
        {1, 0, "E", {{46, 19, 25}}},  // a width of 7 centred: from x - 3
        {2, 0, "E\nAB", {{42, 19, 25}, {39, 35, 1}, {44, 35, 7}}},
        {0, 1, "A\nA\nA", {{49, 19 - 24, 1}, {49, 19 - 8, 1}, {49, 19 + 8, 1}}},
        {0, 2, "A\nA", {{49, 19 - 32, 1}, {49, 19 - 16, 1}}},
        {0, 0, "Z", {{50, 19, 55}}},  // not in the font: the box, offset 1
    };
    for (const Case& c : cases) {
        GR_Text_SetHAlign(c.halign);
        GR_Text_SetVAlign(c.valign);
        GR_Text_Draw(50, 20, c.text, -1, -1);
        const std::vector<Quad> q = Quads();
        ASSERT_EQ(q.size(), c.quads.size()) << c.text;
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_FLOAT_EQ(q[i].x, c.quads[i].x) << c.text << " glyph " << i;
            EXPECT_FLOAT_EQ(q[i].y, c.quads[i].y) << c.text << " glyph " << i;
            EXPECT_FLOAT_EQ(q[i].u, c.quads[i].u) << c.text << " glyph " << i;
        }
    }
    GR_Text_SetHAlign(7);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
}

TEST_F(TextLayout, WithoutAValidFontTheDefaultFontDraws)
{
    GR_Text_SetFont(42);
    EXPECT_EQ(GR_Text_GetFont(), -1);
    EXPECT_EQ(GR_Text_Width("AB", -1), 12);  // the legacy font advances 6 a character
    EXPECT_EQ(GR_Text_Height("AB", -1, -1), 12);
    GR_Text_SetFont(0);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_EQ(GR_Text_GetFont(), 0);  // kept, but measured and drawn with the default font
    EXPECT_EQ(GR_Text_Width("ABC", -1), 18);
    GR_Text_Draw(10, 10, "A\x7F\xC2\x88", -1, -1);  // 127 and 136 are the font's too
    EXPECT_EQ(Quads().size(), 3u);
    GR_Text_Draw(10, 10, "\x01", -1, -1);  // no glyph and no box: nothing
    EXPECT_EQ(Quads().size(), 0u);
}
}  // namespace

namespace {
// The four corner colours (top-left, top-right, bottom-right, bottom-left) of the first glyph
// quad drawn since the last look.
std::vector<uint32_t> TextTest_Corners(NullGpu& gpu)
{
    GR_D3D_FlushBatch();
    std::vector<uint32_t> out;
    if (!gpu.m_draws.empty() && gpu.m_draws[0].vertices.size() >= 6 * sizeof(VertexPosColourTex)) {
        VertexPosColourTex v[6];
        std::memcpy(v, gpu.m_draws[0].vertices.data(), sizeof v);
        out = {v[0].colour, v[1].colour, v[2].colour, v[4].colour};
    }
    gpu.m_draws.clear();
    return out;
}

TEST_F(TextLayout, CornerIdModeNumbersTheCornersOfGlyphsItDrawsAsQuads)
{
    GR_Draw_SetColour(0x808080);
    GR_Colour_SetCornerIdMode(true);
    // One colour: every corner numbered in bit 0 and bit 16.
    GR_Text_Draw(10, 10, "A", -1, -1);
    EXPECT_EQ(TextTest_Corners(*m_gpu),
              (std::vector<uint32_t>{0xFF808080u, 0xFF808081u, 0xFF818080u, 0xFF818081u}));
    GR_Text_DrawTransformed(10, 10, "A", -1, -1, 2, 2, 30);
    EXPECT_EQ(TextTest_Corners(*m_gpu),
              (std::vector<uint32_t>{0xFF808080u, 0xFF808081u, 0xFF818080u, 0xFF818081u}));
    // Corner colours on the font's own texture are drawn as given.
    GR_Text_DrawColour(10, 10, "A", -1, -1, 0x010101, 0x010101, 0x010101, 0x010101, 1);
    EXPECT_EQ(TextTest_Corners(*m_gpu),
              (std::vector<uint32_t>{0xFF010101u, 0xFF010101u, 0xFF010101u, 0xFF010101u}));
    GR_Colour_SetCornerIdMode(false);
    GR_Text_Draw(10, 10, "A", -1, -1);
    EXPECT_EQ(TextTest_Corners(*m_gpu),
              (std::vector<uint32_t>{0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u}));
}
}  // namespace
