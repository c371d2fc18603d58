#pragma once

#include "Files/Code/Code_Compiled.h"

#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// Calls by number from compiled code, and the chain of call frames behind error reports
// and the call-stack built-in. Main thread only.

// Holds a compiled function's call frame for the length of its body: linked in front of the
// chain on entry with line 0, unlinked on every exit.
class CStackFrameScope
{
public:
    explicit CStackFrameScope(const char* name, int32_t line = 0) : m_frame{g_stackTraceHead, name, line}
    {
        g_stackTraceHead = &m_frame;
    }
    ~CStackFrameScope() { StackTraceFrame::Pop(&m_frame); }
    CStackFrameScope(const CStackFrameScope&) = delete;
    CStackFrameScope& operator=(const CStackFrameScope&) = delete;

    // Stored before each statement that can fail.
    void SetLine(int32_t line) { m_frame.m_line = line; }

private:
    StackTraceFrame m_frame;
};

// Sets the result to the real 0 and runs script index with the argument pointers; a script
// without code, or an index outside the registry, leaves the 0 and reports nothing.
RValue* Script_CallByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int32_t index,
                           RValue** args);
// Calls extension function id - 500000 with copies of the arguments; an id outside the
// extension table calls nothing. The result is not reset first.
RValue* VM_CallExtensionFunction(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                                 RValue** args);

// The number of frames in the chain.
int StackTrace_Depth();
// The chain as lines "called from - NAME (line N)\n" (or "called from - NAME\n" for a
// negative line), head first.
std::string StackTrace_Text();
// The chain as one row of depth + 1 texts, head first: "NAME:LINE+1", or the name alone for
// a negative line; the last element stays the real 0.
void StackTrace_ToArray(RValue* result);
// debug_get_callstack: the chain as an array (see StackTrace_ToArray).
void F_debug_get_callstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// VM Init: forgets every frame (a new pass starts with an empty chain).
void VM_ClearCallFrames();
