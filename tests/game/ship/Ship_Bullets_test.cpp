// The ship's bullet and the retired listing in frames of the real game, driven by zvcall: a hit
// shows on the score digits in the next frame, and the listing draws one line per value of the
// information map. The step-by-step state is in tests/game/game_bullets.cases and
// tests/game/game_retired.cases.
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kBulletsYellow = 0x00FFFF, kBulletsWhite = 0xFFFFFF;

// Which pixels of the six score digits (on the line at y 520 from x 565) are yellow.
std::vector<bool> Bullets_Digits(const TGameFrame& f)
{
    std::vector<bool> mask;
    for (int y = 516; y < 542; ++y)
        for (int x = 560; x < 800; ++x) mask.push_back(Test_ColourNear(f.At(x, y), kBulletsYellow, 8));
    return mask;
}
}  // namespace

TEST(ShipBullet, AHitShowsOnTheScoreDigitsInTheNextFrame)
{
    // As in game_bullets.cases: the bullet reaches the wobbler at rest ahead in the step of
    // frame 12; the digits, made at the start of the ship's step, show it from frame 13. The
    // same digits drawn from a score of 120 set by hand are the reference.
    const std::string shot =
        "@step 1\nroom_goto r:1\n@step 1\n"
        "variable_instance_set r:100001 s:enemy_active r:0\n"
        "variable_instance_set r:100190 s:image_angle r:0\n"
        "variable_instance_set r:100190 s:direction r:0\n"
        "variable_instance_set r:100190 s:speed r:1\n"
        "instance_create_depth r:700 r:979 r:-1 r:70\n"
        "variable_instance_set r:100355 s:speed r:0\n"
        "keyboard_key_press r:16\n@step 2\nkeyboard_key_release r:16\n@step 8\n"
        "variable_instance_get r:100190 s:player_score\n@step 1\n"
        "variable_instance_get r:100190 s:player_score\n@step 2\n";
    TGameFrames hit;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("bullet_hit", shot, {11, 12, 13}, hit, why)) << why;
    const size_t before = hit.output.find("\nnumber 0\n");
    ASSERT_NE(before, std::string::npos) << hit.output;
    EXPECT_NE(hit.output.find("\nnumber 120\n", before), std::string::npos) << hit.output;

    const std::string set =
        "@step 1\nroom_goto r:1\n@step 3\nvariable_instance_set r:100190 s:player_score r:120\n@step 2\n";
    TGameFrames byHand;
    ASSERT_TRUE(Test_RunGameFrames("bullet_score", set, {3, 5}, byHand, why)) << why;

    const std::vector<bool> zero = Bullets_Digits(byHand.frames[3]), score = Bullets_Digits(byHand.frames[5]);
    ASSERT_GT(std::count(zero.begin(), zero.end(), true), 40);
    ASSERT_GT(std::count(score.begin(), score.end(), true), 40);
    ASSERT_NE(zero, score);
    EXPECT_EQ(Bullets_Digits(hit.frames[11]), zero);
    EXPECT_EQ(Bullets_Digits(hit.frames[12]), zero) << "the digits were made before the hit";
    EXPECT_EQ(Bullets_Digits(hit.frames[13]), score) << "000120";
}

TEST(RetiredListing, DrawsOneLinePerValueOfTheInformationMap)
{
    // The listing placed in room 1 after frame 3 draws in frame 4. The map's size is asked of
    // the same built-in in a second, identical run, once the first has told the map's id.
    const std::string calls =
        "@step 1\nroom_goto r:1\n@step 3\n"
        "instance_create_depth r:0 r:0 r:-5000 r:103\n@step 1\nos_get_info\n";
    TGameFrames run;
    std::string why;
    ASSERT_TRUE(Test_RunGameFrames("retired_listing", calls, {3, 4}, run, why)) << why;
    const size_t last = run.output.rfind("number ");
    ASSERT_NE(last, std::string::npos) << run.output;
    const std::string map = std::to_string(std::atoi(run.output.c_str() + last + 7));
    TGameFrames again;
    ASSERT_TRUE(
        Test_RunGameFrames("retired_listing_size", calls + "ds_map_size r:" + map + "\n", {}, again, why))
        << why;
    const size_t sized = again.output.rfind("number ");
    ASSERT_NE(sized, std::string::npos) << again.output;
    const int values = std::atoi(again.output.c_str() + sized + 7);
    ASSERT_GT(values, 3) << again.output;

    // Line i: white text new in frame 4, from the left edge, in the rows 20 i to 20 i + 19, no
    // taller than the listing's 12-pixel face; nothing below the last value's line.
    const TGameFrame& before = run.frames[3];
    const TGameFrame& after = run.frames[4];
    int lines = 0;
    for (int i = 0; i * 20 + 20 <= 470; ++i) {
        int top = 1 << 20, bottom = -1, left = 1 << 20;
        for (int y = i * 20; y < i * 20 + 20; ++y)
            for (int x = 0; x < 800; ++x)
                if (Test_ColourNear(after.At(x, y), kBulletsWhite, 1) &&
                    !Test_ColourNear(before.At(x, y), kBulletsWhite, 1)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                }
        if (bottom < 0) continue;
        SCOPED_TRACE("line " + std::to_string(i));
        ++lines;
        EXPECT_LT(i, values);
        EXPECT_LE(left, 4);
        EXPECT_LE(bottom - top, 14);
    }
    EXPECT_EQ(lines, values);
}
