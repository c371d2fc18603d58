// The arithmetic instructions: mul, div, rem (integer division), mod (remainder), add and sub.
// Each pops R (the top item) and L, computes by the pair of types they narrow to and pushes one
// result in the slot the declared types give; mode 1 (and 2 for add) follows the script-object
// semantics instead.
#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/javascript/Javascript.h"

#include <cmath>

namespace {
enum TVMArith_Op : int { VMARITH_MUL, VMARITH_DIV, VMARITH_REM, VMARITH_MOD, VMARITH_ADD, VMARITH_SUB };

struct TVMArith_Texts
{
    TVMBadTexts right;
    TVMBadTexts left;
    const char* noEntry;
    const char* stringError;       // null: the instruction computes with strings
    const char* stringErrorRight;  // a string value on the right
    const char* divideByZero;
};

constexpr TVMArith_Texts kVMArith_Texts[] = {
    {{"illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
     {"Variable is malformed", "illegal pointer use", "undefined value", "Variable is malformed"},
     "DoMul :: Execution Error",
     nullptr,
     nullptr,
     nullptr},
    {{"DoDiv :1: illegal array use", "DoDiv :1: illegal pointer use", "DoDiv :1: undefined value",
      "DoDiv :1: Malformed variable"},
     {"DoDiv :2: illegal array use", "DoDiv :2: illegal pointer use", "DoDiv :2: undefined value",
      "DoDiv :2: Malformed variable"},
     "DoDiv :: Execution Error",
     "DoDiv :: Execution Engine - Cannot operate on string type",
     "DoDiv :1: Execution Engine - Cannot operate on string type",
     "DoDiv :: Divide by zero"},
    {{"DoRem :1: illegal array use", "DoRem :1: illegal pointer use", "DoRem :1: undefined value",
      "DoRem :1: Malformed variable"},
     {"DoRem :2: illegal array use", "DoRem :2: illegal pointer use", "DoRem :2: undefined value",
      "DoRem :2: Malformed variable"},
     "DoRem :: Execution Error",
     "DoRem :: Execution Engine - Cannot operate on string type",
     "DoRem :1: Execution Engine - Cannot operate on string type",
     "DoRem :: Divide by zero"},
    {{"DoMod :1: illegal array use", "DoMod :1: illegal pointer use", "DoMod :1: undefined value",
      "DoMod :1: Malformed variable"},
     {"DoMod :2: illegal array use", "DoMod :2: illegal pointer use", "DoMod :2: undefined value",
      "DoMod :2: Malformed variable"},
     "DoMod :: Execution Error",
     "DoMod :: Execution Engine - Cannot operate on string type",
     "DoMod :: Execution Engine - Cannot operate on string type",
     "DoMod :: Divide by zero"},
    {{"DoAdd :1: illegal array use", "DoAdd :1: illegal pointer use", "DoAdd :1: undefined value",
      "DoAdd :1: Malformed variable"},
     {"DoAdd :2: illegal array use", "DoAdd :2: illegal pointer use", "DoAdd :2: undefined value",
      "DoAdd :2: Malformed variable"},
     "DoAdd :: Execution Error",
     nullptr,
     nullptr,
     nullptr},
    {{"DoSub :1: illegal array use", "DoSub :1: illegal pointer use", "DoSub :1: undefined value",
      "DoSub :1: Malformed variable"},
     {"DoSub :2: illegal array use", "DoSub :2: illegal pointer use", "DoSub :2: undefined value",
      "DoSub :2: Malformed variable"},
     "DoSub:: Execution Error",
     "DoSub :: Execution Engine - Cannot operate on string type",
     "DoSub :: Execution Engine - Cannot operate on string type",
     nullptr},
};

// The script-object forms: the texts of an unset L and R, and of failed conversions.
struct TVMArith_ObjectTexts
{
    const char* unsetLeft;
    const char* unsetRight;
    const char* numberLeft;
    const char* numberRight;
};
constexpr TVMArith_ObjectTexts kVMArith_MulObject = {
    "could not find lhs variable on multiply", "could not find lhs variable on multiply",
    "Could not convert left-hand-side of '*' operator to a number",
    "Could not convert right-hand-side of '*' operator to a number"};
constexpr TVMArith_ObjectTexts kVMArith_DivObject = {
    "could not find lhs variable on div", "could not find lhs variable on div",
    "Could not convert left-hand-side of '/' operator to a number",
    "Could not convert right-hand-side of '/' operator to a number"};
constexpr TVMArith_ObjectTexts kVMArith_ModObject = {
    "could not find lhs variable on mod", "could not find lhs variable on mod",
    "Could not convert left-hand-side of '%' operator to a number",
    "Could not convert right-hand-side of '%' operator to a number"};
constexpr TVMArith_ObjectTexts kVMArith_SubObject = {
    "could not find variable before '-'", "could not find variable after '-'",
    "Could not convert left-hand-side of subtraction operator to a number",
    "Could not convert right-hand-side of subtraction operator to a number"};
constexpr TVMArith_ObjectTexts kVMArith_AddObject = {
    "could not find variable before '+' operator", "could not find variable after '+' operator",
    "Could not convert left-hand-side of add operator to a number",
    "Could not convert right-hand-side of add operator to a number"};
constexpr TVMArith_ObjectTexts kVMArith_AddNumeric = {
    "could not find variable before '+'", "could not find variable after '+'",
    "Could not convert left-hand-side of add operator to a number # 2",
    "Could not convert right-hand-side of add operator to a number # 2"};

// Below this magnitude a real divisor of mod counts as zero.
constexpr double kVMArith_ModEpsilon = 1e-10;

bool VMArith_IsNumber(int t)
{
    return t == VM_OPERAND_REAL || t == VM_OPERAND_INT32 || t == VM_OPERAND_INT64;
}
double VMArith_Real(const TVMOperand& op)
{
    return op.type == VM_OPERAND_REAL ? op.d : op.type == VM_OPERAND_INT32 ? double(op.i) : double(op.l);
}
int64_t VMArith_Int64(const TVMOperand& op)
{
    return op.type == VM_OPERAND_INT32 ? int64_t(op.i) : op.l;
}

// Narrows R (right) or L: a value of a kind not computed with is reported; strings become
// reals for the instructions that do not compute with strings.
bool VMArith_Narrow(VMFrame* f, const TVMArith_Texts& t, TVMOperand& op, bool right)
{
    if (op.type == VM_OPERAND_OTHER) {
        VM_ReportBadOperand(f, op, right ? t.right : t.left);
        return false;
    }
    if (op.type == VM_OPERAND_STRING && t.stringError) {
        const bool value = op.declared == VM_TYPE_VARIABLE;
        return VM_ConvertStringValueToReal(f, op, right && value ? t.stringErrorRight : t.stringError);
    }
    return true;
}

// The number on the left of a string repeated or added to.
TVMOperand VMArith_Repeat(const TVMOperand& count, const TVMOperand& text)
{
    RValue number;
    number.m_i64 = 0;
    number.m_flags = 0;
    number.m_kind = VALUE_REAL;
    if (count.type == VM_OPERAND_INT32) {
        number.m_i32 = count.i;
        number.m_kind = VALUE_INT32;
    } else {
        number.m_real = count.d;
    }
    RValue source;
    source.m_flags = 0;
    source.m_str = text.s;
    source.m_kind = VALUE_STRING;
    RValue_RepeatString(&number, &source);
    // A result too long to hold has been reported: the empty string stands in.
    return TVMOperand::String(number.Kind() == VALUE_STRING ? number.m_str : nullptr);
}

TVMOperand VMArith_AddString(const TVMOperand& l, const TVMOperand& r)
{
    bool failed = false;
    if (l.type == VM_OPERAND_REAL) {
        // Kept on purpose: the string's number loses its fraction before the addition.
        const double d = VM_StringToReal(r.Text(), true, &failed);
        return TVMOperand::Real(l.d + double(Value_TruncToInt32(d)));
    }
    const int64_t n = VM_StringToInt64(r.Text(), true, &failed);
    if (l.type == VM_OPERAND_INT32)
        return TVMOperand::Int32(CodeOp_Add32(l.i, int32_t(uint32_t(uint64_t(n)))));
    return TVMOperand::Int64(CodeOp_Add64(l.l, n));
}

// l then r joined; the operands' references are left to their owners.
TVMOperand VMArith_Concat(const TVMOperand& l, const TVMOperand& r)
{
    RValue a, b;
    a.m_flags = b.m_flags = 0;
    a.m_kind = b.m_kind = VALUE_STRING;
    a.m_str = l.s;
    b.m_str = r.s;
    if (l.s) l.s->Inc();
    CodeOp_Concat(&a, &b);
    return TVMOperand::String(a.m_str);
}

// True when the integer divisor is zero, or the real one is as the instruction reads it.
bool VMArith_DivisorIsZero(int op, const TVMOperand& r)
{
    if (r.type == VM_OPERAND_INT32) return r.i == 0;
    if (r.type == VM_OPERAND_INT64) return r.l == 0;
    if (op == VMARITH_REM) return Value_TruncToInt32(r.d) == 0;
    if (op == VMARITH_MOD) return std::fabs(r.d) < kVMArith_ModEpsilon;
    return false;
}

TVMOperand VMArith_Rem(const TVMOperand& l, const TVMOperand& r)
{
    if (l.type == VM_OPERAND_INT32 && r.type == VM_OPERAND_INT32)
        return TVMOperand::Int32(CodeOp_Div32(l.i, r.i));
    if (l.type == VM_OPERAND_INT32 && r.type == VM_OPERAND_REAL)
        return TVMOperand::Real(double(CodeOp_Div32(l.i, Value_TruncToInt32(r.d))));
    const int64_t a = l.type == VM_OPERAND_REAL ? Value_TruncToInt64(l.d) : VMArith_Int64(l);
    const int64_t b = r.type == VM_OPERAND_REAL ? Value_TruncToInt64(r.d) : VMArith_Int64(r);
    const int64_t q = CodeOp_Div64(a, b);
    // An int64 divisor, or an int64 divided by an integer, keeps the quotient an int64; with a
    // real on either side otherwise it is real.
    if (r.type == VM_OPERAND_INT64 || (l.type == VM_OPERAND_INT64 && r.type == VM_OPERAND_INT32))
        return TVMOperand::Int64(q);
    return TVMOperand::Real(double(q));
}

// The result of two numbers; the divisor has been checked.
TVMOperand VMArith_Numbers(int op, const TVMOperand& l, const TVMOperand& r)
{
    if (op == VMARITH_REM) return VMArith_Rem(l, r);
    if (l.type == VM_OPERAND_REAL || r.type == VM_OPERAND_REAL) {
        const double a = VMArith_Real(l), b = VMArith_Real(r);
        switch (op) {
            case VMARITH_MUL:
                return TVMOperand::Real(a * b);
            case VMARITH_DIV:
                return TVMOperand::Real(a / b);
            case VMARITH_MOD:
                return TVMOperand::Real(std::fmod(a, b));
            case VMARITH_ADD:
                return TVMOperand::Real(a + b);
            default:
                return TVMOperand::Real(a - b);
        }
    }
    if (l.type == VM_OPERAND_INT32 && r.type == VM_OPERAND_INT32) {
        switch (op) {
            case VMARITH_MUL:
                return TVMOperand::Int32(CodeOp_Mul32(l.i, r.i));
            case VMARITH_DIV:
                return TVMOperand::Int32(CodeOp_Div32(l.i, r.i));
            case VMARITH_MOD:
                return TVMOperand::Int32(CodeOp_Rem32(l.i, r.i));
            case VMARITH_ADD:
                return TVMOperand::Int32(CodeOp_Add32(l.i, r.i));
            default:
                return TVMOperand::Int32(CodeOp_Sub32(l.i, r.i));
        }
    }
    const int64_t a = VMArith_Int64(l), b = VMArith_Int64(r);
    switch (op) {
        case VMARITH_MUL:
            return TVMOperand::Int64(CodeOp_Mul64(a, b));
        case VMARITH_DIV:
            return TVMOperand::Int64(CodeOp_Div64(a, b));
        case VMARITH_MOD:
            return TVMOperand::Int64(CodeOp_Rem64(a, b));
        case VMARITH_ADD:
            return TVMOperand::Int64(CodeOp_Add64(a, b));
        default:
            return TVMOperand::Int64(CodeOp_Sub64(a, b));
    }
}

// The typed result of the narrowed pair; false (reported) for a pair without one.
bool VMArith_Compute(VMFrame* f, int op, const TVMArith_Texts& t, const TVMOperand& l, const TVMOperand& r,
                     TVMOperand& out)
{
    if (VMArith_IsNumber(l.type) && VMArith_IsNumber(r.type)) {
        if ((op == VMARITH_DIV && r.type != VM_OPERAND_REAL && l.type != VM_OPERAND_REAL) ||
            op == VMARITH_REM || op == VMARITH_MOD) {
            if (VMArith_DivisorIsZero(op, r)) {
                // Mended: an integer division by zero reports instead of trapping.
                VM_Error(f, "%s", t.divideByZero);
                return false;
            }
        }
        out = VMArith_Numbers(op, l, r);
        return true;
    }
    if (r.type == VM_OPERAND_STRING) {
        if (op == VMARITH_MUL && (l.type == VM_OPERAND_REAL || l.type == VM_OPERAND_INT32)) {
            out = VMArith_Repeat(l, r);
            return true;
        }
        if (op == VMARITH_ADD && VMArith_IsNumber(l.type)) {
            out = VMArith_AddString(l, r);
            return true;
        }
        if (op == VMARITH_ADD && l.type == VM_OPERAND_STRING) {
            out = VMArith_Concat(l, r);
            return true;
        }
    }
    VM_Error(f, "%s", t.noEntry);
    return false;
}

// Out of line, so that the handlers' fast paths stay small.
[[gnu::noinline]] uint8_t* VMArith_Typed(int op, uint32_t word, uint8_t* sp, VMFrame* f)
{
    const TVMArith_Texts& t = kVMArith_Texts[op];
    TVMOperand r, l;
    sp = VM_PopOperand(VM_WordType1(word), sp, r);
    sp = VM_PopOperand(VM_WordType2(word), sp, l);
    TVMOperand result;
    const bool ok = VMArith_Narrow(f, t, r, true) && VMArith_Narrow(f, t, l, false) &&
                    VMArith_Compute(f, op, t, l, r, result);
    const bool valueSlot = l.declared == VM_TYPE_VARIABLE || r.declared == VM_TYPE_VARIABLE;
    VM_ReleaseOperand(r);
    VM_ReleaseOperand(l);
    return ok ? VM_PushResult(sp, result, valueSlot) : sp;
}

double VMArith_ObjectResult(int op, double a, double b)
{
    switch (op) {
        case VMARITH_MUL:
            return a * b;
        case VMARITH_DIV:
            return a / b;
        case VMARITH_ADD:
            return a + b;
        case VMARITH_SUB:
            return a - b;
        default:
            // The script-object remainder.
            if (std::isnan(a) || std::isnan(b) || std::isinf(a) || b == 0) return std::nan("");
            if (std::isinf(b) || a == 0) return a;
            return std::fmod(a, b);
    }
}

// Both operands as numbers, L first; nothing is pushed when an exception is thrown.
// Out of line, so that the handlers' fast paths stay small.
[[gnu::noinline]] uint8_t* VMArith_Object(int op, uint32_t word, uint8_t* sp, const TVMArith_ObjectTexts& t)
{
    TVMValuePair p = VM_ReadValuePair(word, sp);
    double a = 0, b = 0;
    const bool ok = VM_CheckSet(p, t.unsetLeft, t.unsetRight) &&
                    VM_ObjectToNumber(&p.left, &a, t.numberLeft) &&
                    VM_ObjectToNumber(&p.right, &b, t.numberRight);
    VM_ReleaseValuePair(p);
    return ok ? VM_PushRealValue(p.sp, VMArith_ObjectResult(op, a, b)) : p.sp;
}

// The object semantics' +: primitives first; a string on either side joins the texts.
// Out of line, so that the handlers' fast paths stay small.
[[gnu::noinline]] uint8_t* VMArith_ObjectAdd(uint32_t word, uint8_t* sp)
{
    const TVMArith_ObjectTexts& t = kVMArith_AddObject;
    TVMValuePair p = VM_ReadValuePair(word, sp);
    uint8_t* base = p.sp;
    if (!VM_CheckSet(p, t.unsetLeft, t.unsetRight)) {
        VM_ReleaseValuePair(p);
        return base;
    }
    RValue pl, pr;
    RValue_InitUnset(&pl);
    RValue_InitUnset(&pr);
    int status = F_JS_ToPrimitive(&pl, &p.left, VALUE_UNDEFINED);
    if (status == kJSFailed)
        JS_ThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
    if (status == kJSDone) {
        status = F_JS_ToPrimitive(&pr, &p.right, VALUE_UNDEFINED);
        if (status == kJSFailed)
            JS_ThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
    }
    VM_ReleaseValuePair(p);
    CValueHolder left = CValueHolder::Adopt(pl), right = CValueHolder::Adopt(pr);
    if (status != kJSDone) return base;
    if (pl.Kind() == VALUE_STRING || pr.Kind() == VALUE_STRING) {
        RValue a, b;
        if (JS_ToString(&a, &pl) != kJSDone) return base;
        if (JS_ToString(&b, &pr) != kJSDone) {
            RValue_Free(&a);
            return base;
        }
        CodeOp_Concat(&a, &b);
        RValue_Free(&b);
        base -= 16;
        VM_Store(base, a);
        return base;
    }
    double x = 0, y = 0;
    if (!VM_ObjectToNumber(&pl, &x, t.numberLeft) || !VM_ObjectToNumber(&pr, &y, t.numberRight)) return base;
    return VM_PushRealValue(base, x + y);
}

}  // namespace

uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (VM_FastMul(word, sp)) return sp;
    if (VM_WordMode(word) == 1) return VMArith_Object(VMARITH_MUL, word, sp, kVMArith_MulObject);
    return VMArith_Typed(VMARITH_MUL, word, sp, f);
}

uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (VM_FastDiv(word, sp)) return sp;
    if (VM_WordMode(word) == 1) return VMArith_Object(VMARITH_DIV, word, sp, kVMArith_DivObject);
    return VMArith_Typed(VMARITH_DIV, word, sp, f);
}

uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    // Every mode of rem is the typed form.
    return VMArith_Typed(VMARITH_REM, word, sp, f);
}

uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (VM_WordMode(word) == 1) return VMArith_Object(VMARITH_MOD, word, sp, kVMArith_ModObject);
    return VMArith_Typed(VMARITH_MOD, word, sp, f);
}

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (VM_FastAdd(word, sp)) return sp;
    const int mode = VM_WordMode(word);
    if (mode == 1) return VMArith_ObjectAdd(word, sp);
    if (mode == 2) return VMArith_Object(VMARITH_ADD, word, sp, kVMArith_AddNumeric);
    return VMArith_Typed(VMARITH_ADD, word, sp, f);
}

uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    if (VM_FastSub(word, sp)) return sp;
    if (VM_WordMode(word) == 1) return VMArith_Object(VMARITH_SUB, word, sp, kVMArith_SubObject);
    return VMArith_Typed(VMARITH_SUB, word, sp, f);
}
