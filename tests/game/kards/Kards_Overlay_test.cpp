// The huts' contents overlay in frames of the real game: three huts of deck 1 moved into view
// 0 (its camera at (156, 679) with the ship at its start) draw their black boxes and coloured
// lines in font 0, the password kard its marker sprite; the switch off, or the pilot inside a
// hut, and the boxes are gone. Contents are set to values that are no letters.
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr int kOverlayViewX = 156, kOverlayViewY = 679;
constexpr uint32_t kOverlayYellow = 0x00FFFF, kOverlayRed = 0x0000FF, kOverlayWhite = 0xFFFFFF;

struct TOverlayHut
{
    int id, x, y;
    int Left() const { return x + 15 - kOverlayViewX; }
    int Top() const { return y - 50 - kOverlayViewY; }
};
// A password kard, then two credit kards whose numbers print alike: 2.5 and the text "2.50".
constexpr TOverlayHut kOverlayHuts[3] = {{100200, 200, 800}, {100201, 380, 800}, {100202, 560, 800}};

int Overlay_Count(const TGameFrame& f, uint32_t colour, const TOverlayHut& h, int line, int lines = 1)
{
    return Test_FindColour(f, colour, h.Left(), h.Top() + 16 * line, h.Left() + 120,
                           h.Top() + 16 * (line + lines), 40)
        .count;
}
}  // namespace

TEST(KardsOverlay, HutsDrawTheirKardsBesideThemWhileTheSwitchIsOn)
{
    std::string calls = "@step 1\nroom_goto r:1\n@step 2\n@self 100190\n";
    for (const TOverlayHut& h : kOverlayHuts)
        calls += "variable_instance_set r:" + std::to_string(h.id) + " s:x r:" + std::to_string(h.x) +
                 "\nvariable_instance_set r:" + std::to_string(h.id) + " s:y r:" + std::to_string(h.y) + "\n";
    calls +=
        "variable_instance_set r:100200 s:is_password_letter r:1\nvariable_instance_set r:100200 s:scientist "
        "r:1\n"
        "variable_instance_set r:100200 s:scientist_dead r:0\nvariable_instance_set r:100200 s:content s:*\n"
        "variable_instance_set r:100201 s:is_password_letter r:0\nvariable_instance_set r:100201 "
        "s:kard_number r:2.5\n"
        "variable_instance_set r:100201 s:content r:7\nvariable_instance_set r:100201 s:scientist r:0\n"
        "variable_instance_set r:100202 s:is_password_letter r:0\nvariable_instance_set r:100202 "
        "s:kard_number s:2.50\n"
        "variable_instance_set r:100202 s:content r:7\nvariable_instance_set r:100202 s:scientist r:0\n"
        "variable_instance_set r:100202 s:letter_position r:0\nvariable_instance_set r:100201 "
        "s:letter_position r:0\n"
        "variable_instance_set r:100202 s:layout r:0\nvariable_instance_set r:100201 s:layout r:0\n"
        "variable_instance_set r:100202 s:position r:0\nvariable_instance_set r:100201 s:position r:0\n"
        "@step 1\n"
        "variable_instance_set r:100001 s:show_hide_hut_text r:0\n@step 2\n"
        "variable_instance_set r:100001 s:show_hide_hut_text r:1\n"
        "variable_instance_set r:100001 s:inside_science_hut r:1\n@step 2\n";
    TGameFrames run;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("hut_overlay", calls, {3, 5, 7}, run, why)) << why;
    const TGameFrame& on = run.frames[3];

    for (const TOverlayHut& h : kOverlayHuts) {
        SCOPED_TRACE("hut " + std::to_string(h.id));
        // The box is black from (x + 15, y - 50) to (x + 135, y + 140): its right edge, clear of
        // text, also over the deck's green floor below.
        const TColourBox black =
            Test_FindColour(on, 0, h.Left() + 112, h.Top() + 1, h.Left() + 119, h.Top() + 189, 4);
        EXPECT_EQ(black.count, 7 * 188);
        // "ID:" and its id yellow; the kard's number, positions and used flag red; the deck, place
        // and layout red; the occupant red, its state yellow.
        EXPECT_GT(Overlay_Count(on, kOverlayYellow, h, 0), 20);
        EXPECT_EQ(Overlay_Count(on, kOverlayRed, h, 0), 0);
        EXPECT_GT(Overlay_Count(on, kOverlayRed, h, 1, 3), 60);
        EXPECT_GT(Overlay_Count(on, kOverlayRed, h, 7, 4), 60);
        EXPECT_EQ(Overlay_Count(on, kOverlayWhite, h, 7, 4), 0);
        EXPECT_GT(Overlay_Count(on, kOverlayYellow, h, 11), 5);
        // Nothing is drawn past the twelfth line.
        EXPECT_EQ(Overlay_Count(on, kOverlayYellow, h, 12) + Overlay_Count(on, kOverlayRed, h, 12), 0);
        // Off, or with the pilot inside a hut, the box and its lines are gone: the floor shows.
        for (int step : {5, 7}) {
            const TGameFrame& off = run.frames[step];
            EXPECT_LT(Test_FindColour(off, 0, h.Left() + 112, h.Top() + 170, h.Left() + 119, h.Top() + 189, 4)
                          .count,
                      20);
            EXPECT_EQ(
                Overlay_Count(off, kOverlayYellow, h, 0, 12) + Overlay_Count(off, kOverlayRed, h, 0, 12), 0);
        }
    }
    // The password kard's lines 5 to 7 are white, a credit kard's red.
    EXPECT_GT(Overlay_Count(on, kOverlayWhite, kOverlayHuts[0], 4, 3), 40);
    EXPECT_EQ(Overlay_Count(on, kOverlayRed, kOverlayHuts[0], 4, 3), 0);
    EXPECT_GT(Overlay_Count(on, kOverlayRed, kOverlayHuts[1], 4, 3), 40);
    EXPECT_EQ(Overlay_Count(on, kOverlayWhite, kOverlayHuts[1], 4, 3), 0);
    // Its marker, sprite 213 (16 high), at (x + 15, y - 48) at scale 1 in a room with views.
    const TSpriteCheck marker =
        Test_CheckSpriteAt(on, Test_BinaryDir() + "/gamedata/img/spr_password_kard.png", 1, 0,
                           kOverlayHuts[0].Left(), kOverlayHuts[0].y - 48 - kOverlayViewY, 1);
    EXPECT_GT(marker.samples, 100);
    EXPECT_EQ(marker.mismatches, 0) << marker.first;
    // 2.5 prints with two decimals: the kard line of the second hut matches, pixel for pixel,
    // that of the third, whose number is the text "2.50"; so do the rest of their lines.
    const TOverlayHut& b = kOverlayHuts[1];
    const TOverlayHut& c = kOverlayHuts[2];
    int differ = 0;
    for (int y = b.Top() + 16; y < b.Top() + 190; ++y)
        for (int x = 0; x < 110; ++x)
            if (!Test_ColourNear(on.At(b.Left() + x, y), on.At(c.Left() + x, y), 2)) ++differ;
    EXPECT_EQ(differ, 0);
}
