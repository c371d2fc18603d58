#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_VMDecode.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMFrame.h"
#include "Files/Code/Code_VMMember.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_VMRun.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/javascript/Javascript.h"
#include "Main/Quillborn.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

VMFrame* g_vmCurrentFrame = nullptr;
uint32_t g_vmBranchCount = 0;

namespace {
int64_t VMExec_branchBound = -1;  // branches left before running code is stopped; -1: no bound
int32_t VMExec_nesting = 0;       // VM_ExecuteCode runs in progress
uintptr_t VMExec_outerFrame = 0;  // the native frame of the outermost run in progress

struct TVMExecNesting
{
    TVMExecNesting() { ++VMExec_nesting; }
    ~TVMExecNesting() { --VMExec_nesting; }
    TVMExecNesting(const TVMExecNesting&) = delete;
    TVMExecNesting& operator=(const TVMExecNesting&) = delete;
};
constexpr int32_t kVMExec_CellSize = 32768;
constexpr int32_t kVMExec_Growth = 16384;
// A script that recurses without end stops here instead of taking all memory.
constexpr int32_t kVMExec_MaxStack = 16 * 1024 * 1024;
// Runs of the interpreter inside one another: code that re-enters it through a built-in (an
// accessor, an array's forEach, script_execute) nests on the native stack, which these bound:
// the number of runs, and the native stack they may take below the outermost one (a build
// with large frames reaches it first).
constexpr int32_t kVMExec_MaxNesting = 256;
constexpr uintptr_t kVMExec_MaxNativeStack = 4u << 20;
constexpr int32_t kVMExec_ScriptExecuteId = 499999;
// The flags of the first locals slot that holds the call's arguments object.
constexpr uint32_t kVMExec_ArgumentsSlotFlags = 5;

uint8_t* VMExec_CallCode(CCode* code, int argc, uint8_t* args, VMFrame* f, ZVObjectBase* locals,
                         ZVObjectBase* argumentsObject);

// The arguments object of a call of function with argc values at args (on the stack).
ZVObjectBase* VMExec_NewArgumentsObject(ZVObjectBase* function, const uint8_t* args, int argc)
{
    // Values on the stack are only 4-byte aligned: the object is made from an aligned copy.
    std::vector<RValue> values(static_cast<size_t>(argc));
    if (argc) std::memcpy(static_cast<void*>(values.data()), args, 16 * size_t(argc));
    RValue object;
    RValue_InitUnset(&object);
    JS_CreateArgumentsObject(&object, function, argc, values.data(), false);
    return object.Kind() == VALUE_OBJECT ? object.m_obj : nullptr;
}

CBucket<32768, 1048576, false>& VMExec_Bucket()
{
    static CBucket<32768, 1048576, false> bucket;
    return bucket;
}

uint8_t* VMExec_NewBlock(int32_t size, bool& pooled)
{
    pooled = size == kVMExec_CellSize;
    if (pooled) return static_cast<uint8_t*>(VMExec_Bucket().Alloc(false));
    return static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), "Files\\Code\\VMStack", __LINE__, false));
}

void VMExec_FreeBlock(uint8_t* block, bool pooled)
{
    if (pooled && VMExec_Bucket().Free(block)) return;
    MemoryManager::Free(block);
}

// The exception search leaves call frames through the context part.
void VMExec_SearchPop(TVMErrorContext* context)
{
    VM_PopCallFrame(static_cast<VMFrame*>(context));
}

// Every so many branches the window's messages are pumped. A quit taken there, or earlier in
// the frame, ends the code at once, however long it would loop: the game then ends through its
// normal shutdown. Such an end is no error. Where a bound on branches is set, reaching it ends
// the code with an error.
void VMExec_CountBranch(VMFrame* f)
{
    if ((++g_vmBranchCount & 0xFFF) != 0) return;
    Runner_ProcessMessages();
    Debug_TickFromCode();
    if (Runner_QuitCutsCode()) {
        f->m_pc = f->m_codeLength;
        f->m_aborted = f->m_quitCut = true;
        return;
    }
    if (VMExec_branchBound < 0) return;
    VMExec_branchBound = std::max<int64_t>(VMExec_branchBound - 0x1000, 0);
    if (VMExec_branchBound == 0 && g_vmCurrentFrame)
        VM_Error(g_vmCurrentFrame, "Execution Error - the branch bound was reached in %s",
                 g_vmCurrentFrame->m_codeName ? g_vmCurrentFrame->m_codeName : "<unknown>");
}

// The value of a typed item at sp as a 16-byte value (the item's references move into it).
RValue VMExec_TakeTyped(int type, uint8_t*& sp)
{
    RValue v;
    v.m_i64 = 0;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    switch (type) {
        case VM_TYPE_DOUBLE:
            v.m_real = VM_Load<double>(sp);
            sp += 8;
            break;
        case VM_TYPE_FLOAT:
            v.m_real = VM_Load<float>(sp);
            sp += 4;
            break;
        case VM_TYPE_INT:
            v.m_real = VM_Load<int32_t>(sp);
            sp += 4;
            break;
        case VM_TYPE_LONG:
            v.m_real = double(VM_Load<int64_t>(sp));
            sp += 8;
            break;
        case VM_TYPE_BOOL:
            v.m_real = VM_Load<int32_t>(sp) != 0 ? 1.0 : 0.0;
            v.m_kind = VALUE_BOOL;
            sp += 4;
            break;
        case VM_TYPE_VARIABLE:
            v = VM_Load<RValue>(sp);
            sp += 16;
            break;
        case VM_TYPE_STRING:
            RValue_AdoptString(&v, VM_StringHandleTake(VM_Load<uint32_t>(sp)));
            sp += 4;
            break;
        default:
            v.m_kind = VALUE_UNDEFINED;
            break;
    }
    return v;
}

void VMExec_ReleaseItems(uint8_t* at, int count)
{
    for (int i = 0; i < count; ++i) {
        RValue v = VM_Load<RValue>(at + 16 * i);
        RValue_Free(&v);
    }
}

// Leaves every script call still running inside the frame (an error or an unwinding).
void VMExec_LeaveCalls(VMFrame* f)
{
    while (f->m_depth > 0) VM_PopCallFrame(f);
}

}  // namespace

uint8_t* VM_CallBuiltinOnStack(VMFrame* f, uint8_t* sp, int32_t id, int argc)
{
    // Built-ins read their arguments as values in place, so they must be aligned: arguments on a
    // 4-byte boundary move 4 bytes down for the call (the room below the stack is free).
    const bool shifted = (reinterpret_cast<uintptr_t>(sp) & 7) != 0;
    uint8_t* at = shifted ? sp - 4 : sp;
    if (shifted && argc) std::memmove(at, sp, 16 * size_t(argc));
    StackTraceFrame trace{g_stackTraceHead, id >= 0 && id < g_builtinCount ? g_builtinTable[id].m_name : "",
                          -1};
    g_stackTraceHead = &trace;
    VMFrame* current = g_vmCurrentFrame;
    RValue result;
    result.m_i64 = 0;
    result.m_flags = 0;
    result.m_kind = VALUE_UNDEFINED;
    const bool profiled = g_profilerActive;
    if (profiled) Profiler::EnterSection(kVMSectionBuiltin, id);
    Code_Function_Call(f->m_self, f->m_other, &result, argc, id, reinterpret_cast<RValue*>(at));
    if (profiled) Profiler::LeaveSection();
    g_vmCurrentFrame = current;
    g_stackTraceHead = trace.m_previous;
    if (JS_IsUnwinding()) {
        // The arguments stay for the unwinding, where they were.
        if (shifted && argc) std::memmove(sp, at, 16 * size_t(argc));
        RValue_Free(&result);
        return sp;
    }
    VMExec_ReleaseItems(at, argc);
    uint8_t* out = sp + 16 * argc - 16;
    VM_Store(out, result);
    return out;
}

namespace {
uint8_t* VMExec_CallExtension(VMFrame* f, uint8_t* sp, int32_t id, int argc)
{
    std::vector<RValue> values(static_cast<size_t>(argc));
    std::vector<RValue*> pointers(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        values[size_t(i)] = VM_Load<RValue>(sp + 16 * i);
        pointers[size_t(i)] = &values[size_t(i)];
    }
    RValue result;
    result.m_i64 = 0;
    result.m_flags = 0;
    result.m_kind = VALUE_UNDEFINED;
    VM_CallExtensionFunction(f->m_self, f->m_other, &result, argc, id, argc ? pointers.data() : nullptr);
    VMExec_ReleaseItems(sp, argc);
    uint8_t* at = sp + 16 * argc - 16;
    VM_Store(at, result);
    return at;
}

// The self of call.v: a bound self, else the value below the callee as an object (through
// ToObject for anything else). Null, with the error reported, when it converts to none.
CInstance* VMExec_CallSelf(VMFrame* f, const CScriptRef* function, const RValue& selfValue)
{
    if (function->m_boundSelf.Kind() == VALUE_OBJECT && function->m_boundSelf.m_obj)
        return VM_ObjectAsSelf(function->m_boundSelf.m_obj);
    if (ZVObjectBase* object = VM_ObjectOfValue(selfValue)) return VM_ObjectAsSelf(object);
    RValue converted;
    RValue_InitUnset(&converted);
    if (F_JS_ToObject(&converted, &selfValue) == kJSDone && converted.Kind() == VALUE_OBJECT &&
        converted.m_obj)
        return VM_ObjectAsSelf(converted.m_obj);  // a new object the collector keeps
    RValue_Free(&converted);
    VM_Error(f, "could not convert rvalue of kind=%d to object", int(selfValue.Kind()));
    return nullptr;
}

// Puts a bound function's own arguments in front of the call's: they take the places below
// argument 0. Returns the new argument 0 (the stack may have moved), count updated.
uint8_t* VMExec_InsertBound(VMFrame* f, const CScriptRef* function, uint8_t* args, int& argc)
{
    if (function->m_boundSelf.Kind() != VALUE_OBJECT) return args;
    const RValue* list = JS_OwnNamedSlot(const_cast<CScriptRef*>(function), "[[BoundArgs]]", false);
    ZVObjectBase* store = list && list->Kind() == VALUE_OBJECT ? JS_ElementStore(list->m_obj) : nullptr;
    const uint32_t n = store ? JS_StoreLength(store) : 0;
    if (n == 0) return args;
    const int64_t argsPos = f->PosOf(args);
    args = VM_EnsureStack(f, args, 16 * size_t(n) + sizeof(VMCallFrame) + kVMStackLowWater);
    if (f->m_aborted) return args;
    args = f->AtPos(argsPos) - 16 * int64_t(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Assigned, not copy-constructed: a stack cell never becomes an array's owner.
        RValue copy;
        RValue_InitUnset(&copy);
        const RValue* v = JS_StoreElement(store, i);
        if (v->Kind() == VALUE_UNSET)
            RValue_SetUndefined(&copy);
        else
            RValue::Assign(&copy, v);
        copy.m_flags = 0;
        VM_Store(args + 16 * size_t(i), copy);
    }
    argc += int(n);
    return args;
}

// Pads a script function's arguments with undefined values up to its declared "length".
uint8_t* VMExec_PadToLength(VMFrame* f, CScriptRef* function, uint8_t* args, int& argc)
{
    const int length = JS_FunctionLength(function);
    if (length <= argc) return args;
    const int64_t endPos = f->PosOf(args + 16 * argc);
    args = VM_EnsureStack(f, args, 16 * size_t(length) + sizeof(VMCallFrame) + kVMStackLowWater);
    if (f->m_aborted) return args;
    uint8_t* start = f->AtPos(endPos) - 16 * length;
    std::memmove(start, args, 16 * size_t(argc));
    for (int i = argc; i < length; ++i) {
        RValue undefined{};
        RValue_SetUndefined(&undefined);
        VM_Store(start + 16 * i, undefined);
    }
    argc = length;
    return start;
}

// The code a script function runs: its own, its script's, or that of the script it names.
CCode* VMExec_FunctionCode(const CScriptRef* function, bool& isScript)
{
    const int32_t index = function->m_functionId - kFunctionIdScriptBase;
    const bool named = index >= 0 && function->m_functionId <= kFunctionIdExtensionBase;
    isScript = function->m_code || function->m_script || named;
    if (function->m_code) return function->m_code;
    if (function->m_script) return function->m_script->GetCode();
    const CScript* script = named ? Script_Data(index) : nullptr;
    return script ? script->GetCode() : nullptr;
}

// call.v: the function value on top, the self value below it, then the arguments.
uint8_t* VMExec_CallValue(VMFrame* f, uint8_t* sp, int argc)
{
    if (32 + 16 * size_t(argc) > size_t(reinterpret_cast<uint8_t*>(f->m_callFrame) - sp)) {
        VM_Error(f, "DoCall :: argument count %d is more than the stack holds", argc);
        return sp;
    }
    RValue callee = VM_Load<RValue>(sp), selfValue = VM_Load<RValue>(sp + 16);
    ZVObjectBase* object = callee.Kind() == VALUE_OBJECT ? callee.m_obj : nullptr;
    if (!JS_IsFunctionObject(object)) {
        if (Misc_IgnoreBadRefs()) {
            RValue_Free(&callee);
            return sp + 16;
        }
        if (callee.Kind() == VALUE_UNSET)
            JS_ThrowReferenceError("Invalid callv target");
        else
            JS_ThrowTypeError("Invalid callv target #2");
        return sp;
    }
    auto* function = static_cast<CScriptRef*>(object);
    CInstance* newSelf = VMExec_CallSelf(f, function, selfValue);
    if (!newSelf) return sp;
    // Released here; the cells stay on the stack unset until the call replaces them, so that
    // an error or an exception that unwinds the stack does not release them again.
    RValue_Free(&callee);
    RValue_Free(&selfValue);
    RValue unset;
    RValue_InitUnset(&unset);
    VM_Store(sp, unset);
    VM_Store(sp + 16, unset);
    uint8_t* args = VMExec_InsertBound(f, function, sp + 32, argc);
    if (f->m_aborted) return args;
    bool isScript = false;
    CCode* code = VMExec_FunctionCode(function, isScript);
    if (isScript) {
        args = VMExec_PadToLength(f, function, args, argc);
        if (f->m_aborted) return args;
        if (!code || !code->m_bytecode) {
            VM_Error(f, "call to non-existent script\n");
            return args;
        }
        const uint8_t flags = code->m_argumentFlags;
        ZVObjectBase* locals = nullptr;
        if (!(flags & kVMCodeFlagNoLocals)) {
            locals = VM_CreateLocalsObject(code->m_localsCount);
            // A closure's locals see the scope it was made in.
            if (function->m_scope.Kind() == VALUE_OBJECT && function->m_scope.m_obj) {
                locals->m_outer = function->m_scope.m_obj;
                GC_WriteBarrier(locals, locals->m_outer);
            }
        }
        ZVObjectBase* argumentsObject = nullptr;
        if (flags & kVMCodeFlagArguments) argumentsObject = VMExec_NewArgumentsObject(function, args, argc);
        uint8_t* top = VMExec_CallCode(code, argc, args, f, locals, argumentsObject);
        if (f->m_aborted) {
            if (locals && f->m_locals != locals) VM_FreeFrameLocals(locals);
            return top;
        }
        f->m_self = newSelf;
        // Code that keeps its locals alive leaves them to the collector.
        if (locals && !(flags & kVMCodeFlagKeepLocals)) f->m_localsProvided = 0;
        return top;
    }
    if (function->m_native) {
        std::vector<RValue> values(static_cast<size_t>(argc));
        if (argc) std::memcpy(static_cast<void*>(values.data()), args, 16 * size_t(argc));
        RValue result{};
        RValue_SetUndefined(&result);
        {
            CContextScope context(nullptr);
            function->m_native(result, newSelf, f->m_other, argc, values.data());
        }
        if (JS_IsUnwinding()) {
            RValue_Free(&result);
            return sp;
        }
        for (RValue& v : values) RValue_Free(&v);
        uint8_t* at = args + 16 * argc - 16;
        VM_Store(at, result);
        return at;
    }
    JS_ThrowTypeError("Invalid callv target #1");
    return sp;
}

// A script call inside the frame (argument 0 at args).
uint8_t* VMExec_CallCode(CCode* code, int argc, uint8_t* args, VMFrame* f, ZVObjectBase* locals,
                         ZVObjectBase* argumentsObject)
{
    return VM_PushCall(code, argc, args, f, locals, argumentsObject);
}

// The word loop: runs each instruction from its word, so that break words written over the
// code take effect and the debugger's step check comes before each, until the code of depth 0
// ends, returning into callers as their code ends. Once the debugger no longer watches the code
// that runs and the position starts an instruction, it stores the position and returns with
// fast set, for the fast loop to go on.
uint8_t* VMExec_RunWords(VMFrame* f, uint8_t* sp, bool& fast)
{
    fast = false;
    for (;;) {
        TVMPosition at{f->m_pc, f->m_nextIndex, f->m_currentOffset};
        TVMCodeView view = VM_ViewOf(f);
        while (at.pc < view.m_codeLength) {
            if (!view.m_watched && f->m_decoded->pcs[at.next] == at.pc) [[unlikely]] {
                VM_StorePosition(f, at);
                fast = true;
                return sp;
            }
            if (size_t(sp - view.m_stack) < kVMStackLowWater) {
                VM_StorePosition(f, at);
                sp = VM_EnsureStack(f, sp, kVMStackLowWater);
                view = VM_ViewOf(f);
                if (f->m_aborted) break;
            }
            const int32_t pc = at.pc;
            uint32_t word = VM_Load<uint32_t>(view.m_code + pc);
            // A step or a pause of the debugger ends before this instruction: the step word
            // stops and then runs the instruction itself.
            if (view.m_watched && VM_StepStops(f, pc)) [[unlikely]]
                word = kVMStepWord;
            const int32_t end = pc + VM_InstructionLength(word);
            // A jump into the middle of an instruction (a script's own try target) must not
            // read an operand past the code.
            if (end > view.m_codeLength || pc < 0) {
                VM_StorePosition(f, {end, at.next, pc});
                VM_Error(f, "Execution Error - instruction at %d runs past the end of %s", pc,
                         f->m_codeName ? f->m_codeName : "<unknown>");
                break;
            }
            const uint8_t* operand = view.m_code + pc + 4;
            at.current = pc;
            // An instruction found to take more than the stack holds stops the code before it
            // runs (unless a break word stands on it: that runs first).
            if (f->m_decoded->ops[at.next].code == VMOP_STACK_FAULT && VM_WordHandler(word) != VM_OP_BREAK)
                [[unlikely]] {
                VM_StorePosition(f, {end, at.next + 1, pc});
                VM_StackUnderflow(f, pc);
                break;
            }
            // The built handlers follow the words, and break words written over the code are
            // dispatched by the word: so the word's own operation is the one to run either way.
            const TVMStep step = VM_PlainStep(word, sp, operand, &view, at, end);
            if (step == VM_STEP_PUSHED) continue;
            if (step == VM_STEP_HANDLER) {
                VM_StorePosition(f, {end, at.next + 1, pc});
                VMHandler handler = f->m_handlers[at.next];
                if (view.m_watched) [[unlikely]]
                    handler = g_vmHandlerTable[VM_WordHandler(word)];
                sp = handler(word, sp, operand, f);
                view = VM_ViewOf(f);
                if (f->m_aborted) break;
                if (JS_IsUnwinding()) [[unlikely]] {
                    RValue exception;
                    if (!JS_ResumeAtHandler(f, &exception)) {
                        VMExec_LeaveCalls(f);
                        return sp;
                    }
                    VM_DropWithRecords(f, f->m_stackPosition);
                    sp = f->AtPos(f->m_stackPosition) - 16;
                    VM_Store(sp, exception);
                    VM_Jump(f, f->m_pc);
                    at = {f->m_pc, f->m_nextIndex, f->m_currentOffset};
                    view = VM_ViewOf(f);
                    continue;
                }
                at = {f->m_pc, f->m_nextIndex, f->m_currentOffset};
            }
            // Mended: code that pops more than it pushed would read the call record and what
            // lies above the stack; it stops instead.
            if (sp > view.m_callFrame) [[unlikely]] {
                VM_StorePosition(f, at);
                VM_StackUnderflow(f, pc);
                break;
            }
        }
        if (!f->m_aborted) VM_StorePosition(f, at);
        if (f->m_aborted) {
            VMExec_LeaveCalls(f);
            return reinterpret_cast<uint8_t*>(f->m_callFrame);
        }
        if (f->m_depth == 0) return sp;
        sp = VM_PopCallFrame(f);
        sp = VM_PushRealValue(sp, 0.0);
    }
}

// Runs the frame's code to its end: in the fast loop, and in the word loop while the debugger
// watches the code that runs or the position is not an instruction's start.
uint8_t* VMExec_Run(VMFrame* f, uint8_t* sp)
{
    for (;;) {
        TVMRunEnd end = VM_RUN_DONE;
        sp = VM_RunDecoded(f, sp, end);
        if (end == VM_RUN_DONE) return sp;
        bool fast = false;
        sp = VMExec_RunWords(f, sp, fast);
        if (!fast) return sp;
    }
}
}  // namespace

void VM_SetBranchBoundForTest(int64_t branches)
{
    VMExec_branchBound = branches < 0 ? -1 : std::max<int64_t>(branches, 1);
}

uint8_t* VM_EnsureStack(VMFrame* f, uint8_t* sp, size_t need)
{
    if (size_t(sp - f->m_stack) >= need) return sp;
    const int64_t used = f->PosOf(sp);
    // The stack grows by half its size (at least 16 KiB) so that deep recursion copies it
    // a few times rather than once per 16 KiB.
    int64_t size = f->m_stackSize +
                   std::max<int64_t>(kVMExec_Growth, f->m_stackSize / 2 / kVMExec_Growth * kVMExec_Growth);
    while (size < used + int64_t(need)) size += kVMExec_Growth;
    if (size > kVMExec_MaxStack) {
        VM_Error(f, "Stack overflow detected - %s", f->m_codeName ? f->m_codeName : "<unknown>");
        return sp;
    }
    bool pooled = false;
    uint8_t* block = VMExec_NewBlock(int32_t(size), pooled);
    std::memcpy(block + size - used, sp, size_t(used));
    // Pointers into the stack keep their distance from the top.
    const int64_t callFrame = f->PosOf(f->m_callFrame);
    const bool argsInside = VM_InStack(f, f->m_args);
    const int64_t args = f->PosOf(f->m_args);
    const bool bindingInside = g_scriptArguments.m_values && VM_InStack(f, g_scriptArguments.m_values);
    const int64_t binding = bindingInside ? f->PosOf(g_scriptArguments.m_values) : 0;
    VMExec_FreeBlock(f->m_stack, f->m_stackPooled);
    f->m_stack = block;
    f->m_stackSize = int32_t(size);
    f->m_stackPooled = pooled;
    f->m_callFrame = reinterpret_cast<VMCallFrame*>(f->AtPos(callFrame));
    if (argsInside) f->m_args = reinterpret_cast<RValue*>(f->AtPos(args));
    if (bindingInside) g_scriptArguments.m_values = reinterpret_cast<RValue*>(f->AtPos(binding));
    return f->AtPos(used);
}

uint8_t* VM_CallScript(int32_t index, int argc, uint8_t* args, VMFrame* f)
{
    CScript* script = Script_Data(index);
    CCode* code = script ? script->GetCode() : nullptr;
    if (!code || !code->m_bytecode) {
        VM_Error(f, "call to non-existent script\n");
        return args;
    }
    return VMExec_CallCode(code, argc, args, f, nullptr, nullptr);
}

uint8_t* VM_PopCallFrame(VMFrame* f)
{
    return VM_PopCall(f);
}

void VM_PopCallRare(VMFrame* f)
{
    if (!f->m_localsProvided) VM_FreeFrameLocals(f->m_locals);
    while (TVMTryRecord* t = f->m_tries) {
        f->m_tries = t->m_next;
        delete t;
    }
}

void VM_TraceCall(const CCode* code)
{
    g_debugConsole->Output("script call = %s\n", code->m_name ? code->m_name : "");
}

// Calls made inside the call reach its arguments through this slot.
void VM_StoreArgumentsSlot(ZVObjectBase* locals, ZVObjectBase* argumentsObject)
{
    CContextScope context(locals);
    RValue* slot = locals->GetSlot(0);
    RValue_Free(slot);
    slot->m_obj = argumentsObject;
    slot->m_flags = kVMExec_ArgumentsSlotFlags;
    slot->m_kind = VALUE_OBJECT;
    GC_WriteBarrier(locals, argumentsObject);
}

namespace {
// The locals object of a call whose locals are kept on the stack: made as the call's own, with
// their values.
ZVObjectBase* VMExec_LocalsFromStack(int32_t localsCount, const RValue* values, int32_t count)
{
    ZVObjectBase* locals = VM_CreateLocalsObject(localsCount);
    VM_SetArgumentsSlot(locals, nullptr);
    if (!values) return locals;
    for (int32_t i = 0; i < count; ++i) {
        RValue* slot = locals->m_slots && uint32_t(i) < locals->m_slotCapacity ? &locals->m_slots[i]
                                                                               : locals->GetSlot(i);
        // The values are plain, or the arguments slot as the object holds it already.
        if (slot) std::memcpy(static_cast<void*>(slot), &values[i], sizeof(RValue));
    }
    return locals;
}

// Whether a call has written any of its locals kept on the stack (each starts as it starts in a
// new locals object).
bool VMExec_StackLocalsWritten(const RValue* values, int32_t count)
{
    if (!values) return false;
    for (int32_t i = 0; i < count; ++i) {
        const RValue& v = values[i];
        const bool start = v.m_kind == VALUE_UNSET || (i == 0 && g_loader.gcOn && v.m_kind == VALUE_OBJECT &&
                                                       !v.m_obj && v.m_flags == kVMExec_ArgumentsSlotFlags);
        if (!start) return true;
    }
    return false;
}
}  // namespace

ZVObjectBase* VM_MakeFrameLocals(VMFrame* f)
{
    if (f->m_locals || f->m_localsProvided || !f->m_entry) return f->m_locals;
    VMCallFrame* own = f->m_callFrame;
    const bool onStack = own && own->m_localsOnStack > 0;
    f->m_locals = VMExec_LocalsFromStack(f->m_entry->m_localsCount, onStack ? own->StackLocals() : nullptr,
                                         onStack ? own->m_localsOnStack : 0);
    if (onStack) own->m_localsOnStack = 0;
    return f->m_locals;
}

ZVObjectBase* VM_LocalsIfMade(VMFrame* f)
{
    const VMCallFrame* own = f->m_callFrame;
    if (!f->m_locals && !f->m_localsProvided && f->m_entry && own && own->m_localsOnStack > 0 &&
        VMExec_StackLocalsWritten(own->StackLocals(), own->m_localsOnStack))
        return VM_MakeFrameLocals(f);
    return f->m_locals;
}

ZVObjectBase* VM_CallerLocalsIfMade(VMFrame* f, VMCallFrame* r)
{
    // The caller's own locals on the stack lie above the caller's own record.
    VMCallFrame* own =
        r->m_callFramePos >= 0 ? reinterpret_cast<VMCallFrame*>(f->AtPos(r->m_callFramePos)) : nullptr;
    if (r->m_locals || r->m_localsProvided || !r->m_code || !own || own->m_localsOnStack <= 0 ||
        !VMExec_StackLocalsWritten(own->StackLocals(), own->m_localsOnStack))
        return r->m_locals;
    // The caller owns it from now on, as it would had it made it itself.
    r->m_locals = VMExec_LocalsFromStack(r->m_code->m_localsCount, own->StackLocals(), own->m_localsOnStack);
    own->m_localsOnStack = 0;
    return r->m_locals;
}

bool VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc, RValue* args,
                    ZVObjectBase* locals, ZVObjectBase* argumentsObject)
{
    if (!code || !code->m_bytecode) return false;
    // Mended: re-entry without end overflowed the native stack and crashed the runner; it
    // now stops the code that made the call with the error a deep recursion gives.
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (VMExec_nesting == 0) VMExec_outerFrame = frame;
    if (VMExec_nesting >= kVMExec_MaxNesting ||
        (frame < VMExec_outerFrame && VMExec_outerFrame - frame > kVMExec_MaxNativeStack)) {
        VM_Error(g_vmCurrentFrame, "Stack overflow detected - %s", code->m_name ? code->m_name : "<unknown>");
        return false;
    }
    // Code whose run a reported error has stopped calls nothing more (a built-in that calls
    // back, such as an array's forEach, would otherwise go on calling for every element).
    if (g_vmCurrentFrame && g_vmCurrentFrame->m_aborted) return false;
    const TVMExecNesting nesting;
    if (argc < 0 || !args) argc = 0;
    if (g_runnerSettings.traceFlag) g_debugConsole->Output("script = %s\n", code->m_name ? code->m_name : "");
    VMFrame f;
    int32_t size = kVMExec_CellSize;
    const size_t need = 16 + 16 * size_t(argc) + sizeof(VMCallFrame) + 2 * kVMStackLowWater;
    while (size_t(size) < need) size += kVMExec_Growth;
    f.m_stack = VMExec_NewBlock(size, f.m_stackPooled);
    f.m_stackSize = size;
    uint8_t* argp = f.Top() - 16 - 16 * argc;
    for (int i = 0; i < argc; ++i) RValue::InitCopy(reinterpret_cast<RValue*>(argp + 16 * i), &args[i]);
    auto* record = reinterpret_cast<VMCallFrame*>((reinterpret_cast<uintptr_t>(argp) - sizeof(VMCallFrame)) &
                                                  ~uintptr_t(7));
    std::memset(static_cast<void*>(record), 0, sizeof(VMCallFrame));
    record->m_callFramePos = -1;
    record->m_argPos = kVMCallNoPosition;
    record->m_argsEndPos = 16;
    f.m_callFrame = record;
    f.m_stackPosition = int32_t(f.PosOf(record));
    f.m_args = reinterpret_cast<RValue*>(argp);
    f.m_argCount = argc;
    const TScriptArguments saved = g_scriptArguments;
    g_scriptArguments.m_values = argc ? f.m_args : nullptr;
    g_scriptArguments.m_count = argc;
    // Without given locals the run's own are made when first needed (VM_FrameLocals), unless an
    // arguments object must go into them now.
    f.m_locals = locals ? locals : argumentsObject ? VM_CreateLocalsObject(code->m_localsCount) : nullptr;
    f.m_localsProvided = locals ? 1 : 0;
    if (!locals && argumentsObject) VM_SetArgumentsSlot(f.m_locals, argumentsObject);
    f.m_self = self;
    f.m_other = other;
    VM_EnterCode(&f, code);
    VM_Jump(&f, code->m_bytecode->m_start);
    f.m_popCallFrame = VMExec_SearchPop;
    f.m_previous = g_vmCurrentFrame;
    g_vmCurrentFrame = &f;
    VM_PushContext(&f);
    uint8_t* sp = VMExec_Run(&f, reinterpret_cast<uint8_t*>(record));
    VM_PopContext(&f);
    VM_DropWithRecords(&f, -1);
    g_vmCurrentFrame = f.m_previous;
    // A reported error stops every run it is nested in, not just the innermost one.
    if (f.m_aborted && !g_errorSilence && f.m_previous) {
        f.m_previous->m_pc = f.m_previous->m_codeLength;
        f.m_previous->m_aborted = true;
    }
    g_scriptArguments = saved;
    uint8_t* base = reinterpret_cast<uint8_t*>(f.m_callFrame);
    if (result && sp && sp + 16 <= base) {
        RValue top = VM_Load<RValue>(sp);
        RValue_Free(result);
        *result = top;
        if (top.Kind() == VALUE_ARRAY && top.m_arr && top.m_arr->m_owner == reinterpret_cast<RValue*>(sp))
            top.m_arr->m_owner = result;
    }
    VMExec_ReleaseItems(reinterpret_cast<uint8_t*>(f.m_args), argc);
    if (!f.m_localsProvided) VM_FreeFrameLocals(f.m_locals);
    VMExec_FreeBlock(f.m_stack, f.m_stackPooled);
    return !f.m_aborted || f.m_quitCut;
}

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    VMExec_CountBranch(f);
    VM_Jump(f, f->m_currentOffset + 4 * VM_WordBranchOffset(word));
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    VMExec_CountBranch(f);
    const int32_t condition = VM_Load<int32_t>(sp);
    if (condition != 0) VM_Jump(f, f->m_currentOffset + 4 * VM_WordBranchOffset(word));
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    VMExec_CountBranch(f);
    const int32_t condition = VM_Load<int32_t>(sp);
    if (condition == 0) VM_Jump(f, f->m_currentOffset + 4 * VM_WordBranchOffset(word));
    return sp + 4;
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    int argc = int(word & 0xFFFF);
    // Mended: a count larger than the stack holds would read past the frame's own items.
    if (VM_WordType1(word) == VM_TYPE_INT &&
        16 * size_t(argc) > size_t(reinterpret_cast<uint8_t*>(f->m_callFrame) - sp)) {
        VM_Error(f, "DoCall :: argument count %d is more than the stack holds", argc);
        return sp;
    }
    if (VM_WordType1(word) != VM_TYPE_INT) {
        if (VM_WordType1(word) == VM_TYPE_VARIABLE) return VMExec_CallValue(f, sp, argc);
        VM_Error(f, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t id = VM_Load<int32_t>(operand);
    if (id >= 0 && id < kFunctionIdScriptBase) return VM_CallBuiltinOnStack(f, sp, id, argc);
    if (id == kVMExec_ScriptExecuteId) {
        RValue first = argc > 0 ? VM_Load<RValue>(sp) : RValue{};
        if (argc == 0) {
            first.m_i64 = 0;
            first.m_flags = 0;
            first.m_kind = VALUE_UNDEFINED;
        }
        const int32_t script = Arg_GetInt32(&first, 0);
        if (argc > 0) {
            RValue_Free(&first);
            sp += 16;
            --argc;
        }
        return VM_CallScript(script, argc, sp, f);
    }
    if (id > kFunctionIdExtensionBase) return VMExec_CallExtension(f, sp, id, argc);
    return VM_CallScript(id - kFunctionIdScriptBase, argc, sp, f);
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (f->m_depth == 0) {
        VM_EndCode(f);
        return sp;
    }
    // Every return value reaches the caller as a 16-byte value, whatever its stack type.
    RValue value = VMExec_TakeTyped(VM_WordType1(word), sp);
    uint8_t* end = VM_PopCallFrame(f);
    VM_Store(end - 16, value);
    return end - 16;
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (f->m_depth == 0) {
        VM_EndCode(f);
        return sp;
    }
    sp = VM_PopCallFrame(f);
    sp = VM_PushRealValue(sp, 0.0);
    return sp;
}
