#include "Main/Quillborn.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/IO/LoadSave.h"
#include "Main/Quillborn_Settings.h"
#include "Main/QuillbornM.h"
#include "os/Process.h"
#include "os/Window.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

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

namespace {
int QuillbornTest_checkpoints = 0;
}  // namespace

TEST(StartupQuit, ASigtermWhileOptionsIniIsReadEndsTheRun)
{
    // One SIGTERM used to wait for the whole parse, and the start-up then went on.
    const std::string dir = Test_TempDir("quit_ini");
    ASSERT_TRUE(Test_WriteFile(dir + "/g.win", Test_DataFile(Test_MinimalManifest())));
    std::string ini;
    for (int i = 0; i < 50000; ++i) ini += "[s" + std::to_string(i) + "]\nk=v\n";
    ASSERT_TRUE(Test_WriteText(dir + "/options.ini", ini));
    Process_InstallQuitSignals();
    QuillbornTest_checkpoints = 0;
    // The signal comes at the parse's first look for a quit, as if sent while it reads.
    IniFile_SetParseCheckpointForTest([] {
        if (QuillbornTest_checkpoints++ == 0) std::raise(SIGTERM);
    });
    g_runnerSettings.gameFileName = dir + "/g.win";
    {
        CConsoleCapture capture;
        Runner_Start();
        EXPECT_NE(capture.Text().find("Quit requested during start-up\n"), std::string::npos);
    }
    IniFile_SetParseCheckpointForTest(nullptr);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(QuillbornTest_checkpoints, 1);  // the parse stopped at once
    ASSERT_NE(g_loader.ini, nullptr);
    EXPECT_TRUE(g_loader.ini->CutShort());
    EXPECT_EQ(g_loader.image, nullptr);  // the data file was never read
    EXPECT_FALSE(Runner_GameStarted());
    EXPECT_EQ(g_runnerSettings.runState, 0);
    EXPECT_EQ(g_runnerSettings.exitCode, 0);  // a quit, not a failed start
    EXPECT_FALSE(Window_QuitPending());       // taken by the start-up
    delete g_loader.ini;
    g_loader.ini = nullptr;
    Test_ResetLoader();
    g_runnerSettings = TRunnerSettings();
}
