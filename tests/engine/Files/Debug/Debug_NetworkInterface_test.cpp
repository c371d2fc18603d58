#include "Files/Debug/Debug_NetworkInterface.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Run/Run_Common.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/QuillbornM.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {
std::vector<uint8_t> DebugLinkTest_Request(uint32_t command, const std::vector<uint32_t>& words = {})
{
    std::vector<uint32_t> all = {0xBE11C0DEu, 44, uint32_t(16 + 4 * words.size()), command};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<uint8_t> out(all.size() * 4);
    std::memcpy(out.data(), all.data(), out.size());
    return out;
}

uint32_t DebugLinkTest_Word(const std::vector<uint8_t>& reply, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= reply.size()) std::memcpy(&v, reply.data() + at, 4);
    return v;
}

void DebugLinkTest_Send(const std::vector<uint8_t>& request)
{
    ProcessDebugPacket(nullptr, request.data(), request.size());
}

class DebugLinkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override { Debug_StartTestSession(nullptr); }
    void TearDown() override
    {
        Debug_EndTestSession();
        g_loader.version2 = false;
        g_common.debuggerPaused = false;
    }
};
}  // namespace

TEST_F(DebugLinkTest, TheMessageQueueHoldsFourThousandAndNinetySixAndTheOutputItsLimit)
{
    for (int i = 0; i < 4096; ++i) Debug_AddMessage(1, "message %d", i);
    EXPECT_EQ(Debug_QueuedMessageCount(), 4096u);
    EXPECT_FALSE(Debug_MessageOverflow());
    Debug_AddMessage(2, "one too many");
    EXPECT_EQ(Debug_QueuedMessageCount(), 4096u);
    EXPECT_TRUE(Debug_MessageOverflow());
    // A version-2 update sends them all, empties the queue and clears the flag.
    g_loader.version2 = true;
    DebugLinkTest_Send(DebugLinkTest_Request(1, {7, 0}));
    const std::vector<uint8_t>& reply = Debug_LastReply();
    ASSERT_GE(reply.size(), 12u);
    EXPECT_EQ(DebugLinkTest_Word(reply, 4), reply.size());
    EXPECT_EQ(DebugLinkTest_Word(reply, 16), 7u);  // the token, as it came
    EXPECT_EQ(Debug_QueuedMessageCount(), 0u);
    EXPECT_FALSE(Debug_MessageOverflow());
    // A text is cut at 511 bytes; the output takes texts while 32,766 bytes are not passed.
    const std::string longText(600, 'a');
    Debug_AddMessage(1, "%s", longText.c_str());
    Debug_AppendOutput(std::string(32760, 'b').c_str());
    Debug_AppendOutput("123456");
    EXPECT_EQ(Debug_QueuedOutputBytes(), 32766u);
    Debug_AppendOutput("x");
    EXPECT_EQ(Debug_QueuedOutputBytes(), 32766u);
}

TEST_F(DebugLinkTest, ABatchAnswersItsCountAndUnknownCommandsPrintTheirLines)
{
    CConsoleRecorder console;
    // Sub-commands 15 (the picked instance, -1) and 99 (nothing): count 2.
    DebugLinkTest_Send(DebugLinkTest_Request(19, {2, 15, 99}));
    const std::vector<uint8_t> want = [] {
        std::vector<uint32_t> w = {0xBE11C0DEu, 28, 19, 2, 15, 0xFFFFFFFFu, 99};
        std::vector<uint8_t> b(w.size() * 4);
        std::memcpy(b.data(), w.data(), b.size());
        return b;
    }();
    EXPECT_EQ(Debug_LastReply(), want);
    EXPECT_NE(console.Text().find("Debug_ReadCommand: unknown command 99\n"), std::string::npos);
    DebugLinkTest_Send(DebugLinkTest_Request(55));
    EXPECT_NE(console.Text().find("ProcessDebugPacket called with unknown command 55\n"), std::string::npos);
    // A batch whose count promises more than the packet holds stops where the packet ends.
    DebugLinkTest_Send(DebugLinkTest_Request(19, {1000000, 15}));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 12), 1u);
}

TEST_F(DebugLinkTest, PauseResumeAndStepChangeThePausedFlag)
{
    DebugLinkTest_Send(DebugLinkTest_Request(3));
    EXPECT_TRUE(Debug_IsPaused());
    DebugLinkTest_Send(DebugLinkTest_Request(4));
    EXPECT_FALSE(Debug_IsPaused());
    DebugLinkTest_Send(DebugLinkTest_Request(3));
    DebugLinkTest_Send(DebugLinkTest_Request(6, {1}));
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_TRUE(g_vmBreakpointsArmed);  // the step watches the code that runs next
    DebugLinkTest_Send(DebugLinkTest_Request(4));
    EXPECT_FALSE(g_vmBreakpointsArmed);
}

// A connected client gets the error's text in place of the dialog.
TEST_F(DebugLinkTest, AnErrorGoesToTheClientInPlaceOfTheDialog)
{
    EXPECT_FALSE(Error_ShowMessageBox("boom", true));
    DebugLinkTest_Send(DebugLinkTest_Request(3));
    DebugLinkTest_Send(DebugLinkTest_Request(11, {0}));
    const std::vector<uint8_t>& reply = Debug_LastReply();
    const std::vector<uint8_t> tail = {5, 0, 0, 0, 'b', 'o', 'o', 'm', 0};
    ASSERT_GE(reply.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), reply.end() - long(tail.size())));
    // Sent once: the next state has no error text.
    DebugLinkTest_Send(DebugLinkTest_Request(11, {0}));
    const std::vector<uint8_t> empty = {1, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(empty.begin(), empty.end(), Debug_LastReply().end() - long(empty.size())));
}

TEST(DebugLinkIdle, WithoutTheOptionNoServerExistsAndTheTickDoesNothing)
{
    g_runnerSettings.debugServerPort = -1;
    ASSERT_TRUE(Debug_InitRemoteInterface());
    EXPECT_FALSE(Debug_ServerExists());
    Debug_Tick();
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(Debug_IsConnected());
}

// A restart takes the breakpoints out of the code until the main loop arms them again, once.
TEST(DebugLinkServer, ARestartKeepsTheBreakpointsOutUntilTheMainLoopRearmsThem)
{
    Harness_Start();
    CConsoleRecorder console;
    g_runnerSettings.debugServerPort = 0;
    ASSERT_TRUE(Debug_InitRemoteInterface());
    ASSERT_TRUE(Debug_ServerExists());
    EXPECT_TRUE(
        std::regex_search(console.Text(), std::regex("Debugger listening on 127\\.0\\.0\\.1:[1-9][0-9]*\n")));
    EXPECT_TRUE(std::regex_search(console.Text(), std::regex("Debugger token: [0-9a-f]{32}\n")));
    EXPECT_EQ(Debug_SessionToken().size(), 32u);
    uint32_t code[2] = {0x9E050000u, 0x9E050000u};
    VM_ClearBreakpointTable();
    VM_AddBreakpoint(&code[1], 0, nullptr);
    VM_RearmBreakpoints();
    ASSERT_EQ(code[1], kVMBreakWord);
    Debug_Restart();
    EXPECT_EQ(g_pendingRoomCode, kRoomRestart);
    EXPECT_TRUE(Debug_RestartInProgress());  // game_end runs no game-end scripts meanwhile
    EXPECT_EQ(code[1], 0x9E050000u);
    Debug_Tick();  // the tick's own arming leaves them out
    EXPECT_EQ(code[1], 0x9E050000u);
    Debug_RearmAfterRestart();
    EXPECT_EQ(code[1], kVMBreakWord);
    EXPECT_FALSE(Debug_RestartInProgress());
    VM_RemoveAllBreakpoints();
    Debug_RearmAfterRestart();  // once: nothing more happens
    EXPECT_EQ(code[1], 0x9E050000u);
    g_pendingRoomCode = kRoomNone;
    VM_ClearBreakpointTable();
    Debug_Shutdown();
    EXPECT_FALSE(Debug_ServerExists());
    g_runnerSettings.debugServerPort = -1;
}
