// The deck palette in the real game: with the ship on deck 2 (the controller's current_pal 1)
// the deck room shows every pixel of a column-0 colour of the palette sprite (193) in the same
// row's column-1 colour; with the ship on deck 1 the frame keeps the art's own colours.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
bool DecksPalette_Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -2 || d > 2) return false;
    }
    return true;
}

// The row of column 0 the colour is, or -1.
int DecksPalette_Row(const std::vector<uint32_t>& palette, int width, int rows, uint32_t colour)
{
    for (int j = 0; j < rows; ++j)
        if (DecksPalette_Near(palette[size_t(j * width)], colour)) return j;
    return -1;
}

struct TDecksFrame
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};
}  // namespace

TEST(DecksPalette, DeckRoomIsRecolouredByTheControllersPalette)
{
    const std::string dir = Test_TempDir("deck_palette");
    const std::string calls = dir + "/calls.txt";
    // The palette follows the ship's height. View 0's camera is held over deck 2's art while
    // the ship, out of view, flies on deck 1 (frames 3 and 7, palette 0) and on deck 2 (frame 5,
    // palette 1), so the three frames show the same art.
    ASSERT_TRUE(Test_WriteText(calls, "@step 1\nroom_goto r:1\n@step 1\nview_get_camera r:0\n"));
    const TRunResult c = Test_RunProgram("tools/harness/zvcall", {"--game", Test_BinaryDir() + "/data.win"},
                                         "XDG_DATA_HOME=" + dir + "/save", "<'" + calls + "'");
    const size_t at = c.output.find("number ");
    ASSERT_NE(at, std::string::npos) << c.output;
    const std::string camera = c.output.substr(at + 7, c.output.find('\n', at) - at - 7);
    ASSERT_TRUE(Test_WriteText(calls,
                               "@step 1\nroom_goto r:1\n@step 1\n"
                               "camera_set_view_target r:" +
                                   camera +
                                   " r:-4\n"
                                   "camera_set_view_pos r:" +
                                   camera +
                                   " r:200 r:2150\n"
                                   "variable_instance_set r:100190 s:x r:6000\n"
                                   "variable_instance_set r:100190 s:y r:1000\n@step 2\n"
                                   "variable_instance_set r:100190 s:y r:2400\n@step 2\n"
                                   "variable_instance_set r:100190 s:y r:1000\n@step 2\n"));
    const TRunResult r = Test_RunProgram(
        "tools/harness/zvcall", {"--game", Test_BinaryDir() + "/data.win"},
        "ZV_TEST_SCREENSHOTS=3,5,7 ZV_TEST_SCREENSHOT_DIR=" + dir + " XDG_DATA_HOME=" + dir + "/save",
        "<'" + calls + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    std::vector<uint32_t> palette;
    int pw = 0, ph = 0;
    ASSERT_TRUE(GpuGolden_ReadPng(Test_BinaryDir() + "/gamedata/img/spr_deck_palettes.png", palette, pw, ph));
    ASSERT_GE(pw, 2);
    TDecksFrame own, recoloured, again;
    for (auto [step, frame] : {std::pair{3, &own}, std::pair{5, &recoloured}, std::pair{7, &again}})
        ASSERT_TRUE(GpuGolden_ReadPng(dir + "/step_" + std::to_string(step) + ".png", frame->pixels,
                                      frame->width, frame->height))
            << r.output;
    ASSERT_EQ(own.pixels.size(), recoloured.pixels.size());
    ASSERT_EQ(own.pixels.size(), again.pixels.size());

    size_t deckPixels = 0, wrong = 0;
    std::string first;
    for (size_t i = 0; i < own.pixels.size(); ++i) {
        const int row = DecksPalette_Row(palette, pw, ph, own.pixels[i]);
        if (row < 0) continue;
        ++deckPixels;
        const uint32_t want = palette[size_t(row * pw + 1)];
        if (DecksPalette_Near(recoloured.pixels[i], want)) continue;
        if (wrong++ == 0)
            first = "pixel " + std::to_string(i % size_t(own.width)) + "," +
                    std::to_string(i / size_t(own.width)) + " row " + std::to_string(row) + " is " +
                    std::to_string(recoloured.pixels[i]) + ", not " + std::to_string(want);
    }
    EXPECT_GT(deckPixels, size_t(own.pixels.size() / 20)) << "the view shows little deck art";
    EXPECT_EQ(wrong, 0u) << first;
    size_t changed = 0;
    for (size_t i = 0; i < own.pixels.size(); ++i)
        changed += DecksPalette_Near(own.pixels[i], again.pixels[i]) ? 0 : 1;
    EXPECT_EQ(changed, 0u) << "palette 0 after palette 1 draws the art's own colours";
}
