// The information panel in frames of the real game: the ship's white dot on the mini-map,
// blinking 10 steps on and 10 off, and the inventory's first three rows in yellow, fixed-width
// lines from (303, 520) one under the other.
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr uint32_t kPanelDrawTestWhite = 0xFFFFFF, kPanelDrawTestYellow = 0x00FFFF;
}  // namespace

TEST(PanelDraw, DotBlinksAtTheShipsMapPlaceAndRowsLineUp)
{
    // The ship at (1500, 2800) from room step 1 (frame 2); the panel, made in room step 0, blinks
    // off at step 10 (frame 11) and on again at step 20 (frame 21).
    const std::string calls =
        "@step 1\nroom_goto r:1\n@step 1\n"
        "variable_instance_set r:100190 s:x r:1500\n"
        "variable_instance_set r:100190 s:y r:2800\n@step 20\n";
    TGameFrames run;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("panel_draw", calls, {5, 10, 11, 20, 21}, run, why)) << why;
    for (int step : {5, 10, 21}) {
        SCOPED_TRACE("frame " + std::to_string(step));
        const TColourBox dot = Test_FindColour(run.frames[step], kPanelDrawTestWhite, 330, 530, 370, 560, 1);
        EXPECT_EQ(dot.count, 36);
        EXPECT_EQ(dot.left, 345);
        EXPECT_EQ(dot.top, 540);
        EXPECT_EQ(dot.right, 350);
        EXPECT_EQ(dot.bottom, 545);
    }
    for (int step : {11, 20}) {
        SCOPED_TRACE("frame " + std::to_string(step));
        EXPECT_EQ(Test_FindColour(run.frames[step], kPanelDrawTestWhite, 330, 530, 370, 560, 1).count, 0);
    }

    // "Inventory:   ", "Fuel       99", "Oxygen     50": each row starts at x 303 on its own
    // line, and the two values end in the same column.
    const TGameFrame& f = run.frames[5];
    TColourBox rows[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        rows[i] = Test_FindColour(f, kPanelDrawTestYellow, 296, 518 + 22 * i, 540, 540 + 22 * i, 8);
        ASSERT_GT(rows[i].count, 20);
        EXPECT_GE(rows[i].left, 303);
        EXPECT_LE(rows[i].left, 306);
        EXPECT_GE(rows[i].top, 520 + 22 * i);
    }
    EXPECT_NEAR(rows[1].right, rows[2].right, 2);
    EXPECT_GT(rows[1].right, rows[0].right) << "the values stand right of \"Inventory:\"";
    // Between "Fuel" and "99" lie seven blanks: no yellow across the middle of the line.
    const int advance = (rows[1].right + 1 - 303) / 13;
    EXPECT_EQ(
        Test_FindColour(f, kPanelDrawTestYellow, 303 + 5 * advance, 542, 303 + 10 * advance, 562, 8).count,
        0);
}
