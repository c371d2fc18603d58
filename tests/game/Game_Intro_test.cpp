// The intro, the high-score room and the palette layers as they are seen: frames of the game's
// own data file, drawn by zvcall (the drawing switched off between the frames that are looked
// at, so that thousands of steps run quickly) or by the runner playing recorded input, with the
// seeds pinned. The step-by-step state is in the zvcall tables beside this file.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Xvfb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct TIntroImage
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
};

TIntroImage IntroTest_Image(const std::string& path)
{
    TIntroImage image;
    EXPECT_TRUE(GpuGolden_ReadPng(path, image.px, image.w, image.h)) << path;
    return image;
}

constexpr uint32_t IntroTest_Rgb(int r, int g, int b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

int IntroTest_Channel(uint32_t c, int i)
{
    return int((c >> (8 * i)) & 0xFF);
}

bool IntroTest_Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(IntroTest_Channel(a, i) - IntroTest_Channel(b, i)) > tolerance) return false;
    return true;
}

// How many pixels of the box (right and bottom excluded) pass the test.
template <class F>
int IntroTest_Count(const TIntroImage& image, int x0, int y0, int x1, int y1, F&& test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(image.At(x, y)) ? 1 : 0;
    return n;
}

// A zvcall run over the game's data file: the calls from standard input, the seeds pinned, an
// empty save area of its own (where screen_save writes), and the frames of the listed steps.
struct TIntroCalls
{
    TRunResult run;
    std::string save;                  // the game's save area
    std::string shots;                 // the ZV_TEST_SCREENSHOTS frames
    std::vector<std::string> numbers;  // the "number ..." results, in order
};

TIntroCalls IntroTest_Calls(const std::string& name, const std::string& calls, const std::string& steps = "0")
{
    TIntroCalls out;
    const std::string dir = Test_TempDir("intro_" + name);
    out.save = dir + "/save/Zuvo";
    out.shots = dir + "/shots";
    fs::create_directories(out.save);
    fs::create_directories(out.shots);
    EXPECT_TRUE(Test_WriteText(dir + "/calls.txt", calls));
    const std::string env = "ZV_TEST_SEED=7 XDG_DATA_HOME=" + dir + "/save ZV_TEST_SCREENSHOTS=" + steps +
                            " ZV_TEST_SCREENSHOT_DIR=" + out.shots;
    out.run = Test_RunProgram("tools/harness/zvcall", {"--game", Test_BinaryDir() + "/data.win"}, env,
                              "<'" + dir + "/calls.txt'");
    // The consoles print on the same output; results of calls are the lines "number ...".
    std::istringstream lines(out.run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 7, "number ") == 0) out.numbers.push_back(line);
    EXPECT_EQ(out.run.exitCode, 0) << out.run.output;
    return out;
}

// "number N" as N.
int IntroTest_Number(const std::string& result)
{
    return result.compare(0, 7, "number ") == 0 ? std::atoi(result.c_str() + 7) : -1;
}

constexpr uint32_t kIntroBlack = 0;
}  // namespace

// The first credit's line, at (60, 240), brightens through the tints from its 60th step, made
// with the logo in step 60: nothing at 59, then violet-blue, lilac, pale cyan and white.
TEST(IntroFrames, TheFirstCreditFadesInThroughItsTints)
{
    struct TStage
    {
        int step, fadeAt;
        bool drawn;
        uint32_t colour;
    };
    const TStage stages[] = {{118, 59, false, 0},
                             {119, 60, true, IntroTest_Rgb(105, 83, 245)},
                             {124, 65, true, IntroTest_Rgb(105, 83, 245)},
                             {125, 66, true, IntroTest_Rgb(177, 158, 255)},
                             {130, 71, true, IntroTest_Rgb(169, 243, 255)},
                             {134, 75, true, IntroTest_Rgb(169, 243, 255)},
                             {135, 76, true, IntroTest_Rgb(255, 255, 255)}};
    std::string steps;
    for (const TStage& s : stages) steps += (steps.empty() ? "" : ",") + std::to_string(s.step);
    const TIntroCalls c = IntroTest_Calls("credit", "@step 135\n", steps);
    for (const TStage& s : stages) {
        SCOPED_TRACE("fade_at " + std::to_string(s.fadeAt));
        const TIntroImage frame = IntroTest_Image(c.shots + "/step_" + std::to_string(s.step) + ".png");
        ASSERT_EQ(frame.w, 800);
        ASSERT_EQ(frame.h, 600);
        const int lit =
            IntroTest_Count(frame, 56, 236, 420, 262, [](uint32_t p) { return p != kIntroBlack; });
        const int inColour = IntroTest_Count(frame, 56, 236, 420, 262,
                                             [&](uint32_t p) { return IntroTest_Near(p, s.colour, 2); });
        if (!s.drawn) {
            EXPECT_EQ(lit, 0);
            continue;
        }
        // The glyphs' inner pixels carry the draw colour itself; their edges are blended.
        EXPECT_GE(inColour, 30);
        EXPECT_EQ(IntroTest_Count(frame, 0, 236, 56, 262, [](uint32_t p) { return p != kIntroBlack; }), 0)
            << "the line starts at x 60";
    }
}

// The tunnel at normal speed (it starts in step 2093, passes 1): passes 24 puts aqua on the
// middle row, 48 white; the credit line comes in black at passes 889; today's best score follows
// at passes 1104 over the drained tunnel, its colours moving on every 7 steps. A second run with
// the same seed draws the same frames.
TEST(IntroFrames, TunnelCreditLineAndBestScore)
{
    const std::string calls =
        "draw_enable_drawevent r:0\n@step 2114\n"
        "draw_enable_drawevent r:1\n@step 2\n"
        "draw_enable_drawevent r:0\n@step 23\n"
        "draw_enable_drawevent r:1\n@step 1\n"
        "draw_enable_drawevent r:0\n@step 839\n"
        "draw_enable_drawevent r:1\n@step 2\n"
        "draw_enable_drawevent r:0\n@step 228\n"
        "draw_enable_drawevent r:1\n@step 8\n";
    const std::string steps = "2115,2116,2140,2980,2981,3210,3216,3217";
    const TIntroCalls c = IntroTest_Calls("tunnel", calls, steps);
    auto frame = [&](int step) {
        return IntroTest_Image(c.shots + "/step_" + std::to_string(step) + ".png");
    };

    const TIntroImage p23 = frame(2115), p24 = frame(2116), p48 = frame(2140);
    EXPECT_EQ(p23.At(320, 240), kIntroBlack);
    EXPECT_EQ(p24.At(320, 240), IntroTest_Rgb(0, 255, 255));
    EXPECT_EQ(IntroTest_Count(p24, 0, 0, 640, 230, [](uint32_t p) { return p != kIntroBlack; }), 0);
    EXPECT_EQ(p48.At(320, 240), IntroTest_Rgb(255, 255, 255));

    // The credit line is the only pure black over the coloured bands.
    auto black = [](uint32_t p) { return p == kIntroBlack; };
    EXPECT_EQ(IntroTest_Count(frame(2980), 100, 330, 420, 346, black), 0);
    EXPECT_GE(IntroTest_Count(frame(2981), 100, 330, 420, 346, black), 30);
    EXPECT_EQ(IntroTest_Count(frame(2981), 0, 330, 98, 346, black), 0) << "the line starts at x 100";

    // The three lines in blues (the stars are greys), the tunnel black behind them.
    const TIntroImage s1 = frame(3210), s2 = frame(3216), s3 = frame(3217);
    auto blue = [](uint32_t p) { return IntroTest_Channel(p, 0) < 10 && IntroTest_Channel(p, 2) > 60; };
    EXPECT_GE(IntroTest_Count(s1, 170, 100, 470, 118, blue), 100) << "TODAYS BESTEST SCORE";
    EXPECT_GE(IntroTest_Count(s1, 220, 150, 420, 168, blue), 60) << "000010   VURTZ";
    EXPECT_GE(IntroTest_Count(s1, 170, 340, 470, 358, blue), 100) << "YOUR A REAL MAN NOW !";
    EXPECT_EQ(s1.At(320, 240), kIntroBlack);
    // The heading's first letter is drawn in the corner colours of the moment: alike in two
    // frames of one colour order, another after the next turn. The stars keep to their rows
    // (every tenth, 3 pixels high), which are left out.
    auto firstLetter = [&](const TIntroImage& f) {
        std::vector<uint32_t> letter;
        for (int y = 100; y < 118; ++y)
            for (int x = 170; x < 177; ++x)
                if (y % 10 >= 2 && y % 10 <= 8) letter.push_back(f.At(x, y));
        return letter;
    };
    EXPECT_FALSE(firstLetter(s1).empty());
    EXPECT_EQ(firstLetter(s1), firstLetter(s2));
    EXPECT_NE(firstLetter(s2), firstLetter(s3));

    const TIntroCalls again = IntroTest_Calls("tunnel_again", calls, steps);
    for (const char* name : {"step_3210.png", "step_3217.png", "step_2981.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Test_ReadText(c.shots + "/" + name) == Test_ReadText(again.shots + "/" + name));
    }
}

// Room 3 (880 x 660, drawn into the 800 x 600 window): every pixel of the sign drawn in a
// column-0 colour of sprite 194 shows the same row of the palette current_pal names. The
// samples span the turn from palette 56 back to 1.
TEST(IntroFrames, TheHighScoreRoomDrawsThroughItsCurrentPalette)
{
    const std::string game = Test_BinaryDir() + "/gamedata/img/";
    const TIntroImage palettes = IntroTest_Image(game + "spr_highscore_palettes.png");
    const TIntroImage sign = IntroTest_Image(game + "spr_copyright.png");
    ASSERT_EQ(palettes.w, 57);
    const int samples[] = {12, 13, 111, 112, 113, 114};
    std::string calls = "room_goto r:3\n";
    int at = 0;
    for (int s : samples) {
        calls += "@step " + std::to_string(s - at) + "\n@instance obj_highscore 0\n=current_pal\n" +
                 "screen_save s:room3_" + std::to_string(s) + ".png\n";
        at = s;
    }
    const TIntroCalls c = IntroTest_Calls("room3", calls);
    ASSERT_EQ(c.numbers.size(), std::size(samples)) << c.run.output;
    std::vector<int> seen;
    for (size_t i = 0; i < std::size(samples); ++i) {
        const int palette = IntroTest_Number(c.numbers[i]);
        seen.push_back(palette);
        SCOPED_TRACE("step " + std::to_string(samples[i]) + ", palette " + std::to_string(palette));
        ASSERT_GE(palette, 1);
        ASSERT_LE(palette, 56);
        const TIntroImage frame = IntroTest_Image(c.save + "/room3_" + std::to_string(samples[i]) + ".png");
        int checked = 0;
        // The sign stands at (440, 330), its origin in the middle, 4 times its size; the room is
        // scaled by 800 / 880 into the window. Pixels with a neighbour of another colour lie on
        // an edge, where the scaling blends, and are passed over.
        for (int sy = 1; sy + 1 < sign.h; ++sy)
            for (int sx = 1; sx + 1 < sign.w; ++sx) {
                const uint32_t drawn = sign.At(sx, sy);
                if (sign.At(sx - 1, sy) != drawn || sign.At(sx + 1, sy) != drawn ||
                    sign.At(sx, sy - 1) != drawn || sign.At(sx, sy + 1) != drawn)
                    continue;
                int row = -1;
                for (int j = 0; j < palettes.h && row < 0; ++j)
                    if (palettes.At(0, j) == drawn) row = j;
                if (row < 0) continue;
                const int x = int((440 + (sx - 16 + 0.5) * 4) * 800 / 880);
                const int y = int((330 + (sy - 16 + 0.5) * 4) * 600 / 660);
                EXPECT_TRUE(IntroTest_Near(frame.At(x, y), palettes.At(palette, row), 3))
                    << "sign pixel " << sx << "," << sy << " row " << row << " drawn " << std::hex
                    << frame.At(x, y) << " palette " << palettes.At(palette, row);
                ++checked;
            }
        EXPECT_GE(checked, 200);
    }
    EXPECT_EQ(seen, (std::vector<int>{6, 7, 56, 56, 1, 1}));
}

// A palette layer in the deck room: Deck_Art (depth 100) with palette 2 of sprite 193 draws each
// of its column-0 colours as column 2, while wall pieces made at depths 150 and 50, drawn before
// and after the layer, keep their own colours; without the layer nothing changes.
TEST(PaletteLayers, ALayerBindsBeforeItsElementsAndReleasesAfterThem)
{
    const TIntroImage palettes = IntroTest_Image(Test_BinaryDir() + "/gamedata/img/spr_deck_palettes.png");
    const TIntroImage wall = IntroTest_Image(Test_BinaryDir() + "/gamedata/img/spr_wall_side.png");
    ASSERT_EQ(palettes.w, 5);
    // The view's camera stands at (156, 679); the pieces go into the empty sky below the pad.
    const std::string calls =
        "@step 1\nroom_goto r:1\n@step 2\n"
        "camera_get_view_x r:33\ncamera_get_view_y r:33\nasset_get_index s:obj_left\n"
        "screen_save s:plain.png\n"
        "pal_swap_enable_layer s:Deck_Art\n"
        "pal_swap_set_layer r:193 r:2 s:Deck_Art b:0\n"
        "instance_create_depth r:256 r:1129 r:150 r:123\n"
        "instance_create_depth r:656 r:1129 r:50 r:123\n"
        "@step 1\nscreen_save s:layer.png\n";
    const TIntroCalls c = IntroTest_Calls("layers", calls);
    ASSERT_GE(c.numbers.size(), 3u) << c.run.output;
    ASSERT_EQ(c.numbers[0], "number 156");
    ASSERT_EQ(c.numbers[1], "number 679");
    ASSERT_EQ(c.numbers[2], "number 123");
    const TIntroImage plain = IntroTest_Image(c.save + "/plain.png");
    const TIntroImage layer = IntroTest_Image(c.save + "/layer.png");
    auto rowOf = [&](uint32_t colour) {
        for (int j = 0; j < palettes.h; ++j)
            if (palettes.At(0, j) == colour) return j;
        return -1;
    };
    // The deck art: every pixel of a column-0 colour outside the two pieces.
    int art = 0, swapped = 0;
    for (int y = 0; y < plain.h; ++y)
        for (int x = 0; x < plain.w; ++x) {
            if (y >= 440 && y < 490 && ((x >= 90 && x < 140) || (x >= 490 && x < 540))) continue;
            const int row = rowOf(plain.At(x, y));
            if (row < 0) continue;
            ++art;
            swapped += layer.At(x, y) == palettes.At(2, row) ? 1 : 0;
        }
    EXPECT_GE(art, 10000);
    EXPECT_GE(swapped, art * 99 / 100);
    // The pieces, at screen (100, 450) and (500, 450), in their own colours.
    for (int piece : {100, 500}) {
        SCOPED_TRACE("piece at x " + std::to_string(piece));
        int own = 0, inColumn0 = 0;
        for (int y = 1; y + 1 < wall.h; ++y)
            for (int x = 1; x + 1 < wall.w; ++x) {
                if (rowOf(wall.At(x, y)) < 0) continue;
                ++inColumn0;
                own += layer.At(piece + x, 450 + y) == wall.At(x, y) ? 1 : 0;
            }
        EXPECT_GE(inColumn0, 500);
        EXPECT_EQ(own, inColumn0);
    }
}

namespace {
// A copy of the game in a folder of its own, with or without its instructions beside it, and
// a save area there.
std::string IntroTest_GameCopy(const std::string& name, bool instructions)
{
    const std::string dir = Test_TempDir("intro_" + name);
    fs::copy_file(Test_BinaryDir() + "/data.win", dir + "/data.win", fs::copy_options::overwrite_existing);
    if (instructions)
        fs::copy_file(Test_BinaryDir() + "/instructions.txt", dir + "/instructions.txt",
                      fs::copy_options::overwrite_existing);
    fs::create_directories(dir + "/save/Zuvo");
    return dir;
}

// A playback of the replay script, made into the save area of the game copy, where the
// runner's -playback finds it.
TRunResult IntroTest_Playback(const std::string& dir, const std::string& script, int frames,
                              const std::string& shots)
{
    EXPECT_TRUE(Test_WriteText(dir + "/input.txt", script));
    const TRunResult made = Test_RunProgram("replay", {dir + "/input.txt", dir + "/save/Zuvo/input.rec"});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    fs::create_directories(dir + "/shots");
    return Test_RunRunner(
        {"-game", dir + "/data.win", "-headless", "-sleepmargin", "0", "-playback", "input.rec"},
        "ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_SEED=7 ZV_TEST_MAX_FRAMES=" + std::to_string(frames) +
            " XDG_DATA_HOME=" + dir + "/save ZV_TEST_SCREENSHOTS=" + shots +
            " ZV_TEST_SCREENSHOT_DIR=" + dir + "/shots");
}

bool IntroTest_RanToTheLimit(const TRunResult& r)
{
    return r.output.find("Test stop after") != std::string::npos;
}
}  // namespace

// The intro opens "instructions.txt" beside the game in the desktop's viewer: only when the
// file is there (without it the intro runs on), and never in a headless run. The stub opener
// first on PATH notes each start; its signal through the pipe says it has run.
TEST(IntroInstructions, OpenOnlyWhenThereAndNeverHeadless)
{
    CTestXvfb server;
    if (!server.Running()) GTEST_SKIP() << server.Why();
    const std::string stub = Test_TempDir("intro_opener");
    const std::string fifo = stub + "/done";
    ASSERT_TRUE(Test_MakeFifo(fifo));
    ASSERT_TRUE(Test_WriteText(stub + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + stub +
                                                       "/starts'\nprintf x > '" + fifo + "'\n"));
    fs::permissions(stub + "/xdg-open", fs::perms::owner_all);
    // Held open here for reading and writing, the pipe keeps what a stub writes until it is read.
    std::fstream signal(fifo, std::ios::in | std::ios::out);
    ASSERT_TRUE(signal.is_open());
    const std::string path = "PATH='" + stub + "':\"$PATH\" ";
    const std::string windowed =
        path + "SDL_VIDEODRIVER=x11 DISPLAY=" + server.Display() + " ZV_TEST_MAX_FRAMES=5";

    const std::string bare = IntroTest_GameCopy("bare", false);
    TRunResult r =
        Test_RunRunner({"-game", bare + "/data.win"}, windowed + " XDG_DATA_HOME=" + bare + "/save");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(IntroTest_RanToTheLimit(r)) << r.output;

    const std::string with = IntroTest_GameCopy("with", true);
    r = Test_RunRunner({"-game", with + "/data.win", "-headless"},
                       path + "ZV_TEST_MAX_FRAMES=5 XDG_DATA_HOME=" + with + "/save");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    r = Test_RunRunner({"-game", with + "/data.win"}, windowed + " XDG_DATA_HOME=" + with + "/save");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(IntroTest_RanToTheLimit(r)) << r.output;

    // The stub's signal is waited for a minute at most: a runner that never started it fails
    // the test instead of holding it for ever.
    const std::string got = stub + "/got";
    EXPECT_EQ(std::system(("timeout 60 head -c 1 '" + fifo + "' > '" + got + "'").c_str()), 0);
    EXPECT_EQ(Test_ReadText(got), "x");
    EXPECT_EQ(Test_ReadText(stub + "/starts"), "1\n" + with + "/instructions.txt\n");
}

// Space in a recorded playback: the fade-out's 50th step, counted from the step that reads the
// press, hands over to the deck room, whose first frame follows the intro's last. Escape ends
// the game before the frame limit during the credits and during the fade-out.
TEST(IntroPlayback, SpaceFadesIntoTheGameAndEscapeEndsIt)
{
    const std::string dir = IntroTest_GameCopy("space", false);
    // The press is in the record of step 101.
    TRunResult r =
        IntroTest_Playback(dir, "step 100\nkey down 32\nstep\nkey up 32\nstep 60\n", 160, "149,150");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    auto lit = [](const TIntroImage& f) {
        return IntroTest_Count(f, 0, 0, f.w, f.h, [](uint32_t p) { return p != kIntroBlack; });
    };
    const TIntroImage last = IntroTest_Image(dir + "/shots/step_149.png");
    const TIntroImage first = IntroTest_Image(dir + "/shots/step_150.png");
    EXPECT_EQ(last.At(221, 161), IntroTest_Rgb(255, 255, 255)) << "the logo's frame";
    EXPECT_LT(lit(last), 800 * 600 / 50);
    EXPECT_GT(lit(first), 800 * 600 / 10) << "the deck room";

    const std::string credits = IntroTest_GameCopy("escape_credits", false);
    r = IntroTest_Playback(credits, "step 100\nkey down 27\nstep\nkey up 27\nstep 60\n", 160, "0");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(IntroTest_RanToTheLimit(r)) << r.output;

    const std::string fading = IntroTest_GameCopy("escape_fade", false);
    r = IntroTest_Playback(
        fading, "step 100\nkey down 32\nstep\nkey up 32\nstep 20\nkey down 27\nstep\nkey up 27\nstep 60\n",
        180, "0");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(IntroTest_RanToTheLimit(r)) << r.output;
}
