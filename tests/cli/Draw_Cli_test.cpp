// The primitive builder in a game run by the fixture runner: texture handles that name nothing
// end the game with the framed report instead of being followed.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

namespace {
// Builds a one-room game whose single object runs the given compiled function as its Draw event,
// and runs it headless for at most three frames. The tests differ only in that function: one draws
// without a texture and must exit with 0, the other passes a bad texture number and must stop with
// the error report.
TRunResult DrawCli_Run(const char* drawCode)
{
    const std::string manifest =
        std::string(
            "gen8 bv=15 major=1 name=Draw display=Draw width=64 height=64 flags=0 rooms=0\n"
            "optn layout=new flags=0x10\n") +
        Test_FixtureCompiledLine() + "object drawer\nevent 8 0 " + drawCode +
        "\nroom first width=64 height=64 speed=30\ninstance 0 0 0 100001\n";
    const std::string dir = Test_TempDir("draw");
    const std::string game = dir + "/game.win";
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    return Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=3");
}
}  // namespace

TEST(DrawCli, AnUntexturedListDrawsAndTheGameGoesOn)
{
    const auto r = DrawCli_Run("qbs_Object_fixture_draw_untextured");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("untextured list drawn\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Illegal texture supplied."), std::string::npos) << r.output;
}

TEST(DrawCli, ANumberNamingNoTextureEndsTheGameWithTheFramedReport)
{
    const auto r = DrawCli_Run("qbs_Object_fixture_draw_bad_texture");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string hashes(92, '#');
    // One search string spans the hashes, the event, the object and the message, so it matches
    // only if they follow each other without a gap.
    EXPECT_NE(r.output.find("ERROR!!! :: " + hashes +
                            "\nFATAL ERROR in\naction number 1\nof Draw Event\nfor object "
                            "drawer:\n\n\nIllegal texture supplied.\n"),
              std::string::npos)
        << r.output;
    // The fixture would print this after its bad call, so its absence shows that the event was cut
    // short.
    EXPECT_EQ(r.output.find("went on after the bad texture"), std::string::npos) << r.output;
}
