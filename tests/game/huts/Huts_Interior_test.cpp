// The hut's interior in frames of the real game, built by hand as the pilot on foot's hut entry
// builds it (room 1, the pilot on foot at the ship with the camera on him: the view at
// (156, 679)). After the builder's first Step the screen shows the black backdrop over the
// whole view (the ship in its middle is covered), the room image at 1.5 times its size about
// (155, 130), the terminals by layout row 4, the pilot inside on frame 2 at (88, 107) and the
// stunned scientist at (207, 190); the doors and floor markers stay hidden.
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string HutsFrame_Image(const std::string& name)
{
    return Test_BinaryDir() + "/gamedata/img/" + name + ".png";
}

// A sprite drawn with its top-left corner at (x, y); texels [left, right) x [top, bottom) only.
void HutsFrame_ExpectSprite(const TGameFrame& f, const char* name, int frames, int frame, double x, double y,
                            double scale, int left = 0, int top = 0, int right = 1 << 20,
                            int bottom = 1 << 20)
{
    SCOPED_TRACE(name);
    const TSpriteCheck c =
        Test_CheckSpriteAt(f, HutsFrame_Image(name), frames, frame, x, y, scale, left, top, right, bottom);
    EXPECT_GT(c.samples, 20);
    EXPECT_EQ(c.mismatches, 0) << c.first;
}
}  // namespace

TEST(HutsInterior, TheInteriorStandsOverABlackViewWithItsTerminalsByRowFour)
{
    // Layout 0 would put the terminals off the view: the frame after the first Step shows them
    // by row 4 all the same. The doors' and the room image's scales are those their own Create
    // events give them.
    // The ship's deal goes on from the start-up's seed ("random" would take a clock seed), so the
    // interior's clock seed and the pilot's starting spot stay those the start-up leaves.
    const std::string calls =
        "variable_instance_set r:100001 s:first_hut s:none\n"
        "@step 1\nroom_goto r:1\n@step 2\n"
        "instance_create_depth r:556 r:979 r:-100 r:2\n"
        "camera_set_view_target r:33 r:2\n"
        "variable_instance_set r:100355 s:my_scientist_dead r:0\n"
        "variable_instance_set r:100001 s:temp_layout r:0\n"
        "variable_instance_set r:100001 s:temp_scientist r:1\n"
        "variable_instance_set r:100001 s:hut_in_id r:100200\n"
        "variable_instance_set r:100001 s:walking_player_hut_can_move r:1\n"
        "instance_create_depth r:156 r:679 r:-2000 r:10\n"
        "variable_instance_set r:100362 s:image_xscale r:0.5\n"
        "variable_instance_set r:100362 s:image_yscale r:0.5\n"
        "variable_instance_set r:100363 s:image_xscale r:0.5\n"
        "variable_instance_set r:100363 s:image_yscale r:0.5\n"
        "variable_instance_set r:100358 s:image_xscale r:1.5\n"
        "variable_instance_set r:100358 s:image_yscale r:1.5\n"
        "@step 2\n";
    TGameFrames run;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("huts_interior", calls, {4}, run, why)) << why;
    const TGameFrame& f = run.frames[4];

    // Black wherever the interior leaves the view uncovered, the ship's place included.
    for (const auto& [x, y] :
         {std::pair{400, 300}, std::pair{556 - 156, 979 - 679}, std::pair{20, 20}, std::pair{780, 20},
          std::pair{20, 460}, std::pair{780, 460}, std::pair{600, 250}})
        EXPECT_TRUE(Test_ColourNear(f.At(x, y), 0)) << x << "," << y << " " << std::hex << f.At(x, y);

    // The room image (origin 60, 50): its top rows and its lower right part, where nothing
    // stands on it; the hidden doors leave its left edge as it is.
    HutsFrame_ExpectSprite(f, "spr_blankroom", 1, 0, 155 - 90, 130 - 75, 1.5, 0, 0, 120, 8);
    HutsFrame_ExpectSprite(f, "spr_blankroom", 1, 0, 155 - 90, 130 - 75, 1.5, 100, 60, 120, 100);
    HutsFrame_ExpectSprite(f, "spr_blankroom", 1, 0, 155 - 90, 130 - 75, 1.5, 0, 25, 8, 80);

    // The terminals (origin 12, 12) at the places of row 4, at their own sizes.
    HutsFrame_ExpectSprite(f, "spr_terminal_bigone", 1, 0, 135 - 12, 95 - 12, 1.0);
    HutsFrame_ExpectSprite(f, "spr_terminal_shop", 1, 0, 190 - 12 * 0.8, 110 - 12 * 0.8, 0.8);
    HutsFrame_ExpectSprite(f, "spr_terminal_bank", 1, 0, 140 - 12 * 1.5, 140 - 12 * 1.5, 1.5);

    // The pilot standing on frame 2 of his right-facing sprite, the scientist lying stunned
    // (both origin 8, 12).
    HutsFrame_ExpectSprite(f, "spr_pilot_right", 4, 2, 88 - 8, 107 - 12, 1.0);
    HutsFrame_ExpectSprite(f, "spr_scientist_stunned", 1, 0, 207 - 8, 190 - 12, 1.0);
}
