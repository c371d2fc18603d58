// Sprites of a data file drawn by the runner from a texture page (one of them trimmed), by a
// Draw event at several angles, scales, blends and frames, and by instances without one
// (their own angle, scale, blend and image), compared with a stored image.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// A 32 x 16 page: frame 0 on the left (quadrants red, green, blue, white inside a clear
// border of 2), frame 1 on the right (magenta over cyan, its two left columns clear).
std::vector<uint32_t> SpriteCli_Page()
{
    std::vector<uint32_t> px(32 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x >= 2 && x < 14 && y >= 2 && y < 14) {
                const bool right = x >= 8, bottom = y >= 8;
                px[size_t(y * 32 + x)] = !bottom ? (right ? 0xFF00FF00u : 0xFF0000FFu) : (right ? 0xFFFFFFFFu : 0xFFFF0000u);
            }
            if (x >= 2) px[size_t(y * 32 + 16 + x)] = y < 8 ? 0xFFFF00FFu : 0xFFFFFF00u;
        }
    return px;
}

std::string SpriteCli_Game(const std::string& pagePath)
{
    return "gen8 bv=15 major=1 name=Test display=Test width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 16 0 16 16 0 0 16 16 16 16 0\n"
           // The right frame trimmed to its opaque columns: drawn 2 pixels in.
           "tpag 18 0 14 16 2 0 14 16 16 16 0\n"
           "txtr file=" + pagePath + "\n"
           "sprite tiles width=16 height=16 xorigin=8 yorigin=8 frames=0,1\n"
           "sprite trimmed width=16 height=16 xorigin=8 yorigin=8 frames=2,0\n"
           "object painter\n"
           "event 8 0 qbs_Object_fixture_sprite_painter\n"
           "object plain sprite=0\n"
           "object cut sprite=1\n"
           "object grabber\n"
           "event 8 75 qbs_Object_fixture_screen_grab\n"
           "room main width=160 height=120 colour=0x404040 showcolour=1\n"
           "instance 16 16 0 100001\n"
           "instance 20 90 1 100002 angle=30\n"
           "instance 50 90 1 100003 xscale=2 yscale=0.5 colour=0x00FF00\n"
           "instance 80 90 1 100004 index=1\n"
           "instance 110 90 2 100005 angle=180 xscale=-1\n"
           "instance 140 90 2 100006 index=1\n"
           "instance 0 0 3 100007\n";
}
}  // namespace

TEST(SpriteRunner, SpritesOfTheDataFileDrawAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("sprites");
    const std::string page = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, SpriteCli_Page(), 32, 16));
    const std::string game = dir + "/game.win";
    const std::string grab = dir + "/screen.raw";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + SpriteCli_Game(page))));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game},
                                   "ZV_TEST_MAX_FRAMES=30 ZV_TEST_SCREEN_OUT='" + grab + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Error attempting to draw sprite"), std::string::npos) << r.output;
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
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "sprites", "data_file_sprites", pixels, w, h, 2,
                                  message))
        << message;
}
