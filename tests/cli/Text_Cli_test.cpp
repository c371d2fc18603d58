// Text of a data file's font, a sprite font and the default font drawn by the runner from a
// Draw event through the draw_text built-ins (every alignment, the ext, transformed and
// coloured forms, a missing character), compared with a stored image; the measures the
// string_width and string_height built-ins give on the same font.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// A 64 x 16 page of 6 x 10 glyphs, each its own pattern: A an outline, B the top half, C a
// checker; the box U+25AF a thin frame on the right. The sprite's two frames, 8 x 8, below
// nothing: on a second page row at y 10..15 is not needed, so they sit at x 40 and 48.
std::vector<uint32_t> TextCli_Page()
{
    std::vector<uint32_t> px(64 * 16, 0);
    auto put = [&](int x, int y) { px[size_t(y * 64 + x)] = 0xFFFFFFFFu; };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x) {
            if (x == 0 || y == 0 || x == 5 || y == 9) put(1 + x, 1 + y);              // A at (1, 1)
            if (y < 5) put(9 + x, 1 + y);                                             // B at (9, 1)
            if ((x + y) % 2 == 0) put(17 + x, 1 + y);                                 // C at (17, 1)
            if ((x == 0 || x == 3 || y == 0 || y == 9) && x < 4) put(25 + x, 1 + y);  // box at (25, 1)
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x == y || x == 7 - y) px[size_t(y * 64 + 40 + x)] = 0xFF00FFFFu;  // frame 0: a cross
            if (x >= 2 && x < 6) px[size_t(y * 64 + 48 + x)] = 0xFFFF8000u;       // frame 1: a bar
        }
    return px;
}

// The page, the sprite of two frames and the font of the characters A to D and the box.
std::string TextCli_Assets(const std::string& pagePath)
{
    return "tpag 0 0 40 16 0 0 40 16 40 16 0\n"
           "tpag 40 0 8 8 0 0 8 8 8 8 0\n"
           "tpag 48 0 8 8 0 0 8 8 8 8 0\n"
           "txtr file=" +
           pagePath +
           "\n"
           "sprite letters width=8 height=8 frames=1,2\n"
           "font body size=12 first=32 last=127 page=0 ascender=1\n"
           "glyph 32 32 0 3 12 4 0\n"
           "glyph 65 1 1 6 10 7 0\n"
           "glyph 66 9 1 6 10 7 0\n"
           "glyph 67 17 1 6 10 7 1\n"
           "glyph 68 1 1 6 10 7 0\n"
           "glyph 9647 25 1 4 10 5 0\n";
}

std::string TextCli_Game(const std::string& pagePath)
{
    return "gen8 bv=17 major=1 name=Test display=Test width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n" +
           TextCli_Assets(pagePath) +
           "object painter\n"
           "event 8 0 qbs_Object_fixture_text_painter\n"
           "object grabber\n"
           "event 8 75 qbs_Object_fixture_screen_grab\n"
           "room main width=160 height=120 colour=0x403030 showcolour=1\n"
           "instance 0 0 0 100001\n"
           "instance 0 0 1 100002\n";
}
}  // namespace

TEST(TextRunner, DataFileSpriteAndDefaultFontsDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("text");
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, TextCli_Page(), 64, 16));
    const TScreenGrab grab = Test_RunAndGrab(dir, TextCli_Game(page));
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    // Widths 7 a letter (4 a space), line height 12 (the space); wrapped at 12 one letter fits.
    for (const char* line : {"measure [AB]: 14 x 12, wrapped at 12: 14 x 12\n",
                             "measure [AB CD]: 32 x 12, wrapped at 12: 14 x 32\n",
                             "measure [A\nB\nC]: 7 x 36, wrapped at 12: 7 x 52\n",
                             "measure [A#B]: 7 x 24, wrapped at 12: 7 x 32\n",
                             "measure [A\\#B]: 19 x 12, wrapped at 12: 19 x 12\n"})
        EXPECT_NE(grab.run.output.find(line), std::string::npos) << line << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 160, 120, "text", "draw_text_fonts", 2, message)) << message;
}

// A project with layers that chooses no font draws with its own built-in default font: the
// one-line measures follow its 9-pixel advance, "#" is kept as a character, and the lines
// match a stored image.
TEST(TextRunner, Version2ProjectsDrawWithTheBuiltinFont)
{
    const std::string dir = Test_TempDir("text_builtin");
    const std::string manifest =
        "gen8 bv=17 major=2 name=Test display=Test width=160 height=120 rooms=0\n"
        "optn layout=new\n"
        "glob\n"
        "object painter\n"
        "event 8 0 qbs_Object_fixture_default_text_painter\n"
        "object grabber\n"
        "event 8 75 qbs_Object_fixture_screen_grab\n"
        "room main width=160 height=120 colour=0x402030 showcolour=1 version=2\n"
        "instance 0 0 0 100001\n"
        "instance 0 0 1 100002\n"
        "layer Actors id=1 type=instances depth=0 instances=100001,100002\n";
    const TScreenGrab grab = Test_RunAndGrab(dir, manifest);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    for (const char* line : {"default font [Hello]: 45 x ", "default font [A#B]: 27 x "})
        EXPECT_NE(grab.run.output.find(line), std::string::npos) << line << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 160, 120, "text", "draw_text_builtin", 2, message)) << message;
}

namespace {
// A 320 x 480 game whose painter draws the grid of every draw_text kind in every alignment;
// version 2 projects put both objects on an instance layer.
std::string TextCli_GridGame(const char* painter, bool version2, const std::string& assets = "")
{
    std::string m = std::string("gen8 bv=17 major=") + (version2 ? "2" : "1") +
                    " name=Test display=Test width=320 height=480 rooms=0\n"
                    "optn layout=new\n"
                    "glob\n" +
                    assets +
                    "object painter\n"
                    "event 8 0 " +
                    painter +
                    "\n"
                    "object grabber\n"
                    "event 8 75 qbs_Object_fixture_screen_grab\n"
                    "room main width=320 height=480 colour=0x302020 showcolour=1" +
                    (version2 ? " version=2" : "") +
                    "\n"
                    "instance 0 0 0 100001\n"
                    "instance 0 0 1 100002\n";
    if (version2) m += "layer Actors id=1 type=instances depth=0 instances=100001,100002\n";
    return m;
}

bool TextCli_CopyFile(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    return Test_WriteFile(to, bytes);
}
}  // namespace

// A font file in the program folder, added while the game runs: plain, wrapped, transformed,
// coloured and transformed-coloured text in each of the nine alignments.
TEST(TextRunner, AFileFontDrawsEveryKindAndAlignmentAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("text_file_grid");
    ASSERT_TRUE(TextCli_CopyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir + "/DejaVuSans.ttf"))
        << "fonts-dejavu-core is needed";
    const TScreenGrab grab =
        Test_RunAndGrab(dir, TextCli_GridGame("qbs_Object_fixture_font_grid_file", false));
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_NE(grab.run.output.find("file font 0: has glyphs"), std::string::npos) << grab.run.output;
    EXPECT_EQ(grab.run.output.find("FreeType ::"), std::string::npos) << grab.run.output;
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 320, 480, "text", "grid_file_font", 2, message)) << message;
}

// The same grid in the other fonts: the data file's, a sprite font, and the default fonts
// ("builtin" for version 2 projects, "debug", with its characters past 126, for the others).
TEST(TextRunner, EveryOtherFontDrawsEveryKindAndAlignmentAsTheReferenceImages)
{
    const std::string dir = Test_TempDir("text_grids");
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, TextCli_Page(), 64, 16));
    const struct
    {
        const char* painter;
        bool version2, assets;
        const char* golden;
    } cases[] = {
        {"qbs_Object_fixture_font_grid_data", false, true, "grid_data_font"},
        {"qbs_Object_fixture_font_grid_sprite", false, true, "grid_sprite_font"},
        {"qbs_Object_fixture_font_grid_default", true, false, "grid_builtin_font"},
        {"qbs_Object_fixture_font_grid_debug", false, false, "grid_debug_font"},
    };
    for (const auto& c : cases) {
        const TScreenGrab grab = Test_RunAndGrab(
            dir, TextCli_GridGame(c.painter, c.version2, c.assets ? TextCli_Assets(page) : ""));
        EXPECT_EQ(grab.run.exitCode, 0) << c.golden << "\n" << grab.run.output;
        std::string message;
        EXPECT_TRUE(Test_GrabMatchesGolden(grab, 320, 480, "text", c.golden, 2, message))
            << c.golden << ": " << message;
    }
}
