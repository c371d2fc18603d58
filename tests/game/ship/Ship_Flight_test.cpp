// The ship flown by recorded keys in the real runner, from the intro's hand-over on: Space in
// the intro, then A, W and S as a player presses them. The ship is made at the end of the step
// of frame 149 (room step 0), so the controls come in the step of frame 479 (room step 330).
// The frames tell where the ship is: view 0 keeps it in the middle, so the deck-1 runway
// (room x 300 to 812, y 915 to 1043) moves against it; by the left wall the view stops at the
// room's edge and the ship itself moves on the screen. Its heading is read from its sprite:
// the cockpit lies 7 pixels ahead of the middle of the body.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_GameFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kFlightBody = 0xE6D2C8, kFlightCockpit = 0xDC783C;

struct TFlightPoint
{
    double x = 0, y = 0;
    int count = 0;
};

// The middle of the pixels of one colour inside a box.
TFlightPoint Flight_Centre(const TGameFrame& f, uint32_t colour, int x0, int y0, int x1, int y1)
{
    TFlightPoint p;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Test_ColourNear(f.At(x, y), colour, 6)) {
                p.x += x;
                p.y += y;
                ++p.count;
            }
    if (p.count > 0) {
        p.x /= p.count;
        p.y /= p.count;
    }
    return p;
}

// The ship's heading in degrees, counter-clockwise, from its sprite about (x, y) on the screen.
double Flight_Heading(const TGameFrame& f, int x, int y)
{
    const TFlightPoint body = Flight_Centre(f, kFlightBody, x - 30, y - 30, x + 30, y + 30);
    const TFlightPoint cockpit = Flight_Centre(f, kFlightCockpit, x - 30, y - 30, x + 30, y + 30);
    if (body.count == 0 || cockpit.count == 0) return 1000;
    return std::atan2(body.y - cockpit.y, cockpit.x - body.x) * 180 / std::numbers::pi;
}

// The ship's place in the room, from where the runway's top-left corner is drawn.
TFlightPoint Flight_ShipByRunway(const TGameFrame& f, uint32_t green)
{
    const TColourBox runway = Test_FindColour(f, green, 0, 0, 800, 500, 6);
    TFlightPoint p;
    p.count = runway.count;
    p.x = 556 + (144 - runway.left);
    p.y = 979 + (236 - runway.top);
    return p;
}
}  // namespace

TEST(ShipFlight, RecordedKeysFlyTheShipFromTheHandOver)
{
    const std::string dir = Test_TempDir("ship_flight");
    std::filesystem::create_directories(dir + "/save/Zuvo");
    std::filesystem::create_directories(dir + "/shots");
    // The record of step N + 1 is read in the step whose frame is step_N. A is held from frame
    // 299 to 478, and in 479 too, the first step with the controls; W for 30 steps from 499, S
    // for 14, A at rest for 45 from 559, then W from 624 on, flying left into the wall.
    const std::string script =
        "step 100\nkey down 32\nstep\nkey up 32\nstep 198\n"
        "key down A\nstep 181\nkey up A\nstep 19\n"
        "key down W\nstep 30\nkey up W\nkey down S\nstep 14\nkey up S\nstep 16\n"
        "key down A\nstep 45\nkey up A\nstep 20\nkey down W\nstep 300\n";
    ASSERT_TRUE(Test_WriteText(dir + "/input.txt", script));
    const TRunResult made = Test_RunProgram("replay", {dir + "/input.txt", dir + "/save/Zuvo/input.rec"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::vector<int> steps = {299, 478, 479, 490, 500, 520, 530, 541, 556, 608};
    for (int s = 820; s <= 910; s += 2) steps.push_back(s);
    std::string list;
    for (int s : steps) list += (list.empty() ? "" : ",") + std::to_string(s);
    const TRunResult r = Test_RunRunner(
        {"-game", Test_BinaryDir() + "/data.win", "-headless", "-sleepmargin", "0", "-playback", "input.rec"},
        "TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_SEED=7 ZV_TEST_MAX_FRAMES=911 "
        "XDG_DATA_HOME=" +
            dir + "/save ZV_TEST_SCREENSHOTS=" + list + " ZV_TEST_SCREENSHOT_DIR=" + dir + "/shots");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::map<int, TGameFrame> f;
    for (int s : steps)
        ASSERT_TRUE(GpuGolden_ReadPng(dir + "/shots/step_" + std::to_string(s) + ".png", f[s].pixels,
                                      f[s].width, f[s].height))
            << "step " << s << "\n"
            << r.output;
    // The runway's colour, under the ship's start; its corner is drawn at (144, 236) then.
    const uint32_t green = f[299].At(200, 250);
    auto heading = [&](int s) { return Flight_Heading(f[s], 400, 300); };
    auto at = [&](int s) { return Flight_ShipByRunway(f[s], green); };
    auto gauge = [&](int s, int frame) {
        return Test_CheckSpriteAt(f[s], Test_BinaryDir() + "/gamedata/img/spr_height_gauge.png", 11, frame,
                                  57, 515, 2.7);
    };

    // Held before the controls came, A and W did nothing: the ship stands at its start with
    // heading 0 and nothing but its own flame changes in the play area.
    for (int s : {299, 478}) {
        SCOPED_TRACE("frame " + std::to_string(s));
        EXPECT_NEAR(at(s).x, 556, 0.5);
        EXPECT_NEAR(at(s).y, 979, 0.5);
        EXPECT_NEAR(heading(s), 0, 1.5);
    }
    const TColourBox above = Test_FindChanges(f[299], f[478], 0, 0, 800, 270);
    const TColourBox below = Test_FindChanges(f[299], f[478], 0, 330, 800, 470);
    EXPECT_EQ(above.count + below.count, 0);
    // The first step with the controls turns by 3 degrees; that one step of A turns the ship on
    // to 22 and no farther.
    EXPECT_NEAR(heading(479), 3, 1.5);
    EXPECT_NEAR(heading(490), 22, 1.5);
    EXPECT_NEAR(heading(500), 22, 1.5);
    EXPECT_NEAR(at(490).x, 556, 0.5);

    // W held: by frame 520 the speed is at its top, 3.2, and stays there along heading 22.
    const double dx = at(530).x - at(520).x, dy = at(530).y - at(520).y;
    EXPECT_NEAR(dx, 32 * std::cos(22 * std::numbers::pi / 180), 1.5);
    EXPECT_NEAR(dy, -32 * std::sin(22 * std::numbers::pi / 180), 1.5);
    // The height gauges stand at round(3.2) + 6 while flying over the deck.
    const TSpriteCheck flying = gauge(530, 9);
    EXPECT_GT(flying.samples, 20);
    EXPECT_EQ(flying.mismatches, 0) << flying.first;
    // S over the runway brakes it to a landing: it stands still by frame 541, slower than at
    // full speed on the way, and the gauges settle at 5.
    EXPECT_LT(at(541).x - at(530).x, dx * 11 / 10 - 8);
    EXPECT_EQ(at(556).x, at(541).x);
    EXPECT_EQ(at(556).y, at(541).y);
    const TSpriteCheck landed = gauge(556, 5);
    EXPECT_GT(landed.samples, 20);
    EXPECT_EQ(landed.mismatches, 0) << landed.first;

    // A held for 45 steps at rest: 22 degrees every 8 steps, then on to the next multiple.
    EXPECT_NEAR(heading(608), 154, 1.5);

    // W flies it left until the view stops at the room's edge; the ship then moves on the
    // screen. The wall at the left bounces it back again and again, and it never enters it.
    std::vector<double> xs;
    for (int s = 820; s <= 910; s += 2) {
        const TColourBox body = Test_FindColour(f[s], kFlightBody, 0, 200, 800, 400, 6);
        ASSERT_GT(body.count, 50) << "frame " << s;
        EXPECT_GE(body.left, 24) << "frame " << s;
        xs.push_back(Flight_Centre(f[s], kFlightBody, 0, 200, 800, 400).x);
    }
    int bounces = 0;
    for (size_t i = 1; i + 1 < xs.size(); ++i)
        if (xs[i] < xs[i - 1] && xs[i] <= xs[i + 1]) ++bounces;
    EXPECT_EQ(bounces, 3);
}
