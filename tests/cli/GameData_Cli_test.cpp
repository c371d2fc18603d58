// The game's own data file, data.win of the default build: it loads and runs in the runner,
// lists in full, and builds to the same bytes from the same sources.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::string GameDataCli_DataFile()
{
    return Test_BinaryDir() + "/data.win";
}
}  // namespace

TEST(GameDataCli, DataFileLoadsAndRunsHeadless)
{
    const TRunResult r =
        Test_RunRunner({"-game", GameDataCli_DataFile(), "-headless"}, "ZV_TEST_MAX_FRAMES=120");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Finished PrepareGame() \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Entering main loop."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("nknown Chunk"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Unable to find"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    // The desktop-capture library the game's package names lies beside it and loads.
    EXPECT_EQ(r.output.find("LoadLibraryA failed"), std::string::npos) << r.output;
    // The instructions the game opens lie beside the data file and the runner.
    EXPECT_NE(Test_ReadText(Test_BinaryDir() + "/instructions.txt").find("ZUVO"), std::string::npos);
}

TEST(GameDataCli, WithoutTheCaptureLibraryTheStartGoesOn)
{
    const std::string dir = Test_TempDir("game_alone");
    ASSERT_TRUE(Test_WriteText(dir + "/data.win", Test_ReadText(GameDataCli_DataFile())));
    const TRunResult r = Test_RunRunner({"-game", dir + "/data.win", "-headless"}, "ZV_TEST_MAX_FRAMES=30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(
        r.output.find("LoadLibraryA failed with error code 2\n" + dir +
                      "/display_capture.so: cannot open shared object file: No such file or directory\n"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Entering main loop."), std::string::npos) << r.output;
}

TEST(GameDataCli, ListingShowsEveryChunkAndTheGamesAssets)
{
    const TRunResult r = Test_RunProgram("datafile", {"--dump", GameDataCli_DataFile()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* chunk : {"GEN8", "OPTN", "SOND", "AGRP", "SPRT", "PATH", "SCPT", "SHDR", "FONT", "OBJT",
                              "ROOM", "TPAG", "STRG", "TXTR", "AUDO", "CODE"})
        EXPECT_NE(("\n" + r.output).find(std::string("\n") + chunk + " at "), std::string::npos) << chunk;
    for (const char* entry :
         {"OBJT at", "  0 myglobal\n", "  3 obj_player\n", "  271 obj_pretendhut\n", "  128 spr_ship\n",
          "  193 spr_deck_palettes\n", "  3 sh_pal_swap\n", "  1 rm_game\n", "  3 rm_highscore\n",
          "  12 snd_highscore_music\n", "  3 fnt_panel\n"})
        EXPECT_NE(r.output.find(entry), std::string::npos) << entry;
    EXPECT_NE(r.output.find("SPRT at "), std::string::npos);
    EXPECT_NE(r.output.find("entries 274\n"), std::string::npos);
}

TEST(GameDataCli, SameSourcesBuildTheSameBytes)
{
    const std::string again = Test_TempDir("game_again") + "/data.win";
    const TRunResult r = Test_RunProgram(
        "datafile", {Test_SourceDir() + "/game/data.manifest", again, "GEN=" + Test_BinaryDir() + "/gamedata",
                     std::string("FONTS=") + ZV_GAME_FONTS});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string built = Test_ReadText(GameDataCli_DataFile());
    ASSERT_GT(built.size(), 1000u);
    EXPECT_TRUE(Test_ReadText(again) == built) << "a second build differs";
}

TEST(GameDataCli, DeckRoomRunsAndItsViewHasACameraOfItsOwn)
{
    // The deck room entered from the intro room, as the intro hands over, and run for 30 frames.
    // Its ship needs the controller the intro room makes, so the room is never run on its own.
    const std::string dir = Test_TempDir("game_deck");
    const std::string calls = dir + "/calls.txt";
    ASSERT_TRUE(Test_WriteText(calls,
                               "@step 1\nroom_goto r:1\n@step 30\n=room\nview_get_camera r:0\n"
                               "camera_get_view_x r:0\nview_get_wport r:0\n"));
    // zvcall reads its calls from standard input; the console goes to the same output.
    const TRunResult c = Test_RunProgram("tools/harness/zvcall", {"--game", GameDataCli_DataFile()},
                                         "XDG_DATA_HOME=" + dir + "/save", "<'" + calls + "'");
    EXPECT_EQ(c.exitCode, 0) << c.output;
    EXPECT_EQ(c.output.find("rror"), std::string::npos) << c.output;
    std::vector<std::string> results;
    for (size_t from = 0, end; (end = c.output.find('\n', from)) != std::string::npos; from = end + 1)
        if (c.output.compare(from, 7, "number ") == 0) results.push_back(c.output.substr(from, end - from));
    ASSERT_EQ(results.size(), 4u) << c.output;
    EXPECT_EQ(results[0], "number 1");
    // Camera 0 stays the default camera at the origin: the GUI code adds its position.
    EXPECT_NE(results[1], "number 0") << "view 0 is on a camera of its own";
    EXPECT_EQ(results[2], "number 0");
    EXPECT_EQ(results[3], "number 800");
}
