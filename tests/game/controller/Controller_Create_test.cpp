// The controller's start-up in the real runner: the capture extension's set-up before the
// first room, the deck layers the intro room lacks, the desktop measurement and its lines, and
// the previous run's debug.log removed from the save area.
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
size_t ControllerCreate_Count(const std::string& text, const std::string& line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

// Runs the game's data file from a folder of its own, with or without the capture library
// beside it, over a save area that holds an earlier run's debug.log.
TRunResult ControllerCreate_Start(const std::string& name, bool withLibrary, std::string& save)
{
    const std::string dir = Test_TempDir(name);
    std::filesystem::copy_file(Test_BinaryDir() + "/data.win", dir + "/data.win",
                               std::filesystem::copy_options::overwrite_existing);
    if (withLibrary)
        std::filesystem::copy_file(Test_BinaryDir() + "/display_capture.so", dir + "/display_capture.so",
                                   std::filesystem::copy_options::overwrite_existing);
    save = dir + "/save";
    std::filesystem::create_directories(save + "/Zuvo");
    EXPECT_TRUE(Test_WriteText(save + "/Zuvo/debug.log", "a line of an earlier run\n"));
    return Test_RunRunner({"-game", dir + "/data.win", "-headless"},
                          "ZV_TEST_SEED=7 ZV_TEST_MAX_FRAMES=5 XDG_DATA_HOME=" + save);
}

const std::string g_controllerCreate_layer =
    "layer_set_visible() - could not find specified layer in current room\n";
}  // namespace

TEST(ControllerCreate, StartsUpWithoutTheCaptureLibrary)
{
    std::string save;
    const TRunResult r = ControllerCreate_Start("startup_alone", false, save);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string out = r.output;
    // The loader's own lines for the missing library are the only failures reported.
    const std::string loader = "LoadLibraryA failed with error code 2\n";
    ASSERT_NE(out.find(loader), std::string::npos) << out;
    for (size_t at; (at = out.find(loader)) != std::string::npos;)
        out.erase(at, out.find('\n', at + loader.size()) + 1 - at);
    const size_t failed = out.find("Desktop Screenshots DLL failed to load.\n");
    ASSERT_NE(failed, std::string::npos) << out;
    // The set-up runs before the first room: before its controller hides the deck layers.
    EXPECT_LT(failed, out.find(g_controllerCreate_layer)) << out;
    EXPECT_EQ(ControllerCreate_Count(out, g_controllerCreate_layer), 70u) << out;
    const std::string lines = "Couldn't measure!\nMaths = 0\n0 = 0\n1 = 0\n2 = 1024\n3 = 768\n";
    const size_t measured = out.find(lines);
    ASSERT_NE(measured, std::string::npos) << out;
    EXPECT_GT(measured, out.rfind(g_controllerCreate_layer)) << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(save + "/Zuvo/debug.log"));
}

TEST(ControllerCreate, MeasuresTheDesktopThroughTheCaptureLibrary)
{
    std::string save;
    const TRunResult r = ControllerCreate_Start("startup_library", true, save);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string& out = r.output;
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    EXPECT_EQ(ControllerCreate_Count(out, g_controllerCreate_layer), 70u) << out;
    // The headless desktop is the default window's size, at the origin.
    const size_t measured = out.find("0,0 1024x768\nMaths = 0\n0 = 0\n1 = 0\n2 = 1024\n3 = 768\n");
    ASSERT_NE(measured, std::string::npos) << out;
    EXPECT_GT(measured, out.rfind(g_controllerCreate_layer)) << out;
    EXPECT_FALSE(std::filesystem::exists(save + "/Zuvo/debug.log"));
}
