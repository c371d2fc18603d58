/*
 * Checks where console text ends up and in what shape: standard output, the consoles' files,
 * standard error and a capture callback. The targets and switches are process-wide, so the fixture
 * gives each test an empty folder and resets them afterwards. Most tests set a target, print
 * through the global consoles while gtest captures the streams, then compare both the captured
 * text and the files byte for byte.
 */
#include "Files/Base/Console.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string ConsoleTest_Read(const std::filesystem::path& p)
{
    // Binary mode keeps CR and LF as written. A missing file reads as an empty string, so a test
    // that needs to know whether a file exists has to ask the file system.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets fresh files and leaves the process-wide switches as it found them.
class ConsoleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("zv_console_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // Consoles append to their files, so text left by an earlier run would spoil the exact
        // comparisons.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The consoles let go of their files before the folder holding them is removed.
        Console_SetOutputFile(nullptr);
        Console_SetDebugOutputFile(nullptr);
        Console_SetVersion2Project(false);
        Console_SetOutputDebug(false);
        Console_SetCapture(nullptr);
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

// The capture callback is a plain function without a context argument, so what it receives is
// gathered in a global that the test clears first.
std::vector<std::string> g_consoleTestCaptured;
void ConsoleTest_Capture(const char* text)
{
    g_consoleTestCaptured.push_back(text);
}

}  // namespace

TEST(ConsoleFold, PairsBecomeOneBreakSinglesStay)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Two different break characters in a row fold into the second one: CR LF becomes LF, and LF
    // CR becomes CR. Two equal ones do not pair, so in "\r\r\n" the first CR stays and the
    // remaining CR LF gives LF, which makes "\r\n".
    const Case cases[] = {
        {"a\r\nb\n\rc", "a\nb\rc"}, {"\r\n\r\n", "\n\n"}, {"\n\n", "\n\n"},
        {"\r\r\n", "\r\n"},         {"x\r", "x\r"},       {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char out[32];
        // The result is the length of the folded text without its terminator.
        EXPECT_EQ(Console_FoldLineBreaks(c.in, out), std::strlen(c.out));
        EXPECT_STREQ(out, c.out);
    }
}

TEST_F(ConsoleTest, Version2ProjectFoldsAndCutsStandardOutput)
{
    Console_SetVersion2Project(true);
    testing::internal::CaptureStdout();
    g_debugConsole->Output("a\r\nb\n\rc");
    g_outputConsole->Output("%s", std::string(5000, 'x').c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // The 5000 characters are cut to 4095. The cut applies to each call, so the short text before
    // it takes nothing from that room.
    EXPECT_EQ(out, "a\nb\rc" + std::string(4095, 'x'));
}

TEST_F(ConsoleTest, OlderProjectPrintsWholeButCutsTheFile)
{
    const auto file = m_dir / "out.txt";
    Console_SetOutputFile(file.c_str());
    const std::string longText(5000, 'y');
    testing::internal::CaptureStdout();
    g_outputConsole->Output("%s|\r\n", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, longText + "|\r\n");
    // The file gets the first 4095 characters. The bar and the line break come after them and are
    // lost there, while standard output has everything, with CR LF unfolded.
    EXPECT_EQ(ConsoleTest_Read(file), std::string(4095, 'y'));
}

TEST_F(ConsoleTest, EachConsoleAppendsToItsOwnFileAndSharedFilesKeepCallOrder)
{
    const auto out = m_dir / "out.txt";
    const auto dbg = m_dir / "debug.txt";
    Console_SetOutputFile(out.c_str());
    Console_SetDebugOutputFile(dbg.c_str());
    testing::internal::CaptureStdout();
    g_outputConsole->Output("to output %d\n", 1);
    g_debugConsole->Output("to debug %d\n", 2);
    // Read while the console still has this file as its target, so the text must have reached the
    // file by the time Output returns.
    EXPECT_EQ(ConsoleTest_Read(out), "to output 1\n");
    EXPECT_EQ(ConsoleTest_Read(dbg), "to debug 2\n");

    const auto both = m_dir / "both.txt";
    Console_SetOutputFile(both.c_str());
    Console_SetDebugOutputFile(both.c_str());
    g_debugConsole->Output("one\n");
    g_outputConsole->Output("two\n");
    g_debugConsole->Output("three\n");
    // Ends the capture; the printed text itself is of no interest here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ConsoleTest_Read(both), "one\ntwo\nthree\n");
}

// A console file is opened as the runner's other files are: a folder, or a link at its last
// part (the file it leads to stays as it was), is skipped, and the text still printed.
TEST_F(ConsoleTest, UnopenableFileIsSkipped)
{
    std::filesystem::create_directories(m_dir / "folder.txt");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the link to it is used.
    std::ofstream(m_dir / "target.txt") << "kept";
    std::filesystem::create_symlink(m_dir / "target.txt", m_dir / "link.txt");
    // In the first case the parent folders do not exist, and they are not created for the log.
    for (const char* name : {"missing/folder/log.txt", "folder.txt", "link.txt"}) {
        SCOPED_TRACE(name);
        Console_SetDebugOutputFile((m_dir / name).c_str());
        testing::internal::CaptureStdout();
        g_debugConsole->Output("still printed\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "still printed\n");
    }
    EXPECT_EQ(ConsoleTest_Read(m_dir / "target.txt"), "kept");
}

TEST_F(ConsoleTest, NullFormatPrintsNothing)
{
    testing::internal::CaptureStdout();
    g_debugConsole->Output(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ConsoleTest, DebugSwitchAndCaptureReceiveTheCutText)
{
    Console_SetOutputDebug(true);
    Console_SetCapture(ConsoleTest_Capture);
    g_consoleTestCaptured.clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    g_debugConsole->Output("value=%d\n", 42);
    g_outputConsole->Output("%s", std::string(4200, 'z').c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // Standard error gets the text after the cut, 4095 of the 4200 characters, and the callback
    // below gets the same.
    EXPECT_EQ(err, "value=42\n" + std::string(4095, 'z'));
    ASSERT_EQ(g_consoleTestCaptured.size(), 2u);
    EXPECT_EQ(g_consoleTestCaptured[0], "value=42\n");
    EXPECT_EQ(g_consoleTestCaptured[1].size(), 4095u);
}

TEST_F(ConsoleTest, StartupConsoleDiscardsUntilDebugOutputIsGiven)
{
    const auto dbg = m_dir / "debug.txt";
    Console_SetDebugOutputFile(dbg.c_str());
    // The switch lasts for the rest of the process: a repeated run only sees its second half.
    if (g_startupConsole != g_debugConsole) {
        testing::internal::CaptureStdout();
        g_startupConsole->Output("Get Resolution\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(std::filesystem::exists(dbg));
    }
    Console_EnableStartup();
    testing::internal::CaptureStdout();
    g_startupConsole->Output("Create Window\n");
    g_debugConsole->Output("debug\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create Window\ndebug\n");
    // Both consoles now write to the debug file, in the order of the calls.
    EXPECT_EQ(ConsoleTest_Read(dbg), "Create Window\ndebug\n");
}

TEST_F(ConsoleTest, LinesFromManyThreadsArriveWhole)
{
    const auto file = m_dir / "threads.txt";
    Console_SetOutputFile(file.c_str());
    testing::internal::CaptureStdout();
    std::vector<std::thread> workers;
    // Each worker copies t, since the loop variable changes while the threads run.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 100; ++i) g_outputConsole->Output("thread %d line %03d\n", t, i);
        });
    for (auto& w : workers) w.join();
    testing::internal::GetCapturedStdout();
    std::istringstream lines(ConsoleTest_Read(file));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.size(), std::string("thread 0 line 000").size()) << line;
    }
    EXPECT_EQ(count, 400);
}
