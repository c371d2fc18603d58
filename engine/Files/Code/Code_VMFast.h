#pragma once

#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math.h"
#include "Files/Script/Script_Main.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The interpreter's short ways for the reads and writes of plain values that most instructions
// make: locals and arguments holding reals, int32s, int64s and bools. Each does exactly what the
// general path does for such a value and returns false, touching nothing, for anything else
// (a slot not made yet, a string, an array, an object, an index, another scope), which the
// general path then handles.

// Kinds whose value is its payload: copied without references, released by nothing.
[[gnu::always_inline]] inline bool VM_IsPlainKind(uint32_t kind)
{
    const uint32_t k = kind & kValueKindMask;
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// The copy of a plain value, as a value copy makes it: an int32 writes its low word only.
[[gnu::always_inline]] inline void VM_CopyPlain(RValue* dst, const RValue* src)
{
    dst->m_kind = src->m_kind;
    dst->m_flags = src->m_flags;
    if ((src->m_kind & kValueKindMask) == VALUE_INT32)
        dst->m_i32 = src->m_i32;
    else
        dst->m_i64 = src->m_i64;
}

// What the interpreter loop reads of its frame while it runs the instructions it does itself,
// held apart from the frame so that its stores to the stack do not make it read them again.
// Only a handler (a call, a return, stack growth) changes them: the loop takes them afresh after one,
// and clears the current call's guard, which its steps may pop into.
struct TVMCodeView
{
    const uint8_t* m_code;
    int32_t m_codeLength;
    const int32_t* m_offsetMap;
    ZVObjectBase* m_locals;
    const uint8_t* m_stack;
    const uint8_t* m_callFrame;
    bool m_watched;  // the debugger watches this code (VM_CodeIsWatched)
};

[[gnu::always_inline]] inline TVMCodeView VM_ViewOf(VMFrame* f)
{
    VM_ClearCallGuard(f);
    return {f->m_code,
            f->m_codeLength,
            f->m_offsetMap,
            f->m_locals,
            f->m_stack,
            reinterpret_cast<const uint8_t*>(f->m_callFrame),
            g_vmBreakpointsArmed && VM_CodeIsWatched(f->m_code, f->m_codeLength)};
}

// The slot of local id when the frame's locals object has it in its slot array, else null.
[[gnu::always_inline]] inline RValue* VM_FastLocalSlot(const TVMCodeView* f, int32_t id)
{
    const ZVObjectBase* o = f->m_locals;
    const int32_t i = id - kVariableUserBase;
    if (!o || i < 0 || !o->m_slots || uint32_t(i) >= o->m_slotCapacity) return nullptr;
    return &o->m_slots[i];
}

// Value items on the stack are written whole, in one 16-byte store, and read whole or a field
// at a time: a load that spans several earlier stores is not forwarded from them and waits
// until they reach the cache, while a load inside one store is.
[[gnu::always_inline]] inline uint32_t VM_ItemKind(const uint8_t* item)
{
    return VM_Load<uint32_t>(item + 12);
}
[[gnu::always_inline]] inline double VM_ItemReal(const uint8_t* item)
{
    return VM_Load<double>(item);
}
[[gnu::always_inline]] inline void VM_StoreItem(uint8_t* item, uint64_t payload, uint32_t flags,
                                                uint32_t kind)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(item),
                     _mm_set_epi64x(int64_t(uint64_t(kind) << 32 | flags), int64_t(payload)));
#else
    VM_Store(item, payload);
    VM_Store<uint64_t>(item + 8, uint64_t(kind) << 32 | flags);
#endif
}
[[gnu::always_inline]] inline void VM_StoreRealItem(uint8_t* item, double d)
{
    uint64_t payload;
    std::memcpy(&payload, &d, 8);
    VM_StoreItem(item, payload, 0, VALUE_REAL);
}

// A plain value pushed as a 16-byte item below sp (an int32's high word zero).
[[gnu::always_inline]] inline uint8_t* VM_PushPlain(uint8_t* sp, const RValue* v)
{
    const bool int32 = (v->m_kind & kValueKindMask) == VALUE_INT32;
    sp -= 16;
    VM_StoreItem(sp, int32 ? uint64_t(uint32_t(v->m_i32)) : uint64_t(v->m_i64), v->m_flags, v->m_kind);
    return sp;
}

// push.l.v of a local holding a plain value.
[[gnu::always_inline]] inline bool VM_FastPushLocal(uint8_t*& sp, const uint8_t* operand,
                                                    const TVMCodeView* f)
{
    const RValue* slot = VM_FastLocalSlot(f, int32_t(VM_Load<uint32_t>(operand) & kVMRefIdMask));
    if (!slot || !VM_IsPlainKind(slot->m_kind)) return false;
    sp = VM_PushPlain(sp, slot);
    return true;
}

// The reference bits of a plain named variable: no index, the scope in the immediate.
[[gnu::always_inline]] inline bool VM_RefIsPlainNamed(uint32_t bits)
{
    return (bits & (kVMRefNoIndex | kVMRefScopeImmediate | kVMRefScopeIsInstance)) ==
           (kVMRefNoIndex | kVMRefScopeImmediate);
}

// push.v of a local (scope -7) or of an argument of the current call (scope -13, level 0)
// holding a plain value. The read's error records are cleared as every read clears them.
[[gnu::always_inline]] inline bool VM_FastPushVariable(uint32_t word, uint8_t*& sp, const uint8_t* operand,
                                                       const TVMCodeView* f)
{
    if (!(word & kVMOperandFollows)) return false;
    const uint32_t bits = VM_Load<uint32_t>(operand);
    if (!VM_RefIsPlainNamed(bits)) return false;
    const int32_t id = int32_t(bits & kVMRefIdMask);
    const RValue* v = nullptr;
    switch (VM_WordImmediate(word)) {
        case -7:
            v = VM_FastLocalSlot(f, id);
            break;
        case -13:
            if ((id & 0xFF00) == 0 && (id & 0xFF) < g_scriptArguments.m_count && g_scriptArguments.m_values)
                v = &g_scriptArguments.m_values[id & 0xFF];
            break;
        default:
            break;
    }
    if (!v || !VM_IsPlainKind(v->m_kind)) return false;
    g_arrayIndexError.m_set = false;
    g_variableNoInstance = false;
    sp = VM_PushPlain(sp, v);
    return true;
}

// pop into a local (scope -7) of a double, an int32 or a value holding a plain value, the
// local's slot holding no resource. The first type v (the reference first) or i (the value
// first) is the same thing here, since a plain local's reference takes no stack items.
[[gnu::always_inline]] inline bool VM_FastPopLocal(uint32_t word, uint8_t*& sp, const uint8_t* operand,
                                                   const TVMCodeView* f)
{
    const int first = VM_WordType1(word);
    if (!(word & kVMOperandFollows) || VM_WordImmediate(word) != -7 ||
        (first != VM_TYPE_VARIABLE && first != VM_TYPE_INT))
        return false;
    const uint32_t bits = VM_Load<uint32_t>(operand);
    if (!VM_RefIsPlainNamed(bits)) return false;
    RValue* slot = VM_FastLocalSlot(f, int32_t(bits & kVMRefIdMask));
    if (!slot || slot->OwnsResource()) return false;
    uint64_t payload = 0;
    uint32_t flags = 0, kind = VALUE_REAL;
    int bytes = 0;
    switch (VM_WordType2(word)) {
        case VM_TYPE_DOUBLE:
            payload = VM_Load<uint64_t>(sp);
            bytes = 8;
            break;
        case VM_TYPE_INT: {
            const double d = VM_Load<int32_t>(sp);
            std::memcpy(&payload, &d, 8);
            bytes = 4;
            break;
        }
        case VM_TYPE_VARIABLE:
            kind = VM_ItemKind(sp);
            if (!VM_IsPlainKind(kind)) return false;
            payload = VM_Load<uint64_t>(sp);
            flags = VM_Load<uint32_t>(sp + 8);
            if (first == VM_TYPE_INT && (bits & kVMRefClearDeletable)) flags &= ~kVariableFlagDeletable;
            bytes = 16;
            break;
        default:
            return false;
    }
    g_arrayIndexError.m_set = false;
    slot->m_kind = kind;
    slot->m_flags = flags;
    if ((kind & kValueKindMask) == VALUE_INT32)
        slot->m_i32 = int32_t(uint32_t(payload));
    else
        slot->m_i64 = int64_t(payload);
    sp += bytes;
    return true;
}

// A value holding a real with a double or an int32 item (Bytes 8 or 4) on the other side: the
// real result in the value slot. ValueLeft says which side the value is.
template <int Bytes, bool ValueLeft, typename TRealOp>
[[gnu::always_inline]] inline bool VM_FastArithValue(uint8_t*& sp, TRealOp real)
{
    const uint8_t* value = ValueLeft ? sp + Bytes : sp;
    if (VM_ItemKind(value) != VALUE_REAL) return false;
    const double v = VM_ItemReal(value);
    const uint8_t* item = ValueLeft ? sp : sp + 16;
    const double x = Bytes == 8 ? VM_Load<double>(item) : double(VM_Load<int32_t>(item));
    sp += Bytes;
    VM_StoreRealItem(sp, ValueLeft ? real(v, x) : real(x, v));
    return true;
}

// The pairs that make most of the arithmetic a script does, in the typed mode: two doubles, two int32s, a
// value holding a real with another, with a double or with an int32. False for any other pair, and for int32s
// the integer operation refuses (a zero divisor), which the general path reports.
template <typename TRealOp, typename TIntOp>
[[gnu::always_inline]] inline bool VM_FastArith(uint32_t word, uint8_t*& sp, TRealOp real, TIntOp integer)
{
    if (word & 0xF00) return false;  // the script-object modes
    switch ((word >> 16) & 0xFF) {
        case 0x00: {
            const double r = VM_Load<double>(sp), l = VM_Load<double>(sp + 8);
            sp += 8;
            VM_Store(sp, real(l, r));
            return true;
        }
        case 0x22: {
            int32_t out = 0;
            if (!integer(VM_Load<int32_t>(sp + 4), VM_Load<int32_t>(sp), &out)) return false;
            sp += 4;
            VM_Store(sp, out);
            return true;
        }
        case 0x55: {
            if ((VM_ItemKind(sp) | VM_ItemKind(sp + 16)) != VALUE_REAL) return false;
            const double r = VM_ItemReal(sp), l = VM_ItemReal(sp + 16);
            sp += 16;
            VM_StoreRealItem(sp, real(l, r));
            return true;
        }
        case 0x50:  // L a value, R a double
            return VM_FastArithValue<8, true>(sp, real);
        case 0x52:  // L a value, R an int32
            return VM_FastArithValue<4, true>(sp, real);
        case 0x05:  // L a double, R a value
            return VM_FastArithValue<8, false>(sp, real);
        case 0x25:  // L an int32, R a value
            return VM_FastArithValue<4, false>(sp, real);
        default:
            return false;
    }
}

// The comparison of diff = L - R by kind (1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >) within e.
[[gnu::always_inline]] inline bool VM_CompareWithin(int kind, double diff, double e)
{
    switch (kind) {
        case 1:
            return diff < -e;
        case 2:
            return diff <= e;
        case 3:
            return -e <= diff && diff <= e;
        case 4:
            return diff < -e || diff > e;
        case 5:
            return diff >= -e;
        default:
            return diff > e;
    }
}

// The same within the runner's epsilon.
[[gnu::always_inline]] inline int VM_CompareByDiff(int kind, double diff)
{
    return VM_CompareWithin(kind, diff, Math_GetEpsilon());
}

// set of the common pairs (kinds 1 to 6): two doubles, two int32s, values holding reals with
// each other or with a double or an int32. The bool item replaces both operands.
[[gnu::always_inline]] inline bool VM_FastCompare(uint32_t word, uint8_t*& sp)
{
    const int kind = VM_WordMode(word);
    if (kind >= 1 && kind < 7) {
        double diff = 0;
        uint8_t* base = nullptr;
        switch ((word >> 16) & 0xFF) {
            case 0x00:
                diff = VM_Load<double>(sp + 8) - VM_Load<double>(sp);
                base = sp + 16;
                break;
            case 0x22:
                diff = double(int64_t(VM_Load<int32_t>(sp + 4)) - VM_Load<int32_t>(sp));
                base = sp + 8;
                break;
            case 0x55: {
                if ((VM_ItemKind(sp) | VM_ItemKind(sp + 16)) == VALUE_REAL) {
                    diff = VM_ItemReal(sp + 16) - VM_ItemReal(sp);
                    base = sp + 32;
                }
                break;
            }
            case 0x50: {
                if (VM_ItemKind(sp + 8) == VALUE_REAL) {
                    diff = VM_ItemReal(sp + 8) - VM_Load<double>(sp);
                    base = sp + 24;
                }
                break;
            }
            case 0x52: {
                if (VM_ItemKind(sp + 4) == VALUE_REAL) {
                    diff = VM_ItemReal(sp + 4) - double(VM_Load<int32_t>(sp));
                    base = sp + 20;
                }
                break;
            }
            case 0x05:
            case 0x25: {
                if (VM_ItemKind(sp) == VALUE_REAL) {
                    const bool real = ((word >> 20) & 15) == VM_TYPE_DOUBLE;
                    diff = (real ? VM_Load<double>(sp + 16) : double(VM_Load<int32_t>(sp + 16))) -
                           VM_ItemReal(sp);
                    base = sp + (real ? 24 : 20);
                }
                break;
            }
            default:
                break;
        }
        // A NaN difference (two infinities among them) goes the long way.
        if (base && diff == diff) {
            base -= 4;
            VM_Store<int32_t>(base, VM_CompareByDiff(kind, diff));
            sp = base;
            return true;
        }
    }
    return false;
}

// The typed mode's common pairs of each arithmetic instruction (a zero int32 divisor excepted).
[[gnu::always_inline]] inline bool VM_FastMul(uint32_t word, uint8_t*& sp)
{
    return VM_FastArith(
        word, sp, [](double a, double b) { return a * b; },
        [](int32_t a, int32_t b, int32_t* out) { return *out = CodeOp_Mul32(a, b), true; });
}
[[gnu::always_inline]] inline bool VM_FastDiv(uint32_t word, uint8_t*& sp)
{
    return VM_FastArith(
        word, sp, [](double a, double b) { return a / b; },
        [](int32_t a, int32_t b, int32_t* out) { return b != 0 && (*out = CodeOp_Div32(a, b), true); });
}
[[gnu::always_inline]] inline bool VM_FastAdd(uint32_t word, uint8_t*& sp)
{
    return VM_FastArith(
        word, sp, [](double a, double b) { return a + b; },
        [](int32_t a, int32_t b, int32_t* out) { return *out = CodeOp_Add32(a, b), true; });
}
[[gnu::always_inline]] inline bool VM_FastSub(uint32_t word, uint8_t*& sp)
{
    return VM_FastArith(
        word, sp, [](double a, double b) { return a - b; },
        [](int32_t a, int32_t b, int32_t* out) { return *out = CodeOp_Sub32(a, b), true; });
}

// popz of a number, an int32, a bool or a value holding a plain value: nothing to release.
[[gnu::always_inline]] inline bool VM_FastDiscard(uint32_t word, uint8_t*& sp)
{
    switch (VM_WordType1(word)) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_LONG:
            sp += 8;
            return true;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT:
        case VM_TYPE_BOOL:
            sp += 4;
            return true;
        case VM_TYPE_VARIABLE:
            if (!VM_IsPlainKind(VM_ItemKind(sp))) return false;
            sp += 16;
            return true;
        default:
            return false;
    }
}

// push of a constant (a double, an int64, a float, an int32, a bool or the immediate).
[[gnu::always_inline]] inline bool VM_PushConstant(uint32_t word, uint8_t*& sp, const uint8_t* operand)
{
    switch (VM_WordType1(word)) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_LONG:
            sp -= 8;
            std::memcpy(sp, operand, 8);
            return true;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT:
        case VM_TYPE_BOOL:
            sp -= 4;
            std::memcpy(sp, operand, 4);
            return true;
        case VM_TYPE_IMMEDIATE:
            sp -= 4;
            VM_Store<int32_t>(sp, VM_WordImmediate(word));
            return true;
        default:
            return false;
    }
}

// ---- the interpreter loop's own steps ----

// What the loop's own step of an instruction left to do.
enum TVMStep : int {
    VM_STEP_PUSHED,   // it only pushed: nothing can have gone wrong
    VM_STEP_POPPED,   // it took from the stack: the underflow check follows
    VM_STEP_HANDLER,  // not done: the instruction's handler runs it
};

// The position of the code the loop runs, held in registers while it runs the instructions it
// does itself, and written back to the frame before anything else may look at it (a handler,
// the message pump, an error).
struct TVMPosition
{
    int32_t pc;       // the next instruction
    int32_t next;     // its index in the handler table
    int32_t current;  // the instruction running
};

[[gnu::always_inline]] inline void VM_StorePosition(VMFrame* f, TVMPosition at)
{
    f->m_pc = at.pc;
    f->m_nextIndex = at.next;
    f->m_currentOffset = at.current;
}

// The instructions the loop runs itself: pushes of constants and plain values, stores into
// plain locals, branches and the common pairs of the operators. Each does what its handler
// does, which keeps every other case; false (or VM_STEP_HANDLER) leaves the instruction
// untouched.
[[gnu::always_inline]] inline bool VM_PlainOperator(uint32_t word, uint8_t*& sp)
{
    switch (VM_WordHandler(word)) {
        case VM_OP_ADD:
            return VM_FastAdd(word, sp);
        case VM_OP_SUB:
            return VM_FastSub(word, sp);
        case VM_OP_MUL:
            return VM_FastMul(word, sp);
        case VM_OP_SET:
            return VM_FastCompare(word, sp);
        default:
            return false;
    }
}

// b, bt and bf; the position moves to the target or past the branch.
[[gnu::always_inline]] inline bool VM_PlainBranch(uint32_t word, uint8_t*& sp, const TVMCodeView* f,
                                                  TVMPosition& at, int32_t end)
{
    // The branch that pumps the messages is the handler's.
    if (((g_vmBranchCount + 1) & 0xFFF) == 0) return false;
    ++g_vmBranchCount;
    const int op = VM_WordHandler(word);
    bool taken = true;
    if (op != VM_OP_B) {
        taken = (VM_Load<int32_t>(sp) != 0) == (op == VM_OP_BT);
        sp += 4;
    }
    if (!taken) {
        at.pc = end;
        ++at.next;
        return true;
    }
    const int32_t target = at.pc + 4 * VM_WordBranchOffset(word);
    // As VM_Jump: a target outside the code ends it.
    at.pc = target < 0 || target >= f->m_codeLength ? f->m_codeLength : target;
    at.next = f->m_offsetMap[at.pc / 4];
    return true;
}

// A push done: past it, and nothing taken from the stack to check.
[[gnu::always_inline]] inline TVMStep VM_Pushed(TVMPosition& at, int32_t end)
{
    at.pc = end;
    ++at.next;
    return VM_STEP_PUSHED;
}

[[gnu::always_inline]] inline TVMStep VM_PlainStep(uint32_t word, uint8_t*& sp, const uint8_t* operand,
                                                   const TVMCodeView* f, TVMPosition& at, int32_t end)
{
    switch (VM_WordHandler(word)) {
        case VM_OP_PUSHI:
            sp -= 4;
            VM_Store<int32_t>(sp, VM_WordImmediate(word));
            return VM_Pushed(at, end);
        case VM_OP_PUSH:
            if (VM_PushConstant(word, sp, operand)) return VM_Pushed(at, end);
            if (VM_WordType1(word) != VM_TYPE_VARIABLE) return VM_STEP_HANDLER;
            if (!VM_FastPushVariable(word, sp, operand, f)) return VM_STEP_HANDLER;
            return VM_Pushed(at, end);
        case VM_OP_PUSHLOCAL:
            if (!VM_FastPushLocal(sp, operand, f)) return VM_STEP_HANDLER;
            return VM_Pushed(at, end);
        case VM_OP_POP:
            if (!VM_FastPopLocal(word, sp, operand, f)) return VM_STEP_HANDLER;
            break;
        case VM_OP_B:
        case VM_OP_BT:
        case VM_OP_BF:
            return VM_PlainBranch(word, sp, f, at, end) ? VM_STEP_POPPED : VM_STEP_HANDLER;
        case VM_OP_ADD:
        case VM_OP_SUB:
        case VM_OP_MUL:
        case VM_OP_SET:
            if (!VM_PlainOperator(word, sp)) return VM_STEP_HANDLER;
            break;
        case VM_OP_POPZ:
            // Handler 30 is popz alone: the break words (0xFF) are 31.
            if (!VM_FastDiscard(word, sp)) return VM_STEP_HANDLER;
            break;
        default:
            return VM_STEP_HANDLER;
    }
    at.pc = end;
    ++at.next;
    return VM_STEP_POPPED;
}
