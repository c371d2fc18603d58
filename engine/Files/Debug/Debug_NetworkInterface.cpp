#include "Files/Debug/Debug_NetworkInterface.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Command/Command_Room.h"
#include "Files/Debug/Debug_Breakpoints.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/zvServer.h"
#include "Files/Networking/zvSocket.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/Quillborn.h"
#include "Platform/Mutex.h"
#include "Platform/Timing.h"
#include "os/Socket.h"
#include "os/Thread.h"
#include "os/Window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kDebugLink_MaxMessages = 4096;
constexpr size_t kDebugLink_MessageBytes = 512;
constexpr size_t kDebugLink_OutputBytes = 32768;
constexpr size_t kDebugLink_OutputMax = 32766;
constexpr size_t kDebugLink_SpeedHistory = 128;
constexpr int64_t kDebugLink_CodeTickMicroseconds = 500000;
constexpr int kDebugLink_ThreadSleepMs = 16;
constexpr int kDebugLink_PauseWaitMs = 10;
constexpr int kDebugLink_SendTimeoutMs = 10000;
constexpr size_t kDebugLink_TokenBytes = 16;
// A connection that has not given the token this long after it was taken is dropped: the
// link takes one client, and a silent one would keep the real client out.
constexpr int64_t kDebugLink_LoginSeconds = 5;
constexpr int64_t kDebugLink_LoginMicroseconds = kDebugLink_LoginSeconds * 1000000;
// The sub-commands of one batch that are answered (the count says how many were).
constexpr int32_t kDebugLink_MaxBatch = 4096;

// A connection that has not given the token yet, and when it was taken (the runner's clock).
struct TDebugLinkLogin
{
    zvSocket* client;
    int64_t since;
};

struct TDebugLinkMessage
{
    uint16_t category;
    std::string text;
};

// The link's state. The message queue, the output text and the capture flag are shared with
// other threads (the console, the debugger thread) and are only touched under m_shared.
struct TDebugLinkState
{
    zvServer* server = nullptr;   // owned; retired through the network table
    zvSocket* session = nullptr;  // the client that gave the token (owned by the server)
    std::vector<TDebugLinkLogin> logins;
    bool testSession = false;
    std::string token;
    bool connected = false;
    bool waiting = false;  // "-debugwait": the first room waits for the client
    bool quit = false;
    bool breakpointsSent = false;
    bool lastMouseDown = false;
    int32_t pauseLoops = 0;  // Debug_WaitWhilePaused runs
    int32_t serving = 0;     // a request is being answered (its code may run script code)
    int32_t picked = -1;
    bool raiseWindow = false;  // asked for on the link's thread: done by the next tick
    int64_t lastTick = 0;
    TDebugStep step;
    std::vector<float> speedHistory;
    double speedTotal = 0;
    int32_t speedCount = 0;
    std::vector<uint8_t> reply;

    Mutex shared{"DebugLinkMutex"};
    std::vector<TDebugLinkMessage> messages;
    bool overflow = false;
    std::string output;
    std::string pendingError;

    Thread* thread = nullptr;
    Mutex threadMutex{"Debugger Thread"};
    bool threadQuit = false;
};

TDebugLinkState& DebugLink()
{
    static TDebugLinkState* state = new TDebugLinkState();  // kept to exit: the console may call late
    return *state;
}

void DebugLink_Capture(const char* text)
{
    Debug_AppendOutput(text);
}

bool DebugLink_TokenMatches(const std::string& given)
{
    const std::string& token = DebugLink().token;
    if (given.size() != token.size()) return false;
    unsigned diff = 0;
    for (size_t i = 0; i < token.size(); ++i) diff |= unsigned(uint8_t(given[i]) ^ uint8_t(token[i]));
    return diff == 0;
}

void DebugLink_Drop(zvSocket* link);

// The connections past their login deadline are dropped; those that gave the token or left
// are forgotten.
void DebugLink_DropLateLogins()
{
    TDebugLinkState& s = DebugLink();
    if (s.logins.empty() || !s.server) return;
    const int64_t now = Timing_NowMicroseconds();
    const std::vector<TDebugLinkLogin> logins = std::move(s.logins);
    s.logins.clear();
    for (const TDebugLinkLogin& login : logins) {
        const std::vector<zvSocket*>& in = s.server->m_master.sockets;
        if (login.client == s.session || std::find(in.begin(), in.end(), login.client) == in.end()) continue;
        if (now - login.since < kDebugLink_LoginMicroseconds) {
            s.logins.push_back(login);
            continue;
        }
        g_debugConsole->Output("Debugger: no token within %d seconds, the connection is dropped\n",
                               int(kDebugLink_LoginSeconds));
        DebugLink_Drop(login.client);
    }
}

// Polls the server once with the breakpoints' saved words in the code, so that requests see
// and record the program's own instructions.
void DebugLink_Poll()
{
    TDebugLinkState& s = DebugLink();
    if (!s.server) return;
    const bool wordsIn = VM_BreakWordsInCode();
    if (wordsIn) VM_RemoveAllBreakpoints();
    s.server->Process();
    if (wordsIn) VM_RearmBreakpoints();
    DebugLink_DropLateLogins();
}

void DebugLink_RecordSpeed()
{
    TDebugLinkState& s = DebugLink();
    const float fps = Timing_FrameRate();
    if (g_loader.version2) {
        if (s.speedHistory.size() < kDebugLink_SpeedHistory) s.speedHistory.push_back(fps);
    } else {
        s.speedTotal += fps;
        ++s.speedCount;
    }
}

void DebugLink_PickInstanceUnderMouse()
{
    TDebugLinkState& s = DebugLink();
    const bool down = IO_ButtonDown(1, 0);
    const bool changed = down != s.lastMouseDown;
    s.lastMouseDown = down;
    if (!changed || !down) return;
    s.picked = -1;
    const float x = float(Window_GetMouseX(0)), y = float(Window_GetMouseY(0));
    CRoom* room = Room_Current();
    for (CInstance* i = room ? room->m_active.head : nullptr; i; i = i->m_next) {
        if (i->IsActive() && i->CollidePoint(x, y, true)) {
            s.picked = i->m_id;
            return;
        }
    }
}

void DebugLink_DestroyServer()
{
    TDebugLinkState& s = DebugLink();
    if (!s.server) return;
    CNetworkWalk walk;
    for (zvSocket* client : s.server->m_master.sockets)
        if (client != s.server->m_listener) Network_Retire(client);
    Network_Retire(s.server);
    s.server = nullptr;
    s.session = nullptr;
    s.logins.clear();
}

// The window is the main thread's: a resume answered on the link's thread raises it at the
// next tick.
void DebugLink_BringToFront()
{
    if (Runner_IsMainThread())
        Window_BringToFront();
    else
        DebugLink().raiseWindow = true;
}

void DebugLink_Disconnected(zvSocket* client);

// A client taken off the link from inside its own request (the server's walk skips it after).
void DebugLink_Drop(zvSocket* link)
{
    TDebugLinkState& s = DebugLink();
    if (link == s.session) DebugLink_Disconnected(link);
    if (link && s.server && s.server->RemoveClient(link)) {
        link->Close();
        Network_Retire(link);
    }
}

// A reply that does not go out whole within the send timeout leaves the client's stream cut
// in the middle of a packet, and a client that takes no replies would hold the game that long
// for each request: the client is dropped.
void DebugLink_Send(zvSocket* link, const std::vector<uint8_t>& bytes)
{
    if (!link || bytes.empty() || link->m_handle == kSocketNone) return;
    if (link->Write(bytes.data(), bytes.size()) == int64_t(bytes.size())) return;
    g_debugConsole->Output("Debugger: the client does not take its replies\n");
    DebugLink_Drop(link);
}

// Replies to the read commands: {tag, length, command} and the payload, in one write.
void DebugLink_ProcessReadPacket(uint32_t command, zvSocket* link, CDebugRequest& request)
{
    std::vector<uint8_t>& reply = DebugLink().reply;
    CDebugWriter w(reply);
    w.U32(kDebugTag);
    const size_t length = w.Reserve32();
    w.U32(command);
    if (command == kDebugCmdBatch) {
        int32_t count = 0;
        request.S32(count);
        const size_t countAt = w.Reserve32();
        uint32_t done = 0;
        for (int32_t i = 0; i < count && i < kDebugLink_MaxBatch && !request.Failed() && !w.Full(); ++i) {
            int32_t number = 0;
            if (!request.S32(number)) break;
            w.U32(uint32_t(number));
            Debug_ReadCommand(uint32_t(number), w, request);
            ++done;
        }
        w.PatchU32(countAt, done);
    } else {
        Debug_ReadCommand(command, w, request);
    }
    w.PatchU32(length, uint32_t(reply.size()));
    DebugLink_Send(link, reply);
}

// Commands 2, 15 and 21 answer with packets of their own.
void DebugLink_SendOwnPacket(uint32_t command, zvSocket* link)
{
    std::vector<uint8_t>& reply = DebugLink().reply;
    CDebugWriter w(reply);
    if (command == kDebugCmdGameStructure) {
        Debug_SendGameStructure(w);
    } else if (command == kDebugCmdDebugFile) {
        Debug_SendZVDebug(w);
    } else {
        w.U32(kDebugTag);
        const size_t length = w.Reserve32();
        w.U32(kDebugCmdPickedInstance);
        w.U32(uint32_t(DebugLink().picked));
        w.PatchU32(length, uint32_t(reply.size()));
    }
    DebugLink_Send(link, reply);
}

// Before the token nothing is answered; a wrong token ends the connection.
void DebugLink_CheckToken(zvSocket* link, CDebugRequest& request)
{
    TDebugLinkState& s = DebugLink();
    std::string given;
    if (request.String(given) && DebugLink_TokenMatches(given)) {
        s.session = link;
        Debug_SetConnected(true);
        return;
    }
    g_debugConsole->Output("Debugger: wrong token\n");
    DebugLink_Drop(link);
}

// The login deadline runs from here (a client at an address freed this poll is a new one).
void DebugLink_Accepted(zvSocket* client)
{
    std::vector<TDebugLinkLogin>& logins = DebugLink().logins;
    const int64_t now = Timing_NowMicroseconds();
    for (TDebugLinkLogin& login : logins)
        if (login.client == client) {
            login.since = now;
            return;
        }
    logins.push_back({client, now});
}

void DebugLink_Connected(zvSocket* client)
{
    client->SetTimeouts(client->m_receiveTimeout, kDebugLink_SendTimeoutMs);
}

void DebugLink_Disconnected(zvSocket* client)
{
    TDebugLinkState& s = DebugLink();
    if (client != s.session) return;
    s.session = nullptr;
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_SetConnected(false);
}

void DebugLink_Packet(zvSocket* client, IBuffer*, const uint8_t* data, size_t length)
{
    ProcessDebugPacket(client, data, length);
}

uint32_t DebugLink_ThreadMain(Thread*)
{
    TDebugLinkState& s = DebugLink();
    for (;;) {
        DebugLink_Poll();
        {
            MutexLock lock(s.threadMutex);
            if (s.threadQuit) return 0;
        }
        OsThread_SleepMs(kDebugLink_ThreadSleepMs);
    }
}

// Waits a little for the client's next bytes (at once when they are there already).
void DebugLink_WaitForClient(int ms)
{
    TDebugLinkState& s = DebugLink();
    if (!s.server || s.server->m_master.polls.empty()) {
        OsThread_SleepMs(uint32_t(ms));
        return;
    }
    std::vector<TSocketPoll> polls = s.server->m_master.polls;
    for (size_t i = 0; i < polls.size(); ++i) polls[i].handle = s.server->m_master.sockets[i]->m_handle;
    ESocketError error = ESocketError::None;
    Socket_Poll(polls.data(), polls.size(), ms, error);
}

// The first room of a game that waited for the debugger, once the client let it run.
void DebugLink_StartWaitingGame()
{
    TDebugLinkState& s = DebugLink();
    s.waiting = false;
    Debug_SetPaused(false);
    const int32_t first = Room_First();
    if (first < 0 || !g_rooms.Exists(first)) return;
    g_pendingRoomCode = first;
    Room_StartRoom(first, true);
    if (g_pendingRoomCode >= 0) Room_SwitchRoom(g_pendingRoomCode);
}
}  // namespace

TDebugStep& Debug_StepRequest()
{
    return DebugLink().step;
}

int32_t Debug_PickedInstance()
{
    return DebugLink().picked;
}

bool Debug_InitRemoteInterface()
{
    TDebugLinkState& s = DebugLink();
    const TRunnerSettings& settings = g_runnerSettings;
    if (settings.debugServerPort < 0 || s.server) return true;
    uint8_t random[kDebugLink_TokenBytes];
    if (!Socket_RandomBytes(random, sizeof random)) {
        g_debugConsole->Output("Debugger: no random source for the session token\n");
        return false;
    }
    s.token.clear();
    for (uint8_t b : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        s.token += hex;
    }
    auto* server = new zvServer(false);
    if (server->Create(kNetKindTcp, settings.debugServerPort, 1, true) != 0) {
        g_debugConsole->Output("Debugger: cannot listen on 127.0.0.1:%d\n", settings.debugServerPort);
        delete server;
        return false;
    }
    server->m_debugHooks.packet = DebugLink_Packet;
    server->m_debugHooks.accepted = DebugLink_Accepted;
    server->m_debugHooks.connected = DebugLink_Connected;
    server->m_debugHooks.disconnected = DebugLink_Disconnected;
    TSocketAddress local;
    const int port =
        Socket_LocalName(server->m_listener->m_handle, local) ? int(local.port) : settings.debugServerPort;
    server->m_listener->m_port = port;
    s.server = server;
    s.waiting = settings.debugWait;
    s.lastTick = Timing_NowMicroseconds();
    g_debugConsole->Output("Debugger listening on 127.0.0.1:%d\n", port);
    g_debugConsole->Output("Debugger token: %s\n", s.token.c_str());
    return true;
}

bool Debug_ServerExists()
{
    return DebugLink().server != nullptr;
}

bool Debug_WaitForConnection()
{
    return DebugLink().waiting && DebugLink().server;
}

bool Debug_IsWaitingForDebugger()
{
    return Debug_WaitForConnection();
}

bool Debug_IsConnected()
{
    return DebugLink().connected;
}

void Debug_SetConnected(bool connected)
{
    TDebugLinkState& s = DebugLink();
    s.connected = connected;
    g_debugConsole->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    Console_SetCapture(connected ? DebugLink_Capture : nullptr);
    if (!connected) {
        Main_SetPacing(true);
        Profiler::SetEnabled(false);
    }
}

bool Debug_IsPaused()
{
    return g_common.debuggerPaused;
}

void Debug_SetPaused(bool paused)
{
    TDebugLinkState& s = DebugLink();
    g_common.debuggerPaused = paused;
    s.step.kind = -1;
    VM_SetStepWatch(false);
    if (paused) {
        Profiler::SetSuspended(true);
        // Code that runs now stops at its next instruction (code held in the pause loop
        // already stands still).
        if (g_vmCurrentFrame && s.pauseLoops == 0) VM_RequestBreak();
    } else {
        Profiler::SetSuspended(false);
        Debug_SentAddresses().Clear();
    }
}

void Debug_Step(int kind)
{
    TDebugLinkState& s = DebugLink();
    if (kind < 0 || kind > 2) kind = 0;
    const VMFrame* f = g_vmCurrentFrame;
    s.step.code = f ? f->m_entry : nullptr;
    s.step.line = f ? Debug_LineAt(f, f->m_currentOffset) : -1;
    s.step.depth = f ? Debug_CallDepth() : 0;
    s.step.kind = kind;
    g_common.debuggerPaused = false;
    Profiler::SetSuspended(false);
    Debug_SentAddresses().Clear();
    VM_SetStepWatch(true);
}

void Debug_Restart()
{
    VM_SetBreakpointsSuspended(true);
    VM_RemoveAllBreakpoints();
    Command_GameRestart();
    if (g_common.debuggerPaused) {
        Debug_SetPaused(false);
        DebugLink_BringToFront();
    }
}

void Debug_RearmAfterRestart()
{
    if (!VM_BreakpointsSuspended()) return;
    // Cleared even when the server has gone meanwhile: game_end would skip its scripts for ever.
    VM_SetBreakpointsSuspended(false);
    if (DebugLink().server) VM_RearmBreakpoints();
}

bool Debug_RestartInProgress()
{
    return VM_BreakpointsSuspended();
}

void Debug_Quit()
{
    DebugLink().quit = true;
    g_debugConsole->Output("Got Debugger quit command\n");
}

void Debug_Tick()
{
    TDebugLinkState& s = DebugLink();
    if (!s.server) return;
    s.lastTick = Timing_NowMicroseconds();
    // Frames ran since the last tick: what was sent then may be gone.
    if (!g_common.debuggerPaused) Debug_SentAddresses().Clear();
    VM_RemoveAllBreakpoints();
    s.server->Process();
    VM_RearmBreakpoints();
    DebugLink_DropLateLogins();
    if (s.raiseWindow) {
        s.raiseWindow = false;
        Window_BringToFront();
    }
    if (s.waiting && !g_common.debuggerPaused && !g_vmCurrentFrame) DebugLink_StartWaitingGame();
    if (!g_common.debuggerPaused)
        DebugLink_RecordSpeed();
    else
        DebugLink_PickInstanceUnderMouse();
    if (!s.connected && s.quit && s.server) {
        g_debugConsole->Output("Killing debug server\n");
        s.quit = false;
        DebugLink_DestroyServer();
    }
}

void Debug_TickFromCode()
{
    TDebugLinkState& s = DebugLink();
    // Code that a request runs (a watch) does not serve the next request inside the first.
    if (!s.server || g_common.debuggerPaused || s.serving) return;
    if (Timing_NowMicroseconds() - s.lastTick <= kDebugLink_CodeTickMicroseconds) return;
    Debug_Tick();
}

void Debug_WaitUntilReady()
{
    TDebugLinkState& s = DebugLink();
    if (!s.server || !s.waiting) return;
    s.waiting = false;
    g_common.debuggerPaused = true;
    g_outputConsole->Output("...Waiting for debugger to connect...\n");
    while (s.server && !Window_QuitPending() &&
           !(s.connected && s.breakpointsSent && !g_common.debuggerPaused)) {
        Debug_Tick();
        DebugLink_WaitForClient(kDebugLink_PauseWaitMs);
    }
    g_common.debuggerPaused = false;
}

int Debug_WaitWhilePaused()
{
    TDebugLinkState& s = DebugLink();
    // Code that a request runs cannot hold the game: the link is answering that request.
    if (s.serving || !s.server) return 0;
    Debug_SetPaused(true);
    // The break request of a pause is this stop.
    VM_ClearBreakRequest();
    ++s.pauseLoops;
    int stepped = 0;
    while (s.server) {
        DebugLink_PickInstanceUnderMouse();
        s.lastTick = Timing_NowMicroseconds();
        Runner_ProcessMessages();
        DebugLink_Poll();
        if (s.step.kind >= 0) {
            stepped = 1;
            break;
        }
        if (!g_common.debuggerPaused || Window_QuitPending()) break;
        DebugLink_WaitForClient(kDebugLink_PauseWaitMs);
    }
    --s.pauseLoops;
    return stepped;
}

void Debug_ShowError(const char* text)
{
    TDebugLinkState& s = DebugLink();
    {
        MutexLock lock(s.shared);
        s.pendingError = text ? text : "";
    }
    Debug_WaitWhilePaused();
}

void Debug_StartThread()
{
    TDebugLinkState& s = DebugLink();
    Profiler::SetSuspended(true);
    // A dialog opened by code that a request runs leaves the link to that request.
    if (!s.server || s.thread || s.serving) return;
    {
        MutexLock lock(s.threadMutex);
        s.threadQuit = false;
    }
    s.thread = new Thread();
    if (!s.thread->Start(DebugLink_ThreadMain, nullptr, "Debugger Thread", 1)) {
        delete s.thread;
        s.thread = nullptr;
    }
}

void Debug_StopThread()
{
    TDebugLinkState& s = DebugLink();
    Profiler::SetSuspended(g_common.debuggerPaused);
    if (!s.thread) return;
    {
        MutexLock lock(s.threadMutex);
        s.threadQuit = true;
    }
    s.thread->Join();
    delete s.thread;
    s.thread = nullptr;
}

void Debug_AddMessage(int category, const char* format, ...)
{
    char text[kDebugLink_MessageBytes] = "";
    va_list args;
    va_start(args, format);
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    if (s.messages.size() >= kDebugLink_MaxMessages) {
        s.overflow = true;
        return;
    }
    if (s.messages.size() == s.messages.capacity())
        s.messages.reserve(s.messages.empty() ? 64 : s.messages.size() * 2);
    s.messages.push_back({uint16_t(category), text});
}

void Debug_AppendOutput(const char* text)
{
    if (!text) return;
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    if (s.output.capacity() < kDebugLink_OutputBytes) s.output.reserve(kDebugLink_OutputBytes);
    const size_t n = std::strlen(text);
    if (s.output.size() + n > kDebugLink_OutputMax) return;
    s.output.append(text, n);
}

bool Debug_MessagesOn()
{
    return g_loader.version2 && g_loader.header.debuggerOff == 0;
}

void Debug_Shutdown()
{
    Debug_StopThread();
    TDebugLinkState& s = DebugLink();
    if (s.connected) {
        s.connected = false;
        Console_SetCapture(nullptr);
    }
    Debug_ClearBreakpoints();
    DebugLink_DestroyServer();
    s.testSession = false;
}

namespace {
class CDebugLink_Serving
{
public:
    CDebugLink_Serving()
    {
        ++DebugLink().serving;
        Debug_BeginRequestExpressions(true);
        Debug_BeginRequestData();
    }
    ~CDebugLink_Serving()
    {
        Debug_BeginRequestExpressions(false);
        --DebugLink().serving;
    }
    CDebugLink_Serving(const CDebugLink_Serving&) = delete;
    CDebugLink_Serving& operator=(const CDebugLink_Serving&) = delete;
};
}  // namespace

void ProcessDebugPacket(zvSocket* link, const uint8_t* packet, size_t length)
{
    TDebugLinkState& s = DebugLink();
    // A request inside a request (its code reaching the link again) is not answered.
    if (s.serving) return;
    const CDebugLink_Serving serving;
    s.reply.clear();
    CDebugRequest request(packet, length);
    uint32_t tag = 0, word = 0, total = 0, command = 0;
    if (!request.U32(tag) || !request.U32(word) || !request.U32(total) || !request.U32(command)) return;
    if (tag != kDebugTag || word != kDebugHeaderWord) return;
    const bool authenticated = s.testSession || (link && link == s.session);
    if (!authenticated) {
        if (command == kDebugCmdToken) DebugLink_CheckToken(link, request);
        return;
    }
    switch (command) {
        case kDebugCmdUpdate:
        case kDebugCmdInstances:
        case kDebugCmdObjects:
        case kDebugCmdWatches:
        case kDebugCmdGameState:
        case kDebugCmdArrays:
        case kDebugCmdDataStructures:
        case kDebugCmdBuffers:
        case kDebugCmdSetElement:
        case kDebugCmdTextures:
        case kDebugCmdBatch:
            return DebugLink_ProcessReadPacket(command, link, request);
        case kDebugCmdGameStructure:
        case kDebugCmdPickedInstance:
        case kDebugCmdDebugFile:
            return DebugLink_SendOwnPacket(command, link);
        case kDebugCmdPause:
            Debug_SetPaused(true);
            return;
        case kDebugCmdResume:
            Debug_SetPaused(false);
            DebugLink_BringToFront();
            return;
        case kDebugCmdStep: {
            uint32_t kind = 0;
            request.U32(kind);
            return Debug_Step(int(kind));
        }
        case kDebugCmdBreakpoints:
            s.breakpointsSent = true;
            return Debug_SetBreakpoints(request);
        case kDebugCmdRestart:
            return Debug_Restart();
        case kDebugCmdQuit:
            return Debug_Quit();
        case kDebugCmdToken:
            return;  // already given
        default:
            g_debugConsole->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
            return;
    }
}

void Debug_ReadUpdate(CDebugWriter& w, CDebugRequest& request)
{
    TDebugLinkState& s = DebugLink();
    uint32_t token = 0;
    int32_t flags = 0;
    request.U32(token);
    request.S32(flags);
    w.U32(g_common.debuggerPaused ? 1 : 0);
    w.U32(token);
    if (g_loader.version2) {
        w.U32(uint32_t(s.speedHistory.size()));
        for (float f : s.speedHistory) w.F32(f);
        w.S32(g_loopTiming.measuredFps);
        s.speedHistory.clear();
    } else {
        w.S32(s.speedCount > 0 ? int32_t(s.speedTotal / s.speedCount) : 0);
        s.speedTotal = 0;
        s.speedCount = 0;
    }
    w.U32(Debug_MemoryInUse());
    w.U64(0);
    {
        MutexLock lock(s.shared);
        if (g_loader.version2) {
            w.U16(uint16_t(s.messages.size()));
            for (const TDebugLinkMessage& m : s.messages) {
                w.U16(m.category);
                w.String(m.text.c_str(), m.text.size());
            }
            s.messages.clear();
            s.overflow = false;
        }
    }
    Debug_WriteOutput(w);
    Profiler::SetEnabled((flags & 1) != 0);
    Main_SetPacing((flags & 2) == 0);
    Profiler::StreamToDebugger(w.Bytes());
}

void Debug_WriteOutput(CDebugWriter& w)
{
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    w.String(s.output.c_str(), s.output.size());
    s.output.clear();
}

void Debug_WriteLastError(CDebugWriter& w)
{
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    w.String(s.pendingError.c_str(), s.pendingError.size());
    s.pendingError.clear();
}

size_t Debug_LinkBufferBytes()
{
    TDebugLinkState& s = DebugLink();
    size_t n = s.reply.capacity();
    {
        MutexLock lock(s.shared);
        n += s.output.capacity();
    }
    if (s.server) n += s.server->m_receive.size();
    return n;
}

size_t Debug_QueuedMessageCount()
{
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    return s.messages.size();
}

bool Debug_MessageOverflow()
{
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    return s.overflow;
}

size_t Debug_QueuedOutputBytes()
{
    TDebugLinkState& s = DebugLink();
    MutexLock lock(s.shared);
    return s.output.size();
}

const std::vector<uint8_t>& Debug_LastReply()
{
    return DebugLink().reply;
}

const std::string& Debug_SessionToken()
{
    return DebugLink().token;
}

void Debug_StartTestSession(zvSocket* link)
{
    TDebugLinkState& s = DebugLink();
    s.testSession = true;
    s.session = link;
    s.connected = true;
}

void Debug_EndTestSession()
{
    TDebugLinkState& s = DebugLink();
    Debug_ClearBreakpoints();
    s.testSession = false;
    s.session = nullptr;
    s.connected = false;
    s.reply.clear();
    s.step = TDebugStep();
    VM_SetStepWatch(false);
    VM_ClearBreakRequest();
    MutexLock lock(s.shared);
    s.messages.clear();
    s.overflow = false;
    s.output.clear();
    s.pendingError.clear();
}
