// A game whose compiled code writes and reads built-in variables and queues an asynchronous
// request, run by the fixture runner.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

namespace {
const char* const kVariableCli_Game =
    "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0 rooms=0\n"
    "optn layout=new flags=0x10\n"
    "object vars\n"
    "event 0 0 qbs_Object_fixture_vars_create\n"
    "event 3 0 qbs_Object_fixture_vars_step\n"
    "event 7 6 qbs_Object_fixture_vars_event\n"
    "event 7 9 qbs_Object_fixture_vars_event\n"
    "event 7 62 qbs_Object_fixture_vars_event\n"
    "room only width=100 height=100 speed=30\n"
    "instance 10 10 0 100001\n";
}  // namespace

TEST(VariableRunner, GameCodeWritesVariablesAndGetsItsAsynchronousEvent)
{
    const std::string dir = Test_TempDir("variables");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + kVariableCli_Game)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=3");
    const std::string expected =
        "event 7.6 async_load -1 status=-\n"
        "event 7.9 async_load -1 status=-\n";
    EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
    EXPECT_NE(
        r.output.find("vars: x=12.5 alarm0=5 solid=0 visible=1 key=65 lives=0 room_speed=30 instances=1 "
                      "first=100001 async_load=-1\n"),
        std::string::npos)
        << r.output;
    for (const char* folder : {"working_directory", "program_directory", "temp_directory"})
        EXPECT_NE(r.output.find(std::string(folder) + " ends in '/': yes"), std::string::npos) << r.output;
    // The first step's Step event, then the asynchronous phase of that step, then the next Step.
    EXPECT_NE(
        r.output.find("step async_load=-1\nevent 7.62 async_load set status=done\nstep async_load=-1\n"),
        std::string::npos)
        << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}
