#include "Main/Quillborn.h"

#include "Files/IO/LoadSave.h"
#include "Main/QuillbornM.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

namespace {
struct RelaunchTest : ::testing::Test
{
    CConsoleCapture capture;
    void TearDown() override
    {
        g_runnerSettings = TRunnerSettings();
        g_relaunch = TRelaunch();
        g_nextGameRequest = TNextGameRequest();
        Runner_SetSavePrePend("");
        LoadSave_SetParentSaveArea("");
    }
};
}  // namespace

TEST_F(RelaunchTest, NextGamePathsTravelAsValues)
{
    // A path that would close a quote and add options if it were pasted into a command line.
    const std::string hostile = "/g/x.win\" -output /tmp/owned \"";
    g_nextGameRequest = {true, hostile, "/g/parent.win", "/save/child/"};
    Runner_SetSavePrePend("/save/parent/");
    Runner_PrepareRelaunch();
    EXPECT_EQ(LoadSave_GetParentSaveArea(), "/save/parent/");
    EXPECT_TRUE(g_runnerSettings.restart);
    EXPECT_TRUE(g_runnerSettings.startedByAnotherGame);
    EXPECT_TRUE(g_relaunch.pending);
    EXPECT_EQ(g_relaunch.game, hostile);
    EXPECT_EQ(g_relaunch.exitGame, "/g/parent.win");
    EXPECT_EQ(Runner_GetSavePrePend(), "/save/child/");
    EXPECT_FALSE(g_nextGameRequest.requested);

    // The next pass parses exactly these tokens: the path stays one value.
    Runner_ParseTokens({"runner", "-game", g_relaunch.game, "-exit", g_relaunch.exitGame});
    EXPECT_EQ(g_runnerSettings.gameFileName, hostile);
    EXPECT_TRUE(g_runnerSettings.outputFile.empty());
}

TEST_F(RelaunchTest, ReturningToTheParentClearsTheSavePrefix)
{
    g_runnerSettings.exitGameName = "/g/parent.win";
    g_runnerSettings.startedByAnotherGame = true;
    Runner_SetSavePrePend("/save/child/");
    LoadSave_SetParentSaveArea("/save/parent/");
    Runner_PrepareRelaunch();
    EXPECT_TRUE(g_runnerSettings.restart);
    EXPECT_FALSE(g_runnerSettings.startedByAnotherGame);
    EXPECT_EQ(g_relaunch.game, "/g/parent.win");
    EXPECT_TRUE(g_relaunch.exitGame.empty());
    EXPECT_TRUE(g_runnerSettings.exitGameName.empty());
    EXPECT_EQ(Runner_GetSavePrePend(), "");
    EXPECT_EQ(LoadSave_GetParentSaveArea(), "");

    // With nothing to run next, the loop ends.
    g_runnerSettings.restart = false;
    g_relaunch = TRelaunch();
    Runner_PrepareRelaunch();
    EXPECT_FALSE(g_runnerSettings.restart);
    EXPECT_FALSE(g_relaunch.pending);
}
