/*
 * Checks how the runner turns a command line and an ini file into settings, how it derives the
 * save folder from the game name, and how ini text is parsed and loaded. A command line is split
 * into tokens, which are kept in a bounded table and applied as options to g_runnerSettings; ini
 * options reach the same settings and the global SleepMargin. These globals outlive a parse, so
 * the command line tests put them back between cases. The ini loading tests work on real files in
 * a temporary folder.
 */
#include "Main/QuillbornM.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/Timing.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {
struct CommandLineTest : ::testing::Test
{
    CConsoleCapture capture;
    // Each parse starts from the settings of a fresh start: a game named by an earlier test
    // changes what -debug does.
    void SetUp() override { g_runnerSettings = TRunnerSettings(); }
    // SleepMargin is a global of its own and not part of the settings, so replacing those does not
    // restore it.
    void TearDown() override
    {
        g_runnerSettings = TRunnerSettings();
        SleepMargin = 10;
    }
};
}  // namespace

TEST(NextToken, QuotesAndBlanks)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Quotes are dropped and join what they touch, so ab"c d"ef is one token. Control bytes such
    // as 0x01 separate tokens like blanks do, while bytes above 0x7F belong to the token, which
    // keeps UTF-8 text whole.
    const Case cases[] = {
        {"-game \"/my games/a b.win\" -x", {"-game", "/my games/a b.win", "-x"}},
        {"ab\"c d\"ef", {"abc def"}},
        {"  \t-a\x01-b  ", {"-a", "-b", ""}},  // trailing blanks end in an empty token
        {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        std::string token;
        const std::string text = c.text;
        for (size_t pos = 0;;) {
            const size_t next = Runner_NextToken(text, pos, token);
            // An unmoved position means the end of the text. An empty token does not, since
            // trailing blanks give one while still moving the position.
            if (next == pos) break;
            got.push_back(token);
            pos = next;
        }
        EXPECT_EQ(got, c.tokens);
    }
}

TEST_F(CommandLineTest, DebugFlagsDependOnOrder)
{
    Runner_ParseCommandLine("runner -debug -game a.win");
    EXPECT_TRUE(g_runnerSettings.debugFlag);
    EXPECT_EQ(g_runnerSettings.debugOutputFlags, 2u);
    EXPECT_TRUE(Physics_AssertHandlerInstalled());
    g_runnerSettings = TRunnerSettings();
    Runner_ParseCommandLine("runner -game a.win -debug");
    // Once a game has been named, -debug no longer sets the flag; before it, it does.
    EXPECT_FALSE(g_runnerSettings.debugFlag);

    g_runnerSettings = TRunnerSettings();
    Runner_ParseCommandLine("runner -audiodebug -debug");
    // -debug sets the output flags to 2 outright and so drops what -audiodebug had set. In the
    // other order -audiodebug adds 0x10 to the 2, giving 0x12.
    EXPECT_EQ(g_runnerSettings.debugOutputFlags, 2u);
    Runner_ParseCommandLine("runner -debug -audiodebug");
    EXPECT_EQ(g_runnerSettings.debugOutputFlags, 0x12u);
}

TEST_F(CommandLineTest, OptionsAndTheirValues)
{
    Runner_ParseCommandLine(
        "runner -game \"x y.win\" -sleepmargin 4 -headless -inawindow qbplayer://level3/ "
        "-profiledump prof.txt 25 -noaudio stray -exit");
    // A reference, so the checks after the second parse below see the new values.
    const TRunnerSettings& s = g_runnerSettings;
    EXPECT_EQ(s.gameFileName, "x y.win");
    EXPECT_EQ(SleepMargin, 4);
    EXPECT_TRUE(s.sleepMarginGiven);
    EXPECT_TRUE(s.headless);
    EXPECT_TRUE(s.inAWindow);
    // The scheme in front and the slash at the end are removed from the launch argument.
    EXPECT_EQ(s.launchArgs, "level3");
    EXPECT_EQ(s.profileDumpFile, "prof.txt");
    EXPECT_EQ(s.profileSeconds, 25);
    EXPECT_TRUE(s.noAudio);
    EXPECT_EQ(s.exitGameName, "");  // a value at the end of the line is empty
    // The program name, the option values and the stray word all count as parameters. The last
    // one, -exit, has index 13, so index 14 is already outside and reads as empty.
    EXPECT_EQ(Runner_ParameterCount(), 14);
    EXPECT_EQ(Runner_ParameterString(2), "x y.win");
    EXPECT_EQ(Runner_ParameterString(12), "stray");
    EXPECT_EQ(Runner_ParameterString(14), "");
    EXPECT_EQ(Runner_ParameterString(-1), "");

    // A new parse resets the per-parse flags but keeps the others.
    Runner_ParseCommandLine("runner");
    EXPECT_FALSE(s.noAudio);
    EXPECT_FALSE(s.inAWindow);
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(Runner_ParameterCount(), 1);
}

TEST_F(CommandLineTest, TokenTableIsBoundedAndLongTokensStayWhole)
{
    // With the program name and -noaudio this makes 152 tokens for a table of 100. Index 0 is the
    // program name, so the last kept entry, 99, is t98.
    std::vector<std::string> tokens = {"runner"};
    for (int i = 0; i < 150; ++i) tokens.push_back("t" + std::to_string(i));
    tokens.push_back("-noaudio");
    Runner_ParseTokens(tokens);
    EXPECT_EQ(Runner_ParameterCount(), int(kMaxTokens));
    EXPECT_EQ(Runner_ParameterString(99), "t98");
    EXPECT_TRUE(g_runnerSettings.noAudio);  // options past the table are still applied
    EXPECT_NE(capture.Text().find("more than 100 tokens"), std::string::npos);

    // A token longer than any buffer is still the option's value: the next token stays an option.
    const std::string path = "/" + std::string(5000, 'a') + ".win";
    Runner_ParseTokens({"runner", "-game", path, "-headless"});
    EXPECT_EQ(g_runnerSettings.gameFileName, path);
    EXPECT_TRUE(g_runnerSettings.headless);
    EXPECT_EQ(Runner_ParameterString(2), path);
}

TEST_F(CommandLineTest, SleepMarginIsClampedFromTheCommandLineAndTheIniFile)
{
    struct Case
    {
        const char* text;
        int32_t want;
    };
    // A negative margin would lengthen every frame wait (by 24.8 days for the smallest one).
    const Case cases[] = {{"25", 25},         {"0", 0},       {"-5", 0},
                          {"-2147483648", 0}, {"1000", 1000}, {"99999999999", 1000},
                          {"junk", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_runnerSettings = TRunnerSettings();
        Runner_ParseTokens({"runner", "-sleepmargin", c.text});
        EXPECT_EQ(SleepMargin, c.want);
        g_runnerSettings = TRunnerSettings();
        // 10 is none of the wanted values, so the check below cannot pass on what the command line
        // left behind.
        SleepMargin = 10;
        const std::string text = std::string("[Windows]\nSleepMargin=") + c.text + "\n";
        IniFile ini(text.data(), text.size());
        Runner_ReadIniOptions(&ini);
        EXPECT_EQ(SleepMargin, c.want);
    }
}

TEST_F(CommandLineTest, HelpIsAskedForByItsThreeSpellings)
{
    for (const char* flag : {"--help", "-help", "-h"}) {
        SCOPED_TRACE(flag);
        g_runnerSettings = TRunnerSettings();
        Runner_ParseTokens({"runner", "-game", "-h", flag});  // a value is never taken for it
        EXPECT_TRUE(g_runnerSettings.helpRequested);
        EXPECT_EQ(g_runnerSettings.gameFileName, "-h");
    }
    // The counterpart of the loop: with -h given only as the game name, nothing asks for help.
    g_runnerSettings = TRunnerSettings();
    Runner_ParseTokens({"runner", "-game", "-h"});
    EXPECT_FALSE(g_runnerSettings.helpRequested);
}

TEST_F(CommandLineTest, WindowsIniOptions)
{
    const std::string text = "[Windows]\nSleepMargin=-3\nAlternateSyncMethod=1\nVertexBufferMethod=2\n";
    IniFile ini(text.data(), text.size());
    Runner_ReadIniOptions(&ini);
    EXPECT_EQ(SleepMargin, 0);  // not positive: 0
    EXPECT_TRUE(g_runnerSettings.alternateSync);
    EXPECT_TRUE(g_runnerSettings.noVertexBuffer);

    const std::string none = "[DEFAULT]\nOrientPortrait=True\nOrientLandscape=7\n";
    IniFile other(none.data(), none.size());
    SleepMargin = 10;
    Runner_ReadIniOptions(&other);
    EXPECT_EQ(SleepMargin, 10);  // without the key it stays
    // "True" and 7 are both stored as 1.
    EXPECT_EQ(g_runnerSettings.orientation[0], 1);
    EXPECT_EQ(g_runnerSettings.orientation[2], 1);
    // A null file has to be accepted, as IniFile_Load answers null when it reads nothing.
    Runner_ReadIniOptions(nullptr);
}

TEST(SaveArea, GameNameBecomesOneSafeFolder)
{
    struct Case
    {
        const char* name;
        const char* folder;
    };
    // Separators and the newline become underscores, which leaves a single path component. Dots
    // inside a longer name stay, since ".._.._etc" no longer climbs; a name that is just "." or
    // ".." has its dots replaced.
    const Case cases[] = {{"My Game", "My Game"}, {"../../etc", ".._.._etc"},
                          {"..", "__"},           {".", "_"},
                          {"a/b\\c", "a_b_c"},    {"x\ny", "x_y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Runner_SafeFolderName(c.name), c.folder);
    }
}

TEST(SaveArea, PrefixUnderTheUsersDataFolder)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // that pointer serves only to tell a variable that was unset from one that was empty.
    const std::string old = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    g_loader.header.gameName = "../../escape";
    {
        CConsoleCapture capture;
        Runner_SetSavePrePend("");
        EXPECT_EQ(Runner_GetSavePrePend(), "/data/home/.._.._escape/");
        EXPECT_NE(capture.Text().find("SavePrePend = /data/home/.._.._escape/\n"), std::string::npos);
    }
    g_loader.header.gameName = nullptr;
    Runner_SetSavePrePend("");
    EXPECT_EQ(Runner_GetSavePrePend(), "");  // no game name: no prefix
    if (saved)
        setenv("XDG_DATA_HOME", old.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(IniFile, SectionsKeysAndValues)
{
    // The text mixes blanks around a key and its value, a carriage return and a quoted value; the
    // results below must be free of all of these.
    const std::string text =
        "; comment\n[Windows]\n  SleepMargin = 5 \r\n[default]\nName=\"A B\"\nbad line\n";
    IniFile ini(text.data(), text.size());
    EXPECT_STREQ(ini.FindKey("Windows", "SleepMargin"), "5");
    EXPECT_STREQ(ini.FindKey("default", "Name"), "A B");
    // Names compare exactly: other letter cases are other sections and keys.
    EXPECT_EQ(ini.FindKey("windows", "sleepmargin"), nullptr);
    EXPECT_EQ(ini.FindKey("DEFAULT", "Name"), nullptr);
    EXPECT_EQ(ini.FindKey("Windows", "Name"), nullptr);
    EXPECT_EQ(ini.FindKey("Missing", "x"), nullptr);
}

TEST(IniFile, LoadReadsOnlyRegularFilesAndAtMostTheBound)
{
    const std::string dir = Test_TempDir("ini");
    // A FIFO (no writer: opening it would block), a folder and a device are not read at all.
    ASSERT_TRUE(Test_MakeFifo(dir + "/fifo.ini"));
    // Reading this device never reaches an end, and the link shows that the target's kind counts
    // and not the link itself. The empty name in the loop stands for the folder.
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.ini");
    for (const char* name : {"/fifo.ini", "/zero.ini", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IniFile_Load(dir + name), nullptr);
    }

    // A large file is read up to the bound, ending at its last whole line there.
    const std::string big = dir + "/big.ini";
    ASSERT_TRUE(Test_WriteText(big, "[Windows]\nSleepMargin=3\n"));
    // Growing the file fills it with zero bytes. The two lines before them take 10 and 14 bytes,
    // so the last line end within the first 4194304 bytes is at byte 24, and the zeros after it
    // are left out.
    std::filesystem::resize_file(big, 6 * 1024 * 1024);
    {
        std::FILE* f = std::fopen(big.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        // These lines start after 6 MiB, beyond the bound, so the key in them must not be found.
        std::fputs("\n[DEFAULT]\nTrace=1\n", f);
        std::fclose(f);
    }
    CConsoleCapture capture;
    std::unique_ptr<IniFile> ini(IniFile_Load(big));
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(ini->FindKey("Windows", "SleepMargin"), "3");
    EXPECT_EQ(ini->FindKey("DEFAULT", "Trace"), nullptr);
    EXPECT_NE(capture.Text().find("is larger than 4194304 bytes: only its first 24 bytes are read"),
              std::string::npos)
        << capture.Text();
}
