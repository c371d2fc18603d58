#pragma once

#include <cstdint>

struct RValue;
class ZVObjectBase;

// Routines the bytecode interpreter and the remote debugger share with the script runtime.

// Stack bytes of an interpreter data type: 0 and 3 take 8, 5 takes 16, the others up to 6
// take 4, types above 6 take 0.
int VM_TypeStackSize(int type);

// One record of a call frame's try stack: byte offsets of the catch and the finally code of
// the frame's code, -1 when absent.
struct TVMTryRecord
{
    TVMTryRecord* m_next;
    int32_t m_catchTarget;
    int32_t m_finallyTarget;
};

// One running interpreter context: what the error routine and the exception search need of
// it. A bytecode frame (VMFrame, Code_VM.h) is one; compiled code that keeps try records runs
// in a context of its own (CVMContextScope).
struct TVMErrorContext
{
    int32_t m_pc;  // where the context resumes (a byte offset, or a compiled body's label)
    int32_t m_codeLength;
    TVMErrorContext* m_outer = nullptr;
    int32_t m_depth = 0;              // script calls running inside this context
    TVMTryRecord* m_tries = nullptr;  // try stack of the current call frame, owned
    int32_t m_stackPosition = 0;
    // Leaves the current call frame: depth - 1, tries and stack position become the caller's.
    void (*m_popCallFrame)(TVMErrorContext* context) = nullptr;
    // Set by the error routine when it returns: the context's code must end at once.
    bool m_aborted = false;
    bool m_quitCut = false;  // the abort is a quit's, not an error's
};
// The innermost running context; null when none runs.
extern TVMErrorContext* g_vmInnermostContext;
void VM_PushContext(TVMErrorContext* context);
// Unlinks the context (it must be the innermost) and frees the try records left on it.
void VM_PopContext(TVMErrorContext* context);

// A context for the length of a compiled body's scope.
class CVMContextScope
{
public:
    CVMContextScope() { VM_PushContext(&m_context); }
    ~CVMContextScope() { VM_PopContext(&m_context); }
    CVMContextScope(const CVMContextScope&) = delete;
    CVMContextScope& operator=(const CVMContextScope&) = delete;
    TVMErrorContext* Get() { return &m_context; }

private:
    TVMErrorContext m_context{0, 0};
};
// Marks that a script error occurred. While errors are muted the current code ends at once
// and nothing is reported; otherwise the text (at most 1023 bytes) is reported as a fatal
// error, then the game ends (a relaunch is pending) or the process exits with -1. Whenever it
// returns, the context is marked aborted so that its code stops.
void VM_Error(TVMErrorContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A new "Locals" object with n slots (at least one), all unset, and no outer scope.
ZVObjectBase* VM_CreateLocalsObject(int32_t n);
// A returning frame's own locals object: out of the remembered sets and freed (a plain one is
// kept, out of the collector's table, for the next VM_CreateLocalsObject).
void VM_FreeFrameLocals(ZVObjectBase* locals);
// Deletes the kept locals objects (shutdown).
void VM_FreeLocalsPool();
int32_t VM_PooledLocalsCount();

// The debugger's writes into data-structure elements: false when the structure or the
// position does not exist, else the element holds a copy of value.
bool VM_SetGridCell(int32_t id, int32_t column, int32_t row, const RValue* value);
bool VM_SetListElement(int32_t id, int32_t index, const RValue* value);
bool VM_SetMapEntryValue(int32_t id, int32_t n, const RValue* value);
bool VM_SetPriorityElement(int32_t id, int32_t index, const RValue* value);
bool VM_SetQueueElement(int32_t id, int32_t fromHead, const RValue* value);
bool VM_SetStackElement(int32_t id, int32_t fromTop, const RValue* value);
// The store those writes share: the old value released, the new one copied with reference
// counting (an array without owner gets element as owner); an object goes through the
// write barrier with the top of the context stack as container.
void VM_StoreDebugValue(RValue* element, const RValue* value);

// The breakpoint table: 256 records {saved instruction word, code address, condition}.
constexpr int kVMBreakpoints = 256;
struct TVMBreakpoint
{
    uint32_t m_savedWord;
    const uint32_t* m_address;  // null when the record is free
    uint32_t m_conditionLength;
    const uint8_t* m_condition;
};
// Nothing changes when a record has that address already or when every record is taken.
// The condition bytes stay the caller's (the debugger keeps them while the record lasts).
void VM_AddBreakpoint(const uint32_t* address, uint32_t conditionLength, const uint8_t* condition);
// The record of that address becomes free (the code is not touched); false when none had it.
bool VM_RemoveBreakpoint(const uint32_t* address);
// Every record free; the code is not touched (the debugger clears while the words are out).
void VM_ClearBreakpointTable();
const TVMBreakpoint& VM_Breakpoint(int i);
// The record of an instruction address, or null.
const TVMBreakpoint* VM_FindBreakpoint(const uint32_t* address);
// The break word written over an armed instruction (a breakpoint: break with immediate 0).
constexpr uint32_t kVMBreakWord = 0xFFFF0000u;
// Arming writes the break word over every recorded instruction; removing puts the saved words
// back. The code must be writable (the data file's image, or an owned copy). While breakpoints
// are suspended (a restart is under way) arming writes nothing.
void VM_RearmBreakpoints();
void VM_RemoveAllBreakpoints();
void VM_SetBreakpointsSuspended(bool suspended);
bool VM_BreakpointsSuspended();
// Whether break words are in the code now.
bool VM_BreakWordsInCode();
// Set while break words are in the code or the debugger watches each instruction (a step or
// a pause request).
extern bool g_vmBreakpointsArmed;
// Whether the code of [code, code + length) is watched now: a step or a pause is asked for, or
// a break word lies in it. The interpreter runs watched code by the word it fetches rather than
// by the handlers built for the code, so that it sees the break words, and asks VM_StepStops
// before each instruction; code with no break word in it runs at full speed meanwhile. It asks
// again whenever a handler has run (the only place the answer can change).
bool VM_CodeIsWatched(const uint8_t* code, int32_t length);
// The debugger's watch over each instruction: on while a step is asked for; a break request
// (a pause that came while code runs) turns it on until the next instruction has stopped.
void VM_SetStepWatch(bool on);
void VM_RequestBreak();
void VM_ClearBreakRequest();
bool VM_BreakRequested();
// The step word, run in place of an instruction where a step or a pause stops: a break with
// immediate 0 that finds no record, so it stops as an unconditional breakpoint.
constexpr uint32_t kVMStepWord = 0xFF0F0000u;
struct VMFrame;
// Asked by the interpreter before each instruction of watched code: whether
// the instruction at pc of the frame is where the step (or the pause) ends. Only the debugger
// link's watch answers true; it clears the request when it does.
bool VM_StepStops(VMFrame* frame, int32_t pc);
// The expression strings of the compiled expression the debugger runs now (type 7 pushes
// index them); null outside the table or when none runs.
const char* VM_DebugString(uint32_t index);
