#include "Files/Code/Code_VMRun.h"

#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMDecode.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMFrame.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/javascript/Javascript.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

// Each operation is a routine that ends by calling the next one's (ip) as a tail call, so that
// the stack pointer and the operation stay in registers from one to the next; with a compiler
// that cannot promise tail calls, each returns the next operation to a loop instead. The
// frame's pc, next index and current offset are written only before something else may look
// at them: a handler, the stack's growth, an error, the end of the code (a call or a return
// made in line leaves them to the next of those). What the routines read of the frame (the
// operations, the locals' slots, the stack's bounds) is in the run's state, taken afresh after
// each of those. So are the frame's code fields (its entry, buffer, words, tables, name, index,
// lines and text): a call or a return made in line switches only the state's code, and the
// frame takes it (VMRun_Settle) before anything else may look at the frame. Code the debugger
// watches (VM_CodeIsWatched) goes to the word loop, which sees its break words and makes its
// step checks.

#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::musttail)
#define VMRUN_TAIL_CALLS 1
#endif
#endif

namespace {
// The most locals a call keeps on the stack; a call of code with more goes the general way.
constexpr uint32_t kVMRun_StackLocalsMax = 32;
// A scripts' generation no code's calls are bound at.
constexpr uint32_t kVMRun_NoGeneration = UINT32_MAX;
// The flags of the first locals slot that holds the call's arguments object.
constexpr uint32_t kVMRun_ArgumentsSlotFlags = 5;

// What a call made in line switches: each such call keeps its own in its record's guard, and
// the routines reach the current one through a pointer passed along with the stack pointer, so
// that a call writes its callee's and a return takes back its caller's by that pointer alone.
struct TVMCallState
{
    const TVMOp* ops;
    const uint8_t* cf;  // the current call's record: nothing above it is the call's
    RValue* slots;      // the locals' slots, cap of them (0 without a slot array)
    RValue* args;
    CCode* entry;      // the running code: the frame's entry once settled (VMRun_Settle)
    VMBuffer* buffer;  // its buffer
    uint32_t cap;
    int32_t argc;  // the current call's arguments (the frame's, once settled; any with none)
    // The caller's state, for a call made in line since the frame last took the state
    // (VMRun_Settle); null for the frame's own call. The records of those calls lie on top of
    // the frame's own, written in part. The frame's call record, depth, try stack, locals and
    // current arguments stay those of the first one's caller until it takes them, and self and
    // other are unchanged, as only a handler changes them.
    TVMCallState* up;
};
static_assert(sizeof(TVMCallState) <= sizeof(VMCallFrame::m_guard) && offsetof(VMCallFrame, m_guard) == 0,
              "a call's state fits its record's guard, at the record's start");
static_assert(sizeof(VMCallFrame) >= offsetof(VMCallFrame, m_nextIndex) + 32,
              "the two locals a call without them writes miss its state and its way back");

struct TVMRunState
{
    TVMCallState base;  // the frame's own call's
    VMFrame* f;
    const uint8_t* lowWater;    // the stack grows below this
    const uint8_t* lowWater32;  // a sequence pushes up to 32 bytes on its way
    // Something traces, profiles or watches calls: only a handler changes that.
    bool hooks;
    // The generation a code's calls must have been bound at to be made in line
    // (VMRun_BindingGeneration): none while hooks are on.
    uint32_t callsGeneration;
    const TVMOp* pushed;  // the operation after which the stack grows
    TVMRunEnd end;
#if !defined(VMRUN_TAIL_CALLS)
    uint8_t* sp;
    TVMCallState* cs;
#endif
};
// The operation a call made in line returns to, kept in its record where the caller's position
// and arguments count go once the frame takes the call (VMRun_WriteCalls).
[[gnu::always_inline]] inline void VMRun_SetWayBack(VMCallFrame* r, const TVMOp* back)
{
    std::memcpy(&r->m_pc, &back, sizeof back);
}
[[gnu::always_inline]] inline const TVMOp* VMRun_WayBack(const VMCallFrame* r)
{
    const TVMOp* back;
    std::memcpy(&back, &r->m_pc, sizeof back);
    return back;
}
static_assert(offsetof(VMCallFrame, m_calleeArgCount) == offsetof(VMCallFrame, m_localsOnStack) + 4 &&
                  offsetof(TVMCallState, argc) == offsetof(TVMCallState, cap) + 4,
              "a call's counts are written together");
static_assert(offsetof(VMCallFrame, m_argCount) == offsetof(VMCallFrame, m_pc) + 4 &&
                  offsetof(VMCallFrame, m_pc) % 8 == 0,
              "the way back takes the position and the count");

// What a binding of calls to their callees holds for: the scripts as they are, and whether the
// collector is on, which the calls bound to unset their callees' locals take as they were bound.
[[gnu::always_inline]] inline uint32_t VMRun_BindingGeneration()
{
    return g_scriptCodeGeneration << 1 | uint32_t(g_loader.gcOn);
}

#if defined(VMRUN_TAIL_CALLS)
using TVMRunResult = uint8_t*;
using TVMRunFn = TVMRunResult (*)(const TVMOp*, uint8_t*, TVMRunState*, TVMCallState*);
#define VMRUN_OP(name) TVMRunResult name(const TVMOp* ip, uint8_t* sp, TVMRunState* st, TVMCallState* cs)
#define VMRUN_ENTER() (void)0
// On to operation next, or to routine fn with it.
#define VMRUN_NEXT(next)                                                                      \
    do {                                                                                      \
        const TVMOp* next_ = (next);                                                          \
        [[clang::musttail]] return reinterpret_cast<TVMRunFn>(next_->run)(next_, sp, st, cs); \
    } while (0)
#define VMRUN_GO(fn, next) [[clang::musttail]] return fn(next, sp, st, cs)
#define VMRUN_STOP() return sp
#else
using TVMRunResult = const TVMOp*;
using TVMRunFn = TVMRunResult (*)(const TVMOp*, TVMRunState*);
#define VMRUN_OP(name) TVMRunResult name(const TVMOp* ip, TVMRunState* st)
#define VMRUN_ENTER()     \
    uint8_t* sp = st->sp; \
    TVMCallState* cs = st->cs
#define VMRUN_NEXT(next) \
    do {                 \
        st->sp = sp;     \
        st->cs = cs;     \
        return (next);   \
    } while (0)
#define VMRUN_GO(fn, next)   \
    do {                     \
        st->sp = sp;         \
        st->cs = cs;         \
        return fn(next, st); \
    } while (0)
#define VMRUN_STOP()    \
    do {                \
        st->sp = sp;    \
        st->cs = cs;    \
        return nullptr; \
    } while (0)
#endif

// The running code's instruction offsets, words and handlers.
[[gnu::always_inline]] inline const int32_t* VMRun_Pcs(const TVMCallState* cs)
{
    return cs->buffer->m_decoded.pcs;
}
[[gnu::always_inline]] inline const uint8_t* VMRun_Words(const TVMCallState* cs)
{
    return cs->buffer->m_words;
}
[[gnu::always_inline]] inline VMHandler* VMRun_Handlers(const TVMCallState* cs)
{
    return cs->buffer->m_handlers;
}

// The running code's instructions + 1: a sequence's single operation lies this far on.
[[gnu::always_inline]] inline int32_t VMRun_Span(const TVMCallState* cs)
{
    return cs->buffer->m_decoded.count + 1;
}

// The next single operation, from either part of the operations.
[[gnu::always_inline]] inline const TVMOp* VMRun_After(const TVMOp* ip, const TVMCallState* cs)
{
    return cs->ops + ip->b + 1;
}

// The slots of the current call's locals: its locals object's, or those it keeps on the stack
// (the frame's own call's state).
[[gnu::always_inline]] inline void VMRun_LocalSlots(TVMRunState* st)
{
    const VMFrame* f = st->f;
    TVMCallState* cs = &st->base;
    if (const ZVObjectBase* locals = f->m_locals) {
        cs->slots = locals->m_slots;
        cs->cap = locals->m_slots ? locals->m_slotCapacity : 0;
    } else {
        VMCallFrame* own = f->m_callFrame;
        const int32_t n = own && !f->m_localsProvided ? own->m_localsOnStack : 0;
        cs->slots = n > 0 ? own->StackLocals() : nullptr;
        cs->cap = n > 0 ? uint32_t(n) : 0;
    }
}

// What a call or a return changes of the state: the call record, the locals, and where the
// code or the stack block changed, their fields. The state taken is the frame's own call's
// (cs), which the frame holds whole once settled (VMRun_Settle).
[[gnu::always_inline]] inline void VMRun_Refresh(TVMRunState* st, TVMCallState*& cs, bool code, bool stack)
{
    const VMFrame* f = st->f;
    cs = &st->base;
    if (code) {
        cs->entry = f->m_entry;
        cs->buffer = f->m_buffer;
        cs->ops = f->m_decoded->ops;
    }
    if (stack) {
        st->lowWater = f->m_stack + kVMStackLowWater;
        st->lowWater32 = st->lowWater + 32;
    }
    cs->cf = reinterpret_cast<const uint8_t*>(f->m_callFrame);
    cs->args = g_scriptArguments.m_values;
    cs->argc = g_scriptArguments.m_count;
    cs->up = nullptr;
    st->hooks = g_runnerSettings.traceFlag || g_profilerActive || g_vmBreakpointsArmed;
    st->callsGeneration = st->hooks ? kVMRun_NoGeneration : VMRun_BindingGeneration();
    VMRun_LocalSlots(st);
}

[[gnu::always_inline]] inline void VMRun_Reload(TVMRunState* st, TVMCallState*& cs)
{
    VMRun_Refresh(st, cs, true, true);
}

// The calls made in line since the frame last took the state (cs the newest one's) get whole
// records, as the general call writes them, and the frame takes the newest one's call state,
// which becomes the frame's own call's.
[[gnu::noinline]] TVMCallState* VMRun_WriteCalls(TVMRunState* st, const TVMCallState* cs)
{
    VMFrame* f = st->f;
    const uint8_t* top = f->Top();
    auto* own = reinterpret_cast<VMCallFrame*>(const_cast<uint8_t*>(cs->cf));
    int32_t calls = 0;
    // Each record's locals and arguments counts first, as its call's state holds them: the
    // record of the call before reads them.
    for (const TVMCallState* c = cs; c->up; c = c->up)
        std::memcpy(&reinterpret_cast<VMCallFrame*>(const_cast<uint8_t*>(c->cf))->m_localsOnStack, &c->cap,
                    8);
    for (const TVMCallState* c = cs; c->up; c = c->up) {
        ++calls;
        VMCallFrame* r = reinterpret_cast<VMCallFrame*>(const_cast<uint8_t*>(c->cf));
        const TVMCallState* saved = c->up;
        auto* up = reinterpret_cast<VMCallFrame*>(const_cast<uint8_t*>(saved->cf));
        r->m_buffer = saved->buffer;
        r->m_code = saved->entry;
        r->m_nextIndex = int32_t(VMRun_WayBack(r) - saved->ops);
        const RValue* callerArgs = nullptr;
        if (!saved->up) {
            // The first one's caller: the frame's state as it was at the call.
            callerArgs = g_scriptArguments.m_values;
            r->m_argCount = g_scriptArguments.m_count;
            r->m_tries = f->m_tries;
            r->m_localsProvided = f->m_localsProvided;
            r->m_locals = f->m_locals;
        } else {
            // A call made in line: its arguments above its stack locals, no locals object, no try.
            r->m_argCount = up->m_calleeArgCount;
            if (up->m_calleeArgCount) callerArgs = up->StackLocals() + up->m_localsOnStack;
            r->m_tries = nullptr;
            r->m_localsProvided = 0;
            r->m_locals = nullptr;
        }
        r->m_profiled = 0;
        r->m_argPos = callerArgs && VM_InStack(f, callerArgs)
                          ? top - reinterpret_cast<const uint8_t*>(callerArgs)
                          : kVMCallNoPosition;
        r->m_pc = r->m_buffer->m_decoded.pcs[r->m_nextIndex - 1] + 8;
        r->m_callFramePos = up ? top - reinterpret_cast<const uint8_t*>(up) : -1;
        r->m_self = f->m_self;
        r->m_other = f->m_other;
        const RValue* argsEnd = r->StackLocals() + r->m_localsOnStack + r->m_calleeArgCount;
        r->m_argsEndPos = top - reinterpret_cast<const uint8_t*>(argsEnd);
    }
    f->m_callFrame = own;
    f->m_stackPosition = int32_t(top - reinterpret_cast<const uint8_t*>(own));
    f->m_depth += calls;
    f->m_tries = nullptr;
    f->m_locals = nullptr;
    f->m_localsProvided = 0;
    g_scriptArguments.m_values = cs->argc ? cs->args : nullptr;
    g_scriptArguments.m_count = cs->argc;
    // Read from the guard before anything clears it (VM_ClearCallGuard).
    st->base = *cs;
    st->base.up = nullptr;
    return &st->base;
}

// The frame takes the calls made in line since it last did and the code the state runs, where a
// call or a return made in line switched it: at the start of each way out of the operations
// that may look at the frame (a handler, a built-in, the general call and return, the stack's
// growth, an error, the code's end), never after one, which leaves the frame right and the
// state to be taken afresh from it.
[[gnu::always_inline]] inline void VMRun_Settle(TVMRunState* st, TVMCallState*& cs)
{
    if (cs->up) cs = VMRun_WriteCalls(st, cs);
    if (cs->entry != st->f->m_entry) [[unlikely]]
        VM_EnterBuiltCode(st->f, cs->entry);
}

void VMRun_LeaveCalls(VMFrame* f)
{
    while (f->m_depth > 0) VM_PopCallFrame(f);
}

// The state is a call's made in line since the frame last took the state (its up set), not the
// frame's own: told by where it lies, without reading it.
[[gnu::always_inline]] inline bool VMRun_InLine(const TVMRunState* st, const TVMCallState* cs)
{
    return cs != &st->base;
}

// The ways back to the frame, kept out of line so that the operations that take them on their
// rare paths need no frame of their own.
[[gnu::noinline]] VMRUN_OP(VMRun_Resume);
[[gnu::noinline]] VMRUN_OP(VMRun_Handler);
[[gnu::noinline]] VMRUN_OP(VMRun_Handled);
// On from the position the frame holds after a call, a return or a handler (f the frame, the
// state reloaded): straight to its operation where nothing stands in the way, else through
// VMRun_Resume.
#define VMRUN_CONTINUE()                                                                                     \
    do {                                                                                                     \
        const int32_t at_ = f->m_pc, index_ = f->m_nextIndex;                                                \
        if (at_ < f->m_codeLength && !g_vmBreakpointsArmed && uint32_t(index_) < uint32_t(VMRun_Span(cs)) && \
            VMRun_Pcs(cs)[index_] == at_ && !VMRun_MustGrow(sp, st))                                         \
            VMRUN_NEXT(cs->ops + index_);                                                                    \
        VMRUN_GO(VMRun_Resume, ip);                                                                          \
    } while (0)
[[gnu::noinline]] VMRUN_OP(VMRun_Grow);
[[gnu::noinline]] VMRUN_OP(VMRun_MakeLocals);
[[gnu::noinline]] VMRUN_OP(VMRun_CallScriptAny);
[[gnu::noinline]] VMRUN_OP(VMRun_BindCall);
[[gnu::noinline]] VMRUN_OP(VMRun_CallUnbound);
[[gnu::noinline]] VMRUN_OP(VMRun_RetAny);
[[gnu::noinline]] VMRUN_OP(VMRun_RetFreeLocals);
[[gnu::noinline]] VMRUN_OP(VMRun_RetWhole);
VMRUN_OP(VMRun_OpCallScript);
VMRUN_OP(VMRun_OpRet);
// The routine a call bound to code it can make in line runs (VMRun_CallBound), or null.
TVMRunFn VMRun_BoundCall(int argc, uint32_t locals, bool gcOn);

// The current call's locals are still to be made (VM_FrameLocals).
[[gnu::always_inline]] inline bool VMRun_LocalsPending(const TVMRunState* st, const TVMCallState* cs)
{
    return cs->up || (!st->f->m_locals && !st->f->m_localsProvided && cs->entry);
}

// The stack has come within its low water: it grows before the next instruction.
[[gnu::always_inline]] inline bool VMRun_MustGrow(const uint8_t* sp, const TVMRunState* st)
{
    return sp < st->lowWater;
}

// The three operators of the arithmetic operations: add, sub, mul.
template <int Op>
[[gnu::always_inline]] inline double VMRun_Real(double l, double r)
{
    return Op == 0 ? l + r : Op == 1 ? l - r : l * r;
}
template <int Op>
[[gnu::always_inline]] inline int32_t VMRun_Int(int32_t l, int32_t r)
{
    return Op == 0 ? CodeOp_Add32(l, r) : Op == 1 ? CodeOp_Sub32(l, r) : CodeOp_Mul32(l, r);
}

// The comparison of diff = L - R by kind within the epsilon, the kind fixed by the operation.
template <int Kind>
[[gnu::always_inline]] inline bool VMRun_Compare(double diff)
{
    return VM_CompareWithin(Kind, diff, Math_GetEpsilon());
}

// The branch that pumps the window messages (every 4,096th) is its handler's.
[[gnu::always_inline]] inline bool VMRun_CountBranch()
{
    if (((g_vmBranchCount + 1) & 0xFFF) == 0) [[unlikely]]
        return false;
    ++g_vmBranchCount;
    return true;
}

// The first instruction alone, when a sequence does not apply.
#define VMRUN_SINGLE() VMRUN_NEXT(ip + VMRun_Span(cs))
// The same out of line, for a sequence whose own way needs every register it has.
[[gnu::noinline]] VMRUN_OP(VMRun_Single)
{
    VMRUN_ENTER();
    VMRUN_SINGLE();
}

// Settles the run and places its frame at operation ip's instruction, with next the operation
// to run after it: what a routine that leaves the loop at an instruction does first.
[[gnu::always_inline]] inline VMFrame* VMRun_StopAt(TVMRunState* st, TVMCallState*& cs, const TVMOp* ip,
                                                    int32_t next)
{
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    const int32_t pc = VMRun_Pcs(cs)[ip->b];
    f->m_pc = pc + VM_InstructionLength(VM_Load<uint32_t>(VMRun_Words(cs) + pc));
    f->m_nextIndex = next;
    f->m_currentOffset = pc;
    return f;
}

// ---- the single operations ----

VMRUN_OP(VMRun_OpHandler)
{
    VMRUN_ENTER();
    VMRUN_GO(VMRun_Handler, ip);
}

VMRUN_OP(VMRun_OpPastEnd)
{
    VMRUN_ENTER();
    VMFrame* f = VMRun_StopAt(st, cs, ip, ip->b);
    const int32_t pc = f->m_currentOffset;
    VM_Error(f, "Execution Error - instruction at %d runs past the end of %s", pc,
             f->m_codeName ? f->m_codeName : "<unknown>");
    VMRUN_GO(VMRun_Resume, nullptr);
}

// An instruction that takes more than the stack holds: the code stops before it runs, as it
// would after a handler that popped past the stack.
VMRUN_OP(VMRun_OpStackFault)
{
    VMRUN_ENTER();
    VMFrame* f = VMRun_StopAt(st, cs, ip, ip->b + 1);
    VM_StackUnderflow(f, f->m_currentOffset);
    VMRUN_GO(VMRun_Resume, nullptr);
}

// The code ran off its end: its last instruction is the one that ran last.
VMRUN_OP(VMRun_OpEnd)
{
    VMRUN_ENTER();
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    f->m_pc = VMRun_Pcs(cs)[ip->b];
    f->m_nextIndex = ip->b;
    if (ip->b > 0) f->m_currentOffset = VMRun_Pcs(cs)[ip->b - 1];
    VMRUN_GO(VMRun_Resume, ip);
}

// On to the operation that follows: where the decoder found it to be a return (Then),
// straight into its routine, else through its own (a script call's is the one it is bound to).
#define VMRUN_THEN(following)              \
    do {                                   \
        const TVMOp* then_ = (following);  \
        if constexpr (Then == VM_THEN_RET) \
            VMRUN_GO(VMRun_OpRet, then_);  \
        else                               \
            VMRUN_NEXT(then_);             \
    } while (0)

// A push done: on past it, through the growth when the stack has come within its low water.
#define VMRUN_PUSHED(following)                    \
    do {                                           \
        const TVMOp* following_ = (following);     \
        if (VMRun_MustGrow(sp, st)) [[unlikely]] { \
            st->pushed = ip;                       \
            VMRUN_GO(VMRun_Grow, following_);      \
        }                                          \
        VMRUN_THEN(following_);                    \
    } while (0)

template <int Then>
VMRUN_OP(VMRun_OpPushImm)
{
    VMRUN_ENTER();
    sp -= 4;
    VM_Store<int32_t>(sp, ip->a);
    VMRUN_PUSHED(VMRun_After(ip, cs));
}

template <int Then>
VMRUN_OP(VMRun_OpPush4)
{
    VMRUN_ENTER();
    sp -= 4;
    VM_Store<int32_t>(sp, ip->k.i);
    VMRUN_PUSHED(VMRun_After(ip, cs));
}

template <int Then>
VMRUN_OP(VMRun_OpPush8)
{
    VMRUN_ENTER();
    sp -= 8;
    VM_Store<int64_t>(sp, ip->k.l);
    VMRUN_PUSHED(VMRun_After(ip, cs));
}

// push.l.v and push.v of a local (Variable: the read's records are cleared, as push.v does).
template <bool Variable, int Then>
VMRUN_OP(VMRun_OpPushLocal)
{
    VMRUN_ENTER();
    const uint32_t s = uint32_t(ip->a);
    if (s >= cs->cap || !VM_IsPlainKind(cs->slots[s].m_kind)) VMRUN_GO(VMRun_Handler, ip);
    if (Variable) {
        g_arrayIndexError.m_set = false;
        g_variableNoInstance = false;
    }
    sp = VM_PushPlain(sp, &cs->slots[s]);
    VMRUN_PUSHED(VMRun_After(ip, cs));
}

template <int Then>
VMRUN_OP(VMRun_OpPushArg)
{
    VMRUN_ENTER();
    const int32_t n = ip->a;
    if (n >= cs->argc || !cs->args) VMRUN_GO(VMRun_Handler, ip);
    const RValue* v = &cs->args[n];
    if (!VM_IsPlainKind(v->m_kind)) VMRUN_GO(VMRun_Handler, ip);
    g_arrayIndexError.m_set = false;
    g_variableNoInstance = false;
    sp = VM_PushPlain(sp, v);
    VMRUN_PUSHED(VMRun_After(ip, cs));
}

// pop into a local of a double (Type 0), an int32 (2) or a value holding a plain value (5).
template <int Type>
VMRUN_OP(VMRun_OpPopLocal)
{
    VMRUN_ENTER();
    constexpr int kBytes = Type == VM_TYPE_DOUBLE ? 8 : Type == VM_TYPE_INT ? 4 : 16;
    const uint32_t s = uint32_t(ip->a);
    if (s >= cs->cap && VMRun_LocalsPending(st, cs)) VMRUN_GO(VMRun_MakeLocals, ip);
    if (s >= cs->cap || cs->slots[s].OwnsResource() || sp + kBytes > cs->cf) VMRUN_GO(VMRun_Handler, ip);
    RValue* slot = &cs->slots[s];
    if (Type == VM_TYPE_VARIABLE) {
        const uint32_t kind = VM_ItemKind(sp);
        if (!VM_IsPlainKind(kind)) VMRUN_GO(VMRun_Handler, ip);
        uint32_t flags = VM_Load<uint32_t>(sp + 8);
        if (ip->flags & kVMOpClearDeletable) flags &= ~kVariableFlagDeletable;
        g_arrayIndexError.m_set = false;
        slot->m_kind = kind;
        slot->m_flags = flags;
        // An int32 writes its low word only, as a value copy does.
        if ((kind & kValueKindMask) == VALUE_INT32)
            slot->m_i32 = VM_Load<int32_t>(sp);
        else
            slot->m_i64 = VM_Load<int64_t>(sp);
    } else {
        g_arrayIndexError.m_set = false;
        slot->m_kind = VALUE_REAL;
        slot->m_flags = 0;
        if (Type == VM_TYPE_DOUBLE)
            slot->m_i64 = VM_Load<int64_t>(sp);
        else
            slot->m_real = VM_Load<int32_t>(sp);
    }
    sp += kBytes;
    VMRUN_NEXT(VMRun_After(ip, cs));
}

// b (Test 0), bt (1) and bf (2) to an instruction inside the code.
template <int Test>
VMRUN_OP(VMRun_OpBranch)
{
    VMRUN_ENTER();
    if ((Test != 0 && sp + 4 > cs->cf) || !VMRun_CountBranch()) VMRUN_GO(VMRun_Handler, ip);
    bool taken = true;
    if (Test != 0) {
        taken = (VM_Load<int32_t>(sp) != 0) == (Test == 1);
        sp += 4;
    }
    VMRUN_NEXT(taken ? cs->ops + ip->c : VMRun_After(ip, cs));
}

// popz of an item of Bytes that holds nothing to release (16: a value of a plain kind).
template <int Bytes>
VMRUN_OP(VMRun_OpPopz)
{
    VMRUN_ENTER();
    if (sp + Bytes > cs->cf || (Bytes == 16 && !VM_IsPlainKind(VM_ItemKind(sp)))) VMRUN_GO(VMRun_Handler, ip);
    sp += Bytes;
    VMRUN_NEXT(VMRun_After(ip, cs));
}

template <int Then>
VMRUN_OP(VMRun_OpConvIntToValue)
{
    VMRUN_ENTER();
    if (sp + 4 > cs->cf) VMRUN_GO(VMRun_Handler, ip);
    const double d = VM_Load<int32_t>(sp);
    sp -= 12;
    VM_StoreRealItem(sp, d);
    VMRUN_PUSHED(VMRun_After(ip, cs));
}

// call.i of a script, as the call handler makes it (which reports what fails): any call.
VMRUN_OP(VMRun_CallScriptAny)
{
    VMRUN_ENTER();
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    const int argc = ip->c;
    if (16 * size_t(argc) > size_t(cs->cf - sp)) VMRUN_GO(VMRun_Handler, ip);
    const CScript* script = Script_Data(ip->a);
    CCode* code = script ? script->GetCode() : nullptr;
    if (!code || !code->m_bytecode) VMRUN_GO(VMRun_Handler, ip);
    const CCode* caller = f->m_entry;
    const int32_t pc = VMRun_Pcs(cs)[ip->b];
    f->m_pc = pc + 8;
    f->m_nextIndex = ip->b + 1;
    f->m_currentOffset = pc;
    const uint8_t* stack = f->m_stack;
    sp = VM_PushCall(code, argc, sp, f, nullptr, nullptr);
    if (f->m_aborted) [[unlikely]]
        VMRUN_GO(VMRun_Resume, nullptr);
    VMRun_Refresh(st, cs, code != caller, f->m_stack != stack);
    // The callee's first instruction, unless the debugger may watch the callee.
    const int32_t start = f->m_pc, index = f->m_nextIndex;
    if (start >= f->m_codeLength || VMRun_Pcs(cs)[index] != start || VMRun_MustGrow(sp, st) ||
        g_vmBreakpointsArmed) [[unlikely]]
        VMRUN_GO(VMRun_Resume, ip);
    VMRUN_NEXT(cs->ops + index);
}

// Binds a script call's operation to the buffer of the code its script runs (k.p), with its
// table built, and marks it (flags) when that code cannot be called in line; the call it was
// found at takes the general way.
VMRUN_OP(VMRun_BindCall)
{
    VMRUN_ENTER();
    VMBuffer* own = cs->buffer;
    if (own->m_callsGeneration != VMRun_BindingGeneration()) {
        // The scripts have changed since the code's calls were bound: each is bound afresh.
        TVMOp* ops = own->m_decoded.ops;
        for (int32_t i = 0, n = 2 * (own->m_decoded.count + 1); ops && i < n; ++i)
            if (ops[i].code == VMOP_CALL_SCRIPT) {
                ops[i].run = reinterpret_cast<TVMRoutine>(&VMRun_OpCallScript);
                ops[i].k.p = nullptr;
                ops[i].flags = 0;
            }
        own->m_callsGeneration = VMRun_BindingGeneration();
    }
    const CScript* script = Script_Data(ip->a);
    CCode* code = script ? script->GetCode() : nullptr;
    auto* op = const_cast<TVMOp*>(ip);
    op->run = reinterpret_cast<TVMRoutine>(&VMRun_OpCallScript);
    op->k.p = nullptr;
    op->flags = kVMOpCallGeneral;
    if (!code || !code->m_bytecode) VMRUN_GO(VMRun_CallScriptAny, ip);
    VMBuffer* buffer = code->m_bytecode;
    if (!buffer->m_handlers) buffer->BuildHandlerTable();
    const int32_t index = buffer->m_startIndex;
    // The call returns to the instruction after it, an operation.
    const uint32_t after = uint32_t(ip->b) + 1;
    if (!(code->m_argumentFlags & kVMCodeFlagNoLocals) &&
        uint32_t(code->m_localsCount) <= kVMRun_StackLocalsMax &&
        uint32_t(index) < uint32_t(buffer->m_decoded.count) &&
        buffer->m_decoded.pcs[index] == buffer->m_start && after < uint32_t(VMRun_Span(cs) - 1) &&
        VMRun_Pcs(cs)[after] == VMRun_Pcs(cs)[ip->b] + 8) {
        buffer->m_entry = code;
        op->k.p = buffer;
        op->flags = 0;
        // A call of few arguments into code of few locals has a routine of its own.
        if (const TVMRunFn bound = VMRun_BoundCall(ip->c, code->m_localsCount, g_loader.gcOn))
            op->run = reinterpret_cast<TVMRoutine>(bound);
    }
    VMRUN_GO(VMRun_CallScriptAny, ip);
}

// A script call not made in line: one made while something traces, profiles or watches calls,
// one bound to go the general way while the scripts stay as they were, or one to be bound.
VMRUN_OP(VMRun_CallUnbound)
{
    VMRUN_ENTER();
    if (st->hooks || (ip->flags && cs->buffer->m_callsGeneration == VMRun_BindingGeneration()))
        VMRUN_GO(VMRun_CallScriptAny, ip);
    VMRUN_GO(VMRun_BindCall, ip);
}

// The common script call made in line, with nothing out of line on its way: the callee's code
// bound (its table built, its first instruction an operation, its return to an operation), its
// arguments on an 8-byte boundary, room for the record and the callee's locals, and nothing that
// traces, profiles or watches calls. It keeps the callee's locals on the stack and writes of
// its record only what its return needs (see TVMCallState::up); every other call takes the
// general way.
VMRUN_OP(VMRun_OpCallScript)
{
    VMRUN_ENTER();
    const int argc = ip->c;
    // The buffer of the code the script runs, bound to the operation while the scripts stay as
    // they were.
    VMBuffer* buffer = static_cast<VMBuffer*>(ip->k.p);
    if (!buffer || cs->buffer->m_callsGeneration != st->callsGeneration) [[unlikely]]
        VMRUN_GO(VMRun_CallUnbound, ip);
    CCode* code = buffer->m_entry;
    if (16 * size_t(argc) > size_t(cs->cf - sp) || (reinterpret_cast<uintptr_t>(sp) & 7)) [[unlikely]]
        VMRUN_GO(VMRun_CallScriptAny, ip);
    // The callee's locals, kept on the stack above its record, which needs room above the
    // stack's low water.
    const uint32_t n = uint32_t(code->m_localsCount);
    const uint64_t counts = uint64_t(uint32_t(argc)) << 32 | n;
    const uintptr_t place = reinterpret_cast<uintptr_t>(sp) - 16 * uintptr_t(n) - sizeof(VMCallFrame);
    if (intptr_t(place - reinterpret_cast<uintptr_t>(st->lowWater)) < 8) [[unlikely]]
        VMRUN_GO(VMRun_CallScriptAny, ip);
    auto* record = reinterpret_cast<VMCallFrame*>(place);
    RValue* locals = record->StackLocals();
    // The callee's state goes into the guard, which nothing reads while the call is made in
    // line and which is cleared before anything may (VM_ClearCallGuard), once the frame has
    // taken the calls (VMRun_WriteCalls writes the record's way back from the caller's).
    auto* callee = new (record->m_guard) TVMCallState;
    callee->ops = buffer->m_decoded.ops;
    callee->cf = reinterpret_cast<const uint8_t*>(record);
    callee->slots = locals;
    callee->args = reinterpret_cast<RValue*>(sp);
    callee->entry = code;
    callee->buffer = buffer;
    std::memcpy(&callee->cap, &counts, 8);
    callee->up = cs;
    VMRun_SetWayBack(record, ip + 1);
    cs = callee;
    // Each starts as in a new locals object: unset, and while the collector is on the first
    // holding the call's arguments object, of which there is none. Up to two are written
    // whatever their number: where there are fewer, the record's own fields lie there (never
    // its guard), which are written after them.
    // (Bounded by the locals' ends rather than their number, which leaves fewer values live.)
    uint8_t* const first = reinterpret_cast<uint8_t*>(locals);
    if (sp - first <= 32) {
        VM_StoreItem(sp - 16, 0, 0, VALUE_UNSET);
        VM_StoreItem(sp - 32, 0, 0, VALUE_UNSET);
    } else {
#if defined(__clang__)
#pragma clang loop unroll(disable) vectorize(disable)
#endif
        for (uint8_t* at = first; at < sp; at += 16) VM_StoreItem(at, 0, 0, VALUE_UNSET);
    }
    if (g_loader.gcOn && first != sp) [[unlikely]]
        VM_StoreItem(first, 0, kVMRun_ArgumentsSlotFlags, VALUE_OBJECT);
    sp = reinterpret_cast<uint8_t*>(record);
    VMRUN_NEXT(buffer->m_startOp);
}

// VMRun_OpCallScript for a call of Args arguments bound to code of Locals locals while the
// collector was on (Gc) or off: the same call made in line with what it depends on known where
// it was bound, so that it checks its room in one comparison, unsets exactly the callee's
// locals and writes its counts as a constant. It goes the general way wherever
// VMRun_OpCallScript does.
template <int Args, int Locals, bool Gc>
VMRUN_OP(VMRun_CallBound)
{
    VMRUN_ENTER();
    // Bound while the scripts and the collector stay as they were and nothing traces, profiles
    // or watches calls.
    if (cs->buffer->m_callsGeneration != st->callsGeneration) [[unlikely]]
        VMRUN_GO(VMRun_CallUnbound, ip);
    // The record and the locals above the stack's low water, as VMRun_OpCallScript asks.
    constexpr uintptr_t kFrame = 16 * uintptr_t(Locals) + sizeof(VMCallFrame);
    if ((Args && 16 * size_t(Args) > size_t(cs->cf - sp)) || (reinterpret_cast<uintptr_t>(sp) & 7) ||
        reinterpret_cast<uintptr_t>(sp) - (kFrame + 8) < reinterpret_cast<uintptr_t>(st->lowWater))
        [[unlikely]]
        VMRUN_GO(VMRun_CallScriptAny, ip);
    // The callee's first operation straight from its buffer, its code entry beside it.
    auto* buffer = static_cast<VMBuffer*>(ip->k.p);
    const TVMOp* start = buffer->m_startOp;
    auto* record = reinterpret_cast<VMCallFrame*>(sp - kFrame);
    auto* callee = new (record->m_guard) TVMCallState;
    callee->ops = buffer->m_decoded.ops;
    callee->cf = reinterpret_cast<const uint8_t*>(record);
    callee->slots = record->StackLocals();
    callee->args = reinterpret_cast<RValue*>(sp);
    callee->entry = buffer->m_entry;
    callee->buffer = buffer;
    constexpr uint64_t kCounts = uint64_t(uint32_t(Args)) << 32 | uint32_t(Locals);
    std::memcpy(&callee->cap, &kCounts, 8);
    callee->up = cs;
    VMRun_SetWayBack(record, ip + 1);
    cs = callee;
    for (int i = 1; i < Locals; ++i) VM_StoreItem(sp - 16 * i, 0, 0, VALUE_UNSET);
    if (Locals)
        VM_StoreItem(sp - 16 * Locals, 0, Gc ? kVMRun_ArgumentsSlotFlags : 0,
                     Gc ? VALUE_OBJECT : VALUE_UNSET);
    sp = reinterpret_cast<uint8_t*>(record);
    VMRUN_NEXT(start);
}

// The bound calls' routines by arguments, locals and the collector.
constexpr int kVMRun_BoundArgs = 3, kVMRun_BoundLocals = 5;
template <int... I>
constexpr std::array<TVMRunFn, sizeof...(I)> VMRun_BoundCalls(std::integer_sequence<int, I...>)
{
    constexpr int kPer = kVMRun_BoundArgs * kVMRun_BoundLocals;
    return {&VMRun_CallBound<I % kPer / kVMRun_BoundLocals, I % kVMRun_BoundLocals, (I >= kPer)>...};
}
constexpr std::array<TVMRunFn, 2 * kVMRun_BoundArgs* kVMRun_BoundLocals> kVMRun_BoundCalls =
    VMRun_BoundCalls(std::make_integer_sequence<int, 2 * kVMRun_BoundArgs * kVMRun_BoundLocals>());

TVMRunFn VMRun_BoundCall(int argc, uint32_t locals, bool gcOn)
{
    if (argc < 0 || argc >= kVMRun_BoundArgs || locals >= uint32_t(kVMRun_BoundLocals)) return nullptr;
    return kVMRun_BoundCalls[size_t(gcOn) * kVMRun_BoundArgs * kVMRun_BoundLocals +
                             size_t(argc) * kVMRun_BoundLocals + locals];
}

// call.i of a built-in, as the call handler makes it.
VMRUN_OP(VMRun_OpCallBuiltin)
{
    VMRUN_ENTER();
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    const int argc = ip->c;
    if (16 * size_t(argc) > size_t(cs->cf - sp)) VMRUN_GO(VMRun_Handler, ip);
    const int32_t pc = VMRun_Pcs(cs)[ip->b];
    f->m_pc = pc + 8;
    f->m_nextIndex = ip->b + 1;
    f->m_currentOffset = pc;
    sp = VM_CallBuiltinOnStack(f, sp, ip->a, argc);
    VMRUN_GO(VMRun_Handled, ip);
}

// ret.v of a script call: the value goes to the caller where the handler puts it (any return).
VMRUN_OP(VMRun_RetAny)
{
    VMRUN_ENTER();
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    if (ip->kind != VM_TYPE_VARIABLE || f->m_depth == 0 || sp + 16 > cs->cf) VMRUN_GO(VMRun_Handler, ip);
    const int32_t pc = VMRun_Pcs(cs)[ip->b];
    f->m_pc = pc + ip->a;
    f->m_nextIndex = ip->b + 1;
    f->m_currentOffset = pc;
    const RValue value = VM_Load<RValue>(sp);
    const CCode* callee = f->m_entry;
    sp = VM_PopCall(f) - 16;
    VM_Store(sp, value);
    VMRun_Refresh(st, cs, f->m_entry != callee, false);
    // The caller's instruction after its call, unless the debugger may watch the caller.
    const int32_t back = f->m_pc, index = f->m_nextIndex;
    if (back >= f->m_codeLength || VMRun_Pcs(cs)[index] != back || VMRun_MustGrow(sp, st) ||
        g_vmBreakpointsArmed) [[unlikely]]
        VMRUN_GO(VMRun_Resume, ip);
    VMRUN_NEXT(cs->ops + index);
}

// The returns of the newest call made in line since the frame last took the state
// (TVMCallState::up): the call's arguments (just above its stack locals) left undefined, the
// caller's state back as the call kept it, the value where the arguments began. A caller that
// drops the value at once (popz.v) goes on past the popz, the value not stored, when it holds
// nothing to release. Where an argument holds something to release, the return takes the
// general way (those before it, which held nothing, are left undefined).

// The arguments left undefined: where they end, or null for one that holds something to release.
[[gnu::always_inline]] inline uint8_t* VMRun_LeaveArguments(const TVMCallState* cs)
{
    RValue* values = cs->args;
    RValue* end = values + cs->argc;
    for (RValue* v = values; v < end; ++v) {
        if (v->OwnsResource()) [[unlikely]]
            return nullptr;
        VM_StoreItem(reinterpret_cast<uint8_t*>(v), 0, 0, VALUE_UNDEFINED);
    }
    return reinterpret_cast<uint8_t*>(end);
}

// The way back of the call whose state cs is, which lies at the start of its record (its guard):
// an operation of the caller's first part, the one after it following it.
[[gnu::always_inline]] inline const TVMOp* VMRun_Back(const TVMCallState* cs)
{
    return VMRun_WayBack(reinterpret_cast<const VMCallFrame*>(cs));
}

// A plain value as a value item holds it: its payload (an int32's high word zero), its flags
// and its kind; kept whole in a vector register where there is one.
struct TVMRunItem
{
#if defined(__SSE2__)
    __m128i bits;
#else
    uint64_t payload;
    uint64_t tag;
#endif
};
[[gnu::always_inline]] inline TVMRunItem VMRun_PlainItem(const RValue* v)
{
    TVMRunItem item;
#if defined(__SSE2__)
    item.bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    if ((v->m_kind & kValueKindMask) == VALUE_INT32)
        item.bits = _mm_and_si128(item.bits, _mm_set_epi32(-1, -1, 0, -1));
#else
    item.payload =
        (v->m_kind & kValueKindMask) == VALUE_INT32 ? uint64_t(uint32_t(v->m_i32)) : uint64_t(v->m_i64);
    item.tag = uint64_t(v->m_kind) << 32 | v->m_flags;
#endif
    return item;
}
[[gnu::always_inline]] inline void VMRun_StorePlainItem(uint8_t* at, const TVMRunItem& item)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), item.bits);
#else
    VM_StoreItem(at, item.payload, uint32_t(item.tag), uint32_t(item.tag >> 32));
#endif
}

// ret.v. From a call made in line since the frame last took the state: on in its caller. Any
// other return is RetWhole's, or where that does not apply RetAny's.
VMRUN_OP(VMRun_OpRet)
{
    VMRUN_ENTER();
    if (!VMRun_InLine(st, cs)) VMRUN_GO(VMRun_RetWhole, ip);
    // Only a handler sets hooks, and the calls made in line are settled before one runs.
    if (ip->kind != VM_TYPE_VARIABLE || sp + 16 > cs->cf) [[unlikely]]
        VMRUN_GO(VMRun_RetAny, ip);
    const uint64_t payload = VM_Load<uint64_t>(sp), tag = VM_Load<uint64_t>(sp + 8);
    uint8_t* end = VMRun_LeaveArguments(cs);
    if (!end) [[unlikely]]
        VMRUN_GO(VMRun_RetAny, ip);
    const TVMOp* back = VMRun_Back(cs);
    cs = cs->up;
    if (back->code == VMOP_POPZ_V && VM_IsPlainKind(uint32_t(tag >> 32))) {
        sp = end;
        VMRUN_NEXT(back + 1);
    }
    sp = end - 16;
    VM_StoreItem(sp, payload, uint32_t(tag), uint32_t(tag >> 32));
    VMRUN_NEXT(back);
}

// A read of local slot a (First 0 push.l.v, 1 push.v) or of argument a (2, push.v) and ret.v,
// the value a plain one: returned from where it is kept, without its push. A read that does
// not apply runs alone, as does one that would make the stack grow; a return that does not
// apply goes on as the return would after the push.

// The read of a local (First 0, 1) or an argument (2) of the current call, when it applies:
// the value, a plain one, its records cleared.
template <int First>
[[gnu::always_inline]] inline const RValue* VMRun_ReadForReturn(const TVMOp* ip, const uint8_t* sp,
                                                                const TVMRunState* st, const TVMCallState* cs)
{
    const RValue* v = nullptr;
    if (First == 2) {
        if (ip->a >= cs->argc || !cs->args) return nullptr;
        v = &cs->args[ip->a];
    } else {
        if (uint32_t(ip->a) >= cs->cap) return nullptr;
        v = &cs->slots[ip->a];
    }
    if (!VM_IsPlainKind(v->m_kind) || sp < st->lowWater32) return nullptr;
    if (First != 0) {
        g_arrayIndexError.m_set = false;
        g_variableNoInstance = false;
    }
    return v;
}

// The read (VMRun_ReadForReturn) and the return of a call made in line that was given arguments.
template <int First>
[[gnu::noinline]] VMRUN_OP(VMRun_RetReadArgs)
{
    VMRUN_ENTER();
    const RValue* v = VMRun_ReadForReturn<First>(ip, sp, st, cs);
    if (!v) VMRUN_SINGLE();
    const TVMRunItem item = VMRun_PlainItem(v);
    uint8_t* end = VMRun_LeaveArguments(cs);
    if (!end) [[unlikely]] {
        sp -= 16;
        VMRun_StorePlainItem(sp, item);
        VMRUN_GO(VMRun_RetAny, ip + 1);
    }
    const TVMOp* back = VMRun_Back(cs);
    cs = cs->up;
    if (back->code == VMOP_POPZ_V) {
        sp = end;
        VMRUN_NEXT(back + 1);
    }
    sp = end - 16;
    VMRun_StorePlainItem(sp, item);
    VMRUN_NEXT(back);
}

// The read and the return of the frame's own call (RetWhole's, after the push).
template <int First>
[[gnu::noinline]] VMRUN_OP(VMRun_RetReadWhole)
{
    VMRUN_ENTER();
    const RValue* v = VMRun_ReadForReturn<First>(ip, sp, st, cs);
    if (!v) VMRUN_SINGLE();
    const TVMRunItem item = VMRun_PlainItem(v);
    sp -= 16;
    VMRun_StorePlainItem(sp, item);
    VMRUN_GO(VMRun_RetWhole, ip + 1);
}

// From a call made in line since the frame last took the state, given no arguments: on in its
// caller, the value read only where the caller keeps it.
template <int First>
VMRUN_OP(VMRun_RetRead)
{
    VMRUN_ENTER();
    if (!VMRun_InLine(st, cs)) VMRUN_GO(VMRun_RetReadWhole<First>, ip);
    if (First == 2 || cs->argc) VMRUN_GO(VMRun_RetReadArgs<First>, ip);
    const RValue* v = VMRun_ReadForReturn<First>(ip, sp, st, cs);
    if (!v) VMRUN_GO(VMRun_Single, ip);
    const TVMOp* back = VMRun_Back(cs);
    uint8_t* end = reinterpret_cast<uint8_t*>(cs->args);
    cs = cs->up;
    if (back->code == VMOP_POPZ_V) {
        sp = end;
        VMRUN_NEXT(back + 1);
    }
    const TVMRunItem item = VMRun_PlainItem(v);
    sp = end - 16;
    VMRun_StorePlainItem(sp, item);
    VMRUN_NEXT(back);
}

// A constant pushed and popped into local slot a: its real (k.d) stored, without the push.
VMRUN_OP(VMRun_StoreConst)
{
    VMRUN_ENTER();
    const uint32_t s = uint32_t(ip->a);
    if (sp < st->lowWater32 || s >= cs->cap || cs->slots[s].OwnsResource()) VMRUN_SINGLE();
    g_arrayIndexError.m_set = false;
    VM_StoreItem(reinterpret_cast<uint8_t*>(&cs->slots[s]), uint64_t(ip->k.l), 0, VALUE_REAL);
    VMRUN_NEXT(ip + 2);
}

// The common return made in line (what VM_PopCall does for it): from a call with no try or
// with records and arguments that hold nothing to release, into caller code that goes on with
// an operation, with nothing profiled or watched.
VMRUN_OP(VMRun_RetWhole)
{
    VMRUN_ENTER();
    VMFrame* f = st->f;
    const VMCallFrame* r = reinterpret_cast<const VMCallFrame*>(cs->cf);
    if (ip->kind != VM_TYPE_VARIABLE || f->m_depth <= 0 || sp + 16 > cs->cf || !r->m_buffer || f->m_tries ||
        !f->m_with.empty() || g_profilerActive || r->m_profiled || g_vmBreakpointsArmed) [[unlikely]]
        VMRUN_GO(VMRun_RetAny, ip);
    // The caller's next instruction as its call saw it, checked against its position.
    CCode* caller = r->m_code;
    const int32_t back = r->m_pc, index = r->m_nextIndex;
    const TVMDecoded* decoded = nullptr;
    if (caller != cs->entry) {
        const VMBuffer* buffer = caller ? caller->m_bytecode : nullptr;
        if (!buffer || !buffer->m_handlers) [[unlikely]]
            VMRUN_GO(VMRun_RetAny, ip);
        decoded = &buffer->m_decoded;
        if (uint32_t(index) >= uint32_t(decoded->count) || decoded->pcs[index] != back) [[unlikely]]
            VMRUN_GO(VMRun_RetAny, ip);
    } else if (uint32_t(index) >= uint32_t(VMRun_Span(cs) - 1) || VMRun_Pcs(cs)[index] != back) [[unlikely]] {
        VMRUN_GO(VMRun_RetAny, ip);
    }
    // The call's own locals go back to their pool first.
    if (!f->m_localsProvided && f->m_locals) [[unlikely]]
        VMRUN_GO(VMRun_RetFreeLocals, ip);
    // The arguments are left undefined; one that holds something to release takes the general
    // way, which leaves them all so (those done here held nothing).
    if (RValue* values = g_scriptArguments.m_values)
        for (int i = 0, argc = g_scriptArguments.m_count; i < argc; ++i) {
            if (values[i].OwnsResource()) [[unlikely]]
                VMRUN_GO(VMRun_RetAny, ip);
            VM_StoreItem(reinterpret_cast<uint8_t*>(&values[i]), 0, 0, VALUE_UNDEFINED);
        }
    const RValue value = VM_Load<RValue>(sp);
    --f->m_depth;
    sp = f->AtPos(r->m_argsEndPos) - 16;
    f->m_locals = r->m_locals;
    f->m_localsProvided = r->m_localsProvided;
    f->m_self = r->m_self;
    f->m_other = r->m_other;
    f->m_tries = r->m_tries;
    g_scriptArguments.m_values =
        r->m_argPos == kVMCallNoPosition ? nullptr : reinterpret_cast<RValue*>(f->AtPos(r->m_argPos));
    g_scriptArguments.m_count = r->m_argCount;
    cs->args = g_scriptArguments.m_values;
    cs->argc = r->m_argCount;
    if (decoded) {
        cs->entry = caller;
        cs->buffer = caller->m_bytecode;
        cs->ops = decoded->ops;
    }
    const int64_t upPos = r->m_callFramePos;
    VMCallFrame* up = upPos >= 0 ? reinterpret_cast<VMCallFrame*>(f->AtPos(upPos)) : nullptr;
    f->m_callFrame = up;
    f->m_stackPosition = upPos >= 0 ? int32_t(upPos) : 0;
    cs->cf = reinterpret_cast<const uint8_t*>(up);
    VMRun_LocalSlots(st);
    // A value the caller drops at once (popz.v) that holds nothing to release is not stored.
    const TVMOp* next = cs->ops + index;
    if (next->code == VMOP_POPZ_V && VM_IsPlainKind(value.m_kind)) {
        sp += 16;
        VMRUN_NEXT(next + 1);
    }
    VM_Store(sp, value);
    VMRUN_NEXT(next);
}

// A return from a call that made its own locals: they go back to their pool, and the return
// goes on as from a call that made none.
VMRUN_OP(VMRun_RetFreeLocals)
{
    VMRUN_ENTER();
    VMFrame* f = st->f;
    VM_FreeFrameLocals(f->m_locals);
    f->m_locals = nullptr;
    VMRUN_GO(VMRun_RetWhole, ip);
}

// The typed pairs (L, R) of the operators: (d,d) (i,i) (v,v) (v,d) (v,i) (d,v) (i,v), the
// values holding reals. The bytes both items take, and the reals (false: another pair or kind).
template <int Pair>
[[gnu::always_inline]] inline bool VMRun_Operands(const uint8_t* sp, const TVMCallState* cs, double& l,
                                                  double& r)
{
    constexpr int kBytes[kVMOpPairs] = {16, 8, 32, 24, 20, 24, 20};
    if (sp + kBytes[Pair] > cs->cf) return false;
    switch (Pair) {
        case 0:
            r = VM_Load<double>(sp);
            l = VM_Load<double>(sp + 8);
            return true;
        case 2:
            if ((VM_ItemKind(sp) | VM_ItemKind(sp + 16)) != VALUE_REAL) return false;
            r = VM_ItemReal(sp);
            l = VM_ItemReal(sp + 16);
            return true;
        case 3:
            if (VM_ItemKind(sp + 8) != VALUE_REAL) return false;
            r = VM_Load<double>(sp);
            l = VM_ItemReal(sp + 8);
            return true;
        case 4:
            if (VM_ItemKind(sp + 4) != VALUE_REAL) return false;
            r = VM_Load<int32_t>(sp);
            l = VM_ItemReal(sp + 4);
            return true;
        case 5:
            if (VM_ItemKind(sp) != VALUE_REAL) return false;
            r = VM_ItemReal(sp);
            l = VM_Load<double>(sp + 16);
            return true;
        case 6:
            if (VM_ItemKind(sp) != VALUE_REAL) return false;
            r = VM_ItemReal(sp);
            l = VM_Load<int32_t>(sp + 16);
            return true;
        default:
            return false;
    }
}

template <int Pair, int Op, int Then>
VMRUN_OP(VMRun_OpArith)
{
    VMRUN_ENTER();
    if (Pair == 1) {
        if (sp + 8 > cs->cf) VMRUN_GO(VMRun_Handler, ip);
        const int32_t r = VM_Load<int32_t>(sp), l = VM_Load<int32_t>(sp + 4);
        sp += 4;
        VM_Store(sp, VMRun_Int<Op>(l, r));
        VMRUN_THEN(VMRun_After(ip, cs));
    }
    double l = 0, r = 0;
    if (!VMRun_Operands<Pair>(sp, cs, l, r)) VMRUN_GO(VMRun_Handler, ip);
    // The result replaces both: a double for (d,d), else a value.
    constexpr int kPop[kVMOpPairs] = {8, 4, 16, 8, 4, 8, 4};
    sp += kPop[Pair];
    if (Pair == 0)
        VM_Store(sp, VMRun_Real<Op>(l, r));
    else
        VM_StoreRealItem(sp, VMRun_Real<Op>(l, r));
    VMRUN_THEN(VMRun_After(ip, cs));
}

// set: the bool replaces both operands; a NaN difference (two infinities among them) goes
// through the handler.
template <int Pair, int Kind>
VMRUN_OP(VMRun_OpSet)
{
    VMRUN_ENTER();
    constexpr int kBytes[kVMOpPairs] = {16, 8, 32, 24, 20, 24, 20};
    double diff = 0;
    if (Pair == 1) {
        if (sp + 8 > cs->cf) VMRUN_GO(VMRun_Handler, ip);
        diff = double(int64_t(VM_Load<int32_t>(sp + 4)) - VM_Load<int32_t>(sp));
    } else {
        double l = 0, r = 0;
        if (!VMRun_Operands<Pair>(sp, cs, l, r)) VMRUN_GO(VMRun_Handler, ip);
        diff = l - r;
        if (diff != diff) VMRUN_GO(VMRun_Handler, ip);
    }
    sp += kBytes[Pair] - 4;
    VM_Store<int32_t>(sp, VMRun_Compare<Kind>(diff));
    VMRUN_NEXT(VMRun_After(ip, cs));
}

// ---- the sequences ----

// X and Y of a sequence, both reals: First 0 a local, 1 a local read by push.v, 2 an argument;
// Second 0 the constant, 1 a local. The sequence pushes up to 32 bytes on its way.
template <int First, int Second>
[[gnu::always_inline]] inline bool VMRun_Pair(const TVMOp* ip, const uint8_t* sp, const TVMRunState* st,
                                              const TVMCallState* cs, double& x, double& y)
{
    if (sp < st->lowWater32) return false;
    const RValue* v = nullptr;
    if (First == 2) {
        if (ip->a >= cs->argc || !cs->args) return false;
        v = &cs->args[ip->a];
    } else {
        if (uint32_t(ip->a) >= cs->cap) return false;
        v = &cs->slots[ip->a];
    }
    if (v->m_kind != VALUE_REAL) return false;
    x = v->m_real;
    if (Second == 0) {
        y = ip->k.d;
        return true;
    }
    if (uint32_t(ip->b) >= cs->cap || cs->slots[ip->b].m_kind != VALUE_REAL) return false;
    y = cs->slots[ip->b].m_real;
    return true;
}

// push.v clears the read's records, as every read does.
template <int First>
[[gnu::always_inline]] inline void VMRun_ReadDone()
{
    if (First != 0) {
        g_arrayIndexError.m_set = false;
        g_variableNoInstance = false;
    }
}

// Update: the local stored is the one read first, whose real holds nothing to release.
template <int First, int Second, int Op, bool Update>
VMRUN_OP(VMRun_SeqStore)
{
    VMRUN_ENTER();
    double x = 0, y = 0;
    if (!VMRun_Pair<First, Second>(ip, sp, st, cs, x, y)) VMRUN_SINGLE();
    const uint32_t z = uint32_t(ip->c);
    if (!Update && (z >= cs->cap || cs->slots[z].OwnsResource())) VMRUN_SINGLE();
    VMRun_ReadDone<First>();
    g_arrayIndexError.m_set = false;
    RValue* slot = &cs->slots[z];
    slot->m_kind = VALUE_REAL;
    slot->m_flags = 0;
    slot->m_real = VMRun_Real<Op>(x, y);
    VMRUN_NEXT(ip + 4);
}

template <int First, int Second, int Op, int Then>
VMRUN_OP(VMRun_SeqPush)
{
    VMRUN_ENTER();
    double x = 0, y = 0;
    if (!VMRun_Pair<First, Second>(ip, sp, st, cs, x, y)) VMRUN_SINGLE();
    VMRun_ReadDone<First>();
    sp -= 16;
    VM_StoreRealItem(sp, VMRun_Real<Op>(x, y));
    VMRUN_PUSHED(ip + 3);
}

template <int First, int Second, int Kind>
VMRUN_OP(VMRun_SeqBranch)
{
    VMRUN_ENTER();
    double x = 0, y = 0;
    if (!VMRun_Pair<First, Second>(ip, sp, st, cs, x, y)) VMRUN_SINGLE();
    // A NaN difference goes the long way, as does the branch that pumps the messages.
    const double diff = x - y;
    if (diff != diff || !VMRun_CountBranch()) VMRUN_SINGLE();
    VMRun_ReadDone<First>();
    const bool taken = VMRun_Compare<Kind>(diff);
    VMRUN_NEXT(taken ? cs->ops + ip->c : ip + 4);
}

// A constant applied to the double (Real) or int32 on top.
template <bool Real, int Op>
VMRUN_OP(VMRun_Top)
{
    VMRUN_ENTER();
    if (sp < st->lowWater32 || sp + (Real ? 8 : 4) > cs->cf) VMRUN_SINGLE();
    if (Real)
        VM_Store(sp, VMRun_Real<Op>(VM_Load<double>(sp), ip->k.d));
    else
        VM_Store(sp, VMRun_Int<Op>(VM_Load<int32_t>(sp), ip->k.i));
    VMRUN_NEXT(ip + 2);
}

template <bool Real, int Kind>
VMRUN_OP(VMRun_TopBranch)
{
    VMRUN_ENTER();
    if (sp < st->lowWater32 || sp + (Real ? 8 : 4) > cs->cf) VMRUN_SINGLE();
    const double diff =
        Real ? VM_Load<double>(sp) - ip->k.d : double(int64_t(VM_Load<int32_t>(sp)) - ip->k.i);
    if (diff != diff || !VMRun_CountBranch()) VMRUN_SINGLE();
    sp += Real ? 8 : 4;
    const bool taken = VMRun_Compare<Kind>(diff);
    VMRUN_NEXT(taken ? cs->ops + ip->c : ip + 3);
}

// The step of a counting loop: the store sequence at ip, then the branch sequence four on,
// which goes its own way where its part does not apply.
template <int Op, int Kind, int Second>
VMRUN_OP(VMRun_StepBranch)
{
    VMRUN_ENTER();
    const uint32_t s = uint32_t(ip->a);
    if (sp < st->lowWater32 || s >= cs->cap || cs->slots[s].m_kind != VALUE_REAL) VMRUN_SINGLE();
    RValue* slot = &cs->slots[s];
    const double r = VMRun_Real<Op>(slot->m_real, ip->k.d);
    if (ip->flags & kVMOpClearsRecords) g_variableNoInstance = false;
    g_arrayIndexError.m_set = false;
    slot->m_kind = VALUE_REAL;
    slot->m_flags = 0;
    slot->m_real = r;
    const TVMOp* branch = ip + 4;
    double y = branch->k.d;
    if (Second == 1) {
        const uint32_t b = uint32_t(branch->b);
        if (b >= cs->cap || cs->slots[b].m_kind != VALUE_REAL) VMRUN_NEXT(branch);
        y = cs->slots[b].m_real;
    }
    const double diff = r - y;
    if (diff != diff || !VMRun_CountBranch()) VMRUN_NEXT(branch);
    const bool taken = VMRun_Compare<Kind>(diff);
    VMRUN_NEXT(taken ? cs->ops + branch->c : ip + 8);
}

// The operators by number, for the loop's parameters read as it runs.
[[gnu::always_inline]] inline double VMRun_RealBy(int op, double l, double r)
{
    return op == 0 ? l + r : op == 1 ? l - r : l * r;
}

// The loop's steps (see VMRun_Loop): the operation to go on with. Kept out of line, so that the
// values they keep do not compete for registers with what the routines pass on, and starting
// a cache line, so that where its loop lies does not move with the code before it.
[[gnu::noinline, gnu::aligned(64)]] const TVMOp* VMRun_LoopSteps(const TVMOp* ip, RValue* const slots,
                                                                 const uint32_t cap)
{
    const uint32_t s = uint32_t(ip->a);
    const TVMOp* branch = ip + 4;
    const TVMOp* body = ip - 4;
    const int stepOp = ip->kind >> 3, kind = ip->kind & 7;
    const bool clears = (ip->flags & kVMOpClearsRecords) != 0;
    const double k = ip->k.d;
    const uint32_t limit = uint32_t(branch->b);
    const bool limitLocal = ip->b == 1;
    const int shape = (body->code - VMOP_SEQ_UPDATE) / kVMOpArithmetics;
    const int bodyOp = (body->code - VMOP_SEQ_UPDATE) % kVMOpArithmetics;
    const bool bodyReads = shape / kVMOpSeconds == 1, bodyLocal = shape % kVMOpSeconds == 1;
    const uint32_t x = uint32_t(body->a), y = uint32_t(body->b);
    const double e = Math_GetEpsilon();
    double counter = slots[s].m_real;
    uint32_t branches = g_vmBranchCount;
    // With every local the loop reads a real, none can change kind while it runs (it writes
    // reals only): each kind is checked once, and the records the step and the update clear
    // and the kinds and flags they set are set once, before the first step and the first
    // update. The reals still go through the slots, which may be one another's. A local of
    // another kind sends the step its own way (null), each instruction alone.
    if (x >= cap || slots[x].m_kind != VALUE_REAL ||
        (bodyLocal && (y >= cap || slots[y].m_kind != VALUE_REAL)) ||
        (limitLocal && (limit >= cap || slots[limit].m_kind != VALUE_REAL)))
        return nullptr;
    double value = slots[x].m_real;
    RValue* const step = &slots[s];
    RValue* const updated = &slots[x];
    const RValue* const by = bodyLocal ? &slots[y] : nullptr;
    const RValue* const bound = limitLocal ? &slots[limit] : nullptr;
    const double byConstant = body->k.d, boundConstant = branch->k.d;
    if (clears) g_variableNoInstance = false;
    g_arrayIndexError.m_set = false;
    step->m_kind = VALUE_REAL;
    step->m_flags = 0;
    bool updating = false;
    for (;;) {
        counter = VMRun_RealBy(stepOp, counter, k);
        step->m_real = counter;
        const double diff = counter - (bound ? bound->m_real : boundConstant);
        if (diff != diff || ((branches + 1) & 0xFFF) == 0) break;
        ++branches;
        if (!VM_CompareWithin(kind, diff, e)) {
            g_vmBranchCount = branches;
            return ip + 8;
        }
        if (!updating) {
            updating = true;
            if (bodyReads) g_variableNoInstance = false;
            updated->m_kind = VALUE_REAL;
            updated->m_flags = 0;
        }
        value = VMRun_RealBy(bodyOp, value, by ? by->m_real : byConstant);
        updated->m_real = value;
    }
    g_vmBranchCount = branches;
    return branch;
}

// A loop step (ip) whose branch goes back to the update four before it: the step, then while
// its branch is taken the update and the step again, each as its own operation would run it,
// with the two locals' reals and the branch count kept in registers. Where a part does not
// apply it goes on with that part's operation: the step's own way (a local of another kind)
// or the branch operation (a NaN difference, the branch that pumps the messages).
VMRUN_OP(VMRun_Loop)
{
    VMRUN_ENTER();
    const uint32_t s = uint32_t(ip->a);
    if (sp < st->lowWater32 || s >= cs->cap || cs->slots[s].m_kind != VALUE_REAL) VMRUN_SINGLE();
    const TVMOp* next = VMRun_LoopSteps(ip, cs->slots, cs->cap);
    if (!next) VMRUN_SINGLE();
    VMRUN_NEXT(next);
}

// ---- the ways back to the frame ----

// The instruction's handler (ip a single operation), and what the word loop does after it.
VMRUN_OP(VMRun_Handler)
{
    VMRUN_ENTER();
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    const int32_t pc = VMRun_Pcs(cs)[ip->b];
    const uint32_t word = VM_Load<uint32_t>(VMRun_Words(cs) + pc);
    f->m_pc = pc + VM_InstructionLength(word);
    f->m_nextIndex = ip->b + 1;
    f->m_currentOffset = pc;
    VM_ClearCallGuard(f);
    sp = VMRun_Handlers(cs)[ip->b](word, sp, VMRun_Words(cs) + pc + 4, f);
    VMRUN_GO(VMRun_Handled, ip);
}

// After a handler or a built-in ran the instruction of ip: anything may have changed.
VMRUN_OP(VMRun_Handled)
{
    VMRUN_ENTER();
    VMFrame* f = st->f;
    if (f->m_aborted || JS_IsUnwinding()) [[unlikely]]
        VMRUN_GO(VMRun_Resume, nullptr);
    VMRun_Reload(st, cs);
    // Mended: code that pops more than it pushed would read the call record and what lies
    // above the stack; it stops instead.
    if (sp > cs->cf) [[unlikely]] {
        VM_StackUnderflow(f, VMRun_Pcs(cs)[ip->b]);
        VMRUN_GO(VMRun_Resume, nullptr);
    }
    VMRUN_CONTINUE();
}

// Goes on from the position the frame holds (ip null: after a handler that may have stopped
// the code or thrown).
VMRUN_OP(VMRun_Resume)
{
    VMRUN_ENTER();
    VMFrame* f = st->f;
    if (!ip) {
        if (f->m_aborted) {
            VMRun_LeaveCalls(f);
            sp = reinterpret_cast<uint8_t*>(f->m_callFrame);
            VMRUN_STOP();
        }
        RValue exception;
        if (!JS_ResumeAtHandler(f, &exception)) {
            VMRun_LeaveCalls(f);
            VMRUN_STOP();
        }
        VM_DropWithRecords(f, f->m_stackPosition);
        sp = f->AtPos(f->m_stackPosition) - 16;
        VM_Store(sp, exception);
        VM_Jump(f, f->m_pc);
        VMRun_Reload(st, cs);
    }
    for (;;) {
        if (f->m_pc < f->m_codeLength) break;
        // The code ran off its end (or a handler ended it): the call it was returns real 0.
        if (f->m_depth == 0) VMRUN_STOP();
        sp = VM_PopCallFrame(f);
        sp = VM_PushRealValue(sp, 0.0);
        VMRun_Reload(st, cs);
    }
    const TVMOp* next = cs->ops + f->m_nextIndex;
    if ((g_vmBreakpointsArmed && VM_CodeIsWatched(f->m_code, f->m_codeLength)) ||
        uint32_t(f->m_nextIndex) >= uint32_t(VMRun_Span(cs)) || VMRun_Pcs(cs)[f->m_nextIndex] != f->m_pc)
        [[unlikely]] {
        st->end = VM_RUN_WORDS;
        VMRUN_STOP();
    }
    if (VMRun_MustGrow(sp, st)) [[unlikely]] {
        sp = VM_EnsureStack(f, sp, kVMStackLowWater);
        if (f->m_aborted) VMRUN_GO(VMRun_Resume, nullptr);
        VMRun_Reload(st, cs);
    }
    VMRUN_NEXT(next);
}

// The first store into a local of a call whose locals are still to be made: they are made
// and the store runs again.
VMRUN_OP(VMRun_MakeLocals)
{
    VMRUN_ENTER();
    VMFrame* f = VMRun_StopAt(st, cs, ip, ip->b + 1);
    VM_MakeFrameLocals(f);
    VMRun_Refresh(st, cs, false, false);
    VMRUN_NEXT(ip);
}

// st->pushed left the stack within its low water; ip is the operation after it. The code's end
// needs no room.
VMRUN_OP(VMRun_Grow)
{
    VMRUN_ENTER();
    if (ip->code == VMOP_END) VMRUN_NEXT(ip);
    VMRun_Settle(st, cs);
    VMFrame* f = st->f;
    const TVMOp* pushed = st->pushed;
    const int32_t index = int32_t(ip - cs->ops);
    f->m_pc = VMRun_Pcs(cs)[index];
    f->m_nextIndex = index;
    // The instruction that ran last: a sequence's last one.
    f->m_currentOffset =
        pushed->count > 1 ? VMRun_Pcs(cs)[pushed - cs->ops + pushed->count - 1] : VMRun_Pcs(cs)[pushed->b];
    sp = VM_EnsureStack(f, sp, kVMStackLowWater);
    if (f->m_aborted) VMRUN_GO(VMRun_Resume, nullptr);
    VMRun_Reload(st, cs);
    VMRUN_NEXT(ip);
}

// ---- the routines by operation code ----

// One routine per operation code and way on (TVMThen).
using TVMRunTable = std::array<TVMRunFn, size_t(VMOP_COUNT) * VM_THEN_COUNT>;
constexpr size_t VMRun_Slot(int code, int then)
{
    return size_t(then) * VMOP_COUNT + size_t(code);
}
template <int Code, TVMRunFn Next, TVMRunFn Ret>
constexpr void VMRun_FillThen(TVMRunTable& t)
{
    t[VMRun_Slot(Code, VM_THEN_NEXT)] = Next;
    t[VMRun_Slot(Code, VM_THEN_RET)] = Ret;
}

template <int Pair, int... Op>
constexpr void VMRun_FillArith(TVMRunTable& t, std::integer_sequence<int, Op...>)
{
    ((t[VMRun_Slot(VMOP_ARITH + Pair * kVMOpArithmetics + Op, VM_THEN_NEXT)] =
          &VMRun_OpArith<Pair, Op, VM_THEN_NEXT>),
     ...);
    ((t[VMRun_Slot(VMOP_ARITH + Pair * kVMOpArithmetics + Op, VM_THEN_RET)] =
          &VMRun_OpArith<Pair, Op, VM_THEN_RET>),
     ...);
}
template <int Pair, int... K>
constexpr void VMRun_FillSet(TVMRunTable& t, std::integer_sequence<int, K...>)
{
    ((t[VMOP_SET + Pair * kVMOpComparisons + K] = &VMRun_OpSet<Pair, K + 1>), ...);
}
template <int First, int Second, int... Op>
constexpr void VMRun_FillSequences(TVMRunTable& t, std::integer_sequence<int, Op...>)
{
    constexpr int shape = First * kVMOpSeconds + Second;
    ((t[VMOP_SEQ_STORE + shape * kVMOpArithmetics + Op] = &VMRun_SeqStore<First, Second, Op, false>), ...);
    ((t[VMOP_SEQ_UPDATE + shape * kVMOpArithmetics + Op] = &VMRun_SeqStore<First, Second, Op, true>), ...);
    ((t[VMRun_Slot(VMOP_SEQ_PUSH + shape * kVMOpArithmetics + Op, VM_THEN_NEXT)] =
          &VMRun_SeqPush<First, Second, Op, VM_THEN_NEXT>),
     ...);
    ((t[VMRun_Slot(VMOP_SEQ_PUSH + shape * kVMOpArithmetics + Op, VM_THEN_RET)] =
          &VMRun_SeqPush<First, Second, Op, VM_THEN_RET>),
     ...);
}
template <int First, int Second, int... K>
constexpr void VMRun_FillSeqBranches(TVMRunTable& t, std::integer_sequence<int, K...>)
{
    constexpr int shape = First * kVMOpSeconds + Second;
    ((t[VMOP_SEQ_BRANCH + shape * kVMOpComparisons + K] = &VMRun_SeqBranch<First, Second, K + 1>), ...);
}
template <int... Op>
constexpr void VMRun_FillTops(TVMRunTable& t, std::integer_sequence<int, Op...>)
{
    ((t[VMOP_TOP_D + Op] = &VMRun_Top<true, Op>), ...);
    ((t[VMOP_TOP_I + Op] = &VMRun_Top<false, Op>), ...);
}
template <int... K>
constexpr void VMRun_FillTopBranches(TVMRunTable& t, std::integer_sequence<int, K...>)
{
    ((t[VMOP_TOPBR_D + K] = &VMRun_TopBranch<true, K + 1>), ...);
    ((t[VMOP_TOPBR_I + K] = &VMRun_TopBranch<false, K + 1>), ...);
}
template <int... Pair>
constexpr void VMRun_FillPairs(TVMRunTable& t, std::integer_sequence<int, Pair...>)
{
    (VMRun_FillArith<Pair>(t, std::make_integer_sequence<int, kVMOpArithmetics>()), ...);
    (VMRun_FillSet<Pair>(t, std::make_integer_sequence<int, kVMOpComparisons>()), ...);
}
template <int... Shape>
constexpr void VMRun_FillShapes(TVMRunTable& t, std::integer_sequence<int, Shape...>)
{
    (VMRun_FillSequences<Shape / kVMOpSeconds, Shape % kVMOpSeconds>(
         t, std::make_integer_sequence<int, kVMOpArithmetics>()),
     ...);
    (VMRun_FillSeqBranches<Shape / kVMOpSeconds, Shape % kVMOpSeconds>(
         t, std::make_integer_sequence<int, kVMOpComparisons>()),
     ...);
}

template <int... I>
constexpr void VMRun_FillSteps(TVMRunTable& t, std::integer_sequence<int, I...>)
{
    constexpr int kPer = kVMOpComparisons * kVMOpSeconds;
    ((t[VMOP_STEPBR + I] = &VMRun_StepBranch<I / kPer, I % kPer / kVMOpSeconds + 1, I % kVMOpSeconds>), ...);
}

constexpr TVMRunTable VMRun_MakeTable()
{
    TVMRunTable t{};
    t[VMOP_HANDLER] = &VMRun_OpHandler;
    t[VMOP_PASTEND] = &VMRun_OpPastEnd;
    t[VMOP_END] = &VMRun_OpEnd;
    VMRun_FillThen<VMOP_PUSH_IMM, VMRun_OpPushImm<VM_THEN_NEXT>, VMRun_OpPushImm<VM_THEN_RET>>(t);
    VMRun_FillThen<VMOP_PUSH_4, VMRun_OpPush4<VM_THEN_NEXT>, VMRun_OpPush4<VM_THEN_RET>>(t);
    VMRun_FillThen<VMOP_PUSH_8, VMRun_OpPush8<VM_THEN_NEXT>, VMRun_OpPush8<VM_THEN_RET>>(t);
    VMRun_FillThen<VMOP_PUSH_LOCAL, VMRun_OpPushLocal<false, VM_THEN_NEXT>,
                   VMRun_OpPushLocal<false, VM_THEN_RET>>(t);
    VMRun_FillThen<VMOP_PUSH_VLOCAL, VMRun_OpPushLocal<true, VM_THEN_NEXT>,
                   VMRun_OpPushLocal<true, VM_THEN_RET>>(t);
    VMRun_FillThen<VMOP_PUSH_ARG, VMRun_OpPushArg<VM_THEN_NEXT>, VMRun_OpPushArg<VM_THEN_RET>>(t);
    t[VMOP_POP_LOCAL_D] = &VMRun_OpPopLocal<VM_TYPE_DOUBLE>;
    t[VMOP_POP_LOCAL_I] = &VMRun_OpPopLocal<VM_TYPE_INT>;
    t[VMOP_POP_LOCAL_V] = &VMRun_OpPopLocal<VM_TYPE_VARIABLE>;
    t[VMOP_B] = &VMRun_OpBranch<0>;
    t[VMOP_BT] = &VMRun_OpBranch<1>;
    t[VMOP_BF] = &VMRun_OpBranch<2>;
    t[VMOP_POPZ_4] = &VMRun_OpPopz<4>;
    t[VMOP_POPZ_8] = &VMRun_OpPopz<8>;
    t[VMOP_POPZ_V] = &VMRun_OpPopz<16>;
    VMRun_FillThen<VMOP_CONV_IV, VMRun_OpConvIntToValue<VM_THEN_NEXT>, VMRun_OpConvIntToValue<VM_THEN_RET>>(
        t);
    t[VMOP_CALL_SCRIPT] = &VMRun_OpCallScript;
    t[VMOP_CALL_BUILTIN] = &VMRun_OpCallBuiltin;
    t[VMOP_RET] = &VMRun_OpRet;
    t[VMOP_STORE_CONST] = &VMRun_StoreConst;
    t[VMOP_RET_LOCAL] = &VMRun_RetRead<0>;
    t[VMOP_RET_VLOCAL] = &VMRun_RetRead<1>;
    t[VMOP_RET_ARG] = &VMRun_RetRead<2>;
    VMRun_FillPairs(t, std::make_integer_sequence<int, kVMOpPairs>());
    VMRun_FillShapes(t, std::make_integer_sequence<int, kVMOpFirsts * kVMOpSeconds>());
    VMRun_FillTops(t, std::make_integer_sequence<int, kVMOpArithmetics>());
    VMRun_FillTopBranches(t, std::make_integer_sequence<int, kVMOpComparisons>());
    VMRun_FillSteps(t, std::make_integer_sequence<int, kVMOpArithmetics * kVMOpComparisons * kVMOpSeconds>());
    t[VMOP_LOOP] = &VMRun_Loop;
    t[VMOP_STACK_FAULT] = &VMRun_OpStackFault;
    // Operations with no routine of their own run their handler; those that do not go straight
    // on into what follows them go through its routine.
    for (int code = 0; code < VMOP_COUNT; ++code) {
        if (!t[code]) t[code] = &VMRun_OpHandler;
        for (int then = 1; then < VM_THEN_COUNT; ++then)
            if (!t[VMRun_Slot(code, then)]) t[VMRun_Slot(code, then)] = t[code];
    }
    return t;
}
constexpr TVMRunTable kVMRun_Table = VMRun_MakeTable();
}  // namespace

TVMRoutine VM_RunRoutine(int code, int then)
{
    if (code < 0 || code >= VMOP_COUNT) code = VMOP_HANDLER;
    if (then < 0 || then >= VM_THEN_COUNT) then = VM_THEN_NEXT;
    return reinterpret_cast<TVMRoutine>(kVMRun_Table[VMRun_Slot(code, then)]);
}

uint8_t* VM_RunDecoded(VMFrame* f, uint8_t* sp, TVMRunEnd& end)
{
    TVMRunState st{};
    st.f = f;
    st.end = VM_RUN_DONE;
    TVMCallState* cs = &st.base;
    VMRun_Reload(&st, cs);
#if defined(VMRUN_TAIL_CALLS)
    sp = VMRun_Resume(cs->ops, sp, &st, cs);
#else
    st.sp = sp;
    st.cs = cs;
    for (const TVMOp* ip = VMRun_Resume(cs->ops, &st); ip;
         ip = reinterpret_cast<TVMRunFn>(ip->run)(ip, &st)) {
    }
    sp = st.sp;
#endif
    end = st.end;
    return sp;
}

#undef VMRUN_SINGLE
#undef VMRUN_CONTINUE
#undef VMRUN_PUSHED
#undef VMRUN_THEN
#undef VMRUN_STOP
#undef VMRUN_GO
#undef VMRUN_NEXT
#undef VMRUN_ENTER
#undef VMRUN_OP
#undef VMRUN_TAIL_CALLS
