#pragma once

#include "Files/Debug/Debug_Wire.h"

#include <cstdint>
#include <string>
#include <vector>

class CCode;
struct RValue;
struct VMFrame;

// What the remote debugger's files share among themselves: the commands' numbers, the step
// request and the payload writers. The link's public face is Debug_NetworkInterface.h.

enum EDebugCommand : uint32_t {
    kDebugCmdUpdate = 1,
    kDebugCmdGameStructure = 2,
    kDebugCmdPause = 3,
    kDebugCmdResume = 4,
    kDebugCmdStep = 6,
    kDebugCmdInstances = 7,
    kDebugCmdObjects = 8,
    kDebugCmdBreakpoints = 9,
    kDebugCmdWatches = 10,
    kDebugCmdGameState = 11,
    kDebugCmdArrays = 12,
    kDebugCmdDataStructures = 13,
    kDebugCmdRestart = 14,
    kDebugCmdPickedInstance = 15,
    kDebugCmdBuffers = 16,
    kDebugCmdSetElement = 17,
    kDebugCmdTextures = 18,
    kDebugCmdBatch = 19,
    kDebugCmdQuit = 20,
    kDebugCmdDebugFile = 21,
    kDebugCmdToken = 100,  // ours: the session token, the first request of every client
};

// The step request: kind -1 none, 0 into, 1 over, 2 out; where it began.
struct TDebugStep
{
    int kind = -1;
    const CCode* code = nullptr;
    int32_t line = -1;
    int32_t depth = 0;
};
TDebugStep& Debug_StepRequest();
// The instance picked with the mouse while paused (-1 none).
int32_t Debug_PickedInstance();

// The source line of a code position of the frame's code (its line table and source text;
// the pair's character position when there is no text), -1 without a table entry.
int32_t Debug_LineAt(const VMFrame* frame, int32_t pc);
// The call depth: over the running interpreter frames, each one's script calls plus one.
int32_t Debug_CallDepth();

// Command 1 (the link's own state) and the read commands' payloads.
void Debug_ReadUpdate(CDebugWriter& w, CDebugRequest& request);
// Before each request: what one request may cost starts again (the map entries it walks and the
// textures it reads back; past them the items are answered as missing).
void Debug_BeginRequestData();
// Writes the payload of one read command; an unknown one prints its line and writes nothing.
void Debug_ReadCommand(uint32_t command, CDebugWriter& w, CDebugRequest& request);
// Command 11's paused part and the running summary.
void Debug_WriteState(CDebugWriter& w, int32_t flags);
void Debug_WriteStateSummary(CDebugWriter& w, int32_t flags);
// The bytes the process heap has in use, less the link's own buffers.
uint32_t Debug_MemoryInUse();
// The pending error text, as a string, then cleared; the output text, then emptied.
void Debug_WriteLastError(CDebugWriter& w);
void Debug_WriteOutput(CDebugWriter& w);

// The whole-game packets: the game structure (command 2) and the debug file (command 21),
// each a packet of its own, written whole into w.
void Debug_SendGameStructure(CDebugWriter& w);
void Debug_SendZVDebug(CDebugWriter& w);
// Whether a global variable's name has gone to the client (version-2 projects send each once).
void Debug_ResetGlobalNamesSent();
void Debug_MarkGlobalNameSent(int32_t slot);
// The link's own buffers (reply, output, the server's receive buffer), left out of the memory
// figure.
size_t Debug_LinkBufferBytes();

// Breakpoints (command 9) and the compiled expressions of conditions and watches.
void Debug_SetBreakpoints(CDebugRequest& request);
// Every breakpoint forgotten; the code words are put back first when they are in.
void Debug_ClearBreakpoints();
void Debug_ReadWatches(CDebugWriter& w, CDebugRequest& request);
// A compiled expression as the client sends it, checked and ready to run.
struct TDebugExpression
{
    std::string name;
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
};
// Reads one expression from the request and applies its fix-ups. False when the request
// ends inside it (nothing more of the request can be read); refused is set, with the reason
// in why, when it was read whole but cannot be run (an offset outside the code, counts or
// sizes past the limits, code that does not check).
bool Debug_ReadExpression(CDebugRequest& request, TDebugExpression& out, bool& refused, std::string& why);
// Runs a checked expression in the current interpreter frame (or as the link's own instance):
// false, with out unset, when it reported an error or cannot run here.
bool Debug_EvaluateExpression(const TDebugExpression& expression, RValue* out);
