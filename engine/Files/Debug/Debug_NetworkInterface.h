#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class zvSocket;

// The remote-debugger link (docs/debugger.md). Off unless the command line asks for it with
// "-debugserver PORT": the runner then listens on 127.0.0.1 only, prints the port and a token
// made for the session, and answers a client only once it has sent that token. All of it runs
// on the main thread, except while a modal dialog blocks it: the "Debugger Thread" then polls
// the link (and only the message queue and the output buffer are shared, under one lock).

// Start-up ("Debug Init Remote Interface"): creates the server when asked for. False only when
// the server was asked for and could not be made (the line says why).
bool Debug_InitRemoteInterface();
// Once per main-loop iteration: serves the link with the breakpoints out of the code. Returns
// at once without a server.
void Debug_Tick();
// From running bytecode every few thousand branches: a tick when the last one is more than
// half a second old. Nothing without a server.
void Debug_TickFromCode();
// Whether the game waits for a debugger before its first room ("-debugwait"); the start-up
// then leaves the game paused and the tick starts the first room once the client resumes it.
bool Debug_WaitForConnection();
bool Debug_IsWaitingForDebugger();
// The start-up of a game whose scripts' top-level bodies run as it is prepared (the collector
// on): with "-debugwait", the link is served until a client has connected, sent its
// breakpoints and let the game run; the game then starts its first room as usual.
void Debug_WaitUntilReady();
bool Debug_ServerExists();
bool Debug_IsConnected();
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);
bool Debug_IsPaused();
// 0 into, 1 over, 2 out (see the stepping rules in docs/debugger.md).
void Debug_Step(int kind);
void Debug_Restart();
void Debug_Quit();
// After a restart the main loop arms the breakpoints again, once.
void Debug_RearmAfterRestart();
// From the client's restart request until the main loop has restarted the game (game_end then
// runs no game-end scripts).
bool Debug_RestartInProgress();
// The pause loop of a breakpoint or an error: 1 when a step was asked for, 0 when the pause
// ended otherwise (resumed, the client left, the window was closed).
int Debug_WaitWhilePaused();
// The error display's route while a client is connected: the text is kept for the client and
// the game pauses until the client lets it go on.
void Debug_ShowError(const char* text);
// Around a modal dialog or message box while a client is connected.
void Debug_StartThread();
void Debug_StopThread();
// Queues a message for the client (1 output, errors and dialogs; 2 room and game flow;
// 4 graphics); the text is cut at 511 bytes. Any thread.
void Debug_AddMessage(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Console output for the client (dropped once 32,766 bytes wait). Any thread.
void Debug_AppendOutput(const char* text);
// The version-2 projects' debugger messages are on (the header's debugger-off byte is 0).
bool Debug_MessagesOn();
// Runner shutdown: the thread is stopped and the server and its clients are closed.
void Debug_Shutdown();

// One request from the client that sent it (the server's packet hook). Tests and the fuzz
// target call it directly; replies go to the client socket (none when it is null).
void ProcessDebugPacket(zvSocket* link, const uint8_t* packet, size_t length);
// Tests: the messages waiting, whether one was dropped for want of room, the output waiting.
size_t Debug_QueuedMessageCount();
bool Debug_MessageOverflow();
size_t Debug_QueuedOutputBytes();
// Tests: the reply bytes of the last request answered, and the session's token.
const std::vector<uint8_t>& Debug_LastReply();
const std::string& Debug_SessionToken();
// Tests and fuzzing: a session as if a client had logged in with the token (or none).
void Debug_StartTestSession(zvSocket* link);
void Debug_EndTestSession();
