#pragma once

#include <cstdint>

struct RValue;
class ZVObjectBase;

// Routines the bytecode interpreter and the remote debugger share with the script runtime.

// Stack bytes of an interpreter data type: 0 and 3 take 8, 5 takes 16, the others up to 6
// take 4, types above 6 take 0.
int VM_TypeStackSize(int type);

// What the error routine needs of the interpreter's context.
// TODO(interpreter issue): the interpreter's context record replaces this.
struct TVMErrorContext
{
    int32_t m_pc;
    int32_t m_codeLength;
};
// Marks that a script error occurred. While errors are muted the current code ends at once
// and nothing is reported; otherwise the text (at most 1023 bytes) is reported as a fatal
// error, then the game ends (a relaunch is pending) or the process exits with -1.
void VM_Error(TVMErrorContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A returning frame's own locals object: out of the remembered sets and freed.
void VM_FreeFrameLocals(ZVObjectBase* locals);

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
void VM_AddBreakpoint(const uint32_t* address, uint32_t conditionLength, const uint8_t* condition);
void VM_ClearBreakpointTable();
const TVMBreakpoint& VM_Breakpoint(int i);

