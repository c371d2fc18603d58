#pragma once

#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Profiler.h"
#include "Files/Script/Script_Main.h"
#include "Main/Quillborn_Settings.h"

#include <cstdint>
#include <cstring>

// A script call inside a running frame and the return from it: the call record pushed in place
// on the value stack and the frame switched to the callee's code, then everything put back.
// The interpreter's call instruction, its fast loop and the returns share these; the rare
// parts (tracing, the stack's growth, arguments objects, try records) are out of line.

// A record's stack position when there is none.
constexpr int64_t kVMCallNoPosition = INT64_MIN;
// The flags of a code entry (the top bits of its argument word): the body reads its arguments
// object; it keeps its locals object alive after it returns; it runs in its caller's locals.
constexpr uint8_t kVMCodeFlagArguments = 1;
constexpr uint8_t kVMCodeFlagKeepLocals = 2;
constexpr uint8_t kVMCodeFlagNoLocals = 4;
// Profiler section kinds: a built-in call, a code entry.
constexpr int kVMSectionBuiltin = 0;
constexpr int kVMSectionCode = 1;

// While the collector is on, the first slot of a call's locals object refers to the call's
// arguments object (an object value of null when there is none).
void VM_StoreArgumentsSlot(ZVObjectBase* locals, ZVObjectBase* argumentsObject);
inline void VM_SetArgumentsSlot(ZVObjectBase* locals, ZVObjectBase* argumentsObject)
{
    if (locals && g_loader.gcOn) VM_StoreArgumentsSlot(locals, argumentsObject);
}
// The "-trace" line of a script call.
void VM_TraceCall(const CCode* code);

[[gnu::always_inline]] inline bool VM_InStack(const VMFrame* f, const void* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p), lo = reinterpret_cast<uintptr_t>(f->m_stack);
    return a >= lo && a <= lo + uint32_t(f->m_stackSize);
}

// Makes code, whose handler table is built, the frame's running code.
[[gnu::always_inline]] inline void VM_EnterBuiltCode(VMFrame* f, CCode* code)
{
    VMBuffer* buffer = code->m_bytecode;
    f->m_entry = code;
    f->m_buffer = buffer;
    f->m_code = buffer->m_words;
    f->m_codeLength = buffer->m_size > 0 ? buffer->m_size : 0;
    f->m_handlers = buffer->m_handlers;
    f->m_offsetMap = buffer->m_offsetMap;
    f->m_decoded = &buffer->m_decoded;
    f->m_codeName = code->m_name;
    f->m_codeIndex = code->m_index;
    f->m_lines = code->m_lines;
    f->m_text = code->m_text ? code->m_text : "";
}

// Makes code the frame's running code.
[[gnu::always_inline]] inline void VM_EnterCode(VMFrame* f, CCode* code)
{
    if (!code->m_bytecode->m_handlers) [[unlikely]]
        code->m_bytecode->BuildHandlerTable();
    VM_EnterBuiltCode(f, code);
}

// Calls code with argc values at args (argument 0 lowest) inside the frame: pushes the record,
// switches to the callee's code and gives it locals (the ones given; else its own, made when
// first needed, unless an arguments object must go into them now; none when its code shares
// its caller's). Returns the new stack pointer (the record), or args with the frame aborted
// when the stack cannot grow.
[[gnu::always_inline]] inline uint8_t* VM_PushCall(CCode* code, int argc, uint8_t* args, VMFrame* f,
                                                   ZVObjectBase* locals, ZVObjectBase* argumentsObject)
{
    if (g_runnerSettings.traceFlag) [[unlikely]]
        VM_TraceCall(code);
    const uint8_t flags = code->m_argumentFlags;
    // Code that asks for no locals object shares its caller's, which must then exist.
    if (!locals && (flags & kVMCodeFlagNoLocals)) VM_FrameLocals(f);
    if (size_t(args - f->m_stack) < sizeof(VMCallFrame) + kVMStackLowWater) [[unlikely]] {
        args = VM_EnsureStack(f, args, sizeof(VMCallFrame) + kVMStackLowWater);
        if (f->m_aborted) return args;
    }
    const uint8_t* top = f->Top();
    const int64_t argsEndPos = (top - args) - 16 * int64_t(argc);
    // The callee reads its arguments as values in place: they are moved to an 8-byte boundary.
    if (reinterpret_cast<uintptr_t>(args) & 7) {
        std::memmove(args - 4, args, 16 * size_t(argc));
        args -= 4;
    }
    auto* record = reinterpret_cast<VMCallFrame*>((reinterpret_cast<uintptr_t>(args) - sizeof(VMCallFrame)) &
                                                  ~uintptr_t(7));
    record->m_pc = f->m_pc;
    record->m_nextIndex = f->m_nextIndex;
    record->m_argCount = g_scriptArguments.m_count;
    record->m_callFramePos = f->m_callFrame ? top - reinterpret_cast<const uint8_t*>(f->m_callFrame) : -1;
    record->m_self = f->m_self;
    record->m_other = f->m_other;
    record->m_buffer = f->m_buffer;
    record->m_tries = f->m_tries;
    record->m_localsProvided = f->m_localsProvided;
    record->m_locals = f->m_locals;
    const RValue* callerArgs = g_scriptArguments.m_values;
    record->m_argPos = callerArgs && VM_InStack(f, callerArgs)
                           ? top - reinterpret_cast<const uint8_t*>(callerArgs)
                           : kVMCallNoPosition;
    record->m_argsEndPos = argsEndPos;
    record->m_code = f->m_entry;
    record->m_localsOnStack = 0;
    record->m_calleeArgCount = argc;
    f->m_tries = nullptr;
    f->m_callFrame = record;
    f->m_stackPosition = int32_t(top - reinterpret_cast<const uint8_t*>(record));
    g_scriptArguments.m_values = argc ? reinterpret_cast<RValue*>(args) : nullptr;
    g_scriptArguments.m_count = argc;
    // Given locals belong to the caller.
    if (locals) {
        f->m_locals = locals;
        f->m_localsProvided = 1;
        VM_SetArgumentsSlot(locals, argumentsObject);
    } else if (!(flags & kVMCodeFlagNoLocals)) {
        f->m_locals = nullptr;
        f->m_localsProvided = 0;
        if (argumentsObject) [[unlikely]] {
            f->m_locals = VM_CreateLocalsObject(code->m_localsCount);
            VM_SetArgumentsSlot(f->m_locals, argumentsObject);
        }
    } else {
        f->m_localsProvided = 1;
    }
    // A call of the running code (recursion) finds the frame's code fields set for it already.
    if (code != f->m_entry) VM_EnterCode(f, code);
    VM_Jump(f, code->m_bytecode->m_start);
    ++f->m_depth;
    record->m_profiled = g_profilerActive;
    if (g_profilerActive) [[unlikely]]
        Profiler::EnterSection(kVMSectionCode, code->m_index);
    return reinterpret_cast<uint8_t*>(record);
}

// The rare parts of a return: with-records, the callee's own locals, try records.
void VM_PopCallRare(VMFrame* f);

// Returns from the current script call (see VM_PopCallFrame).
[[gnu::always_inline]] inline uint8_t* VM_PopCall(VMFrame* f)
{
    VMCallFrame* r = f->m_callFrame;
    if (f->m_depth <= 0 || !r) return reinterpret_cast<uint8_t*>(r);
    --f->m_depth;
    // Only the section the call opened: the profiler may have started or stopped since.
    if (r->m_profiled) [[unlikely]]
        Profiler::LeaveSection();
    if (!f->m_with.empty()) [[unlikely]]
        VM_DropWithRecords(f, INT64_MAX);
    if (!r->m_buffer) return reinterpret_cast<uint8_t*>(r + 1);
    if ((!f->m_localsProvided && f->m_locals) || f->m_tries) VM_PopCallRare(f);
    if (RValue* values = g_scriptArguments.m_values)
        for (int i = 0, n = g_scriptArguments.m_count; i < n; ++i) RValue_SetUndefined(&values[i]);
    uint8_t* end = f->AtPos(r->m_argsEndPos);
    f->m_locals = r->m_locals;
    f->m_localsProvided = r->m_localsProvided;
    f->m_self = r->m_self;
    f->m_other = r->m_other;
    f->m_tries = r->m_tries;
    g_scriptArguments.m_values =
        r->m_argPos == kVMCallNoPosition ? nullptr : reinterpret_cast<RValue*>(f->AtPos(r->m_argPos));
    g_scriptArguments.m_count = r->m_argCount;
    // A return into the same code (recursion) finds its code fields set already: they are
    // the running entry's (its name, index and lines among them).
    if (r->m_code != f->m_entry) VM_EnterCode(f, r->m_code);
    f->m_pc = r->m_pc;
    f->m_nextIndex =
        f->m_pc < f->m_codeLength ? f->m_offsetMap[f->m_pc / 4] : f->m_offsetMap[f->m_codeLength / 4];
    f->m_callFrame =
        r->m_callFramePos >= 0 ? reinterpret_cast<VMCallFrame*>(f->AtPos(r->m_callFramePos)) : nullptr;
    f->m_stackPosition = f->m_callFrame ? int32_t(f->PosOf(f->m_callFrame)) : 0;
    return end;
}
