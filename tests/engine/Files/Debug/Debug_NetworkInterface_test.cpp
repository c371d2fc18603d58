#include "Files/Debug/Debug_NetworkInterface.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Debug/Debug_Wire.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/zvSocket.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Run/Run_Common.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "os/Socket.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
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

void DebugLinkTest_Send(const std::vector<uint8_t>& request, zvSocket* link = nullptr)
{
    ProcessDebugPacket(link, request.data(), request.size());
}

class DebugLinkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        // The queue starts empty: messages a game queued before (an earlier test's, say) are
        // not this session's.
        Debug_EndTestSession();
        Debug_StartTestSession(nullptr);
    }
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

namespace {
int32_t DebugLinkTest_Make(const std::vector<std::string>& call)
{
    const THarnessResult r = Harness_Call(call);
    EXPECT_TRUE(r.errors.empty()) << r.line;
    return int32_t(std::stod(r.line.substr(r.line.find(' ') + 1)));
}
}  // namespace

// A short request that names big things many times gets the items that fit under the reply's
// limit, its counts saying how many, alone or in a batch.
TEST_F(DebugLinkTest, AReplyStopsGrowingAtItsLimit)
{
    const int32_t buffer = DebugLinkTest_Make({"buffer_create", "r:1024", "r:0", "r:1"});
    Debug_SetReplyLimitForTest(10000);
    std::vector<uint32_t> pages = {100};
    std::vector<uint32_t> batch = {100};
    for (int i = 0; i < 100; ++i) {
        pages.insert(pages.end(), {uint32_t(buffer), 0});
        batch.insert(batch.end(), {16, 1, uint32_t(buffer), 0});
    }
    // Each page is its id, six words and 1024 bytes: the tenth passes 10,000 bytes.
    DebugLinkTest_Send(DebugLinkTest_Request(16, pages));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 12), 10u);
    EXPECT_EQ(Debug_LastReply().size(), 16u + 10 * 1052);
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 4), Debug_LastReply().size());
    DebugLinkTest_Send(DebugLinkTest_Request(19, batch));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 12), 10u);
    EXPECT_EQ(Debug_LastReply().size(), 16u + 10 * (8 + 1052));
    Debug_SetReplyLimitForTest(0);
    Harness_Call({"buffer_delete", "r:" + std::to_string(buffer)});
}

// An array whose address went out is read through it only while it lives: replacing the list
// item that held it lets it go, and the address is then answered like a null one.
TEST_F(DebugLinkTest, AnArrayLetGoBySettingAnElementIsNoLongerRead)
{
    const int32_t list = DebugLinkTest_Make({"ds_list_create"});
    Harness_Call({"ds_list_add", "r:" + std::to_string(list), "a:r:1,r:2,r:3"});
    DebugLinkTest_Send(DebugLinkTest_Request(13, {1, 0, uint32_t(list), 0}));
    // n, {kind, index, start}, {size, count}, then the item: its kind word and address.
    const std::vector<uint8_t>& listed = Debug_LastReply();
    ASSERT_EQ(DebugLinkTest_Word(listed, 36) & 0x0FFFFFFFu, 2u);
    const uint32_t low = DebugLinkTest_Word(listed, 40), high = DebugLinkTest_Word(listed, 44);
    const std::vector<uint32_t> read = {1, low, high, uint32_t(-1)};
    DebugLinkTest_Send(DebugLinkTest_Request(12, read));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 24), 1u);  // one row
    double five = 5;
    uint32_t bits[2];
    std::memcpy(bits, &five, 8);
    DebugLinkTest_Send(DebugLinkTest_Request(17, {0, uint32_t(list), 0, 0, 0, bits[0], bits[1]}));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 12), 1u);
    DebugLinkTest_Send(DebugLinkTest_Request(12, read));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 24), 0u);
    Harness_Call({"ds_list_destroy", "r:" + std::to_string(list)});
}

// Each breakpoint entry is looked up in the game's code: a request takes its first 4,096.
TEST_F(DebugLinkTest, ABreakpointRequestTakesABoundedNumberOfEntries)
{
    CConsoleRecorder console;
    std::vector<uint32_t> entries = {5000};
    for (uint32_t i = 0; i < 5000; ++i) entries.insert(entries.end(), {4 * i, 0, 1});
    DebugLinkTest_Send(DebugLinkTest_Request(9, entries));
    EXPECT_NE(console.Text().find("Debugger: 5000 breakpoint entries, the first 4096 are taken\n"),
              std::string::npos);
}

// What one request may cost is bounded: a batch answers its first 4,096 sub-commands, and the
// map entries walked to reach those asked for stop at about eight million, the maps past them
// answered as missing.
TEST_F(DebugLinkTest, TheWorkOfOneRequestIsBounded)
{
    std::vector<uint32_t> batch = {5000};
    batch.insert(batch.end(), 5000, 15);
    DebugLinkTest_Send(DebugLinkTest_Request(19, batch));
    EXPECT_EQ(DebugLinkTest_Word(Debug_LastReply(), 12), 4096u);
    EXPECT_EQ(Debug_LastReply().size(), 16u + 4096 * 8);

    const int32_t map = DebugLinkTest_Make({"ds_map_create"});
    for (int k = 0; k < 2000; ++k)
        Harness_Call({"ds_map_add", "r:" + std::to_string(map), "r:" + std::to_string(k), "r:1"});
    CConsoleRecorder console;
    // Each item walks the 2,000 entries to its last ten: 4,194 of them fit.
    std::vector<uint32_t> items = {5000};
    for (int k = 0; k < 5000; ++k) items.insert(items.end(), {1, uint32_t(map), 1990});
    DebugLinkTest_Send(DebugLinkTest_Request(13, items));
    const std::vector<uint8_t>& reply = Debug_LastReply();
    EXPECT_EQ(DebugLinkTest_Word(reply, 12), 5000u);
    // Found: {kind, id, start, size 2000, 10, ten keys and values of 12 bytes}; missing: the
    // head and 0xFFFFFFFF.
    const size_t found = 20 + 10 * 24, missing = 16;
    EXPECT_EQ(reply.size(), 16 + 4194 * found + (5000 - 4194) * missing);
    EXPECT_EQ(DebugLinkTest_Word(reply, reply.size() - 4), 0xFFFFFFFFu);
    const std::string line = "Debugger: the request walks more map entries than it may\n";
    const size_t once = console.Text().find(line);
    EXPECT_NE(once, std::string::npos);
    EXPECT_EQ(console.Text().find(line, once + 1), std::string::npos);
    // The next request has its own bound.
    DebugLinkTest_Send(DebugLinkTest_Request(13, {1, 1, uint32_t(map), 1990}));
    EXPECT_EQ(Debug_LastReply().size(), 16 + found);
    Harness_Call({"ds_map_destroy", "r:" + std::to_string(map)});
}

// A client that takes no replies is dropped once a reply cannot go out whole within the send
// timeout, rather than holding the game that long for each request it sends.
TEST_F(DebugLinkTest, AClientThatTakesNoRepliesIsDropped)
{
    ESocketError error = ESocketError::None;
    const SocketHandle listener = Socket_Open(true, error), peer = Socket_Open(true, error);
    TSocketAddress at;
    at.ip = 0x7F000001;
    ASSERT_TRUE(Socket_Bind(listener, at, error) && Socket_Listen(listener, 1, error));
    ASSERT_TRUE(Socket_LocalName(listener, at));
    Socket_Connect(peer, at, error);
    SocketHandle accepted = kSocketNone;
    for (int tries = 0; accepted == kSocketNone && tries < 1000; ++tries) {
        TSocketAddress from;
        accepted = Socket_Accept(listener, from, error);
        if (accepted == kSocketNone) {
            TSocketPoll poll;
            poll.handle = listener;
            poll.wantRead = true;
            Socket_Poll(&poll, 1, 10, error);
        }
    }
    ASSERT_NE(accepted, kSocketNone);
    zvSocket link(accepted, kNetKindTcp, false);
    link.SetTimeouts(0, 20);
    Debug_StartTestSession(&link);
    // A reply of 20 MiB: more than the two ends' buffers hold while the peer reads nothing.
    const int32_t buffer = DebugLinkTest_Make({"buffer_create", "r:1024", "r:0", "r:1"});
    std::vector<uint32_t> pages = {20000};
    for (int i = 0; i < 20000; ++i) pages.insert(pages.end(), {uint32_t(buffer), 0});
    CConsoleRecorder console;
    DebugLinkTest_Send(DebugLinkTest_Request(16, pages), &link);
    EXPECT_NE(console.Text().find("Debugger: the client does not take its replies\n"), std::string::npos);
    EXPECT_FALSE(Debug_IsConnected());
    Socket_Close(peer);
    Socket_Close(listener);
    Harness_Call({"buffer_delete", "r:" + std::to_string(buffer)});
}

namespace {
int64_t DebugLinkTest_now = 0;
int64_t DebugLinkTest_Clock()
{
    return DebugLinkTest_now;
}
void DebugLinkTest_Timer(int64_t) {}

SocketHandle DebugLinkTest_Connect(int port)
{
    ESocketError error = ESocketError::None;
    const SocketHandle peer = Socket_Open(true, error);
    TSocketAddress at;
    at.ip = 0x7F000001;
    at.port = uint16_t(port);
    Socket_Connect(peer, at, error);
    return peer;
}

// Serves the link until count bytes came from it to the peer, or the link closed it.
std::string DebugLinkTest_ReadFromLink(SocketHandle peer, size_t count, bool& closed)
{
    std::string got;
    closed = false;
    ESocketError error = ESocketError::None;
    for (int tries = 0; got.size() < count && tries < 500; ++tries) {
        Debug_Tick();
        char bytes[256];
        const int64_t n = Socket_Receive(peer, bytes, std::min(sizeof bytes, count - got.size()), error);
        if (n == 0) {
            closed = true;
            break;
        }
        if (n > 0) {
            got.append(bytes, size_t(n));
            continue;
        }
        TSocketPoll poll;
        poll.handle = peer;
        poll.wantRead = true;
        Socket_Poll(&poll, 1, 10, error);
    }
    return got;
}

// Connects, takes the greeting and answers it: the link's handshake done.
SocketHandle DebugLinkTest_Handshake(int port)
{
    const SocketHandle peer = DebugLinkTest_Connect(port);
    bool closed = false;
    EXPECT_EQ(DebugLinkTest_ReadFromLink(peer, kNetGreetingSize, closed),
              std::string(kNetGreeting, kNetGreetingSize));
    uint8_t answer[kNetAnswerSize];
    NetWire_Answer(answer);
    ESocketError error = ESocketError::None;
    Socket_Send(peer, answer, sizeof answer, error);
    EXPECT_EQ(DebugLinkTest_ReadFromLink(peer, kNetConfirmSize, closed).size(), size_t(kNetConfirmSize));
    return peer;
}
}  // namespace

// The link takes one client: a connection that gives no token holds that place only until its
// login deadline on the runner's clock, and the next client then gets it.
TEST(DebugLinkServer, AConnectionWithoutTheTokenIsDroppedAtItsLoginDeadline)
{
    Harness_Start();
    DebugLinkTest_now = 1000000;
    Timing_SetTestClock(DebugLinkTest_Clock, DebugLinkTest_Timer);
    CConsoleRecorder console;
    g_runnerSettings.debugServerPort = 0;
    ASSERT_TRUE(Debug_InitRemoteInterface());
    std::smatch found;
    const std::string text = console.Text();
    ASSERT_TRUE(std::regex_search(text, found, std::regex("127\\.0\\.0\\.1:([0-9]+)\n")));
    const int port = std::stoi(found[1].str());

    const SocketHandle silent = DebugLinkTest_Handshake(port);
    bool closed = false;
    const SocketHandle refused = DebugLinkTest_Connect(port);
    EXPECT_EQ(DebugLinkTest_ReadFromLink(refused, kNetRefusalSize, closed),
              std::string(kNetRefusal, kNetRefusalSize));
    Socket_Close(refused);
    const std::string dropped = "Debugger: no token within 5 seconds, the connection is dropped\n";
    DebugLinkTest_now += 4999999;
    Debug_Tick();
    EXPECT_EQ(console.Text().find(dropped), std::string::npos);
    DebugLinkTest_now += 1;
    EXPECT_EQ(DebugLinkTest_ReadFromLink(silent, 1, closed), "");
    EXPECT_TRUE(closed);
    EXPECT_NE(console.Text().find(dropped), std::string::npos);

    // The next client logs in, and the deadline no longer applies to it.
    const SocketHandle client = DebugLinkTest_Handshake(port);
    std::vector<uint8_t> login = DebugLinkTest_Request(100);
    const std::string& token = Debug_SessionToken();
    const uint32_t size = uint32_t(token.size() + 1);
    login.insert(login.end(), {uint8_t(size), 0, 0, 0});
    login.insert(login.end(), token.begin(), token.end());
    login.push_back(0);
    login[8] = uint8_t(login.size());
    ESocketError error = ESocketError::None;
    Socket_Send(client, login.data(), login.size(), error);
    for (int tries = 0; tries < 500 && !Debug_IsConnected(); ++tries) {
        Debug_Tick();
        TSocketPoll poll;
        poll.handle = client;
        Socket_Poll(&poll, 1, 1, error);
    }
    EXPECT_TRUE(Debug_IsConnected());
    DebugLinkTest_now += 60 * 1000000;
    Debug_Tick();
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(console.Text().find(dropped), console.Text().rfind(dropped));

    Socket_Close(client);
    Socket_Close(silent);
    Debug_Shutdown();
    g_runnerSettings.debugServerPort = -1;
    Timing_SetTestClock(nullptr, nullptr);
}

namespace {
using DebugLinkTest_Queue = std::vector<std::pair<uint16_t, std::string>>;

// The messages of a version-2 update's reply: after the header, paused, the token, the speed
// samples, the frame rate, the memory figure and u64 0 come the count and {category, string}.
DebugLinkTest_Queue DebugLinkTest_Messages(const std::vector<uint8_t>& reply)
{
    DebugLinkTest_Queue out;
    size_t at = 24 + 4 * size_t(DebugLinkTest_Word(reply, 20)) + 16;
    if (at + 2 > reply.size()) return out;
    const uint16_t count = uint16_t(reply[at] | (reply[at + 1] << 8));
    at += 2;
    for (uint16_t i = 0; i < count && at + 6 <= reply.size(); ++i) {
        const uint16_t category = uint16_t(reply[at] | (reply[at + 1] << 8));
        const uint32_t size = DebugLinkTest_Word(reply, at + 2);
        at += 6;
        if (size == 0 || at + size > reply.size()) break;
        out.emplace_back(category, std::string(reinterpret_cast<const char*>(reply.data() + at), size - 1));
        at += size;
    }
    return out;
}
}  // namespace

// What the game reports on its own reaches a connected client's message queue, each with its
// category, and goes out with the next update.
TEST_F(DebugLinkTest, TheGamesOwnMessagesReachTheClient)
{
    g_loader.version2 = true;
    // A save needs a running room.
    CRoom room;
    RoomInstances_SetCurrent(&room);
    RoomInstances_SetCurrentIndex(0);
    const int32_t buffer = DebugLinkTest_Make({"buffer_create", "r:1024", "r:1", "r:1"});
    const std::string id = "r:" + std::to_string(buffer);
    struct TRow
    {
        std::vector<std::string> call;
        uint16_t category;
        std::string text;
    };
    const TRow rows[] = {
        {{"show_debug_message", "s:hello client"}, 1, "hello client"},
        {{"debug_event", "s:ping"}, 1, "ping"},
        {{"draw_texture_flush"}, 4, "Flushed all textures"},
        {{"game_save_buffer", id}, 2, "Save game"},
        {{"game_load_buffer", id}, 2, "Load game"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.call[0]);
        Harness_Call(row.call);
        DebugLinkTest_Send(DebugLinkTest_Request(1, {0, 0}));
        EXPECT_EQ(DebugLinkTest_Messages(Debug_LastReply()), (DebugLinkTest_Queue{{row.category, row.text}}));
    }
    GameSave_ClearQueue();
    Harness_Call({"buffer_delete", id});
    RoomInstances_SetCurrent(nullptr);
    RoomInstances_SetCurrentIndex(-1);
}
