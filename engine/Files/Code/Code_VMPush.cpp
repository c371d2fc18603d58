/*
 * Instruction handlers that move values between variables and the value stack, and that drop,
 * duplicate and reorder what lies on it. The stack grows towards lower addresses, so a push
 * subtracts from sp and a pop adds to it, and each handler returns the new sp. A variable access
 * is first taken apart into a TVMRef, has its id checked, and is then dispatched by its negative
 * scope number or instance target. Failed accesses leave their reason in global records, which are
 * cleared before the access and turned into messages after it. The handlers own what they pop, so
 * containers, keys and values are freed on the way out, and an exception keeps a result from being
 * pushed.
 */
#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMMember.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Breakpoints.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/javascript/Javascript.h"

#include <cmath>

namespace {
constexpr int32_t kVMPush_NoIndexMarker = INT32_MIN;

// Gives outputs and absent containers a defined content, so that the callers can pass them to
// RValue_Free without asking whether they were filled.
RValue VMPush_Unset()
{
    RValue v;
    v.m_i64 = 0;
    v.m_flags = 0;
    v.m_kind = VALUE_UNSET;
    return v;
}

// The kind does not change how d is stored: a bool is a 1.0 or 0.0 with VALUE_BOOL.
RValue VMPush_Real(double d, uint32_t kind = VALUE_REAL)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = kind;
    return v;
}

// Pops what the reference word names, in stack order: the index, the scope, the containers.
uint8_t* VMPush_TakeRef(uint32_t word, const uint8_t* operand, uint8_t* sp, TVMRef& r)
{
    // Both are set before the scope is known, because the callers free container and key for any
    // scope.
    r.container = VMPush_Unset();
    r.key = VMPush_Unset();
    if (!(word & kVMOperandFollows)) {
        // Without an operand word the reference carries just a scope; id stays -1 and index stays
        // kArrayNoIndex.
        r.bits = kVMRefNoIndex | kVMRefScopeImmediate;
        r.scope = VM_WordImmediate(word);
    } else {
        r.bits = VM_Load<uint32_t>(operand);
        r.id = int32_t(r.bits & kVMRefIdMask);
        if (!(r.bits & kVMRefNoIndex)) {
            r.index = VM_Load<int32_t>(sp);
            sp += 4;
        }
        if (r.bits & kVMRefScopeImmediate) {
            r.scope = VM_WordImmediate(word);
        } else {
            r.scope = VM_Load<int32_t>(sp);
            sp += 4;
        }
        // The popped or immediate number is then an instance number, so 5 becomes
        // kTargetInstanceBase + 5 and no longer falls among the small scope numbers.
        if (r.bits & kVMRefScopeIsInstance) r.scope += kTargetInstanceBase;
    }
    // Tested after the scope is final, since it may itself have come from the stack. A scope of
    // -10 with both index and scope on the stack takes 4 + 4 + 16 + 16 = 40 bytes: index, scope,
    // container, key.
    if (r.scope == -9 || r.scope == -10) {
        r.container = VM_Load<RValue>(sp);
        sp += 16;
    }
    if (r.scope == -10) {
        r.key = VM_Load<RValue>(sp);
        sp += 16;
    }
    return sp;
}

// Mended: an id from the code's operand names a slot of the locals, the globals or an
// instance; one past every name table grew that slot array to it (up to 4 GiB from one
// instruction). It is reported and the instruction does nothing.
bool VMPush_IdInRange(VMFrame* f, int32_t id)
{
    // Ids below kVariableUserBase give a negative difference and pass; they name built-in
    // variables and take no slot.
    if (id - kVariableUserBase <= kVariableMaxNameIndex) return true;
    VM_Error(f, "Execution Error - variable id %d lies outside every variable table in %s", id,
             f->m_codeName ? f->m_codeName : "<unknown>");
    return false;
}

int32_t VMPush_ObjectOf(const CInstance* instance)
{
    return instance ? instance->m_objectIndex : -1;
}

// The slot of a local along the chain of locals objects that holds a set value, or null.
RValue* VMPush_LocalChain(VMFrame* f, int32_t id)
{
    // Locals objects number their slots from 0, so the slot of a user variable is its id less
    // kVariableUserBase.
    if (id < kVariableUserBase) return nullptr;
    // The walk starts at the innermost locals object, so a set local there hides one of the same
    // id further out. An unset slot does not hide anything.
    for (ZVObjectBase* o = VM_LocalsIfMade(f); o; o = o->m_outer) {
        RValue* slot = o->GetSlot(id - kVariableUserBase);
        if (slot && slot->Kind() != VALUE_UNSET) return slot;
    }
    return nullptr;
}

// Unlike VMPush_LocalChain this looks at the frame's own locals alone and also returns an unset
// slot, so that a store can fill it.
RValue* VMPush_LocalSlot(VMFrame* f, int32_t id)
{
    ZVObjectBase* locals = VM_FrameLocals(f);
    if (!locals || id < kVariableUserBase) return nullptr;
    return locals->GetSlot(id - kVariableUserBase);
}

// Slot i of an object without making it: the slot array's element, or the map node.
RValue* VMPush_PeekSlot(ZVObjectBase* o, int32_t i)
{
    if (i < 0) return nullptr;
    // When the object has a slot array the map is not consulted, even for an index beyond the
    // array's capacity.
    if (o->m_slots) return uint32_t(i) < o->m_slotCapacity ? &o->m_slots[i] : nullptr;
    return o->m_variables ? o->FindMapNode(i) : nullptr;
}

ZVObjectBase* VMPush_SlotObject(ZVObjectBase* o, int32_t i)
{
    const RValue* v = VMPush_PeekSlot(o, i);
    return v && v->Kind() == VALUE_OBJECT ? v->m_obj : nullptr;
}

// Argument n of the call level calls out: that call's locals object holds its arguments object
// in its first slot, and the arguments object the element store of the values in its second.
// Null, with the error reported, when the chain ends first or an object is missing.
RValue* VMPush_OuterArgument(VMFrame* f, int32_t n, int32_t level, ZVObjectBase** holder = nullptr)
{
    ZVObjectBase* o = VM_LocalsIfMade(f);
    // Level 1 is one step out along m_outer; a chain that ends early leaves o null and falls
    // through to the error below.
    for (int32_t i = 0; i < level && o; ++i) o = o->m_outer;
    ZVObjectBase* arguments = o ? VMPush_SlotObject(o, 0) : nullptr;
    ZVObjectBase* store = arguments ? VMPush_SlotObject(arguments, 1) : nullptr;
    // The slot count bounds the arguments that exist, while VMPush_PeekSlot checks the capacity,
    // which may be larger.
    if (RValue* slot = store && n < store->m_slotCount ? VMPush_PeekSlot(store, n) : nullptr) {
        // A store needs the owning object as well as the slot, to pass on to
        // Variable_AssignKeepingFlags.
        if (holder) *holder = store;
        return slot;
    }
    VM_Error(f, "Unable to find any instance for argument scope '%d / %d'", n, level);
    return nullptr;
}

// Answers false when the access failed, with the global records telling why. True with out still
// unset means that nothing was found, which VMPush_ReportRead handles separately.
bool VMPush_Read(VMFrame* f, TVMRef& r, RValue* out)
{
    switch (r.scope) {
        case -1:
            return Variable_GetValue_Direct(f->m_self, r.id, r.index, out);
        case -2:
            return Variable_GetValue_Direct(f->m_other, r.id, r.index, out);
        case -4:
            // Makes VMPush_ReportRead choose the message about a missing instance over the general
            // one.
            g_variableNoInstance = true;
            return false;
        case -5:
            return Variable_GetGlobal(r.id, r.index, out);
        case -6:
            // A user variable whose slot flag is 1 is read as a global; any other id goes to self.
            if (r.id >= kVariableUserBase && Variable_GetSlotFlag(r.id) == 1)
                return Variable_GetGlobal(r.id, r.index, out);
            return Variable_GetValue_Direct(f->m_self, r.id, r.index, out);
        case -7: {
            RValue* slot = VMPush_LocalSlot(f, r.id);
            // A missing slot counts as a successful read that leaves out unset, not as a failed
            // one.
            return slot ? Array_GetElement(out, slot, r.index) : true;
        }
        case -8: {
            RValue* slot = VMPush_LocalSlot(f, r.id);
            // The local wins when it is set and its element can be read; otherwise the same id is
            // tried on self.
            if (slot && slot->Kind() != VALUE_UNSET && Array_GetElement(out, slot, r.index)) return true;
            return Variable_GetValue_Direct(f->m_self, r.id, r.index, out);
        }
        case -9:
            return VM_ReadMember(f, r, out);
        case -10:
            return VM_ReadKey(f, r, out);
        case -11:
            return Variable_GetInScopeChain(r.id, r.index, out);
        case -12: {
            RValue* slot = VMPush_LocalChain(f, r.id);
            return slot ? Array_GetElement(out, slot, r.index) : true;
        }
        case -13: {
            // The id packs two bytes here: the argument number in the low one and the call level
            // above it. An id of 0x0203 means argument 3 of the call two levels out.
            const int32_t n = r.id & 0xFF, level = (r.id >> 8) & 0xFF;
            if (level > 0) {
                RValue* slot = VMPush_OuterArgument(f, n, level);
                return slot ? Array_GetElement(out, slot, r.index) : true;
            }
            // Level 0 is the running call, whose arguments lie in g_scriptArguments rather than in
            // a locals object.
            if (n >= g_scriptArguments.m_count || !g_scriptArguments.m_values) return false;
            return Array_GetElement(out, &g_scriptArguments.m_values[n], r.index);
        }
        case -14:
            return true;
        default:
            // Scopes below -14 are all read as kTargetAll; -3 and the targets from 0 upwards pass
            // through unchanged.
            return Variable_GetValue(r.scope < -14 ? kTargetAll : r.scope, r.id, r.index, out);
    }
}

void VMPush_ReportRead(VMFrame* f, const TVMRef& r, bool ok, const RValue& out)
{
    if (!ok) {
        // The index record is tested before the instance flag because it holds the more precise
        // reason, with the index and the bounds it missed.
        if (g_arrayIndexError.m_set) {
            const TArrayIndexError& e = g_arrayIndexError;
            VM_Error(
                f, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                e.m_row, e.m_column, e.m_rowCount, e.m_rowLength, r.scope, VM_RefName(f, r), r.id, r.index);
        } else if (g_variableNoInstance) {
            VM_Error(f, "Unable to find any instance for object index '%d' name '%s'", r.scope,
                     Variable_GetTargetObjectName(r.scope));
        } else {
            // For self the message shows the instance's own id instead of the bare -1.
            const int32_t scope = r.scope == -1 && f->m_self ? f->m_self->m_id : r.scope;
            VM_Error(f, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", scope, VM_RefName(f, r), r.id,
                     r.index);
        }
        return;
    }
    // Reading an unset variable is an error just while the collector is off; with it on, the unset
    // value is pushed without a message and later instructions can test for it.
    if (out.Kind() == VALUE_UNSET && !GC_IsEnabled()) {
        const char* object = r.scope == -1 ? Variable_GetTargetObjectName(VMPush_ObjectOf(f->m_self))
                                           : Variable_GetTargetObjectName(r.scope);
        VM_Error(f, "Variable %s.%s(%d, %d) not set before reading it.", object ? object : "<unknown_object>",
                 VM_RefName(f, r), r.id, r.index);
    }
}

uint8_t* VMPush_ReadVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    TVMRef r;
    sp = VMPush_TakeRef(word, operand, sp, r);
    RValue out = VMPush_Unset();
    // An unset value is pushed even for a refused id, so the stack keeps the depth that the
    // following instructions count on.
    if (!VMPush_IdInRange(f, r.id)) {
        RValue_Free(&r.container);
        RValue_Free(&r.key);
        sp -= 16;
        VM_Store(sp, out);
        return sp;
    }
    // These records are shared by all variable accesses, so a reason left by an earlier one would
    // be reported for this read if they were not cleared.
    g_arrayIndexError.m_set = false;
    g_variableNoInstance = false;
    bool ok;
    {
        // The braces confine this context object to the read, so it has ended before the container
        // and key are freed.
        CContextScope context(nullptr);
        ok = VMPush_Read(f, r, &out);
    }
    // Freed after the read because the member and key paths work on them, and before the exception
    // test so that both ways out release them.
    RValue_Free(&r.container);
    RValue_Free(&r.key);
    // The reference has been popped but no result takes its place, since the exception abandons
    // the expression.
    if (JS_IsUnwinding()) {
        RValue_Free(&out);
        return sp;
    }
    VMPush_ReportRead(f, r, ok, out);
    sp -= 16;
    VM_Store(sp, out);
    return sp;
}

// The stored value of a pop, by the second type.
bool VMPush_TakeValue(int type, bool referenceFirst, uint8_t*& sp, RValue& v)
{
    // An unknown type returns false with sp and v as they were. A value or string moves out of the
    // stack into v, which the caller then frees.
    switch (type) {
        case VM_TYPE_DOUBLE:
            v = VMPush_Real(VM_Load<double>(sp));
            sp += 8;
            return true;
        case VM_TYPE_FLOAT:
            v = VMPush_Real(VM_Load<float>(sp));
            sp += 4;
            return true;
        case VM_TYPE_INT:
            v = VMPush_Real(VM_Load<int32_t>(sp));
            sp += 4;
            return true;
        case VM_TYPE_LONG:
            // The order of the two types decides whether a 64-bit integer stays exact. In the
            // other order it becomes a double, which rounds beyond 2^53: 9007199254740993 is
            // stored as 9007199254740992.
            if (referenceFirst) {
                v = VMPush_Real(0, VALUE_INT64);
                v.m_i64 = VM_Load<int64_t>(sp);
            } else {
                v = VMPush_Real(double(VM_Load<int64_t>(sp)));
            }
            sp += 8;
            return true;
        case VM_TYPE_BOOL:
            v = VMPush_Real(VM_Load<int32_t>(sp) != 0 ? 1.0 : 0.0, VALUE_BOOL);
            sp += 4;
            return true;
        case VM_TYPE_VARIABLE:
            v = VM_Load<RValue>(sp);
            sp += 16;
            return true;
        case VM_TYPE_STRING:
            // Gives v a plain real content first, so that adopting the string does not meet an
            // indeterminate value.
            v = VMPush_Real(0);
            RValue_AdoptString(&v, VM_StringHandleTake(VM_Load<uint32_t>(sp)));
            sp += 4;
            return true;
        default:
            return false;
    }
}

// True means stored or already dealt with, including a report made here; false makes DoPop report
// the failure. The value is not consumed, so DoPop frees it in either case.
bool VMPush_Store(VMFrame* f, TVMRef& r, RValue* value)
{
    if (r.scope >= 0) return Variable_SetValue(r.scope, r.id, r.index, value);
    switch (r.scope) {
        case -1:
            return Variable_SetValue_Direct(f->m_self, r.id, r.index, value);
        case -2:
            return Variable_SetValue_Direct(f->m_other, r.id, r.index, value);
        case -5:
            Variable_SetGlobal(r.id, r.index, value);
            return true;
        case -6:
        case -8:
            // Scope -8 is not the mirror of its read: the store goes to the global or to self, and
            // the frame's locals are not tried.
            if (r.id >= kVariableUserBase && Variable_GetSlotFlag(r.id) == 1) {
                Variable_SetGlobal(r.id, r.index, value);
                return true;
            }
            return Variable_SetValue_Direct(f->m_self, r.id, r.index, value);
        case -7: {
            RValue* slot = VMPush_LocalSlot(f, r.id);
            // Without a slot the store is dropped and still counts as done.
            if (slot) {
                CContextScope context(f->m_locals);
                Variable_AssignWithIndex(slot, value, r.index);
            }
            return true;
        }
        case -9:
            return VM_StoreMember(f, r, value);
        case -10:
            return VM_StoreKey(f, r, value);
        case -11:
            Variable_SetInScopeChain(r.id, r.index, value);
            return true;
        case -12: {
            RValue* slot = VMPush_LocalChain(f, r.id);
            // This scope changes a local that is already set somewhere along the chain and does
            // not create one, so a name found nowhere is a failed store.
            if (!slot) return false;
            Variable_AssignWithIndex(slot, value, r.index);
            return true;
        }
        case -13: {
            const int32_t n = r.id & 0xFF, level = (r.id >> 8) & 0xFF;
            if (level > 0) {
                ZVObjectBase* store = nullptr;
                if (RValue* slot = VMPush_OuterArgument(f, n, level, &store))
                    Variable_AssignKeepingFlags(store, slot, value, r.index);
                // True even without a slot, because VMPush_OuterArgument has already reported that
                // case.
                return true;
            }
            return Script_SetArgument(n, value, r.index);
        }
        default:
            // Reached by -3, -4, -14 and anything lower. The report is made here, and the true
            // below keeps DoPop from adding a second one.
            VM_Error(f, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.scope,
                     VM_RefName(f, r));
            return true;
    }
}

// Pushes a bool telling whether the delete succeeded, and frees container and key itself, so DoPop
// can return its result directly. After an exception nothing is pushed.
uint8_t* VMPush_Delete(VMFrame* f, TVMRef& r, uint8_t* sp)
{
    bool result = false;
    switch (r.scope) {
        case -7: {
            RValue* slot = VMPush_LocalSlot(f, r.id);
            // Nothing is removed for this scope: the answer is true when the local holds
            // undefined, and false for a set, unset or missing one.
            result = slot && slot->Kind() == VALUE_UNDEFINED;
            break;
        }
        case -11:
            result = Variable_DeleteInScopeChain(r.id, r.index);
            break;
        case -12: {
            RValue* slot = VMPush_LocalChain(f, r.id);
            // A chain local gives way just when its slot carries the deletable flag, and then it
            // stays in place as undefined.
            if (slot && (slot->m_flags & kVariableFlagDeletable)) {
                RValue_SetUndefined(slot);
                result = true;
            }
            break;
        }
        case -9:
        case -10: {
            RValue answer = VMPush_Real(0, VALUE_BOOL);
            VM_DeleteMember(f, r, &answer);
            RValue_Free(&r.container);
            RValue_Free(&r.key);
            if (JS_IsUnwinding()) return sp;
            sp -= 16;
            VM_Store(sp, answer);
            return sp;
        }
        // Other scopes cannot be deleted from and answer false.
        default:
            break;
    }
    RValue_Free(&r.container);
    RValue_Free(&r.key);
    if (JS_IsUnwinding()) return sp;
    sp -= 16;
    VM_Store(sp, VMPush_Real(result ? 1.0 : 0.0, VALUE_BOOL));
    return sp;
}

// Takes the top item and puts it back n bytes deeper, sliding what was beneath it up to the top.
// With a 4-byte item and a low byte of 2, n is 8 and the items A B C, top first, become B C A. The
// second byte, also counted in units of 4, then moves the stack pointer by m.
uint8_t* VMPush_Rotate(uint32_t word, uint8_t* sp, VMFrame* f)
{
    const int type = VM_WordType2(word);
    const size_t s = size_t(type == VM_TYPE_VARIABLE ? 16 : VM_TypeStackSize(type));
    const int n = 4 * int(int8_t(word & 0xFF)), m = 4 * int(int8_t((word >> 8) & 0xFF));
    // Mended: the items rotated must lie on this call's stack.
    if (n < 0 || s + size_t(n) > size_t(reinterpret_cast<uint8_t*>(f->m_callFrame) - sp)) {
        VM_Error(f, "Pop :: Execution Error - rotation past the stack");
        return sp;
    }
    uint8_t saved[16];
    std::memcpy(saved, sp, s);
    // The two ranges overlap whenever n is larger than the item, which memmove allows and memcpy
    // does not.
    std::memmove(sp, sp + s, size_t(n));
    std::memcpy(sp + n, saved, s);
    return sp + m;
}

// Whether a breakpoint stops the game: always, unless its condition evaluates to 0.5 or less
// (a condition that cannot be evaluated stops it too).
bool VMPush_BreakStops(const TVMBreakpoint* bp)
{
    if (!bp || bp->m_conditionLength == 0) return true;
    RValue value = VMPush_Unset();
    bool stop = true;
    if (Debug_EvaluateCondition(bp->m_condition, bp->m_conditionLength, &value)) {
        const uint32_t k = value.Kind();
        const double d = k == VALUE_INT32   ? value.m_i32
                         : k == VALUE_INT64 ? double(value.m_i64)
                                            : value.m_real;
        // The kind test screens out results such as strings, for which d is not a meaningful
        // number; they let the game run on. A result of 1 stops it and 0.5 does not.
        stop = (k == VALUE_REAL || k == VALUE_BOOL || k == VALUE_INT32 || k == VALUE_INT64) && d > 0.5;
    }
    RValue_Free(&value);
    return stop;
}

// A break word with immediate 0: a breakpoint written over an instruction, or the step word the
// loop runs in place of one. The program's own instruction runs afterwards, with every
// breakpoint out of the code meanwhile.
uint8_t* VMPush_Break(uint8_t* sp, VMFrame* f)
{
    const int32_t at = f->m_currentOffset;
    // The lookup goes by the address of the instruction and has to come before the breakpoints are
    // taken out.
    const bool stop = VMPush_BreakStops(VM_FindBreakpoint(reinterpret_cast<const uint32_t*>(f->m_code + at)));
    // Has to precede the load below: with the breakpoints out, the code holds the program's own
    // word again instead of the break word.
    VM_RemoveAllBreakpoints();
    if (stop && Debug_IsConnected()) Debug_WaitWhilePaused();
    const uint32_t word = VM_Load<uint32_t>(f->m_code + at);
    // A break word that is the program's own (no breakpoint saved an instruction under it).
    if ((word >> 24) == 0xFF && VM_WordImmediate(word) == 0) {
        // There is no instruction to run in its place, and running this word through the table
        // would lead straight back here.
        VM_RearmBreakpoints();
        return sp;
    }
    const int32_t end = at + VM_InstructionLength(word);
    if (end > f->m_codeLength) {
        VM_Error(f, "Execution Error - instruction at %d runs past the end of %s", at,
                 f->m_codeName ? f->m_codeName : "<unknown>");
        return sp;
    }
    // Set before the handler runs, so that a handler which changes m_pc itself, as a jump does,
    // has the last word.
    f->m_pc = end;
    // The handler gets the same arguments as in the normal loop: its operand starts right after
    // the 4-byte instruction word.
    sp = g_vmHandlerTable[VM_WordHandler(word)](word, sp, f->m_code + at + 4, f);
    VM_RearmBreakpoints();
    return sp;
}
}  // namespace

// VM_PushConstant gets the first chance and moves sp itself when it handles the word; strings and
// variables are left for the cases below.
uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    if (VM_PushConstant(word, sp, operand)) return sp;
    switch (VM_WordType1(word)) {
        case VM_TYPE_STRING: {
            const uint32_t index = VM_Load<uint32_t>(operand);
            // An index past the string table gives a null text and so the same 0 handle as an
            // empty string.
            const char* text = index < g_loader.strings.size() ? g_loader.strings[index] : nullptr;
            sp -= 4;
            // The stack item is a 4-byte handle, not a pointer. Handle 0 is stored without
            // creating a string.
            VM_Store<uint32_t>(sp, text && *text ? VM_StringHandleNew(RefString::CreateFromText(text)) : 0);
            return sp;
        }
        case VM_TYPE_DEBUG_STRING: {
            // A string of the debugger's expression that runs now (none outside one).
            const char* text =
                (word & kVMOperandFollows) ? VM_DebugString(VM_Load<uint32_t>(operand)) : nullptr;
            sp -= 4;
            VM_Store<uint32_t>(sp, text && *text ? VM_StringHandleNew(RefString::CreateFromText(text)) : 0);
            return sp;
        }
        case VM_TYPE_VARIABLE:
            return VMPush_ReadVariable(word, sp, operand, f);
        default:
            return sp;
    }
}

// The short form for a local of this frame: there is no scope, container or index to pop, and the
// whole value is copied even if it is an array. An unset local is reported but still pushed, which
// keeps the stack depth right.
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & kVMRefIdMask);
    RValue out = VMPush_Unset();
    if (!VMPush_IdInRange(f, id)) {
        sp -= 16;
        VM_Store(sp, out);
        return sp;
    }
    // The stack gets its own counted copy, because whoever pops the item will free it while the
    // variable keeps its value.
    if (RValue* slot = VMPush_LocalSlot(f, id)) RValue::InitCopy(&out, slot);
    if (out.Kind() == VALUE_UNSET)
        VM_Error(f, "local variable %s(%d, %d) not set before reading it.",
                 Variable_GetName(f->m_codeName, kScopeLocal, id), id, kVMPush_NoIndexMarker);
    (void)word;
    sp -= 16;
    VM_Store(sp, out);
    return sp;
}

// The short form for a global, read straight from the slots of g_globalObject. A missing global
// object or an id below the user range ends as an unset value, with the same report as a variable
// that was never set.
uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & kVMRefIdMask);
    RValue out = VMPush_Unset();
    if (!VMPush_IdInRange(f, id)) {
        sp -= 16;
        VM_Store(sp, out);
        return sp;
    }
    if (g_globalObject && id >= kVariableUserBase) {
        if (RValue* slot = g_globalObject->GetSlot(id - kVariableUserBase)) RValue::InitCopy(&out, slot);
    }
    if (out.Kind() == VALUE_UNSET)
        VM_Error(f, "global variable name '%s' index (%d) not set before reading it.",
                 Variable_GetName(f->m_codeName, kScopeGlobal, id), id);
    sp -= 16;
    VM_Store(sp, out);
    return sp;
}

// Pushes a real 0 where no getter runs, unlike the local and global forms, which push an unset
// value.
uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & kVMRefIdMask);
    RValue out = VMPush_Real(0);
    if (id < g_builtinVariableCount) {
        // Mended: the getter runs with no instance, which only a game-wide variable's getter
        // takes; a per-instance one leaves the zeroed value instead of reading through null.
        if (id >= g_builtinInstanceVariableCount)
            Variable_BuiltIn_Get(id, nullptr, kVMPush_NoIndexMarker, &out);
    } else {
        VM_Error(f, "DoPushBuiltin :: variable index is out of range %d max is %d", id,
                 g_builtinVariableCount);
    }
    sp -= 16;
    VM_Store(sp, out);
    return sp;
}

uint8_t* DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame*)
{
    sp -= 4;
    VM_Store<int32_t>(sp, VM_WordImmediate(word));
    return sp;
}

// The first type tells the order on the stack. With VM_TYPE_INT the value lies on top and the
// reference below it; with VM_TYPE_VARIABLE the reference comes first. An immediate first type is
// no store at all but a rotation. Nothing is pushed except by a delete.
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* f)
{
    const int first = VM_WordType1(word), second = VM_WordType2(word);
    if (first == VM_TYPE_IMMEDIATE) return VMPush_Rotate(word, sp, f);
    if (first != VM_TYPE_INT && first != VM_TYPE_VARIABLE) {
        VM_Error(f, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    const bool referenceFirst = first == VM_TYPE_VARIABLE;
    TVMRef r;
    RValue value = VMPush_Unset();
    if (!referenceFirst) {
        if (!VMPush_TakeValue(second, false, sp, value)) {
            VM_Error(f, "Pop :: Execution Engine");
            return sp;
        }
        sp = VMPush_TakeRef(word, operand, sp, r);
        // The value and the reference have both been popped by now, so refusing the id just means
        // freeing them.
        if (!VMPush_IdInRange(f, r.id)) {
            RValue_Free(&value);
            RValue_Free(&r.container);
            RValue_Free(&r.key);
            return sp;
        }
    } else {
        sp = VMPush_TakeRef(word, operand, sp, r);
        if (!VMPush_IdInRange(f, r.id)) {
            RValue_Free(&r.container);
            RValue_Free(&r.key);
            return sp;
        }
        // A delete pops no value, so it branches off before VMPush_TakeValue.
        if (second == VM_TYPE_DELETE) return VMPush_Delete(f, r, sp);
        // Sets a local to undefined without popping a value. Although the scope is -12, the slot
        // is taken from the frame's own locals and the chain is not walked; other scopes are left
        // alone.
        if (second == VM_TYPE_UNDEFINED) {
            if (r.scope == -12 && r.id > kVariableUserBase)
                if (RValue* slot = VMPush_LocalSlot(f, r.id)) RValue_SetUndefined(slot);
            RValue_Free(&r.container);
            RValue_Free(&r.key);
            return sp;
        }
        if (!VMPush_TakeValue(second, true, sp, value)) {
            VM_Error(f, "Pop :: Execution Engine");
            return sp;
        }
    }
    // Storing an unset value is refused with an exception while the collector is on; otherwise it
    // goes through the normal store.
    if (GC_IsEnabled() && value.Kind() == VALUE_UNSET) {
        char message[1024];
        std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                      VM_RefName(f, r));
        JS_ThrowReferenceError(message);
    } else {
        // The deletable flag is what VMPush_Delete looks for on a chain local, so clearing it on
        // the value keeps the store from handing it on.
        if (!referenceFirst && (r.bits & kVMRefClearDeletable)) value.m_flags &= ~kVariableFlagDeletable;
        // Cleared right before the store, because the tests below take a set record as proof that
        // this very store missed its index.
        g_arrayIndexError.m_set = false;
        bool stored = VMPush_Store(f, r, &value);
        // Mended: an element store out of range (a negative index) fills the index error record
        // but reports success; it is reported instead of being dropped without a word.
        if (r.index != kArrayNoIndex && g_arrayIndexError.m_set) stored = false;
        // A pending exception or an aborted frame has already been reported, so no second message
        // is added.
        if (!stored && !JS_IsUnwinding() && !f->m_aborted) {
            if (g_arrayIndexError.m_set) {
                const TArrayIndexError& e = g_arrayIndexError;
                VM_Error(
                    f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    e.m_row, e.m_column, e.m_rowCount, e.m_rowLength, r.scope, VM_RefName(f, r), r.id,
                    r.index);
            } else {
                VM_Error(f, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                         VM_RefName(f, r));
            }
        }
    }
    RValue_Free(&value);
    // After a store into an array VM_StoreKey has released the container and left it unset, so
    // this does not release it twice.
    RValue_Free(&r.container);
    RValue_Free(&r.key);
    return sp;
}

// Two instructions share this handler. A top byte of 0xFF selects a special code by the immediate,
// while any other word drops one item of the first type.
uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if ((word >> 24) == 0xFF) {
        const int32_t code = VM_WordImmediate(word);
        // Checks the index on top of the stack without popping it, so the access that follows
        // still finds it. Valid indices run from 0 to kArrayRowSplit - 1.
        if (code == -1) {
            const int32_t index = VM_Load<int32_t>(sp);
            if (index < 0)
                VM_Error(f, "Array index must be positive");
            else if (index > kArrayRowSplit - 1)
                VM_Error(f, "Array index must be < %d", kArrayRowSplit);
        }
        if (code == 0) return VMPush_Break(sp, f);
        return sp;
    }
    switch (VM_WordType1(word)) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_LONG:
            return sp + 8;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT:
        case VM_TYPE_BOOL:
            return sp + 4;
        case VM_TYPE_STRING:
            // Skipping the 4 bytes would leave the handle and its string behind, so the handle is
            // taken back and the reference released.
            RefString::Release(VM_StringHandleTake(VM_Load<uint32_t>(sp)));
            return sp + 4;
        case VM_TYPE_VARIABLE: {
            RValue v = VM_Load<RValue>(sp);
            // The exception does not stop the drop: the item is still freed and passed over.
            if (v.Kind() == VALUE_UNSET) JS_ThrowReferenceError("DoPopNull : Could not find variable");
            RValue_Free(&v);
            return sp + 16;
        }
        default:
            return sp;
    }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    // Bits 16-23 are read as one type code: a second type nibble makes a code that copies nothing.
    const int type = int((word >> 16) & 0xFF);
    // The number of bytes this call has on the stack, from sp up to its call frame; both modes are
    // held to it.
    const size_t room = size_t(reinterpret_cast<uint8_t*>(f->m_callFrame) - sp);
    if ((word >> 8) & 0xFF) {
        if (type != VM_TYPE_VARIABLE) {
            Runtime_Error("Argument type %d currently unhandled by DoDup swap mode", type);
            return sp;
        }
        // Two item counts from the low byte: the high nibble for the block on top, the low nibble
        // for the one beneath. With 0x21 these are 32 and 16 bytes, and the items A B C, top
        // first, become C A B.
        const size_t upper = 16 * ((word >> 4) & 15), lower = 16 * (word & 15);
        // Mended: both blocks must lie on this call's stack.
        if (upper + lower > room) {
            VM_Error(f, "DoDup :: swap past the stack");
            return sp;
        }
        // A nibble counts to 15 at most, so 15 values of 16 bytes are the largest block to save.
        uint8_t saved[16 * 15];
        std::memcpy(saved, sp, upper);
        // The blocks overlap when the lower one is the larger. No reference counts change, since
        // the values just trade places.
        std::memmove(sp, sp + upper, lower);
        std::memcpy(sp + lower, saved, upper);
        return sp;
    }
    const size_t item =
        type == VM_TYPE_VARIABLE                           ? 16
        : (type == VM_TYPE_DOUBLE || type == VM_TYPE_LONG) ? 8
        : (type == VM_TYPE_FLOAT || type == VM_TYPE_INT || type == VM_TYPE_BOOL || type == VM_TYPE_STRING)
            ? 4
            : 0;
    // The low byte holds the count less one: 0 copies the top item, and 1 with an int type copies
    // the top two, 8 bytes, in the same order. An unlisted type has size 0, so nothing is copied
    // and sp does not move.
    const size_t block = item * ((word & 0xFF) + 1);
    if (block > room) {
        VM_Error(f, "DoDup :: copy past the stack");
        return sp;
    }
    uint8_t* to = sp - block;
    std::memcpy(to, sp, block);
    // The raw copy above duplicated references without counting them. Each copied value is
    // replaced by a counted one, or freeing both items would release the same reference twice.
    if (type == VM_TYPE_VARIABLE) {
        for (size_t at = 0; at < block; at += 16) {
            RValue v = VM_Load<RValue>(sp + at), copy;
            RValue::InitCopy(&copy, &v);
            VM_Store(to + at, copy);
        }
    } else if (type == VM_TYPE_STRING) {
        for (size_t at = 0; at < block; at += 4) {
            // Peek leaves the original handle valid for its own item. The copy gets a new string
            // under a new handle, since popping an item takes its handle back.
            RefString* s = VM_StringHandlePeek(VM_Load<uint32_t>(sp + at));
            VM_Store<uint32_t>(
                to + at, s ? VM_StringHandleNew(RefString::CreateFromBytes(s->m_text, s->m_length)) : 0);
        }
    }
    return to;
}
