// A room with two views that follow an instance, drawn through an application surface that is
// letterboxed in the window, read back from the window and compared with a stored image.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_ScreenGrab.h"

#include <gtest/gtest.h>

#include "Files/Graphics/PNG_Reader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
// A 160 x 120 window keeping the aspect ratio (header flag 0x10); a blue 400 x 100 room with
// two 80 x 60 views side by side, both following the white mover: the left one centres it, the
// right one keeps it 10 pixels inside its edges and moves at most 2 a step. The mover makes the
// application surface 160 x 60, so the image sits between black bars 30 pixels high.
const char* const kScreenCli_Game =
    "gen8 bv=15 major=1 name=Test display=Test width=160 height=120 flags=0x10 rooms=0\n"
    "optn layout=new flags=0x10\n"
    "glob\n"
    "object mover\n"
    "event 0 0 qbs_Object_fixture_screen_mover_create\n"
    "event 8 0 qbs_Object_fixture_screen_square\n"
    "object red\n"
    "event 8 0 qbs_Object_fixture_screen_square\n"
    "object green\n"
    "event 8 0 qbs_Object_fixture_screen_square\n"
    "object grabber\n"
    "event 8 75 qbs_Object_fixture_screen_grab\n"
    "room main width=400 height=100 views=1 colour=0xFF0000 showcolour=1\n"
    "view 0 visible=1 x=0 y=0 w=80 h=60 px=0 py=0 pw=80 ph=60 hborder=40 vborder=30 object=0\n"
    "view 1 visible=1 x=0 y=20 w=80 h=60 px=80 py=0 pw=80 ph=60 hborder=10 vborder=10 hspeed=2 "
    "vspeed=2 object=0\n"
    "instance 40 50 0 100001\n"
    "instance 30 30 1 100002\n"
    "instance 120 70 2 100003\n"
    "instance 0 0 3 100004\n";

// Runs the game until the grabber has read the window back at step 4; the window's pixels
// (red in the low byte, top row first), empty when there was no grab.
std::vector<uint32_t> ScreenCli_Grab(const std::string& manifest, int& w, int& h)
{
    const TScreenGrab grab = Test_RunAndGrab(Test_TempDir("screen"), manifest);
    EXPECT_EQ(grab.run.exitCode, 0) << grab.run.output;
    EXPECT_NE(grab.run.output.find("screen grabbed at step 4"), std::string::npos) << grab.run.output;
    w = grab.width, h = grab.height;
    return grab.pixels;
}
}  // namespace

TEST(ScreenRunner, TwoViewsFollowAnInstanceThroughTheLetterboxedApplicationSurface)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ScreenCli_Grab(kScreenCli_Game, w, h);
    ASSERT_FALSE(pixels.empty());
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 120);
    auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; };
    // The bars keep the window colour; the room shows its colour in both views.
    EXPECT_EQ(at(80, 10), 0u);
    EXPECT_EQ(at(80, 110), 0u);
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "graphics", "two_views_letterbox", pixels, w,
                                  h, 2, message))
        << message;
}

// The options chunk's window colour is what the letterbox bars are cleared with.
TEST(ScreenRunner, TheOptionsWindowColourFillsTheBars)
{
    std::string manifest = kScreenCli_Game;
    const std::string options = "optn layout=new flags=0x10";
    manifest.replace(manifest.find(options), options.size(), options + " colour=0x3399CC");
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ScreenCli_Grab(manifest, w, h);
    ASSERT_EQ(pixels.size(), size_t(160 * 120));
    EXPECT_EQ(pixels[size_t(10) * 160 + 80] & 0xFFFFFFu, 0x3399CCu);
    EXPECT_EQ(pixels[size_t(110) * 160 + 80] & 0xFFFFFFu, 0x3399CCu);
    EXPECT_NE(pixels[size_t(60) * 160 + 80] & 0xFFFFFFu, 0x3399CCu);  // the room is drawn over it
}

TEST(ScreenRunner, DebugShowsTheFrameRateLineFromTheFirstFrame)
{
    const std::string dir = Test_TempDir("screen");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kScreenCli_Game)));
    const auto plain = Test_RunProgram("fixture_runner", {"-game", game}, "ZV_TEST_MAX_FRAMES=30");
    EXPECT_NE(plain.output.find("overlay line: []"), std::string::npos) << plain.output;
    // The build folder holds a data.win beside the program, so "-debug" on the command line is
    // ignored there (it counts only while no game file is named); the options file beside the
    // game switches the same debug mode on.
    ASSERT_TRUE(Test_WriteText(dir + "/options.ini", "[DEFAULT]\nDebug=1\n"));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game}, "ZV_TEST_MAX_FRAMES=30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("overlay line: [0fps\t\t("), std::string::npos) << r.output;
}

TEST(ScreenRunner, SnapshotIsAPngInTheSaveArea)
{
    // A green room with a red square at (30, 30), saved from the Draw GUI End event.
    const char* const game =
        "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 rooms=0\n"
        "optn layout=new\n"
        "glob\n"
        "object red\n"
        "event 8 0 qbs_Object_fixture_screen_square\n"
        "object snapper\n"
        "event 8 75 qbs_Object_fixture_screen_snapshot\n"
        "room main width=64 height=64 colour=0x00FF00 showcolour=1\n"
        "instance 30 30 0 100001\n"
        "instance 0 0 1 100002\n";
    const std::string dir = Test_TempDir("snapshot");
    const std::string file = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(file, Test_DataFile(Test_FixtureCompiledLine() + game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", file},
                                   "ZV_TEST_MAX_FRAMES=30 XDG_DATA_HOME='" + dir + "/data'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.output.find("snapshot taken at step 3"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/data/escaped.png"));
    std::ifstream in(dir + "/data/Test/shots/snap.png", std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    const uint32_t* px = PNG_Decode(png.data(), png.size(), w, h, false);
    ASSERT_NE(px, nullptr) << r.output;
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(px[30 * 64 + 30] & 0xFFFFFFu, 0x0000FFu);  // red, in its place
    EXPECT_EQ(px[5 * 64 + 5] & 0xFFFFFFu, 0x00FF00u);
    PNG_Release();
}
