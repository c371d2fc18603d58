// The pilot's road played from the game's start by the recorded keys of
// tests/game/pilot/pilot_road.replay in the real runner (headless, the clock and the seeds
// pinned), read from its frames; eight of them are also compared with their goldens in
// tests/golden/game/pilot_road/ (UPDATE_GOLDEN=1 writes them anew). View 0 follows
// whoever walks or flies, so where deck 1's runway (room x 300, y 915) is drawn tells where the
// followed one stands: the ship at (556, 979), the pilot 14 below it. The supply menu shows by
// its frame at (35, 300); its cursor cell by the flash colours over it.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kRoadMenuFrame = 0xAA8278;  // (120, 130, 170), the menu's border
constexpr uint32_t kRoadMenuFill = 0x20120E;   // (14, 18, 32), the menu's background
constexpr uint32_t kRoadRunway = 0x408C38;     // (56, 140, 64)
constexpr uint32_t kRoadWhite = 0xFFFFFF;

struct TRoadPlace
{
    int x = 0, y = 0;
    bool found = false;
};

// Where the followed one stands, from the runway's top-left corner on the screen.
TRoadPlace Road_Followed(const TGameFrame& f)
{
    const TColourBox runway = Test_FindColour(f, kRoadRunway, 0, 0, 800, 500, 8);
    TRoadPlace p;
    p.found = runway.count > 1000;
    p.x = 700 - runway.left;
    p.y = 1215 - runway.top;
    return p;
}

bool Road_MenuShows(const TGameFrame& f)
{
    return Test_ColourNear(f.At(35, 300), kRoadMenuFrame, 4);
}

// Whether the cursor's flash is drawn over the cell whose box starts at (x, y).
bool Road_Flash(const TGameFrame& f, int x, int y)
{
    return !Test_ColourNear(f.At(x + 3, y + 15), kRoadMenuFill, 4);
}
}  // namespace

TEST(PilotRoad, TheMenuThePilotAndBoardingFromTheGamesStart)
{
    const std::string dir = Test_TempDir("pilot_road");
    std::filesystem::create_directories(dir + "/save/Zuvo");
    std::filesystem::create_directories(dir + "/shots");
    const TRunResult made = Test_RunProgram(
        "replay", {Test_SourceDir() + "/tests/game/pilot/pilot_road.replay", dir + "/save/Zuvo/road.rec"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Just out with an empty kit, aboard again, the first menu, STAY ABOARD, the standard kit
    // taken, out with it, down and left on foot, aboard at the end.
    const int goldens[] = {500, 640, 737, 766, 820, 835, 918, 1045};
    std::vector<int> steps = {498, 499, 503, 632, 633, 733, 766, 827, 828, 918, 1008, 1045};
    steps.insert(steps.end(), std::begin(goldens), std::end(goldens));
    for (int s = 734; s <= 765; s += 3) steps.push_back(s);
    for (int s = 767; s <= 826; s += 3) steps.push_back(s);
    for (int s = 791; s <= 815; ++s) steps.push_back(s);
    for (int s = 848; s <= 888; s += 4) steps.push_back(s);
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    std::string list;
    for (int s : steps) list += (list.empty() ? "" : ",") + std::to_string(s);
    const TRunResult r = Test_RunRunner(
        {"-game", Test_BinaryDir() + "/data.win", "-headless", "-sleepmargin", "0", "-playback", "road.rec"},
        "TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_SEED=7 ZV_TEST_MAX_FRAMES=1050 "
        "XDG_DATA_HOME=" +
            dir + "/save ZV_TEST_SCREENSHOTS=" + list + " ZV_TEST_SCREENSHOT_DIR=" + dir + "/shots");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::map<int, TGameFrame> f;
    for (int s : steps)
        ASSERT_TRUE(GpuGolden_ReadPng(dir + "/shots/step_" + std::to_string(s) + ".png", f[s].pixels,
                                      f[s].width, f[s].height))
            << "step " << s << "\n"
            << r.output;
    auto at = [&](int s) { return Road_Followed(f[s]); };

    // The first fresh Shift after the controls come leaves the ship at once: the view goes to
    // the pilot 14 below it, whose facing box is outlined in white. Shift let go within two
    // seconds leaves him out; a tap after them boards, and the view is on the ship again.
    EXPECT_EQ(at(498).y, 979);
    EXPECT_EQ(at(499).x, 556);
    EXPECT_EQ(at(499).y, 993);
    EXPECT_TRUE(Test_ColourNear(f[503].At(425, 300), kRoadWhite, 4));
    EXPECT_EQ(at(632).y, 993);
    EXPECT_EQ(at(633).y, 979);
    EXPECT_FALSE(Test_ColourNear(f[633].At(425, 300), kRoadWhite, 4));

    // Shift held while the ship counts the pilot back in opens one menu, which stays; STAY
    // ABOARD closes it with nobody out, and the Shift still held opens the next one; EXIT SHIP
    // closes that one with the pilot out again.
    EXPECT_FALSE(Road_MenuShows(f[733]));
    for (int s = 734; s <= 765; s += 3) EXPECT_TRUE(Road_MenuShows(f[s])) << s;
    EXPECT_FALSE(Road_MenuShows(f[766]));
    EXPECT_EQ(at(766).y, 979);
    for (int s = 767; s <= 826; s += 3) EXPECT_TRUE(Road_MenuShows(f[s])) << s;
    EXPECT_FALSE(Road_MenuShows(f[828]));
    EXPECT_EQ(at(828).y, 993);

    // The cursor flashes 13 steps of every 25, on EXIT SHIP still after D and S were let go
    // there (the grid's edges).
    int lit = 0;
    for (int s = 791; s <= 815; ++s) {
        lit += Road_Flash(f[s], 460, 410) ? 1 : 0;
        EXPECT_FALSE(Road_Flash(f[s], 80, 410)) << s;
    }
    EXPECT_EQ(lit, 13);

    // On foot: S down one pixel a step to y 1033, A left to x 526, D and W back onto the ship; a
    // tap of Shift there boards.
    for (int s = 848; s <= 888; s += 4) EXPECT_EQ(at(s).y, 993 + std::max(0, s - 848)) << s;
    EXPECT_EQ(at(918).x, 526);
    EXPECT_EQ(at(918).y, 1033);
    EXPECT_EQ(at(1008).x, 556);
    EXPECT_EQ(at(1008).y, 993);
    EXPECT_EQ(at(1045).y, 979);
    EXPECT_FALSE(Test_ColourNear(f[1045].At(425, 300), kRoadWhite, 4));

    for (int s : goldens) {
        std::string message;
        EXPECT_TRUE(GpuGolden_Compare(Test_SourceDir(), Test_BinaryDir(), "game/pilot_road",
                                      "step_" + std::to_string(s), f[s].pixels, f[s].width, f[s].height, 2,
                                      message))
            << "step " << s << ": " << message;
    }
}
