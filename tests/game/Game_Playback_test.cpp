// The game played from recorded input: each tests/game/playbacks/NAME.txt (a replay script,
// made into build/playbacks/NAME.rec at build time) runs the game headless with the clock and
// the seeds pinned; the console must match NAME.log and the frames it names the PNG files of
// tests/golden/game/NAME/. UPDATE_GOLDEN=1 writes both anew.
//
// Lines of the script starting with "#!" set the run: "#! frames N" (the frames to run,
// default 60), "#! screenshots N,N..." (the steps whose frames are compared), "#! seed N"
// (the first clock seed, default 1).
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct TGamePlayback
{
    std::string name;
    int frames = 60;
    std::string screenshots;
    std::string seed = "1";
};

void PrintTo(const TGamePlayback& p, std::ostream* os)
{
    *os << p.name;
}

std::vector<TGamePlayback> GamePlayback_All()
{
    std::vector<TGamePlayback> all;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(ZV_SOURCE_DIR) / "tests/game/playbacks";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".txt") continue;
        TGamePlayback p;
        p.name = entry.path().stem().string();
        std::istringstream lines(Test_ReadText(entry.path().string()));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string mark, key, value;
            words >> mark >> key >> value;
            if (mark != "#!") continue;
            if (key == "frames") p.frames = std::atoi(value.c_str());
            if (key == "screenshots") p.screenshots = value;
            if (key == "seed") p.seed = value;
        }
        all.push_back(p);
    }
    std::sort(all.begin(), all.end(),
              [](const TGamePlayback& a, const TGamePlayback& b) { return a.name < b.name; });
    return all;
}

// The console with the folders of this machine named by placeholders.
std::string GamePlayback_Normalise(std::string text, const std::string& folder, const std::string& as)
{
    for (size_t at = 0; !folder.empty() && (at = text.find(folder, at)) != std::string::npos; at += as.size())
        text.replace(at, folder.size(), as);
    return text;
}

std::vector<int> GamePlayback_Steps(const std::string& list)
{
    std::vector<int> steps;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        if (!item.empty()) steps.push_back(std::atoi(item.c_str()));
    return steps;
}

class GamePlayback : public ::testing::TestWithParam<TGamePlayback>
{
};

TEST_P(GamePlayback, ConsoleAndFramesMatchTheirGoldens)
{
    const TGamePlayback& p = GetParam();
    const std::string dir = Test_TempDir("playback_" + p.name);
    const std::string save = dir + "/save";
    const std::string shots = dir + "/shots";
    std::filesystem::create_directories(shots);
    const std::string env = "TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_VIRTUAL_TIME=1 ZV_TEST_SEED=" + p.seed +
                            " ZV_TEST_MAX_FRAMES=" + std::to_string(p.frames) +
                            " ZV_TEST_SCREENSHOTS=" + (p.screenshots.empty() ? "0" : p.screenshots) +
                            " ZV_TEST_SCREENSHOT_DIR=" + shots + " XDG_DATA_HOME=" + save;
    const TRunResult r =
        Test_RunRunner({"-game", Test_BinaryDir() + "/data.win", "-headless", "-sleepmargin", "0",
                        "-playback", Test_BinaryDir() + "/playbacks/" + p.name + ".rec"},
                       env);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = GamePlayback_Normalise(r.output, save, "${SAVE}");
    log = GamePlayback_Normalise(log, Test_BinaryDir(), "${BUILD}");
    const std::string golden = Test_SourceDir() + "/tests/game/playbacks/" + p.name + ".log";
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") ASSERT_TRUE(Test_WriteText(golden, log));
    EXPECT_EQ(log, Test_ReadText(golden)) << "run with UPDATE_GOLDEN=1 to remake " << golden;

    for (int step : GamePlayback_Steps(p.screenshots)) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(GpuGolden_ReadPng(shots + "/step_" + std::to_string(step) + ".png", pixels, w, h))
            << r.output;
        std::string message;
        EXPECT_TRUE(GpuGolden_Compare(Test_SourceDir(), Test_BinaryDir(), "game/" + p.name,
                                      "step_" + std::to_string(step), pixels, w, h, 2, message))
            << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Game, GamePlayback, ::testing::ValuesIn(GamePlayback_All()),
                         [](const ::testing::TestParamInfo<TGamePlayback>& info) { return info.param.name; });
}  // namespace
