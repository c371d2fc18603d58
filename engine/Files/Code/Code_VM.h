#pragma once

#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VMSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CInstance;
class ZVObjectBase;
struct RefString;
struct TLineTable;
struct TVMDecoded;

// The bytecode instruction word (little-endian, 32 bits): opcode byte in bits 24-31 (its low
// five bits index the 32 handlers), bit 29 branch form, bit 30 operand follows, bit 31 single
// type; types in bits 16-19 and 20-23; a signed 16-bit immediate in bits 0-15, or a signed
// 23-bit word offset in bits 0-22 in the branch form.
constexpr uint32_t kVMBranchForm = 0x20000000u;
constexpr uint32_t kVMOperandFollows = 0x40000000u;
constexpr uint32_t kVMSingleType = 0x80000000u;

enum VMType : int {
    VM_TYPE_DOUBLE = 0,
    VM_TYPE_FLOAT = 1,
    VM_TYPE_INT = 2,
    VM_TYPE_LONG = 3,
    VM_TYPE_BOOL = 4,
    VM_TYPE_VARIABLE = 5,
    VM_TYPE_STRING = 6,
    VM_TYPE_DEBUG_STRING = 7,
    VM_TYPE_DELETE = 8,
    VM_TYPE_UNDEFINED = 9,
    VM_TYPE_IMMEDIATE = 15,
};

enum VMHandlerIndex : int {
    VM_OP_PUSH = 0,
    VM_OP_PUSHLOCAL = 1,
    VM_OP_PUSHGLOBAL = 2,
    VM_OP_PUSHBUILTIN = 3,
    VM_OP_PUSHI = 4,
    VM_OP_POP = 5,
    VM_OP_DUP = 6,
    VM_OP_CONV = 7,
    VM_OP_MUL = 8,
    VM_OP_ADD = 12,
    VM_OP_SUB = 13,
    VM_OP_SET = 21,
    VM_OP_B = 22,
    VM_OP_BT = 23,
    VM_OP_BF = 24,
    VM_OP_CALL = 25,
    VM_OP_PUSHENV = 26,
    VM_OP_POPENV = 27,
    VM_OP_RET = 28,
    VM_OP_EXIT = 29,
    VM_OP_POPZ = 30,
    VM_OP_BREAK = 31,
};

inline int VM_WordHandler(uint32_t w)
{
    return int((w >> 24) & 31);
}
inline int VM_WordType1(uint32_t w)
{
    return int((w >> 16) & 15);
}
inline int VM_WordType2(uint32_t w)
{
    return int((w >> 20) & 15);
}
inline int32_t VM_WordImmediate(uint32_t w)
{
    return int16_t(w & 0xFFFF);
}
inline int32_t VM_WordBranchOffset(uint32_t w)
{
    return int32_t(w << 9) >> 9;
}
// Operand bytes after the word: {8, 4, 4, 8, 4, 4, 4, 4} by the first type when bit 30 is set.
inline int VM_OperandBytes(uint32_t w)
{
    constexpr uint8_t kBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return (w & kVMOperandFollows) ? kBytes[VM_WordType1(w)] : 0;
}
// The one length rule of the loader, the remap, the table builder, the loop and the tools.
inline int VM_InstructionLength(uint32_t w)
{
    return 4 + VM_OperandBytes(w);
}

// The variable reference operand: id in bits 0-27; 28 clears the stored value's deletable
// flag; 29 the scope is the immediate (else popped); 30 adds 100000 to the scope; 31 no index.
constexpr uint32_t kVMRefIdMask = 0x0FFFFFFFu;
constexpr uint32_t kVMRefClearDeletable = 0x10000000u;
constexpr uint32_t kVMRefScopeImmediate = 0x20000000u;
constexpr uint32_t kVMRefScopeIsInstance = 0x40000000u;
constexpr uint32_t kVMRefNoIndex = 0x80000000u;

// Byte access to the value stack: items are 4-byte aligned only, so every typed read and
// write goes through memcpy.
template <typename T>
inline T VM_Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void VM_Store(uint8_t* p, const T& v)
{
    std::memcpy(p, &v, sizeof v);
}

// Strings on the value stack are 4-byte items: a handle into a process-wide table of
// RefString pointers (0 is the null string). The handle holds the stack's reference.
uint32_t VM_StringHandleNew(RefString* record);   // adopts the caller's reference
RefString* VM_StringHandleTake(uint32_t handle);  // frees the handle; the reference moves out
RefString* VM_StringHandlePeek(uint32_t handle);
int32_t VM_StringHandlesInUse();

// The record a script call leaves on the value stack below its arguments. Stack positions
// are bytes from the top of the stack block, so they stay valid when the stack moves.
struct VMCallFrame
{
    // Zeros just above the call's first item: an instruction that pops more than the call
    // pushed reads these (real 0, null strings), never the record, before the loop stops it.
    // Only handlers and the word loop's own steps can pop that far: they clear it before they
    // run (VM_ClearCallGuard), so a call does not.
    uint8_t m_guard[64];
    int32_t m_pc;
    int32_t m_argCount;
    int32_t m_nextIndex;  // the caller's instruction index at m_pc, as its call saw it
    // A call made in line by the fast loop writes only its way back (over m_pc and
    // m_argCount) and keeps its own state, counts included, in the guard; the loop writes the
    // rest from the states before anything else may look at the records (see Code_VMRun.cpp).
    int64_t m_callFramePos;  // the caller's record, -1 for none
    CInstance* m_self;
    CInstance* m_other;
    VMBuffer* m_buffer;     // null in the record placed at entry
    TVMTryRecord* m_tries;  // the caller's try stack, set aside for the call
    int32_t m_localsProvided;
    // The call opened a profiler section, which its return closes (the profiler may start or
    // stop while the call runs). 0 for calls made in line, which run with the profiler off.
    int32_t m_profiled;
    ZVObjectBase* m_locals;
    int64_t m_argPos;      // the caller's current arguments
    int64_t m_argsEndPos;  // just past the callee's arguments: where its result goes
    CCode* m_code;
    // The number of the call's own locals kept on the stack just above this record, while
    // they are not in a locals object (see VMFrame); 0 for none.
    int32_t m_localsOnStack;
    // The number of the call's own arguments; those of a call made in line lie just above its
    // stack locals.
    int32_t m_calleeArgCount;
    // The locals kept on the stack.
    RValue* StackLocals() { return reinterpret_cast<RValue*>(this + 1); }
    const RValue* StackLocals() const { return reinterpret_cast<const RValue*>(this + 1); }
};

// What a with-statement's record on the value stack stands for. Kept beside the stack, so
// that words a script pushed itself are never taken for instances or blocks.
struct TVMWithRecord
{
    int64_t pos;    // the record's top, bytes from the top of the stack
    int32_t depth;  // the call depth it was made at
    int32_t words;  // its size on the value stack
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance* next;    // the second of two instances, until it runs
    CInstance** block;  // three or more: null, then the instances still to visit
    CInstance** cursor;
};

// One running VM_ExecuteCode. Its context part is what the exception search and the error
// routine see: m_pc, m_codeLength (the code size), m_depth (script calls inside this frame),
// m_tries (the current call's try stack) and m_stackPosition (the current call frame's
// position, bytes from the top of the stack).
struct VMFrame : TVMErrorContext
{
    VMFrame* m_previous = nullptr;
    uint8_t* m_stack = nullptr;  // the stack block's lowest byte
    int32_t m_stackSize = 0;     // 32768, plus 16384 for each growth
    bool m_stackPooled = true;
    int32_t m_localsProvided = 0;
    ZVObjectBase* m_locals = nullptr;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
    RValue* m_args = nullptr;
    int32_t m_argCount = 0;
    const uint8_t* m_code = nullptr;
    VMCallFrame* m_callFrame = nullptr;
    VMBuffer* m_buffer = nullptr;
    CCode* m_entry = nullptr;  // the running code entry
    const char* m_codeName = nullptr;
    const char* m_text = "";
    int32_t m_codeIndex = 0;
    const TLineTable* m_lines = nullptr;
    int32_t m_nextIndex = 0;
    int32_t m_currentOffset = 0;
    VMHandler* m_handlers = nullptr;
    int32_t* m_offsetMap = nullptr;
    const TVMDecoded* m_decoded = nullptr;  // the running buffer's decoded operations
    std::vector<TVMWithRecord> m_with;
    // A call made by the fast loop keeps its locals on the stack, just above its record
    // (VMCallFrame::m_localsOnStack), while they hold nothing but plain values (reals, int32s,
    // int64s, bools) and nothing else needs them: m_locals is null and m_localsProvided 0 then,
    // as for locals still to be made, and whatever needs the locals object makes it from them
    // (VM_MakeFrameLocals).

    uint8_t* Top() const { return m_stack + m_stackSize; }
    int64_t PosOf(const void* p) const { return Top() - static_cast<const uint8_t*>(p); }
    uint8_t* AtPos(int64_t pos) const { return Top() - pos; }
};
// The locals object of the frame's current call. A call that was given none has its own made
// when something first needs it (m_locals null, m_localsProvided 0 until then): this makes it,
// holding the values of the locals kept on the stack.
ZVObjectBase* VM_MakeFrameLocals(VMFrame* frame);
// The locals object of the current call as a view of it sees it: the one made, or, for locals
// kept on the stack that have been written, one made from them; else null (none made yet).
ZVObjectBase* VM_LocalsIfMade(VMFrame* frame);
// The same for the caller whose state record holds (a record of the frame).
ZVObjectBase* VM_CallerLocalsIfMade(VMFrame* frame, VMCallFrame* record);
inline ZVObjectBase* VM_FrameLocals(VMFrame* frame)
{
    return frame->m_locals ? frame->m_locals : VM_MakeFrameLocals(frame);
}
// The frame running now (null when no bytecode runs); error reports read it.
extern VMFrame* g_vmCurrentFrame;

// Clears the guard of the current call's record (see VMCallFrame).
inline void VM_ClearCallGuard(VMFrame* f)
{
    if (f->m_callFrame) std::memset(f->m_callFrame->m_guard, 0, sizeof f->m_callFrame->m_guard);
}

// Ends the running code: pc at the end, the next handler from the map.
inline void VM_EndCode(VMFrame* f)
{
    f->m_pc = f->m_codeLength;
    f->m_nextIndex = f->m_offsetMap ? f->m_offsetMap[f->m_codeLength / 4] : 0;
}
// Moves pc to a byte offset and the next handler with it.
inline void VM_Jump(VMFrame* f, int32_t pc)
{
    if (pc < 0 || pc >= f->m_codeLength) {
        VM_EndCode(f);
        return;
    }
    f->m_pc = pc;
    f->m_nextIndex = f->m_offsetMap[pc / 4];
}

// Calls script number index with argc values at args (on the stack, argument 0 lowest) inside
// the frame: pushes the call record, switches to the callee's code and gives it a new locals
// object unless its code asks for none. Returns the new stack pointer.
uint8_t* VM_CallScript(int32_t index, int argc, uint8_t* args, VMFrame* frame);
// Calls built-in id with the argc values on the stack at sp (argument 0 at sp) for the frame's
// self and other: the result replaces the arguments, which are released (while an exception
// is pending they stay, and sp is returned). Returns the new stack pointer.
uint8_t* VM_CallBuiltinOnStack(VMFrame* frame, uint8_t* sp, int32_t id, int argc);
// Returns from the current script call: the caller's state back, the callee's locals and
// arguments released. Returns the stack position just past the callee's arguments.
uint8_t* VM_PopCallFrame(VMFrame* frame);
// Forgets the with-records no longer on the stack: made deeper than the call depth, or below
// a stack position the frame has gone back to (their blocks are freed).
void VM_DropWithRecords(VMFrame* frame, int64_t abovePos);
// Room kept below the stack pointer before every instruction. One instruction pushes at most
// a dup of 256 values or a call record, so no push can cross the block's start.
constexpr size_t kVMStackLowWater = 256 * 16 + 1024;
// Makes room below sp: the stack moves to a bigger block when fewer than need bytes are left
// below it. Returns the (possibly moved) sp.
uint8_t* VM_EnsureStack(VMFrame* frame, uint8_t* sp, size_t need);

// The 32 handlers by index; the builder picks from it (and the loop, for patched words).
extern VMHandler g_vmHandlerTable[32];
// The handlers of each family.
uint8_t* DoPush(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushI(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPop(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranch(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranchTrue(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranchFalse(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
// Handlers 7 to 21 (conversions, arithmetic, bitwise, comparisons).
uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
// conv of an int32 item to a value (typed, bits 16-23 0x52): the table builder's pick for it.
uint8_t* DoConvIntToValueFast(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

// Reads the stack item of a type at position as a value (d and f reals, i int32, l int64,
// b bool, v the value itself, s a string taking the item's reference, others undefined and
// no bytes); returns the position past it.
uint8_t* RValue_ReadTyped(RValue* out, int type, uint8_t* position);

// The check every bytecode entry passes when the CODE chunk is read: every instruction and
// operand inside the entry, branch targets on an instruction start or the end, string indices
// inside their table, dup and rotation immediates bounded. False with the reason (naming
// the byte offset) for the first fault.
bool VM_ValidateCode(const uint8_t* code, uint32_t size, uint32_t stringCount, std::string& why);

// The instructions of code (count of them, in size bytes, with the handler table's offset map
// and starts) that take more off the stack than it holds when run from start: one byte per
// instruction, nonzero where it takes an item the stack does not hold, or one of another size
// than its type's. Only what every way into an instruction agrees on counts, so code whose
// stack cannot be followed (variable reads through popped scopes, dup, with-blocks, calls of
// a value) is taken to hold what it takes.
std::vector<uint8_t> VM_FindStackFaults(const uint8_t* code, int32_t size, int32_t count,
                                        const int32_t* offsetMap, const uint8_t* starts, int32_t start);
// Reports that the instruction at pc takes more than the stack holds (the execution error the
// code stops with).
void VM_StackUnderflow(VMFrame* frame, int32_t pc);

// The number of branches taken so far (window messages are pumped every 4,096).
extern uint32_t g_vmBranchCount;
// Tests, fuzzing and the debugger's expressions only: once about this many more branches have
// been taken (counted at each pump), every running code ends with an error as soon as it
// branches, until the bound is set again; a negative count (the start value) sets no bound.
// Main thread.
void VM_SetBranchBoundForTest(int64_t branches);
