// The comparison instruction set and the conversion instruction conv. set pops R and L and
// pushes a 4-byte bool: kinds 1 to 6 compare the typed items (numbers within the comparison
// epsilon), kinds 7 to 15 follow the script-object semantics. conv replaces the top item by
// the same value in another type.
#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Function/Function_Math.h"
#include "Files/javascript/Javascript.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// The operand of a comparison: VM_OPERAND_* or undefined. Arrays, pointers and objects
// compare by their whole payload, as int64s.
constexpr int kVMCompare_Undefined = 100;

bool VMCompare_IsInt(int t)
{
    return t == VM_OPERAND_INT32 || t == VM_OPERAND_INT64;
}
bool VMCompare_IsIntOrBool(int t)
{
    return VMCompare_IsInt(t) || t == VM_OPERAND_BOOL;
}
bool VMCompare_IsNumber(int t)
{
    return VMCompare_IsIntOrBool(t) || t == VM_OPERAND_REAL || t == VM_OPERAND_FLOAT;
}
double VMCompare_Real(const TVMOperand& op)
{
    switch (op.type) {
        case VM_OPERAND_REAL:
            return op.d;
        case VM_OPERAND_FLOAT:
            return double(op.f);
        case VM_OPERAND_INT64:
            return double(op.l);
        default:
            return double(op.i);
    }
}
int64_t VMCompare_Int(const TVMOperand& op)
{
    return op.type == VM_OPERAND_INT64 ? op.l : int64_t(op.i);
}
// The exact difference of two int64s as a double (no wrap at the ends of the range).
double VMCompare_IntDiff(int64_t a, int64_t b)
{
    return double(static_cast<__int128>(a) - static_cast<__int128>(b));
}

int VMCompare_ByOrder(int kind, int c)
{
    switch (kind) {
        case 1:
            return c < 0;
        case 2:
            return c <= 0;
        case 3:
            return c == 0;
        case 4:
            return c != 0;
        case 5:
            return c >= 0;
        default:
            return c > 0;
    }
}

// A string against a number: the string is read as the partner's kind of number. For == and
// != a string that is no number is simply unequal; the other kinds report it and go on with 0.
int VMCompare_StringNumber(int kind, const TVMOperand& l, const TVMOperand& r)
{
    const bool stringLeft = l.type == VM_OPERAND_STRING;
    const TVMOperand& text = stringLeft ? l : r;
    const TVMOperand& number = stringLeft ? r : l;
    const bool equality = kind == 3 || kind == 4;
    bool failed = false;
    double diff = 0;
    if (VMCompare_IsInt(number.type)) {
        const int64_t n = VM_StringToInt64(text.Text(), !equality, &failed);
        diff = stringLeft ? VMCompare_IntDiff(n, VMCompare_Int(number))
                          : VMCompare_IntDiff(VMCompare_Int(number), n);
    } else {
        const double n = number.type == VM_OPERAND_BOOL
                             ? (VM_StringToBool(text.Text(), !equality, &failed) ? 1.0 : 0.0)
                             : VM_StringToReal(text.Text(), !equality, &failed);
        diff = stringLeft ? n - VMCompare_Real(number) : VMCompare_Real(number) - n;
    }
    if (failed && equality) return kind == 4;
    return VM_CompareByDiff(kind, diff);
}

int VMCompare_Typed(int kind, const TVMOperand& l, const TVMOperand& r)
{
    const int lt = l.type, rt = r.type;
    if (lt == VM_OPERAND_REAL && rt == VM_OPERAND_REAL) {
        double diff = l.d - r.d;
        // Two infinities of one sign are equal.
        if (std::isnan(diff) && std::isinf(l.d) && std::isinf(r.d)) diff = 0;
        return VM_CompareByDiff(kind, diff);
    }
    if ((lt == VM_OPERAND_REAL && VMCompare_IsInt(rt)) || (VMCompare_IsInt(lt) && rt == VM_OPERAND_REAL))
        return VM_CompareByDiff(kind, VMCompare_Real(l) - VMCompare_Real(r));
    const bool int64AndBool = (lt == VM_OPERAND_INT64 && rt == VM_OPERAND_BOOL) ||
                              (lt == VM_OPERAND_BOOL && rt == VM_OPERAND_INT64);
    if (VMCompare_IsIntOrBool(lt) && VMCompare_IsIntOrBool(rt) && !int64AndBool)
        return VM_CompareByDiff(kind, VMCompare_IntDiff(VMCompare_Int(l), VMCompare_Int(r)));
    if ((lt == VM_OPERAND_REAL && rt == VM_OPERAND_BOOL) || (lt == VM_OPERAND_BOOL && rt == VM_OPERAND_REAL))
        return VM_CompareByDiff(kind, double(Value_TruncToInt32(VMCompare_Real(l) - VMCompare_Real(r))));
    if ((lt == VM_OPERAND_STRING && VMCompare_IsNumber(rt)) ||
        (VMCompare_IsNumber(lt) && rt == VM_OPERAND_STRING))
        return VMCompare_StringNumber(kind, l, r);
    if (lt == VM_OPERAND_STRING && rt == VM_OPERAND_STRING) {
        const int c = std::strcmp(l.Text(), r.Text());
        return VMCompare_ByOrder(kind, c);
    }
    if (lt == kVMCompare_Undefined && rt == kVMCompare_Undefined) return VM_CompareByDiff(kind, 0.0);
    return kind == 4;
}

// Classifies a popped comparison operand; false (reported) for a value of a kind that does
// not compare.
bool VMCompare_Classify(VMFrame* f, TVMOperand& op, bool right)
{
    if (op.type != VM_OPERAND_OTHER) return true;
    switch (op.held.Kind()) {
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT: {
            // The identity of what the value refers to: its whole payload.
            const int64_t identity = op.held.m_i64;
            RValue_Free(&op.held);
            op.type = VM_OPERAND_INT64;
            op.l = identity;
            return true;
        }
        case VALUE_UNDEFINED:
            op.type = kVMCompare_Undefined;
            return true;
        default:
            VM_Error(f, "%s", right ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
            return false;
    }
}

// Out of line, so that the handlers' fast paths stay small.
[[gnu::noinline]] uint8_t* VMCompare_SetTyped(int kind, uint32_t word, uint8_t* sp, VMFrame* f)
{
    TVMOperand r, l;
    sp = VM_PopOperand(VM_WordType1(word), sp, r);
    sp = VM_PopOperand(VM_WordType2(word), sp, l);
    const bool ok = VMCompare_Classify(f, r, true) && VMCompare_Classify(f, l, false);
    // Kind 0 compares nothing: false.
    const int result = ok && kind >= 1 && kind <= 6 ? VMCompare_Typed(kind, l, r) : 0;
    if (l.type == kVMCompare_Undefined) l.type = VM_OPERAND_NONE;
    if (r.type == kVMCompare_Undefined) r.type = VM_OPERAND_NONE;
    VM_ReleaseOperand(r);
    VM_ReleaseOperand(l);
    sp -= 4;
    VM_Store<int32_t>(sp, result);
    return sp;
}

// Out of line, so that the handlers' fast paths stay small.
[[gnu::noinline]] uint8_t* VMCompare_SetObject(int kind, uint32_t word, uint8_t* sp)
{
    TVMValuePair p = VM_ReadValuePair(word, sp);
    int result = 0;
    bool ok = true;
    if (kind <= 10) {
        ok = VM_CheckSet(p, "could not find lhs variable on assignment",
                         "could not find lhs variable on assignment");
        RValue out;
        out.m_i64 = 0;
        out.m_flags = 0;
        out.m_kind = VALUE_REAL;
        const bool swapped = kind == 8 || kind == 9;
        if (ok)
            ok = JS_RelationalCompare(&out, swapped ? &p.right : &p.left, swapped ? &p.left : &p.right,
                                      !swapped) == kJSDone;
        // An undefined outcome (a NaN) is false either way.
        const bool defined = out.Kind() != VALUE_UNDEFINED;
        const bool less = defined && out.m_real != 0;
        result = defined && (kind == 7 || kind == 8 ? less : !less);
    } else if (kind == 11) {
        ok = VM_CheckSet(p, "could not find variable before 'in'", "could not find variable after 'in'");
        if (ok && (p.right.Kind() != VALUE_OBJECT || !p.right.m_obj)) {
            JS_ThrowTypeError("right-hand side of in operator must be an object");
            ok = false;
        }
        RValue name;
        RValue_InitUnset(&name);
        if (ok) {
            const int status = JS_ToString(&name, &p.left);
            if (status == kJSFailed)
                JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
            ok = status == kJSDone;
        }
        if (ok) {
            RValue found;
            RValue_InitUnset(&found);
            const char* text = RValue_GetStringPtr(&name);
            result = JS_GetProperty(p.right.m_obj, &found, text ? text : "") != VALUE_UNSET;
            RValue_Free(&found);
        }
        RValue_Free(&name);
    } else if (kind <= 13) {
        ok = VM_CheckSet(p, "could not find variable before comparison",
                         "could not find variable after comparison");
        RValue out;
        out.m_i64 = 0;
        out.m_flags = 0;
        out.m_kind = VALUE_REAL;
        if (ok) ok = JS_AbstractEquals(&out, &p.left, &p.right) == kJSDone;
        result = (out.m_real != 0) == (kind == 12);
    } else {
        ok = VM_CheckSet(p, "could not find variable before '==='/'!=='",
                         "could not find variable after '==='/'!=='");
        if (ok) result = JS_StrictEquals(&p.left, &p.right) == (kind == 14);
    }
    VM_ReleaseValuePair(p);
    if (!ok) return p.sp;
    p.sp -= 4;
    VM_Store<int32_t>(p.sp, result);
    return p.sp;
}

// ---- conv ----

// The source of a typed conv, from a value: its kind read as a type (undefined and null as
// false for a bool target); false (reported) for a kind that does not convert.
bool VMConv_FromValue(VMFrame* f, const RValue& v, int target, TVMOperand& out)
{
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            out = TVMOperand::Real(v.m_real);
            return true;
        case VALUE_INT32:
            out = TVMOperand::Int32(v.m_i32);
            return true;
        case VALUE_INT64:
            out = TVMOperand::Int64(v.m_i64);
            return true;
        case VALUE_STRING:
            out = TVMOperand::String(v.m_str);
            if (v.m_str) v.m_str->Inc();
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            if (target == VM_TYPE_BOOL) {
                out = TVMOperand::Bool(false);
                return true;
            }
            VM_Error(f, "DoConv :1: illegal undefined/null use");
            break;
        case VALUE_UNSET:
            VM_Error(f, "DoConv :1: Could not find variable");
            break;
        case VALUE_ARRAY:
            VM_Error(f, "DoConv :1: illegal array use");
            break;
        case VALUE_PTR:
            VM_Error(f, "DoConv :1: illegal pointer use");
            break;
        default:
            VM_Error(f, "DoConv :1: Malformed variable");
            break;
    }
    return false;
}

// A text item from a formatted number.
TVMOperand VMConv_Text(const char* text)
{
    return TVMOperand::String(RefString::CreateFromText(text));
}

TVMOperand VMConv_RealText(double d)
{
    // "%g", with the decimal point of the "C" locale whatever the process locale is.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text - 1, d, std::chars_format::general, 6);
    *end.ptr = 0;
    return VMConv_Text(text);
}

// The source converted to the target type (d, f, i, l, b, v or s); the target's item.
TVMOperand VMConv_To(const TVMOperand& src, int target, bool& valueSlot)
{
    bool failed = false;
    valueSlot = target == VM_TYPE_VARIABLE;
    const bool isString = src.type == VM_OPERAND_STRING;
    // The number a source reads as, for the numeric targets.
    double real = isString || src.type == VM_OPERAND_BOOL ? 0.0 : VMCompare_Real(src);
    if (src.type == VM_OPERAND_BOOL) real = src.i != 0 ? 1.0 : 0.0;
    switch (target) {
        case VM_TYPE_DOUBLE:
            return TVMOperand::Real(isString ? VM_StringToReal(src.Text(), true, &failed) : real);
        case VM_TYPE_FLOAT: {
            TVMOperand r;
            r.type = VM_OPERAND_FLOAT;
            r.f = isString                       ? float(VM_StringToReal(src.Text(), true, &failed))
                  : src.type == VM_OPERAND_FLOAT ? src.f
                                                 : float(real);
            return r;
        }
        case VM_TYPE_INT:
            if (isString)
                return TVMOperand::Int32(int32_t(uint64_t(VM_StringToInt64(src.Text(), true, &failed))));
            if (src.type == VM_OPERAND_INT32) return src;
            if (src.type == VM_OPERAND_INT64) return TVMOperand::Int32(int32_t(uint64_t(src.l)));
            return TVMOperand::Int32(Value_TruncToInt32(real));
        case VM_TYPE_LONG:
            if (isString) return TVMOperand::Int64(VM_StringToInt64(src.Text(), true, &failed));
            if (VMCompare_IsInt(src.type)) return TVMOperand::Int64(VMCompare_Int(src));
            return TVMOperand::Int64(Value_TruncToInt64(real));
        case VM_TYPE_BOOL:
            if (isString) return TVMOperand::Bool(VM_StringToBool(src.Text(), true, &failed));
            if (src.type == VM_OPERAND_BOOL) return TVMOperand::Bool(src.i != 0);
            if (VMCompare_IsInt(src.type)) return TVMOperand::Bool(VMCompare_Int(src) > 0);
            return TVMOperand::Bool(real > 0.5);
        case VM_TYPE_VARIABLE:
            if (isString) {
                TVMOperand s = src;
                if (s.s) s.s->Inc();
                return s;
            }
            if (src.type == VM_OPERAND_INT64) return src;
            if (src.type == VM_OPERAND_BOOL) return TVMOperand::Bool(src.i != 0);
            return TVMOperand::Real(real);
        default: {  // s
            if (isString)
                return TVMOperand::String(
                    RefString::CreateFromBytes(src.Text(), src.s ? src.s->m_length : 0));
            if (src.type == VM_OPERAND_BOOL) return VMConv_Text(src.i != 0 ? "true" : "false");
            char text[64];
            if (src.type == VM_OPERAND_INT32)
                std::snprintf(text, sizeof text, "%d", src.i);
            else if (src.type == VM_OPERAND_INT64)
                std::snprintf(text, sizeof text, "%" PRId64, src.l);
            else
                return VMConv_RealText(real);
            return VMConv_Text(text);
        }
    }
}

bool VMConv_TargetKnown(int t)
{
    return t <= VM_TYPE_STRING;
}

uint8_t* VMConv_Typed(uint32_t word, uint8_t* sp, VMFrame* f)
{
    const int source = VM_WordType1(word), target = VM_WordType2(word);
    if (source > VM_TYPE_STRING || !VMConv_TargetKnown(target)) {
        VM_Error(f, "DoConv :: Execution Error");
        return sp;
    }
    // A copy to the same type leaves the item as it is.
    if (source == target && source != VM_TYPE_VARIABLE) return sp;
    TVMOperand src;
    if (source == VM_TYPE_VARIABLE) {
        RValue v = VM_Load<RValue>(sp);
        const bool ok = VMConv_FromValue(f, v, target, src);
        if (!ok && target == VM_TYPE_VARIABLE) return sp;  // reported; the value stays
        sp += 16;
        RValue_Free(&v);
        // Reported, and still running: the target's zero (for a text the null string) stands in.
        if (!ok && target == VM_TYPE_STRING) return VM_PushResult(sp, TVMOperand::String(nullptr), false);
        if (!ok) src = TVMOperand::Real(0);
    } else {
        sp = VM_PopOperand(source, sp, src);
    }
    bool valueSlot = false;
    const TVMOperand result = VMConv_To(src, target, valueSlot);
    VM_ReleaseOperand(src);
    return VM_PushResult(sp, result, valueSlot);
}

uint8_t* VMConv_Object(int mode, uint32_t word, uint8_t* sp)
{
    RValue v;
    uint8_t* base = RValue_ReadTyped(&v, VM_WordType1(word), sp);
    CValueHolder held = CValueHolder::Adopt(v);
    if (v.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("could not find lhs variable on conv");
        return base;
    }
    if (mode & 1) {
        base -= 4;
        VM_Store<int32_t>(base, JS_ToBoolean(&v) ? 1 : 0);
        return base;
    }
    double d = 0;
    if (!VM_ObjectToNumber(&v, &d, "DoConv - could not convert expr to a number")) return base;
    return VM_PushRealValue(base, d);
}
}  // namespace

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    const int kind = VM_WordMode(word);
    if (kind >= 7) return VMCompare_SetObject(kind, word, sp);
    if (VM_FastCompare(word, sp)) return sp;
    return VMCompare_SetTyped(kind, word, sp, f);
}

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    const int mode = VM_WordMode(word);
    if (mode & 3) return VMConv_Object(mode, word, sp);
    return VMConv_Typed(word, sp, f);
}

uint8_t* DoConvIntToValueFast(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*)
{
    const double d = VM_Load<int32_t>(sp);
    sp -= 12;
    VM_Store(sp, RValue{{d}, 0, VALUE_REAL});
    return sp;
}
