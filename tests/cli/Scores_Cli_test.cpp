// The high-score table across two runs of a game in the fixture runner: the first run starts
// with an empty table, adds ten players and ends; its "hiscore.dat" is written at shutdown
// and the second run starts with those players.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

TEST(ScoresRunner, TheTableIsWrittenAtTheEndAndReadAtTheNextStart)
{
    const std::string dir = Test_TempDir("scores");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(
        Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() +
                                           "gen8 bv=15 major=1 name=ScoresGame display=Scores width=64 "
                                           "height=64 flags=0 rooms=0\n"
                                           "optn layout=new flags=0x10\n"
                                           "room table width=64 height=64 code=qbs_Room_fixture_scores\n")));
    const std::string env = "ZV_TEST_MAX_FRAMES=3 XDG_DATA_HOME='" + dir + "/data'";
    const auto first = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, env);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("scores at start: <nobody>=0 <nobody>=0 <nobody>=0\n"), std::string::npos)
        << first.output;

    std::ifstream in(dir + "/data/ScoresGame/hiscore.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 168u);
    uint32_t total = 0;
    std::memcpy(&total, bytes.data() + 4, 4);
    EXPECT_EQ(total, 168u);
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    EXPECT_EQ(bytes.substr(8, 16), std::string("\x05\0\0\0name9\xF0\xF0\xF0\x6D\0\0\0", 16));

    const auto second = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, env);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("scores at start: name9=109 name8=108 name7=107\n"), std::string::npos)
        << second.output;
}

TEST(ScoresRunner, ADataFileRefusedAfterItsHeaderLeavesTheTable)
{
    // The table used to be cleared at start and written at shutdown although the load failed.
    const std::string dir = Test_TempDir("scores_refused");
    const std::string game = dir + "/game.win";
    const std::string header = Test_FixtureCompiledLine() +
                               "gen8 bv=15 major=1 name=ScoresGame display=Scores width=64 height=64 flags=0 "
                               "rooms=0\noptn layout=new flags=0x10\n";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(header + "room table width=64 height=64 "
                                                            "code=qbs_Room_fixture_scores\n")));
    const std::string env = "ZV_TEST_MAX_FRAMES=3 XDG_DATA_HOME='" + dir + "/data'";
    ASSERT_EQ(Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, env).exitCode, 0);
    const std::string table = dir + "/data/ScoresGame/hiscore.dat";
    std::ifstream in(table, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(before.size(), 168u);

    // The same game, its room naming code that is not there: refused once the header is read.
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(header + "room table width=64 height=64 code=999999\n")));
    const auto refused = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, env);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    std::ifstream again(table, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}
