/*
 * Moves typed items between the byte stack, which grows towards lower addresses, and the operands
 * that operator instructions compute with. A pop narrows an item to the operand type its declared
 * type or value kind calls for, and a push writes a result back either as a 16-byte value or at
 * its own size. A string or held reference travels with the operand, so an operand is either
 * released or pushed, not both. The script-object forms work on pairs of whole values instead,
 * converting them through the JS_ functions and reporting failure as a thrown exception.
 */
#include "Files/Code/Code_VMOperand.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/javascript/Javascript.h"

#include <cmath>

TVMOperand TVMOperand::Real(double x)
{
    TVMOperand r;
    r.type = VM_OPERAND_REAL;
    r.d = x;
    return r;
}
TVMOperand TVMOperand::Int32(int32_t x)
{
    TVMOperand r;
    r.type = VM_OPERAND_INT32;
    r.i = x;
    return r;
}
TVMOperand TVMOperand::Int64(int64_t x)
{
    TVMOperand r;
    r.type = VM_OPERAND_INT64;
    r.l = x;
    return r;
}
TVMOperand TVMOperand::Bool(bool x)
{
    TVMOperand r;
    r.type = VM_OPERAND_BOOL;
    // Any true input is stored as 1, so a bool operand made here compares equal to another by its
    // word.
    r.i = x ? 1 : 0;
    return r;
}
// Takes over the caller's reference without adding one; releasing or pushing the operand then
// disposes of it.
TVMOperand TVMOperand::String(RefString* adopted)
{
    TVMOperand r;
    r.type = VM_OPERAND_STRING;
    r.s = adopted;
    return r;
}

// Overwrites out without freeing it, so out must hold nothing that needs releasing. An unknown
// type gives undefined and leaves the position where it was, since such an item takes no room.
uint8_t* RValue_ReadTyped(RValue* out, int type, uint8_t* position)
{
    // Clears the whole payload first, because a 4-byte int32 would otherwise leave the upper half
    // undefined.
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_REAL;
    switch (type) {
        case VM_TYPE_DOUBLE:
            out->m_real = VM_Load<double>(position);
            return position + 8;
        case VM_TYPE_FLOAT:
            out->m_real = VM_Load<float>(position);
            return position + 4;
        case VM_TYPE_INT:
            out->m_i32 = VM_Load<int32_t>(position);
            out->m_kind = VALUE_INT32;
            return position + 4;
        case VM_TYPE_LONG:
            out->m_i64 = VM_Load<int64_t>(position);
            out->m_kind = VALUE_INT64;
            return position + 8;
        case VM_TYPE_BOOL:
            out->m_real = VM_Load<int32_t>(position) != 0 ? 1.0 : 0.0;
            out->m_kind = VALUE_BOOL;
            return position + 4;
        case VM_TYPE_VARIABLE:
            *out = VM_Load<RValue>(position);
            // The 16 bytes are moved as they are: no reference is added, and out now owns what the
            // stack item held.
            return position + 16;
        case VM_TYPE_STRING:
            out->m_str = VM_StringHandleTake(VM_Load<uint32_t>(position));
            out->m_kind = VALUE_STRING;
            return position + 4;
        default:
            out->m_kind = VALUE_UNDEFINED;
            return position;
    }
}

// The declared type decides how many bytes are popped, while op.type says what was found. A value
// slot holding an int32 therefore pops 16 bytes and gives VM_OPERAND_INT32 with declared still
// VM_TYPE_VARIABLE.
uint8_t* VM_PopOperand(int declared, uint8_t* sp, TVMOperand& op)
{
    op.declared = declared;
    switch (declared) {
        case VM_TYPE_DOUBLE:
            op.type = VM_OPERAND_REAL;
            op.d = VM_Load<double>(sp);
            return sp + 8;
        case VM_TYPE_FLOAT:
            op.type = VM_OPERAND_FLOAT;
            op.f = VM_Load<float>(sp);
            return sp + 4;
        case VM_TYPE_INT:
            op.type = VM_OPERAND_INT32;
            op.i = VM_Load<int32_t>(sp);
            return sp + 4;
        case VM_TYPE_LONG:
            op.type = VM_OPERAND_INT64;
            op.l = VM_Load<int64_t>(sp);
            return sp + 8;
        case VM_TYPE_BOOL:
            op.type = VM_OPERAND_BOOL;
            op.i = VM_Load<int32_t>(sp);
            return sp + 4;
        case VM_TYPE_STRING:
            op.type = VM_OPERAND_STRING;
            op.s = VM_StringHandleTake(VM_Load<uint32_t>(sp));
            return sp + 4;
        case VM_TYPE_VARIABLE: {
            const RValue v = VM_Load<RValue>(sp);
            switch (v.Kind()) {
                case VALUE_REAL:
                // A bool inside a value is kept as a real, so true becomes VM_OPERAND_REAL 1.0
                // here, whereas a declared bool word stays VM_OPERAND_BOOL with i set.
                case VALUE_BOOL:
                    op.type = VM_OPERAND_REAL;
                    op.d = v.m_real;
                    break;
                case VALUE_INT32:
                    op.type = VM_OPERAND_INT32;
                    op.i = v.m_i32;
                    break;
                case VALUE_INT64:
                    op.type = VM_OPERAND_INT64;
                    op.l = v.m_i64;
                    break;
                case VALUE_STRING:
                    op.type = VM_OPERAND_STRING;
                    op.s = v.m_str;
                    break;
                default:
                    op.type = VM_OPERAND_OTHER;
                    op.held = v;
                    break;
            }
            return sp + 16;
        }
        default:
            op.type = VM_OPERAND_NONE;
            return sp;
    }
}

// Resetting the type to VM_OPERAND_NONE makes a second release of the same operand do nothing.
void VM_ReleaseOperand(TVMOperand& op)
{
    if (op.type == VM_OPERAND_STRING) RefString::Release(op.s);
    if (op.type == VM_OPERAND_OTHER) RValue_Free(&op.held);
    op.s = nullptr;
    op.type = VM_OPERAND_NONE;
}

// Looks at op.held alone, so it suits an operand of type VM_OPERAND_OTHER; the other types leave
// held at its initial undefined kind.
void VM_ReportBadOperand(VMFrame* f, const TVMOperand& op, const TVMBadTexts& texts)
{
    switch (op.held.Kind()) {
        case VALUE_ARRAY:
            VM_Error(f, "%s", texts.array);
            break;
        case VALUE_PTR:
            VM_Error(f, "%s", texts.pointer);
            break;
        case VALUE_UNDEFINED:
            VM_Error(f, "%s", texts.undefined);
            break;
        default:
            VM_Error(f, "%s", texts.malformed);
            break;
    }
}

// On failure the operand keeps its string and its type, so the caller still has to release it. On
// success the string is gone and d holds the number.
bool VM_ConvertStringValueToReal(VMFrame* f, TVMOperand& op, const char* message)
{
    double d = 0;
    if (!String_ToDouble(op.Text(), &d)) {
        Runtime_Error("unable to convert string \"%s\" to float", op.Text());
        VM_Error(f, "%s", message);
        return false;
    }
    RefString::Release(op.s);
    op.s = nullptr;
    op.type = VM_OPERAND_REAL;
    op.d = d;
    // A string that came out of a value slot keeps VM_TYPE_VARIABLE as its declared type; just the
    // declared string changes.
    if (op.declared == VM_TYPE_STRING) op.declared = VM_TYPE_DOUBLE;
    return true;
}

// The operand is not cleared after its string has moved to the stack, so the caller must not
// release it as well.
uint8_t* VM_PushResult(uint8_t* sp, const TVMOperand& r, bool valueSlot)
{
    if (valueSlot) {
        RValue v;
        v.m_i64 = 0;
        v.m_flags = 0;
        switch (r.type) {
            case VM_OPERAND_INT32:
                v.m_i32 = r.i;
                v.m_kind = VALUE_INT32;
                break;
            case VM_OPERAND_INT64:
                v.m_i64 = r.l;
                v.m_kind = VALUE_INT64;
                break;
            case VM_OPERAND_STRING:
                v.m_str = r.s;
                v.m_kind = VALUE_STRING;
                break;
            case VM_OPERAND_BOOL:
                v.m_real = r.i ? 1.0 : 0.0;
                v.m_kind = VALUE_BOOL;
                break;
            case VM_OPERAND_FLOAT:
                v.m_real = double(r.f);
                v.m_kind = VALUE_REAL;
                break;
            default:
                v.m_real = r.d;
                v.m_kind = VALUE_REAL;
                break;
        }
        sp -= 16;
        VM_Store(sp, v);
        return sp;
    }
    switch (r.type) {
        case VM_OPERAND_INT64:
            sp -= 8;
            VM_Store(sp, r.l);
            return sp;
        case VM_OPERAND_INT32:
        // Both types keep their word in i, so one 4-byte store serves them.
        case VM_OPERAND_BOOL:
            sp -= 4;
            VM_Store(sp, r.i);
            return sp;
        case VM_OPERAND_FLOAT:
            sp -= 4;
            VM_Store(sp, r.f);
            return sp;
        case VM_OPERAND_STRING:
            sp -= 4;
            VM_Store<uint32_t>(sp, VM_StringHandleNew(r.s));
            return sp;
        default:
            sp -= 8;
            VM_Store(sp, r.d);
            return sp;
    }
}

// R was pushed last and lies on top, so it is read first. With a double R and a value L the
// pointer moves by 8 and then by 16, leaving pair.sp 24 bytes above the start.
TVMValuePair VM_ReadValuePair(uint32_t word, uint8_t* sp)
{
    TVMValuePair pair;
    sp = RValue_ReadTyped(&pair.right, VM_WordType1(word), sp);
    pair.sp = RValue_ReadTyped(&pair.left, VM_WordType2(word), sp);
    return pair;
}

void VM_ReleaseValuePair(TVMValuePair& pair)
{
    RValue_Free(&pair.left);
    RValue_Free(&pair.right);
}

// The order of the tests decides which text is thrown when both sides are unset, and it is the
// opposite of the order in which they were popped.
bool VM_CheckSet(const TVMValuePair& pair, const char* leftText, const char* rightText)
{
    if (pair.left.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError(leftText);
        return false;
    }
    if (pair.right.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError(rightText);
        return false;
    }
    return true;
}

// A real takes the short way without a conversion call. Otherwise kJSFailed is turned into a
// TypeError here, while any other status than kJSDone returns false without throwing again. On
// false, out is left untouched.
bool VM_ObjectToNumber(const RValue* value, double* out, const char* failText)
{
    if (value->Kind() == VALUE_REAL) {
        *out = value->m_real;
        return true;
    }
    RValue n;
    n.m_i64 = 0;
    n.m_flags = 0;
    n.m_kind = VALUE_REAL;
    const int status = JS_ToNumber(&n, value);
    if (status == kJSFailed) JS_ThrowTypeError(failText);
    if (status != kJSDone) return false;
    *out = n.Kind() == VALUE_REAL ? n.m_real : std::nan("");
    return true;
}

namespace {
// Shared by the signed and unsigned conversions: a double holds the full range of both exactly, so
// the callers can cast the result to their own type without losing a bit.
bool VMOperand_Low32(const RValue* value, double* out, const char* failText, bool asUnsigned)
{
    RValue n;
    n.m_i64 = 0;
    n.m_flags = 0;
    n.m_kind = VALUE_REAL;
    const int status = asUnsigned ? JS_ToUint32(&n, value) : JS_ToInt32(&n, value);
    if (status == kJSFailed) JS_ThrowTypeError(failText);
    if (status != kJSDone) return false;
    *out = n.Kind() == VALUE_REAL ? n.m_real : 0.0;
    return true;
}
}  // namespace

// Under the ToInt32 rules the number wraps modulo 2^32 into the signed range, so 4294967295
// arrives as -1.
bool VM_ObjectToInt32(const RValue* value, int32_t* out, const char* failText)
{
    double d = 0;
    if (!VMOperand_Low32(value, &d, failText, false)) return false;
    *out = int32_t(d);
    return true;
}

// The same wrap into the unsigned range: -1 arrives as 4294967295.
bool VM_ObjectToUint32(const RValue* value, uint32_t* out, const char* failText)
{
    double d = 0;
    if (!VMOperand_Low32(value, &d, failText, true)) return false;
    *out = uint32_t(d);
    return true;
}

uint8_t* VM_PushRealValue(uint8_t* sp, double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    sp -= 16;
    VM_Store(sp, v);
    return sp;
}
