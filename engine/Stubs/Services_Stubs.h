#pragma once

#include <cstdint>
#include <string>

struct RValue;

// The remote debugger as the runner core calls it, until the debugger exists.

// TODO(the debugger): the remote-debugger link.
void Debug_InitRemoteInterface();
void Debug_Service();
bool Debug_WaitForConnection();
// Whether a debugger client is connected (never, until the link exists).
bool Debug_IsConnected();
// The thread that serves the link while a modal dialog blocks the main thread.
void Debug_StartThread();
void Debug_StopThread();
// Queues a message for the client (category 1 output, errors and dialogs; 4 graphics).
void Debug_AddMessage(int category, const char* format, ...);
// The debugger's side of breakpoints: the pause loop returns at once, and a breakpoint's
// condition cannot be evaluated (false; the breakpoint then stops).
int Debug_WaitWhilePaused();
bool Debug_EvaluateCondition(const uint8_t* condition, uint32_t length, RValue* out);
