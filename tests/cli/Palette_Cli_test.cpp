// The palette swapper of a data file run by the runner: the game's palette shader from the
// manifest's shader line, a palette sprite and a ship sprite packed from images, drawn into a
// surface with colour writes only and blending off, compared with a stored image.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The palette: 3 columns (palettes) of 4 rows; column 0 holds the colours as drawn.
uint32_t PaletteCli_Colour(int row, int column)
{
    static const uint32_t kColours[4][3] = {
        {0xFF2020E0u, 0xFFE02020u, 0xFF20E020u},
        {0xFF20A0E0u, 0xFFE0A020u, 0xFFA0E020u},
        {0xFFE0E0E0u, 0xFF606060u, 0xFF2080FFu},
        {0xFF8020C0u, 0xFFC02080u, 0xFF80C020u},
    };
    return kColours[row][column];
}

std::vector<uint32_t> PaletteCli_Palette()
{
    std::vector<uint32_t> px(3 * 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            px[size_t(row * 3 + column)] = PaletteCli_Colour(row, column);
    return px;
}

// An 8 x 8 ship: a clear top row, then two rows of each palette colour (column 0), the last
// row's right half a colour of no palette row (drawn unchanged).
std::vector<uint32_t> PaletteCli_Ship()
{
    std::vector<uint32_t> px(8 * 8, 0);
    for (int y = 1; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[size_t(y * 8 + x)] = y == 7 && x >= 4 ? 0xFF00FFFFu : PaletteCli_Colour((y - 1) / 2 % 4, 0);
    return px;
}
}  // namespace

TEST(PaletteRunner, TheShipRecolouredThroughASurfaceDrawsAsTheReferenceImage)
{
    const std::string dir = Test_TempDir("palette_swap");
    ASSERT_TRUE(GpuGolden_WritePng(dir + "/palette.png", PaletteCli_Palette(), 3, 4));
    ASSERT_TRUE(GpuGolden_WritePng(dir + "/ship.png", PaletteCli_Ship(), 8, 8));
    const std::string shaders = Test_SourceDir() + "/game/assets/shaders/";
    const std::string manifest =
        "gen8 bv=15 major=2 name=Test display=Test width=64 height=64 rooms=0\n"
        "optn layout=new\n"
        "glob\n"
        "texturepages size=64 padding=2\n"
        "sprite spr_palette image=" +
        dir +
        "/palette.png\n"
        "sprite spr_ship image=" +
        dir +
        "/ship.png\n"
        "shader sh_pal_swap vertex=" +
        shaders + "sh_plain.vsh pixel=" + shaders +
        "sh_pal_swap.fsh\n"
        "object painter\n"
        "event 8 0 qbs_Object_fixture_palette_swap_draw\n"
        "object grabber\n"
        "event 8 75 qbs_Object_fixture_screen_grab\n"
        "room main width=64 height=64 colour=0x008000 showcolour=1 version=2\n"
        "instance 0 0 0 100001\n"
        "instance 0 0 1 100002\n"
        "layer Actors id=1 type=instances depth=0 instances=100001,100002\n";
    const TScreenGrab grab = Test_RunAndGrab(dir, manifest);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    // The palette sampler's stage as the shader's table gives it, and the palette sprite's
    // rectangle on its page.
    EXPECT_NE(
        grab.run.output.find("palette stage 1 uvs 0.1875 0.03125 0.234375 0.09375 texel 0.015625 0.015625"),
        std::string::npos)
        << grab.run.output;
    for (const char* bad : {"no built-in", "Error", "error", "not compiled"})
        EXPECT_EQ(grab.run.output.find(bad), std::string::npos) << bad << "\n" << grab.run.output;
    ASSERT_EQ(grab.width, 64) << grab.run.output;
    const auto at = [&](int x, int y) { return grab.pixels[size_t(y * 64 + x)]; };
    // The clear top row replaced the surface's grey with black and left the surface opaque:
    // the room's green does not show through.
    EXPECT_EQ(at(2, 2), 0xFF000000u);
    EXPECT_EQ(at(2, 6), 0xFFE02020u);    // palette 1, row 0
    EXPECT_EQ(at(34, 62), 0xFF80C020u);  // palette 2, row 3
    EXPECT_EQ(at(30, 30), 0xFF00FFFFu);  // a colour of no row, unchanged
    EXPECT_EQ(at(62, 2), 0xFF404040u);   // the surface around the ships
    std::string message;
    EXPECT_TRUE(Test_GrabMatchesGolden(grab, 64, 64, "graphics", "palette_swap_runner", 2, message))
        << message;
}
