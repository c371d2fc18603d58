// ZV_TEST_FRAME_TIMES=FILE: the runner writes one line a frame with the frame's number, its
// room and the microseconds of its step, draw and present.
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {
// Two empty rooms; the game starts in the second of the room order, room 1.
const char* const kFrameTimes_Game =
    "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=1,0\n"
    "optn layout=new flags=0x10\n"
    "room first width=64 height=64\n"
    "room second width=64 height=64\n";
}  // namespace

TEST(FrameTimesCli, OneLineAFrameWithItsRoomAndThreeTimes)
{
    const std::string dir = Test_TempDir("frame_times");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(kFrameTimes_Game)));
    const auto r = Test_RunRunner({"-game", game, "-headless"},
                                  "ZV_TEST_MAX_FRAMES=5 ZV_TEST_FRAME_TIMES=" + dir + "/times.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::istringstream lines(Test_ReadText(dir + "/times.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "frame room step_us draw_us present_us");
    int frames = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        long long frame = -1, room = -1, step = -1, draw = -1, present = -1;
        ASSERT_TRUE(words >> frame >> room >> step >> draw >> present) << line;
        EXPECT_EQ(frame, ++frames) << line;
        EXPECT_EQ(room, 1) << line;
        EXPECT_GE(step, 0) << line;
        EXPECT_GE(draw, 0) << line;
        EXPECT_GE(present, 0) << line;
    }
    EXPECT_EQ(frames, 5);
}

TEST(FrameTimesCli, AFileThatCannotBeWrittenIsReportedAndTheGameRunsOn)
{
    // The name is a folder: it cannot be opened as a file.
    const std::string dir = Test_TempDir("frame_times_folder");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_MinimalManifest())));
    const auto r =
        Test_RunRunner({"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=3 ZV_TEST_FRAME_TIMES=" + dir);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Frame times: cannot write \"" + dir + "\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Test stop after 3 frames"), std::string::npos) << r.output;
}
