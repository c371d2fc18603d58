/*
 * Answers the runner's debugger calls as if no client were there: nothing connects, pauses or gets
 * sent, and no condition is evaluated.
 */
#include "Stubs/Services_Stubs.h"

// TODO(the debugger): the remote-debugger link.
void Debug_InitRemoteInterface() {}
void Debug_Service() {}
bool Debug_WaitForConnection()
{
    return false;
}
bool Debug_IsConnected()
{
    return false;
}
void Debug_StartThread() {}
void Debug_StopThread() {}
void Debug_AddMessage(int, const char*, ...) {}
int Debug_WaitWhilePaused()
{
    return 0;
}
bool Debug_EvaluateCondition(const uint8_t*, uint32_t, RValue*)
{
    return false;
}
