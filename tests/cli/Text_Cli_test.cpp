// Text of a data file's font, a sprite font and the default font drawn by the runner from a
// Draw event through the draw_text built-ins (every alignment, the ext, transformed and
// coloured forms, a missing character), compared with a stored image; the measures the
// string_width and string_height built-ins give on the same font.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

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
            if (x == 0 || y == 0 || x == 5 || y == 9) put(1 + x, 1 + y);        // A at (1, 1)
            if (y < 5) put(9 + x, 1 + y);                                       // B at (9, 1)
            if ((x + y) % 2 == 0) put(17 + x, 1 + y);                           // C at (17, 1)
            if ((x == 0 || x == 3 || y == 0 || y == 9) && x < 4) put(25 + x, 1 + y);  // box at (25, 1)
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x == y || x == 7 - y) px[size_t(y * 64 + 40 + x)] = 0xFF00FFFFu;  // frame 0: a cross
            if (x >= 2 && x < 6) px[size_t(y * 64 + 48 + x)] = 0xFFFF8000u;     // frame 1: a bar
        }
    return px;
}

std::string TextCli_Game(const std::string& pagePath)
{
    return "gen8 bv=17 major=1 name=Test display=Test width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n"
           "tpag 0 0 40 16 0 0 40 16 40 16 0\n"
           "tpag 40 0 8 8 0 0 8 8 8 8 0\n"
           "tpag 48 0 8 8 0 0 8 8 8 8 0\n"
           "txtr file=" + pagePath + "\n"
           "sprite letters width=8 height=8 frames=1,2\n"
           "font body size=12 first=32 last=127 page=0 ascender=1\n"
           "glyph 32 32 0 3 12 4 0\n"
           "glyph 65 1 1 6 10 7 0\n"
           "glyph 66 9 1 6 10 7 0\n"
           "glyph 67 17 1 6 10 7 1\n"
           "glyph 68 1 1 6 10 7 0\n"
           "glyph 9647 25 1 4 10 5 0\n"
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
    const std::string game = dir + "/game.win";
    const std::string grab = dir + "/screen.raw";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + TextCli_Game(page))));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game},
                                   "ZV_TEST_MAX_FRAMES=30 ZV_TEST_SCREEN_OUT='" + grab + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Widths 7 a letter (4 a space), line height 12 (the space); wrapped at 12 one letter fits.
    for (const char* line : {"measure [AB]: 14 x 12, wrapped at 12: 14 x 12\n",
                             "measure [AB CD]: 32 x 12, wrapped at 12: 14 x 32\n",
                             "measure [A\nB\nC]: 7 x 36, wrapped at 12: 7 x 52\n",
                             "measure [A#B]: 7 x 24, wrapped at 12: 7 x 32\n",
                             "measure [A\\#B]: 19 x 12, wrapped at 12: 19 x 12\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    std::FILE* f = std::fopen(grab.c_str(), "rb");
    ASSERT_NE(f, nullptr) << r.output;
    int w = 0, h = 0;
    ASSERT_EQ(std::fscanf(f, "%d %d\n", &w, &h), 2);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    ASSERT_EQ(std::fread(pixels.data(), 4, pixels.size(), f), pixels.size());
    std::fclose(f);
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "text", "draw_text_fonts", pixels, w, h, 2, message))
        << message;
}

// A project with layers that chooses no font draws with its own built-in default font: the
// one-line measures follow its 9-pixel advance, "#" is kept as a character, and the lines
// match a stored image.
TEST(TextRunner, Version2ProjectsDrawWithTheBuiltinFont)
{
    const std::string dir = Test_TempDir("text_builtin");
    const std::string game = dir + "/game.win";
    const std::string grab = dir + "/screen.raw";
    const std::string manifest = "gen8 bv=17 major=2 name=Test display=Test width=160 height=120 rooms=0\n"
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
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + manifest)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game},
                                   "ZV_TEST_MAX_FRAMES=30 ZV_TEST_SCREEN_OUT='" + grab + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"default font [Hello]: 45 x ", "default font [A#B]: 27 x "})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    std::FILE* f = std::fopen(grab.c_str(), "rb");
    ASSERT_NE(f, nullptr) << r.output;
    int w = 0, h = 0;
    ASSERT_EQ(std::fscanf(f, "%d %d\n", &w, &h), 2);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    ASSERT_EQ(std::fread(pixels.data(), 4, pixels.size(), f), pixels.size());
    std::fclose(f);
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "text", "draw_text_builtin", pixels, w, h, 2, message))
        << message;
}
