/*
 * Checks how runtime errors become reports, from the text that is built to the state left behind
 * and the exit of the process. A report joins a header chosen from the current event context, the
 * message and a trace of the running scripts. Showing it prints and records the text, and a fatal
 * one also asks the game to stop. These steps share global flags and settings, so a fixture saves
 * and resets them, and the fatal exits run in child processes. The layout of error text and the
 * growing error console are tested on their own.
 */
#include "Files/Code/Code_Error.h"

#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Main/Quillborn_Settings.h"
#include "os/Window.h"
#include "support/Support_Runner.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// The expected reports are compared character for character, so the width of 92 is part of the
// format.
const std::string kErrorTest_Hashes(92, '#');
const std::string kErrorTest_Dashes(92, '-');

// Puts the event context, the report flags and the runner's exit code back afterwards.
class ErrorReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy is needed, because the tests assign new contexts through the reference this call
        // returns.
        m_context = Event_CurrentContext();
        m_headless = g_runnerSettings.headless;
        m_exitCode = g_runnerSettings.exitCode;
        g_runnerSettings.headless = true;
        // The reports are shown, not caught: a trap an earlier test set (the harness sets one)
        // is off until the test ends.
        m_trap = Error_GetTrap();
        Error_SetTrap(nullptr);
    }
    void TearDown() override
    {
        Error_SetTrap(m_trap);
        Event_CurrentContext() = m_context;
        g_runnerSettings.headless = m_headless;
        g_runnerSettings.exitCode = m_exitCode;
        // While this flag is set, further reports are not shown, so leaving it on would swallow
        // the errors of later tests.
        g_errorAborting = false;
        g_errorOccurred = false;
        g_pendingRoomCode = kRoomNone;
        // Takes the quit that a fatal report posted, so none is left waiting for a later test.
        Window_TakePostedQuit();
    }
    TEventContext m_context;
    bool m_headless = false;
    int32_t m_exitCode = 0;
    ErrorTrapFn m_trap = nullptr;
};
}  // namespace

TEST_F(ErrorReportTest, HeaderNamesWhatWasRunning)
{
    struct Case
    {
        const char* name;
        TEventContext context;
        bool fatal;
        std::string header;
    };
    // The event type selects the header: 3 is a step event, 9 a key press, -2 room creation code,
    // -1 a shader and 100000 a timeline. Fields that are not set keep their defaults.
    TEventContext step;
    step.eventType = 3;
    TEventContext room;
    room.eventType = -2;
    TEventContext shader;
    shader.eventType = -1;
    shader.vertexShaderFailed = true;
    shader.shaderName = "sh_glow";
    TEventContext timeline;
    timeline.eventType = 100000;
    timeline.timelineStep = 12;
    // Actions are stored from zero and printed from one, so index 2 appears as action number 3 and
    // the default as action number 1.
    timeline.actionIndex = 2;
    TEventContext key;
    key.eventType = 9;
    key.eventSubtype = 112;
    const Case cases[] = {
        {"step event, fatal", step, true,
         "FATAL ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\nboom\n"},
        {"step event, non-fatal", step, false,
         "ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\nboom\n"},
        {"room creation code", room, true,
         "FATAL FATAL ERROR in Room Creation Code for room <undefined>\n\n\nboom\n\n"},
        {"vertex shader", shader, true,
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n\n"},
        {"timeline", timeline, false,
         "ERROR in\naction number 3\nat time step12\nof time line <undefined>:\n\n\nboom\n"},
        {"key press", key, false,
         "ERROR in\naction number 1\nof Key Press Event for F1 Key\nfor object <undefined>:\n\n\nboom\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Event_CurrentContext() = c.context;
        const std::string report = Error_BuildReport("boom", c.fatal);
        // No script frame is entered in this test, so the report ends right after the dashes, with
        // no "called from" lines.
        EXPECT_EQ(report,
                  kErrorTest_Hashes + "\n" + c.header + kErrorTest_Hashes + "\n" + kErrorTest_Dashes + "\n");
    }
}

TEST_F(ErrorReportTest, TraceListsTheInnerScriptFirst)
{
    CStackFrameScope event("qbs_Object_o_player_3_0");
    event.SetLine(12);
    CStackFrameScope script("qbs_Script_scr_hurt");
    script.SetLine(3);
    // Cleared so that the 1 found at the end can only come from building the report; nothing is
    // shown in this test.
    g_runnerSettings.exitCode = 0;
    const std::string report = Error_BuildReport("bad", true);
    const std::string trace =
        kErrorTest_Hashes + "\n" + kErrorTest_Dashes +
        "\ncalled from - qbs_Script_scr_hurt (line 3)\ncalled from - qbs_Object_o_player_3_0 (line 12)\n";
    // Stops here if the report is shorter than the trace, since the unsigned subtraction below
    // would wrap around.
    ASSERT_GE(report.size(), trace.size());
    EXPECT_EQ(report.substr(report.size() - trace.size()), trace);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(report.rfind(kErrorTest_Hashes + "\nFATAL ERROR in\naction number 1\n", 0), 0u) << report;
    EXPECT_EQ(g_runnerSettings.exitCode, 1);  // every report sets it
}

TEST_F(ErrorReportTest, ShowRecordsPrintsAndStopsTheGameWhenFatal)
{
    CConsoleCapture console;
    Error_Show("first", false);
    EXPECT_EQ(console.Text(), "ERROR!!! :: first\n");
    EXPECT_TRUE(g_errorOccurred);
    EXPECT_STREQ(g_errorLastText->m_text, "first");
    EXPECT_FALSE(g_errorAborting);
    EXPECT_EQ(g_pendingRoomCode, kRoomNone);

    // A fatal report has three effects that the first one lacked: the aborting flag is set, the
    // pending room becomes kRoomStop and a quit is posted.
    Error_Show("second", true);
    EXPECT_TRUE(g_errorAborting);
    EXPECT_EQ(g_pendingRoomCode, kRoomStop);
    EXPECT_TRUE(Window_TakePostedQuit());
    // A report raised while the first fatal one stands is not shown.
    Error_Show("third", true);
    // The other entry point obeys the same flag: neither the console nor the last recorded text
    // moves on from "second".
    Error_ReportFatal("fourth", false);
    EXPECT_EQ(console.Text(), "ERROR!!! :: first\nERROR!!! :: second\n");
    EXPECT_STREQ(g_errorLastText->m_text, "second");
}

TEST_F(ErrorReportTest, SilencedErrorsLeaveOnlyTheSilencedFlag)
{
    CErrorRecorder errors;
    const bool savedSilence = g_errorSilence, savedSilenced = g_errorSilenced;
    g_errorSilence = true;
    g_errorSilenced = false;
    // The error leaves its mark in g_errorSilenced alone, so code that turned silence on can still
    // learn that something failed.
    Runtime_Error("unable to convert %s", "x");
    EXPECT_TRUE(g_errorSilenced);
    EXPECT_TRUE(errors.Texts().empty());
    // Silence has to be lifted before the next error, or the recorder would get nothing to
    // measure.
    g_errorSilence = savedSilence;
    g_errorSilenced = savedSilenced;
    Runtime_Error("a %d-byte text is cut: %s", 1024, std::string(2000, 'x').c_str());
    ASSERT_EQ(errors.Texts().size(), 1u);
    // The terminator takes one of the 1024 bytes, which leaves 1023 characters.
    EXPECT_EQ(errors.Texts()[0].size(), 1023u);
}

TEST(ErrorLayout, LinesAndTabs)
{
    // This rule precedes the text in every case, even when the text is empty, and breaks come out
    // as CR LF whichever form went in.
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    struct Case
    {
        const char* name;
        const char* text;
        std::string want;
    };
    const Case cases[] = {
        {"CR LF is one break, a tab seven blanks", "a\r\nb\tc", rule + "a\r\nb       c"},
        {"a lone LF or CR", "x\ny\rz", rule + "x\r\ny\r\nz"},
        {"the break after a break is consumed with it", "p\n\nq", rule + "p\r\nq"},
        {"empty", "", rule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Error_LayoutText(c.text), c.want);
    }
}

TEST(ErrStreamConsole, GrowsPastItsFirstCapacity)
{
    TErrStreamConsole console;
    EXPECT_EQ(console.Capacity(), 102400);
    // One chunk fits into the first 102400 bytes and the second does not. With the final "7" the
    // text has 120001 characters, and its terminator needs one byte more, hence a capacity above
    // 120001.
    const std::string chunk(60000, 'a');
    console.Append(chunk.c_str());
    console.Append(chunk.c_str());
    console.Output("%d", 7);
    EXPECT_EQ(std::string(console.Text()), chunk + chunk + "7");
    EXPECT_GT(console.Capacity(), 120001);
    // One Output is cut to its 16384-byte block.
    TErrStreamConsole cut;
    cut.Output("%s", std::string(20000, 'b').c_str());
    EXPECT_EQ(std::string(cut.Text()).size(), 16383u);
}

// The script and interpreter routes end the process alike once the report is printed: exit code
// 1 (the loader's route is a runner test).
TEST(FatalErrorEndDeathTest, EveryFatalRouteExitsWithOne)
{
    // In this style the child runs the test program afresh up to the death test instead of
    // carrying on from a bare fork, which matters when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        void (*raise)();
        const char* line;
    };
    // The last column is a regular expression, in which "#+" matches the whole rule of hashes
    // above the header.
    const Case cases[] = {
        {"a runtime error", [] { Runtime_Error("broken %d", 1); }, "ERROR!!! :: #+\nFATAL ERROR in"},
        {"an interpreter error",
         [] {
             TVMErrorContext context{0, 0};
             VM_Error(&context, "broken %d", 2);
         },
         "ERROR!!! :: #+\nFATAL ERROR in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in the child process, so the trap and the settings it changes need no
        // restoring here. A route that returned instead of exiting would fail the test.
        EXPECT_EXIT(
            {
                // The console prints on standard output; the death test reads standard error.
                if (!std::freopen("/dev/stderr", "a", stdout)) std::abort();
                Error_SetTrap(nullptr);
                g_runnerSettings.headless = true;
                g_runnerSettings.startedByAnotherGame = false;
                c.raise();
            },
            testing::ExitedWithCode(1), c.line);
    }
}
