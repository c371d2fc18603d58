// The game's own data file, data.win of the default build: it loads and runs in the runner,
// lists in full, and builds to the same bytes from the same sources.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string GameCli_DataFile()
{
    return Test_BinaryDir() + "/data.win";
}
}  // namespace

TEST(GameCli, DataFileLoadsAndRunsHeadless)
{
    const TRunResult r = Test_RunRunner({"-game", GameCli_DataFile(), "-headless"}, "ZV_TEST_MAX_FRAMES=120");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Finished PrepareGame() \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Entering main loop."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("nknown Chunk"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Unable to find"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    // The instructions the game opens lie beside the data file and the runner.
    EXPECT_NE(Test_ReadText(Test_BinaryDir() + "/instructions.txt").find("ZUVO"), std::string::npos);
}

TEST(GameCli, ListingShowsEveryChunkAndTheGamesAssets)
{
    const TRunResult r = Test_RunProgram("datafile", {"--dump", GameCli_DataFile()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* chunk : {"GEN8", "OPTN", "SOND", "AGRP", "SPRT", "PATH", "SCPT", "SHDR", "FONT", "OBJT", "ROOM",
                              "TPAG", "STRG", "TXTR", "AUDO", "CODE"})
        EXPECT_NE(("\n" + r.output).find(std::string("\n") + chunk + " at "), std::string::npos) << chunk;
    for (const char* entry : {"OBJT at", "  0 myglobal\n", "  3 obj_player\n", "  271 obj_pretendhut\n",
                              "  128 spr_ship\n", "  193 spr_deck_palettes\n", "  3 sh_pal_swap\n", "  1 rm_game\n",
                              "  3 rm_highscore\n", "  12 snd_highscore_music\n", "  3 fnt_panel\n"})
        EXPECT_NE(r.output.find(entry), std::string::npos) << entry;
    EXPECT_NE(r.output.find("SPRT at "), std::string::npos);
    EXPECT_NE(r.output.find("entries 274\n"), std::string::npos);
}

TEST(GameCli, SameSourcesBuildTheSameBytes)
{
    const std::string again = Test_TempDir("game_again") + "/data.win";
    const TRunResult r = Test_RunProgram("datafile", {Test_SourceDir() + "/game/data.manifest", again,
                                                      "GEN=" + Test_BinaryDir() + "/gamedata",
                                                      "FONTS=/usr/share/fonts/truetype/dejavu"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string built = Test_ReadText(GameCli_DataFile());
    ASSERT_GT(built.size(), 1000u);
    EXPECT_TRUE(Test_ReadText(again) == built) << "a second build differs";
}
