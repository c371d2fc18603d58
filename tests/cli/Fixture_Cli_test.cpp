// Runs the fixture runner, whose compiled functions are the test functions of tests/fixtures,
// on data files that name them.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Writes a data file from a manifest, runs the fixture runner on it for at most two frames and
// hands back its exit code and output. The tests list compiled scripts as global code, which runs
// before the main loop, and read the printed lines to see which scripts ran, how errors are framed
// and whether the game went on. Arguments passed as extra replace the default "-headless" instead
// of adding to it, so a test that still wants it must repeat it.
TRunResult FixtureCli_Run(const std::string& manifest, const std::vector<std::string>& extra = {"-headless"})
{
    const std::string dir = Test_TempDir("fixture");
    const std::string game = dir + "/game.win";
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    std::vector<std::string> args = {"-game", game};
    args.insert(args.end(), extra.begin(), extra.end());
    return Test_RunProgram("fixture_runner", args, "ZV_TEST_MAX_FRAMES=2");
}

// Puts the header, the line for compiled code and the four scripts shared by the tests in front of
// body. A test adds its own glob line through body, and also any script outside those four, as the
// crash test does.
std::string FixtureCli_Manifest(const std::string& body)
{
    return "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0\n"
           "optn layout=new flags=0x10\n" +
           Test_FixtureCompiledLine() +
           "script fixture_hello\nscript fixture_outer\nscript fixture_inner\nscript fixture_warn\n" + body;
}

// The report is matched as exact text, so both rules must be exactly 92 characters long.
const std::string kFixtureCli_Hashes(92, '#');
const std::string kFixtureCli_Dashes(92, '-');
}  // namespace

TEST(FixtureRunner, GlobalCodeRunsAtStartUpWithTheGlobalObject)
{
    const auto r = FixtureCli_Run(FixtureCli_Manifest("glob qbs_Script_fixture_hello\n"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The position is kept, not just the fact of a match, so that it can be compared with that of
    // the main loop's line.
    const size_t ran = r.output.find("fixture_hello ran with the global object as self\n");
    ASSERT_NE(ran, std::string::npos) << r.output;
    EXPECT_LT(ran, r.output.find("Entering main loop.\n"));
}

TEST(FixtureRunner, AFailingNestedCallPrintsTheFramedReportAndExitsOne)
{
    const auto r =
        FixtureCli_Run(FixtureCli_Manifest("glob qbs_Script_fixture_outer,qbs_Script_fixture_hello\n"));
    EXPECT_EQ(r.exitCode, 1);
    const std::string report =
        "ERROR!!! :: " + kFixtureCli_Hashes +
        "\nFATAL ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\n"
        "fixture failure 42\n" +
        kFixtureCli_Hashes + "\n" + kFixtureCli_Dashes +
        "\ncalled from - qbs_Script_fixture_inner (line 7)\n"
        "called from - qbs_Script_fixture_outer (line 3)\n\n";
    EXPECT_NE(r.output.find(report), std::string::npos) << r.output;
    // fixture_hello stands second in the glob list, so its missing line shows that the fatal error
    // stopped the remaining global code as well.
    EXPECT_EQ(r.output.find("fixture_hello ran"), std::string::npos);
    EXPECT_EQ(r.output.find("Entering main loop."), std::string::npos);
}

// The process ends at once with exit code 1, and the report reaches the "-output" file first.
TEST(FixtureRunner, AFatalErrorEndsTheProcessWithExitOneAfterTheReportReachesTheOutputFile)
{
    const std::string dir = Test_TempDir("fatal");
    // "-headless" is given again because this list takes the place of the default one.
    const auto r =
        FixtureCli_Run(FixtureCli_Manifest("glob qbs_Script_fixture_outer,qbs_Script_fixture_hello\n"),
                       {"-headless", "-output", dir + "/out.txt"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string file = Test_ReadText(dir + "/out.txt");
    const std::string report = "ERROR!!! :: " + kFixtureCli_Hashes + "\nFATAL ERROR in\n";
    const std::string trace =
        "called from - qbs_Script_fixture_inner (line 7)\n"
        "called from - qbs_Script_fixture_outer (line 3)\n";
    EXPECT_NE(file.find(report), std::string::npos) << file;
    EXPECT_LT(file.find(report), file.find(trace)) << file;
    EXPECT_EQ(file.find("fixture_hello ran"), std::string::npos) << file;
}

TEST(FixtureRunner, ANonFatalErrorIsReportedAndTheGameGoesOn)
{
    const auto r =
        FixtureCli_Run(FixtureCli_Manifest("glob qbs_Script_fixture_warn,qbs_Script_fixture_hello\n"));
    // The expected text runs on past the report into the lines of both scripts, which shows that
    // the failing script resumed after its error and that the next one in the list still ran.
    const std::string report = "ERROR!!! :: " + kFixtureCli_Hashes +
                               "\nERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\n"
                               "fixture warning\n" +
                               kFixtureCli_Hashes + "\n" + kFixtureCli_Dashes +
                               "\ncalled from - qbs_Script_fixture_warn (line 2)\n\nfixture_warn went on\n"
                               "fixture_hello ran with the global object as self\n";
    EXPECT_NE(r.output.find(report), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Entering main loop.\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.exitCode, 1);  // every report sets the exit code
}

TEST(FixtureRunner, LoadStopsOnNamesTheProgramCannotBind)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::string line;
    };
    // The first case declares one function that exists before the one that does not, and the error
    // must name the second. The other case gives a script an index, 99999, that has no compiled
    // function behind it.
    const Case cases[] = {
        {"unknown function reference", "funcref fixture_hello\nfuncref no_such_function\n",
         "ERROR!!! :: Error on load\nUnable to find function no_such_function\n"},
        {"script bound to no compiled function", "script broken 99999\n",
         "ERROR!!! :: COMPILATION ERROR in Script: broken\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = FixtureCli_Run(FixtureCli_Manifest(c.body + "glob qbs_Script_fixture_hello\n"));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        // Every case also lists fixture_hello as global code, so its silence shows that loading
        // stopped before global code began.
        EXPECT_EQ(r.output.find("fixture_hello ran"), std::string::npos);
    }
}

TEST(FixtureRunner, WithErrorsHiddenAFatalErrorShowsNoBoxAndStillEndsTheGame)
{
    // Only "-noerrors" is passed here, so this run is not headless. The report must still reach
    // the output and the exit code must still be 1.
    const auto r = FixtureCli_Run(FixtureCli_Manifest("glob qbs_Script_fixture_outer\n"), {"-noerrors"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("ERROR!!! :: " + kFixtureCli_Hashes + "\nFATAL ERROR in\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("called from - qbs_Script_fixture_inner (line 7)\n"), std::string::npos);
}

TEST(FixtureRunner, AHeadlessCrashPrintsTheCallFramesAndTheFailingFunction)
{
    const auto r =
        FixtureCli_Run(FixtureCli_Manifest("script fixture_crash\nglob qbs_Script_fixture_crash\n"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Exception detected during headless!\nQBS stack frame is!\n"
                            "qbs_Script_fixture_crash:5\nFailing function is\nqbs_Script_fixture_crash\n"
                            "ERROR!!! :: Exception happened code="),
              std::string::npos)
        << r.output;
}
