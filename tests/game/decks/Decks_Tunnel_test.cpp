// The warp tunnel in frames of the real game: its thirteen bands about row 300 (camera 0's
// 800 x 600 view), the opening flash, the streamed palette colours, the ship at twice its
// size in the middle, and the end after 104 drawn steps.
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr uint32_t kTunnelTestAqua = 0xFFFF00, kTunnelTestBlack = 0;

// make_colour_rgb of the tunnel's eleven palette colours, as frame pixels.
bool TunnelTest_IsPaletteColour(uint32_t pixel)
{
    const int rgb[11][3] = {{224, 224, 224}, {219, 255, 158}, {141, 121, 0},   {187, 106, 81},
                            {169, 243, 255}, {255, 255, 123}, {245, 171, 150}, {152, 229, 81},
                            {129, 129, 129}, {11, 11, 11},    {250, 250, 250}};
    for (const auto& c : rgb)
        if (Test_ColourNear(pixel, uint32_t(c[0] | (c[1] << 8) | (c[2] << 16)))) return true;
    return false;
}
}  // namespace

TEST(DecksTunnel, BandsFlashStreamAndEndWithTheShipInTheMiddle)
{
    // The ship warps from deck 2's first gate in room step 1 (frame 2), then waits on deck 1.
    // The tunnel's step n is drawn in frame n + 2.
    const std::string calls =
        "@step 1\nroom_goto r:1\n@step 1\n"
        "variable_instance_set r:100190 s:x r:360\n"
        "variable_instance_set r:100190 s:y r:1884\n@step 1\n"
        "instance_number r:79\n"
        "variable_instance_set r:100190 s:x r:1500\n"
        "variable_instance_set r:100190 s:y r:700\n@step 105\n";
    TGameFrames run;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("tunnel", calls, {4, 23, 50, 76, 106, 107}, run, why)) << why;
    ASSERT_NE(run.output.find("number 1\n"), std::string::npos) << "no tunnel after the warp";

    // Step 2: an aqua middle row, every band above and below it black (the ship and the debug
    // lines of the top left aside), down to the panel's top.
    const TGameFrame& flash = run.frames[4];
    for (int x : {310, 330, 470, 600, 790}) {
        SCOPED_TRACE("column " + std::to_string(x));
        EXPECT_TRUE(Test_ColourNear(flash.At(x, 300), kTunnelTestAqua)) << flash.At(x, 300);
        int notBlack = 0;
        for (int y = 0; y < 504; ++y)
            if (y != 300 && !Test_ColourNear(flash.At(x, y), kTunnelTestBlack)) ++notBlack;
        EXPECT_EQ(notBlack, 0);
    }
    // The ship, frame 0 of sprite 128, at twice its size centred on (400, 300).
    const TSpriteCheck ship = Test_CheckSpriteAt(flash, Test_BinaryDir() + "/gamedata/img/spr_ship.png", 2, 0,
                                                 400 - 48, 300 - 48, 2);
    EXPECT_GT(ship.samples, 100);
    EXPECT_EQ(ship.mismatches, 0) << ship.first;

    // Steps 21 to 74: the middle row is one of the palette colours.
    for (int step : {23, 50, 76}) {
        SCOPED_TRACE("frame " + std::to_string(step));
        EXPECT_TRUE(TunnelTest_IsPaletteColour(run.frames[step].At(600, 300)))
            << run.frames[step].At(600, 300);
    }
    // Step 104, the last drawn, still shows the outer bands' colours; at step 105 the tunnel is
    // gone and the deck shows through.
    const uint32_t band9 = run.frames[106].At(600, 220);
    EXPECT_TRUE(TunnelTest_IsPaletteColour(band9)) << band9;
    EXPECT_FALSE(Test_ColourNear(run.frames[107].At(600, 220), band9));
    EXPECT_TRUE(Test_ColourNear(run.frames[106].At(600, 300), kTunnelTestBlack));
}
