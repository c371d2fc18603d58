// The ship's heads-up display in frames of the real game: the panel, the two height gauges and
// the deck number at 2.7 times their size, the six score digits and the machine line in yellow,
// and the current deck's collected letters in white, hidden while temp_hide_text is 0.
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {
constexpr uint32_t kShipHudYellow = 0x00FFFF, kShipHudWhite = 0xFFFFFF;

std::string ShipHud_Image(const std::string& name)
{
    return Test_BinaryDir() + "/gamedata/img/" + name + ".png";
}

// right: the texel columns checked (the panel's right part lies under the gauges and texts).
void ShipHud_ExpectSprite(const TGameFrame& f, const char* name, int frames, int frame, double x, double y,
                          int right = 1 << 20)
{
    SCOPED_TRACE(name);
    const TSpriteCheck c = Test_CheckSpriteAt(f, ShipHud_Image(name), frames, frame, x, y, 2.7, 0, 0, right);
    EXPECT_GT(c.samples, 20);
    EXPECT_EQ(c.mismatches, 0) << c.first;
}
}  // namespace

TEST(ShipHud, PanelGaugesDeckScoreMachineAndLettersStandWhereTheyShould)
{
    // Frame 3: score 42 on a laptop at rest on deck 1 (the height settles at 5 each step);
    // frame 4: the letters hidden; frame 6: the ship on deck 2.
    const std::string calls =
        "@step 1\nroom_goto r:1\n@step 2\n"
        "variable_instance_set r:100190 s:player_score r:42\n"
        "variable_instance_set r:100001 s:machine_on s:Laptop\n@step 1\n"
        "variable_instance_set r:100001 s:temp_hide_text r:0\n@step 1\n"
        "variable_instance_set r:100001 s:temp_hide_text r:1\n"
        "variable_instance_set r:100190 s:y r:2400\n@step 2\nwindow_get_caption\n";
    TGameFrames run;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("ship_hud", calls, {3, 4, 6}, run, why)) << why;
    const TGameFrame& f = run.frames[3];
    // The flight step puts the title and the frame rate into the caption.
    const std::string caption = "string Skyrondo Clone [V22] ";
    const size_t at = run.output.find(caption);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(run.output[at + caption.size()]))) << run.output;

    ShipHud_ExpectSprite(f, "spr_hud_panel", 1, 0, 0, 504, 20);
    ShipHud_ExpectSprite(f, "spr_height_gauge", 11, 5, 57, 515);
    ShipHud_ExpectSprite(f, "spr_height_gauge", 11, 5, 230, 515);
    ShipHud_ExpectSprite(f, "spr_deck_number", 5, 0, 162, 554);
    ShipHud_ExpectSprite(run.frames[6], "spr_deck_number", 5, 1, 162, 554);

    // The digits 0 0 0 0 4 2, each starting at its own column on the line at y 520.
    const int columns[6] = {565, 607, 650, 692, 736, 780};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("digit " + std::to_string(i + 1));
        const TColourBox digit =
            Test_FindColour(f, kShipHudYellow, columns[i] - 4, 516, columns[i] + 14, 540, 8);
        ASSERT_GT(digit.count, 10);
        EXPECT_GE(digit.left, columns[i]);
        EXPECT_LE(digit.left, columns[i] + 4);
        EXPECT_GE(digit.top, 520);
    }
    const TColourBox four = Test_FindColour(f, kShipHudYellow, 736, 516, 750, 540, 8);
    const TColourBox zero = Test_FindColour(f, kShipHudYellow, 692, 516, 706, 540, 8);
    EXPECT_NE(four.count, zero.count) << "the fifth digit is not a 0";
    // "On Laptop" in yellow from (556, 556).
    const TColourBox machine = Test_FindColour(f, kShipHudYellow, 540, 552, 800, 580, 8);
    EXPECT_GE(machine.left, 556);
    EXPECT_LE(machine.left, 560);
    EXPECT_GE(machine.top, 556);
    EXPECT_GT(machine.right, 556 + 8 * 9) << "nine characters";

    // "Level 1 PW Collected _____" in white from (5, 480), gone in frame 4.
    const TColourBox line = Test_FindChanges(f, run.frames[4], 0, 470, 500, 503);
    EXPECT_GT(line.count, 150);
    EXPECT_GE(line.left, 5);
    EXPECT_LE(line.left, 7);
    EXPECT_GE(line.top, 480);
    EXPECT_LE(line.bottom, 496);
    EXPECT_GT(Test_FindColour(f, kShipHudWhite, 0, 478, 500, 498, 1).count, 40);
    EXPECT_EQ(Test_FindColour(run.frames[4], kShipHudWhite, 0, 478, 500, 498, 1).count, 0);
    // On deck 2 the line names deck 2: its white text differs from deck 1's only in the digit.
    int left = 1 << 20, right = -1;
    for (int y = 478; y < 498; ++y)
        for (int x = 0; x < 500; ++x) {
            const bool one = Test_ColourNear(f.At(x, y), kShipHudWhite, 1);
            const bool two = Test_ColourNear(run.frames[6].At(x, y), kShipHudWhite, 1);
            if (one == two) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_GE(left, 5 + 6 * 7);
    EXPECT_LE(right, 5 + 8 * 8);
}
