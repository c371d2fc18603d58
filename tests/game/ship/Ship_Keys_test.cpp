// The ship's keys played from recorded input by the real runner, from the intro's hand-over on:
// Space at frame 100 starts the game, the ship is made at the end of frame 149 and the controls
// come in frame 479. A key whose record follows N records is read in the step of frame N. What
// the keys do is read from the frames: the debug and help texts, the held-kards list of the
// panel, the whole room with view 0 off, the star backdrop hidden, still or drifting, the ship
// crossing a hut with walls off and standing after Home; the instructions opener is a stub
// first on PATH, and Escape and H end the run or change the room. The exact flags are in
// tests/game/game_keys.cases.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kKeysYellow = 0x00FFFF, kKeysWhite = 0xFFFFFF;
// The room y of the launch pads of decks 1 to 4, at room x 1200.
constexpr double kKeysPadY[4] = {415, 1987, 3482, 4957};

// A copy of the game in a folder of its own, with or without the instructions beside it, a save
// area, and a stub opener that notes each start and then signals through a pipe.
struct TKeysRun
{
    std::string dir;
    TRunResult result;
    std::map<int, TGameFrame> frames;
};

std::string Keys_GameCopy(const std::string& name, bool instructions)
{
    const std::string dir = Test_TempDir("ship_keys_" + name);
    fs::copy_file(Test_BinaryDir() + "/data.win", dir + "/data.win", fs::copy_options::overwrite_existing);
    if (instructions)
        fs::copy_file(Test_BinaryDir() + "/instructions.txt", dir + "/instructions.txt",
                      fs::copy_options::overwrite_existing);
    fs::create_directories(dir + "/save/Zuvo");
    fs::create_directories(dir + "/shots");
    fs::create_directories(dir + "/stub");
    EXPECT_TRUE(Test_MakeFifo(dir + "/stub/done"));
    EXPECT_TRUE(Test_WriteText(dir + "/stub/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + dir +
                                                           "/stub/starts'\nprintf x > '" + dir +
                                                           "/stub/done'\n"));
    fs::permissions(dir + "/stub/xdg-open", fs::perms::owner_all);
    return dir;
}

// Plays the replay script, frames limit frames at most, keeping the frames of steps.
void Keys_Play(TKeysRun& run, const std::string& script, int limit, const std::vector<int>& steps)
{
    ASSERT_TRUE(Test_WriteText(run.dir + "/input.txt", script));
    const TRunResult made =
        Test_RunProgram("replay", {run.dir + "/input.txt", run.dir + "/save/Zuvo/input.rec"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string list;
    for (int s : steps) list += (list.empty() ? "" : ",") + std::to_string(s);
    run.result = Test_RunRunner(
        {"-game", run.dir + "/data.win", "-headless", "-sleepmargin", "0", "-playback", "input.rec"},
        "PATH='" + run.dir +
            "/stub':\"$PATH\" TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_SEED=7 "
            "ZV_TEST_MAX_FRAMES=" +
            std::to_string(limit) + " XDG_DATA_HOME=" + run.dir + "/save ZV_TEST_SCREENSHOTS=" + list +
            " ZV_TEST_SCREENSHOT_DIR=" + run.dir + "/shots");
    for (int s : steps) {
        TGameFrame& f = run.frames[s];
        ASSERT_TRUE(GpuGolden_ReadPng(run.dir + "/shots/step_" + std::to_string(s) + ".png", f.pixels,
                                      f.width, f.height))
            << "frame " << s << "\n"
            << run.result.output;
    }
}

// Keys going down or up in the record read in frame at (a tap: down there, up in the next).
// so counts the records written so far.
std::string Keys_StepsTo(int& so, int at)
{
    const std::string s = at > so ? "step " + std::to_string(at - so) + "\n" : "";
    so = at;
    return s;
}

std::string Keys_Down(int& so, int at, const std::string& key)
{
    return Keys_StepsTo(so, at) + "key down " + key + "\n";
}

std::string Keys_Up(int& so, int at, const std::string& key)
{
    return Keys_StepsTo(so, at) + "key up " + key + "\n";
}

std::string Keys_Tap(int& so, int at, const std::string& key)
{
    return Keys_Down(so, at, key) + Keys_Up(so, at + 1, key);
}

// The colour of one texel of a sprite strip the asset tool wrote.
uint32_t Keys_Texel(const std::string& sprite, int x, int y)
{
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(GpuGolden_ReadPng(Test_BinaryDir() + "/gamedata/img/" + sprite + ".png", px, w, h)) << sprite;
    return px.empty() ? 0 : px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu;
}

// The stars of the backdrop over the play area: single blue-white pixels on the dark, as a set
// of points.
std::vector<bool> Keys_Stars(const TGameFrame& f)
{
    auto dark = [&](int x, int y) { return (f.At(x, y) & 0xC0C0C0u) == 0; };
    std::vector<bool> stars(size_t(800) * 504, false);
    for (int y = 1; y < 503; ++y)
        for (int x = 1; x < 799; ++x) {
            const uint32_t c = f.At(x, y);
            const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
            stars[size_t(y) * 800 + size_t(x)] = r >= 140 && r == g && std::abs(b - 200) <= 2 &&
                                                 dark(x - 1, y) && dark(x + 1, y) && dark(x, y - 1) &&
                                                 dark(x, y + 1);
        }
    return stars;
}

int Keys_StarCount(const TGameFrame& f)
{
    int n = 0;
    for (bool s : Keys_Stars(f)) n += s ? 1 : 0;
    return n;
}

// How far the stars moved on the screen from a to b: the shift within 6 pixels of near that
// brings the most of them onto one another (the star tile repeats, so the search stays near).
struct TKeysShift
{
    int dx = 0, dy = 0, matches = 0;
};

TKeysShift Keys_StarShift(const TGameFrame& a, const TGameFrame& b, int nearX, int nearY)
{
    const std::vector<bool> sa = Keys_Stars(a), sb = Keys_Stars(b);
    TKeysShift best;
    for (int dy = nearY - 6; dy <= nearY + 6; ++dy)
        for (int dx = nearX - 6; dx <= nearX + 6; ++dx) {
            int m = 0;
            for (int y = 0; y < 504; ++y)
                for (int x = 0; x < 800; ++x) {
                    if (!sa[size_t(y) * 800 + size_t(x)]) continue;
                    const int tx = x + dx, ty = y + dy;
                    if (tx >= 0 && tx < 800 && ty >= 0 && ty < 504 && sb[size_t(ty) * 800 + size_t(tx)]) ++m;
                }
            if (m > best.matches) best = {dx, dy, m};
        }
    return best;
}
}  // namespace

TEST(ShipKeys, RecordedKeysActInTheRealRunnerOnceTheControlsHaveCome)
{
    TKeysRun run;
    run.dir = Keys_GameCopy("keys", true);
    // F9 at 480 and F2 at 488 (both on release), C twice, F3 twice with F12 and F11 between,
    // then walls off (F10) and W from 532, with A held from 480 to 497 to head the ship up at
    // 66 degrees towards the hut at (700, 615). Space at 564, 571 and 601; Home from 680; F1 at
    // 700; Escape at 720.
    int so = 0;
    std::string script = Keys_Tap(so, 100, "32");
    script += Keys_Down(so, 480, "A") + Keys_Tap(so, 480, "120") + Keys_Tap(so, 488, "113") +
              Keys_Tap(so, 496, "67") + Keys_Up(so, 498, "A") + Keys_Tap(so, 504, "67") +
              Keys_Tap(so, 512, "114") + Keys_Tap(so, 514, "123") + Keys_Tap(so, 517, "122") +
              Keys_Tap(so, 520, "114") + Keys_Tap(so, 530, "121") + Keys_Down(so, 532, "W") +
              Keys_Tap(so, 564, "32") + Keys_Tap(so, 571, "32") + Keys_Tap(so, 601, "32") +
              Keys_Up(so, 642, "W") + Keys_Down(so, 680, "36") + Keys_Up(so, 683, "36") +
              Keys_Tap(so, 700, "112") + Keys_Tap(so, 720, "27") + "step 100\n";
    const std::vector<int> steps = {479, 486, 494, 502, 503, 510, 513, 515, 518, 519,
                                    526, 566, 576, 596, 606, 626, 640, 676, 690, 710};
    Keys_Play(run, script, 900, steps);
    if (HasFatalFailure()) return;
    auto& f = run.frames;

    // Escape ended the game with status 0, before the frame limit.
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_EQ(run.result.output.find("Test stop after"), std::string::npos) << run.result.output;

    // F9: the ship's supplies in yellow under the two help lines; F2: the help lines and the
    // collected letters are hidden, and the supplies move up by the two lines.
    EXPECT_EQ(Test_FindColour(f[479], kKeysYellow, 0, 60, 300, 230, 8).count, 0);
    const TColourBox debug = Test_FindColour(f[486], kKeysYellow, 0, 0, 380, 230, 8);
    EXPECT_GT(debug.count, 500);
    EXPECT_GT(Test_FindColour(f[486], kKeysWhite, 0, 478, 500, 498, 1).count, 40);
    const TColourBox hidden = Test_FindColour(f[494], kKeysYellow, 0, 0, 380, 230, 8);
    EXPECT_NEAR(debug.bottom - hidden.bottom, 40, 1);
    EXPECT_EQ(Test_FindColour(f[494], kKeysWhite, 0, 478, 500, 498, 1).count, 0);

    // C: the panel's text turns to the held kards and stays; C again brings its own text back.
    const TColourBox before = Test_FindChanges(f[494], f[502], 300, 516, 540, 592);
    EXPECT_GT(before.count, 100);
    EXPECT_EQ(Test_FindChanges(f[502], f[503], 300, 516, 540, 592).count, 0);
    EXPECT_GT(Test_FindChanges(f[502], f[510], 300, 516, 540, 592).count, 100);

    // F3: with view 0 off the whole room is drawn into the window, so the runway shrinks; F3
    // again brings the view back. Meanwhile F12 shows the deck layers, whose launch pads on the
    // left of decks 1 to 4 appear, and F11 hides them again.
    const uint32_t green = f[479].At(200, 250);
    EXPECT_GT(Test_FindColour(f[510], green, 0, 0, 800, 504, 6).count, 30000);
    EXPECT_LT(Test_FindColour(f[518], green, 0, 0, 800, 504, 6).count, 10000);
    EXPECT_GT(Test_FindColour(f[526], green, 0, 0, 800, 504, 6).count, 30000);
    for (int deck = 0; deck < 4; ++deck) {
        SCOPED_TRACE("deck " + std::to_string(deck + 1));
        const int y = int(std::lround(kKeysPadY[deck] * 600.0 / 7380));
        EXPECT_GT(Test_FindChanges(f[513], f[515], 120, y - 10, 142, y + 10).count, 3);
        EXPECT_EQ(Test_FindChanges(f[513], f[519], 120, y - 10, 142, y + 10).count, 0);
    }

    // Space: hidden (mode 0), then shown and still (1): the stars move on the screen exactly as
    // the runway does; then drifting with the ship (2): a few pixels against it.
    EXPECT_EQ(Keys_StarCount(f[566]), 0);
    EXPECT_GT(Keys_StarCount(f[576]), 300);
    auto runwayShift = [&](int a, int b) {
        const TColourBox ra = Test_FindColour(f[a], green, 0, 0, 800, 504, 6);
        const TColourBox rb = Test_FindColour(f[b], green, 0, 0, 800, 504, 6);
        return std::pair<int, int>(rb.left - ra.left, rb.top - ra.top);
    };
    const auto [still_x, still_y] = runwayShift(576, 596);
    EXPECT_LT(still_x, -10);
    EXPECT_GT(still_y, 40);
    const TKeysShift still = Keys_StarShift(f[576], f[596], still_x, still_y);
    EXPECT_GT(still.matches, 300);
    EXPECT_EQ(still.dx, still_x);
    EXPECT_EQ(still.dy, still_y);
    const auto [drift_x, drift_y] = runwayShift(606, 626);
    const TKeysShift drift = Keys_StarShift(f[606], f[626], drift_x, drift_y);
    EXPECT_GT(drift.matches, 300);
    EXPECT_GE(drift.dy - drift_y, 2) << "the backdrop drifts against the ship's climb";

    // F10: walls off, the ship flies on through the hut ahead: from below it (frame 640) to
    // above it (frame 676), its middle at (400, 300) on the screen all along.
    const uint32_t hut = Keys_Texel("spr_hut_lvl1", 20, 30);
    const TColourBox ahead = Test_FindColour(f[640], hut, 0, 0, 800, 504, 6);
    const TColourBox behind = Test_FindColour(f[676], hut, 0, 0, 800, 504, 6);
    ASSERT_GT(ahead.count, 500);
    ASSERT_GT(behind.count, 500);
    EXPECT_LT(ahead.bottom, 290);
    EXPECT_GT(behind.top, 300);

    // Home: the ship stands, and so does the deck on the screen.
    const TColourBox stopped = Test_FindColour(f[690], hut, 0, 0, 800, 504, 6);
    const TColourBox later = Test_FindColour(f[710], hut, 0, 0, 800, 504, 6);
    EXPECT_NE(stopped.top, behind.top);
    EXPECT_EQ(stopped.left, later.left);
    EXPECT_EQ(stopped.top, later.top);

    // F1: the opener started once, with the instructions beside the game.
    std::fstream signal(run.dir + "/stub/done", std::ios::in | std::ios::out);
    ASSERT_TRUE(signal.is_open());
    char done = 0;
    signal.get(done);
    EXPECT_EQ(done, 'x');
    EXPECT_EQ(Test_ReadText(run.dir + "/stub/starts"), "1\n" + run.dir + "/instructions.txt\n");
}

TEST(ShipKeys, F1WithoutTheInstructionsOpensNothingAndHShowsTheHighScoreRoom)
{
    TKeysRun run;
    run.dir = Keys_GameCopy("no_instructions", false);
    int so = 0;
    const std::string script = Keys_Tap(so, 100, "32") + Keys_Tap(so, 200, "112") + Keys_Down(so, 220, "H") +
                               Keys_Up(so, 222, "H") + "step 40\n";
    Keys_Play(run, script, 240, {219, 232});
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.result.exitCode, 0) << run.result.output;
    EXPECT_NE(run.result.output.find("Test stop after"), std::string::npos) << run.result.output;
    EXPECT_FALSE(fs::exists(run.dir + "/stub/starts"));

    // The deck room with its panel, then room 3: the sign in the middle over the stars, no panel.
    const uint32_t panel = run.frames[219].At(2, 550);
    EXPECT_GT(Test_FindColour(run.frames[219], panel, 0, 504, 800, 600, 2).count, 1000);
    EXPECT_EQ(Test_FindColour(run.frames[232], panel, 0, 504, 800, 600, 2).count, 0);
    int sign = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 350; x < 450; ++x) sign += (run.frames[232].At(x, y) & 0xFFFFFFu) != 0 ? 1 : 0;
    EXPECT_GT(sign, 5000);
}
