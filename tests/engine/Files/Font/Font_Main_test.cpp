// The font registry read from FONT as our writer writes it (before and from bytecode 17),
// glyphs and kerning, growth by five, sprite fonts, replace and delete, and damaged chunks.
#include "Files/Font/Font_Main.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {
// Three font slots: "body" with glyphs for A (65) and V (86), an empty one, and "title" without
// glyphs. The registry therefore counts 3 entries but 2 in use.
std::string FontTest_Manifest(int bv)
{
    return "gen8 bv=" + std::to_string(bv) +
           "\n"
           "tpag 0 0 64 64 0 0 64 64 64 64 0\n"
           "font body face=\"DejaVu Sans\" size=10.5 bold=1 first=32 last=126 charset=1 aa=3 page=0 "
           "ascender=2\n"
           "glyph 65 1 2 7 9 8 0\n"
           "glyph 86 10 2 7 9 8 -1 kern=65:-2,84:-1\n"
           "font -\n"
           "font title size=24 italic=1\n";
}

class FontRegistry : public ::testing::Test
{
protected:
    // An assertion that fails in here ends this helper only; the calling test goes on.
    void Load(int bv)
    {
        // Assigning over the old file would build the new one first, and the old one's end would
        // then reset the image just set.
        m_file.reset();  // its end resets the loader's image
        m_file = std::make_unique<CLoadedFile>(FontTest_Manifest(bv));
        // Set before Font_Load, which reads the size and the ascender by this number.
        g_loader.header.bv = uint8_t(bv);
        Font_Init();
        ASSERT_TRUE(Font_Load(m_file->Payload("FONT"), m_file->Length("FONT"), m_file->Image()));
    }
    void TearDown() override
    {
        Font_Init();
        Sprite_Free();
        // The header is global, so later tests get 15 back whatever this one loaded.
        g_loader.header.bv = 15;
    }
    std::unique_ptr<CLoadedFile> m_file;
};
}  // namespace

TEST_F(FontRegistry, RecordsBeforeAndFromBytecode17)
{
    for (int bv : {15, 17}) {
        SCOPED_TRACE(bv);
        Load(bv);
        EXPECT_TRUE(Font_RasteriserReady());
        EXPECT_EQ(Font_Count(), 3);
        EXPECT_EQ(Font_CountUsed(), 2);
        EXPECT_STREQ(Font_Name(0), "body");
        // An empty slot answers with a placeholder text, not with another font's name.
        EXPECT_STREQ(Font_Name(1), "<undefined>");
        EXPECT_EQ(Font_Find("title"), 2);
        const CFontQB* body = Font_Data(0);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->m_faceName, "DejaVu Sans");
        // Before 17 the size is a whole number.
        EXPECT_FLOAT_EQ(body->m_size, bv >= 17 ? 10.5f : 10.0f);
        EXPECT_EQ(body->m_ascenderOffset, bv >= 17 ? 2 : 0);
        EXPECT_TRUE(body->m_bold);
        EXPECT_EQ(body->m_first, 32);
        EXPECT_EQ(body->m_last, 126);
        EXPECT_EQ(body->m_charset, 1);
        EXPECT_EQ(body->m_antialias, 3);
        // The manifest gives page 0, but what is kept is a position in the file, so even the first
        // page is not zero.
        EXPECT_NE(body->m_pageOffset, 0u);
        ASSERT_EQ(body->m_glyphs.size(), 2u);
        const TFontGlyph* v = body->GetGlyph('V');
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->x, 10);
        // The offset is signed; read as unsigned it would come out as a large positive number.
        EXPECT_EQ(v->offset, -1);
        ASSERT_EQ(v->kerning.size(), 2u);
        // "kern=65:-2" becomes the pair of 'A' and -2, in the order the manifest lists them.
        EXPECT_EQ(v->kerning[0].first, 'A');
        EXPECT_EQ(v->kerning[0].second, -2);
        EXPECT_EQ(body->GetGlyph('B'), nullptr);
        EXPECT_TRUE(Font_Data(2)->m_italic);
    }
}

TEST_F(FontRegistry, AddsGrowByFiveAndSpriteFontsHoldOneCharacterPerFrame)
{
    Load(15);
    // A font whose file cannot be found still takes a slot, the one after the three loaded. The
    // registry was full, so it grows from 3 to 8.
    EXPECT_EQ(Font_Add("missing.ttf", 12, false, false, 32, 127), 3);
    EXPECT_EQ(Font_Capacity(), 8);
    // These fill slots 4 to 7 without growth. The next one needs slot 8, and the capacity goes
    // from 8 to 13.
    for (int i = 0; i < 4; ++i) Font_Add("missing.ttf", 12, false, false, 32, 127);
    EXPECT_EQ(Font_Capacity(), 8);
    EXPECT_EQ(Font_Add("missing.ttf", 12, false, false, 32, 127), 8);
    EXPECT_EQ(Font_Capacity(), 13);
    EXPECT_STREQ(Font_Name(8), "__newfont8");
    // Three frames from U+4E00: three characters of three UTF-8 bytes each.
    EXPECT_EQ(Font_CharacterRun(0x4E00, 3), "\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82");
    // Characters above U+FFFF take four bytes in UTF-8.
    EXPECT_EQ(Font_CharacterRun(0x1F600, 1).size(), 4u);
    const int sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numFrames = 3;
    const int font = Font_AddSprite(sprite, 0x4E00, true, 2);
    ASSERT_EQ(Font_Data(font)->m_glyphs.size(), 4u);     // and a space
    // U+4E02 is two after the first character, so it shows frame 2, the third.
    EXPECT_EQ(Font_Data(font)->GetGlyph(0x4E02)->w, 2);  // the frame it shows
    EXPECT_EQ(Font_Data(font)->m_separation, 2);
}

// One glyph a frame while both last, a space appended as wide as the widest character unless
// the text held one; without proportional spacing each advances by the width and separation.
TEST_F(FontRegistry, SpriteFontsAppendASpaceOfTheWidestShift)
{
    Load(15);
    const int sprite = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->m_numFrames = 5, s->m_width = 6, s->m_height = 9;
    // Five frames but three characters: the spare frames get no glyph, and the appended space
    // makes four.
    const CFontQB* abc = Font_Data(Font_AddSpriteExt(sprite, "ABC", false, 2));
    ASSERT_EQ(abc->m_glyphs.size(), 4u);
    EXPECT_EQ(abc->m_first, 32);
    // The range follows the number of glyphs, not their codes: 32 + 4 is 36, although 'A' is 65.
    EXPECT_EQ(abc->m_last, 36);
    // Frame width 6 plus separation 2; the space takes the widest shift, here the same for each
    // letter.
    EXPECT_EQ(abc->GetShift(' '), 8);
    EXPECT_EQ(abc->GetShift('B'), 8);
    EXPECT_EQ(abc->TextHeight(), 9);
    // With two frames, "A C" gets glyphs for 'A' and the space, and 'C' is left out. The text had
    // its own space, so none is added.
    s->m_numFrames = 2;
    const CFontQB* spaced = Font_Data(Font_AddSpriteExt(sprite, "A C", false, 0));
    ASSERT_EQ(spaced->m_glyphs.size(), 2u);
    EXPECT_NE(spaced->GetGlyph(' '), nullptr);
    EXPECT_TRUE(Font_Data(Font_AddSpriteExt(sprite + 1, "AB", false, 0))->m_glyphs.empty());  // no sprite
}

TEST_F(FontRegistry, ReplaceKeepsIndexAndNameAndDeleteEmptiesTheSlot)
{
    Load(15);
    const int sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numFrames = 2;
    // Slot 0 held a font read from the file; a replace changes what it draws with but not how it
    // is found.
    EXPECT_TRUE(Font_ReplaceSprite(0, sprite, 'a', false, 0));
    EXPECT_STREQ(Font_Name(0), "body");
    EXPECT_EQ(Font_Data(0)->m_sprite, sprite);
    EXPECT_EQ(Font_Find("body"), 0);
    // Index 3 is one past the last entry, and a replace does not grow the registry.
    EXPECT_FALSE(Font_ReplaceSpriteExt(3, sprite, "xy", false, 0));
    EXPECT_TRUE(Font_Delete(2));
    // The slot is already empty, so a second delete reports failure.
    EXPECT_FALSE(Font_Delete(2));
    EXPECT_EQ(Font_Find("title"), -1);
    // A deleted slot inside the registry is filled again by a replace.
    EXPECT_TRUE(Font_ReplaceSpriteExt(2, sprite, "xy", false, 0));
    EXPECT_TRUE(Font_Exists(2));
    // Two frames for 'x' and 'y', and the appended space.
    EXPECT_EQ(Font_Data(2)->m_glyphs.size(), 3u);
}

TEST_F(FontRegistry, DamagedChunksFailWithTheirReason)
{
    Load(17);
    std::vector<uint8_t>& bytes = m_file->Bytes();
    // Positions in the file count from the start of the image, so the payload pointer is turned
    // into such a position.
    const size_t chunk = size_t(m_file->Payload("FONT") - m_file->Image());
    auto word = [&](size_t at) { return m_file->Word(at); };
    auto put = [&](size_t at, uint32_t v) { m_file->PutWord(at, v); };
    const size_t record = word(chunk + 4);
    // In the bytecode 17 record loaded here, the glyph count is at +44 and the first glyph's
    // position at +48.
    const size_t glyph = word(record + 48);
    const uint32_t past = uint32_t(bytes.size());
    // Positions such as past - 2 and past - 6 start inside the file but leave no room for the
    // record, so its end must be checked as well. The glyph for 'A' has no kerning pairs; 0xff in
    // its count claims at least 255.
    const std::vector<TChunkDamage> cases = {
        {"record past the end", [&] { put(chunk + 4, past - 2); }, "FONT: entry 0 lies outside the file\n"},
        {"face past the end", [&] { put(record + 4, past); }, "FONT: entry 0 could not be read\n"},
        {"page entry past the end", [&] { put(record + 28, past - 4); }, "FONT: entry 0 could not be read\n"},
        {"glyph count too large", [&] { put(record + 44, 0x40000000); }, "FONT: entry 0 could not be read\n"},
        {"glyph past the end", [&] { put(record + 48, past - 6); }, "FONT: entry 0 could not be read\n"},
        {"kerning count too large", [&] { bytes[glyph + 14] = 0xff; }, "FONT: entry 0 could not be read\n"},
    };
    // The registry was filled by Load above, so a count of 0 shows that one bad entry empties all
    // of it.
    Test_EachDamage(
        *m_file, cases,
        [&] { return Font_Load(m_file->Payload("FONT"), m_file->Length("FONT"), m_file->Image()); },
        [] { EXPECT_EQ(Font_Count(), 0); });
}
