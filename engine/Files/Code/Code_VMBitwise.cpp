// The bitwise instructions and, or, xor, shl and shr, and the unary neg and not. The
// two-operand ones pop R and L like the arithmetic instructions (strings become reals); neg and
// not work on the top item in place. Every nonzero mode of the two-operand ones, and modes 1
// and 2 of neg and not, follow the script-object semantics.
#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/javascript/Javascript.h"

#include <cmath>
#include <cstring>

namespace {
// The values index kVMBitwise_Texts, so a new or moved entry here needs the same change in that
// table's rows.
enum TVMBitwise_Op : int { VMBITWISE_AND, VMBITWISE_OR, VMBITWISE_XOR, VMBITWISE_SHL, VMBITWISE_SHR };

// One instruction's messages. The table fills these fields by position, so their order has to
// match the braces in each row.
struct TVMBitwise_Texts
{
    // R comes first because it sits on top of the stack and is popped and checked before L.
    TVMBadTexts right;
    TVMBadTexts left;
    // Reported when both operands were usable on their own but the pair of types has no rule, such
    // as an int32 with a bool.
    const char* noEntry;
    // Handed to the string-to-real conversion as its message.
    const char* stringError;
    // The script-object form: unset L and R, failed conversions of L and R.
    const char* unsetLeft;
    const char* unsetRight;
    const char* numberLeft;
    const char* numberRight;
};

constexpr TVMBitwise_Texts kVMBitwise_Texts[] = {
    {{"DoAnd :1: illegal array use", "DoAnd :1: illegal pointer use", "DoAnd :1: undefined value",
      "DoAnd :1: Malformed variable"},
     {"DoAnd :2: illegal array use", "DoAnd :2: illegal pointer use", "DoAnd :2: undefined value",
      "DoAnd :2: Malformed variable"},
     "DoAnd :: Execution Error",
     "DoAnd :: Execution Engine - Cannot operate on string type",
     "could not find variable before '&'",
     "could not find variable after '&'",
     "DoAnd - could not convert lhs expr to a number",
     "DoAnd - could not convert rhs expr to a number"},
    {{"DoOr :1: illegal array use", "DoOr :1: illegal pointer use", "DoOr :1: undefined value",
      "DoOr :1: Malformed variable"},
     {"DoOr :2: illegal array use", "DoOr :2: illegal pointer use", "DoOr :2: undefined value",
      "DoOr :2: Malformed variable"},
     "DoOr :: Execution Error",
     "DoOr :: Execution Engine - Cannot operate on string type",
     "could not find variable before '|'",
     "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number",
     "DoOr - could not convert rhs expr to a number"},
    {{"DoXor :1: illegal array use", "DoXor :1: illegal pointer use", "DoXor :1: undefined value",
      "DoXor :1: Malformed variable"},
     {"DoXor :2: illegal array use", "DoXor :2: illegal pointer use", "DoXor :2: undefined value",
      "DoXor :2: Malformed variable"},
     "DoXor :: Execution Error",
     "DoXor :: Execution Engine - Cannot operate on string type",
     "could not find variable before '^'",
     "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number",
     "DoXor - could not convert rhs expr to a number"},
    {{"DoShl :: illegal array use", "DoShl :: illegal pointer use", "DoShl :: undefined value",
      "DoShl :: Malformed variable"},
     {"DoShl :2: illegal array use", "DoShl :2: illegal pointer use", "DoShl :2: undefined value",
      "DoShl :2: Malformed variable"},
     "DoShl :: Execution Error",
     "DoShl :: Execution Engine - Cannot operate on string type",
     "could not find variable before '<<'",
     "could not find variable after '<<'",
     "DoShl - could not convert lhs expr to a number",
     "DoShl - could not convert rhs expr to a number"},
    {{"DoShr :1: illegal array use", "DoShr :1: illegal pointer use", "DoShr :1: undefined value",
      "DoShr :1: Malformed variable"},
     {"DoShr :2: illegal array use", "DoShr :2: illegal pointer use", "DoShr :2: undefined value",
      "DoShr :2: Malformed variable"},
     "DoShr :: Execution Error",
     "DoShr :: Execution Engine - Cannot operate on string type",
     "could not find variable before '>>'",
     "could not find variable after '>>'",
     "DoShr - could not convert lhs expr to a number",
     "DoShr - could not convert rhs expr to a number"},
};

// Bit 15 of the immediate: shr is unsigned.
constexpr uint32_t kVMBitwise_Unsigned = 0x8000;

// Bools are left out on purpose: VMBitwise_Logical gives them rules of their own, and
// VMBitwise_Shift refuses them.
bool VMBitwise_IsNumber(int t)
{
    return t == VM_OPERAND_REAL || t == VM_OPERAND_INT32 || t == VM_OPERAND_INT64;
}
// The operand as int64: reals truncated toward zero, int32s sign-extended.
int64_t VMBitwise_Int64(const TVMOperand& op)
{
    // Whatever is neither real nor int32 is read through the int64 field, so callers first make
    // sure with VMBitwise_IsNumber that the operand is a number.
    return op.type == VM_OPERAND_REAL ? Value_TruncToInt64(op.d) : op.type == VM_OPERAND_INT32 ? op.i : op.l;
}

// Every op other than and and or is treated as xor, so a shift must not get here. Sign-extended
// int32 inputs give a result whose low 32 bits equal the 32-bit operation, which lets callers
// narrow it back without loss.
int64_t VMBitwise_Logic(int op, int64_t a, int64_t b)
{
    return op == VMBITWISE_AND ? (a & b) : op == VMBITWISE_OR ? (a | b) : (a ^ b);
}

// 64-bit shifts take the low 8 bits of the count: 64 to 255 shift everything out (shl gives
// 0, shr the sign); shr then clears the top bit of the high word when it is unsigned.
int64_t VMBitwise_Shl64(int64_t x, int64_t count)
{
    // The mask comes before the comparison: a count of 256 becomes 0 and leaves x as it is, while
    // -1 becomes 255 and shifts everything out.
    const uint32_t c = uint32_t(count) & 0xFF;
    // The shift is done unsigned because x may be negative, and counts of 64 or more are caught
    // first because C++ leaves them undefined.
    return c >= 64 ? 0 : int64_t(uint64_t(x) << c);
}
int64_t VMBitwise_Shr64(int64_t x, int64_t count, bool unsignedShift)
{
    const uint32_t c = uint32_t(count) & 0xFF;
    // A shift by 63 leaves only copies of the sign bit, so it stands in for every larger count: -5
    // gives -1 and 5 gives 0.
    const int64_t shifted = x >> (c >= 64 ? 63 : c);
    return unsignedShift ? int64_t(uint64_t(shifted) & 0x7FFFFFFFFFFFFFFFull) : shifted;
}
// 32-bit shifts take the count modulo 32.
int32_t VMBitwise_Shl32(int32_t x, int64_t count)
{
    // Going through uint32_t keeps bits shifted into or past the sign well defined. A count of 33
    // acts as 1, so 3 becomes 6; a count of -1 acts as 31.
    return int32_t(uint32_t(x) << (uint32_t(count) & 31));
}
int32_t VMBitwise_Shr32(int32_t x, int64_t count, bool unsignedShift)
{
    // The shift itself keeps the sign. The unsigned form then clears bit 31: -8 by 1 gives -4,
    // which becomes 0x7FFFFFFC.
    const int32_t shifted = x >> (uint32_t(count) & 31);
    return unsignedShift ? int32_t(uint32_t(shifted) & 0x7FFFFFFFu) : shifted;
}

// Picks the rule by the pair of operand types. Without one it returns false and leaves out
// untouched, and VMBitwise_Typed reports noEntry.
bool VMBitwise_Logical(int op, const TVMOperand& l, const TVMOperand& r, TVMOperand& out)
{
    if (VMBitwise_IsNumber(l.type) && VMBitwise_IsNumber(r.type)) {
        // One real makes the result real, though the work is done on truncated integers: 6.9 & 3
        // is 6 & 3, giving 2.0. Only two int32s stay int32; a mix with int64 widens to int64.
        if (l.type == VM_OPERAND_REAL || r.type == VM_OPERAND_REAL)
            out = TVMOperand::Real(double(VMBitwise_Logic(op, VMBitwise_Int64(l), VMBitwise_Int64(r))));
        else if (l.type == VM_OPERAND_INT32 && r.type == VM_OPERAND_INT32)
            out = TVMOperand::Int32(int32_t(VMBitwise_Logic(op, l.i, r.i)));
        else
            out = TVMOperand::Int64(VMBitwise_Logic(op, VMBitwise_Int64(l), VMBitwise_Int64(r)));
        return true;
    }
    // Between two bools any nonzero word counts as true, so words 2 and 1 are equal here and their
    // xor is false.
    if (l.type == VM_OPERAND_BOOL && r.type == VM_OPERAND_BOOL) {
        const bool a = l.i != 0, b = r.i != 0;
        out = TVMOperand::Bool(op == VMBITWISE_AND ? (a && b) : op == VMBITWISE_OR ? (a || b) : (a != b));
        return true;
    }
    const bool realAndBool = (l.type == VM_OPERAND_REAL && r.type == VM_OPERAND_BOOL) ||
                             (l.type == VM_OPERAND_BOOL && r.type == VM_OPERAND_REAL);
    // Xor of a real and a bool has no rule and falls through to the false return.
    if (realAndBool && op != VMBITWISE_XOR) {
        // Kept on purpose: or reads a bool word other than 1 as 0, and reads it as it is.
        const TVMOperand& b = l.type == VM_OPERAND_BOOL ? l : r;
        // With a bool word of 2, 6.0 & 2 gives 2.0, but 4.0 | 2 gives 4.0 because or reads that
        // word as 0.
        const int64_t word = op == VMBITWISE_AND ? int64_t(b.i) : (b.i == 1 ? 1 : 0);
        const int64_t x = Value_TruncToInt64(l.type == VM_OPERAND_REAL ? l.d : r.d);
        out = TVMOperand::Real(
            double(l.type == VM_OPERAND_REAL ? VMBitwise_Logic(op, x, word) : VMBitwise_Logic(op, word, x)));
        return true;
    }
    return false;
}

// The left type and the count's type together choose the width. An int32 shifted by an int32 or a
// real works in 32 bits; every other pair works in 64.
bool VMBitwise_Shift(int op, bool unsignedShift, const TVMOperand& l, const TVMOperand& r, TVMOperand& out)
{
    if (!VMBitwise_IsNumber(l.type) || !VMBitwise_IsNumber(r.type)) return false;
    // Only the low 32 bits of an int64 count are kept; the shift helpers mask the count further.
    const int64_t count = r.type == VM_OPERAND_INT64 ? int64_t(uint32_t(r.l)) : VMBitwise_Int64(r);
    const bool shl = op == VMBITWISE_SHL;
    // The width shows in the result: an int32 1 shifted left by an int32 40 gives 1 << 8 = 256,
    // while an int64 count of 40 gives 1099511627776.
    if (l.type == VM_OPERAND_INT32 && r.type != VM_OPERAND_INT64) {
        const int32_t x = shl ? VMBitwise_Shl32(l.i, count) : VMBitwise_Shr32(l.i, count, unsignedShift);
        // For example, -8 shifted right by int32 1 gives -4, but by real 1.0 it gives
        // 4294967292.0.
        if (r.type == VM_OPERAND_INT32) out = TVMOperand::Int32(x);
        // Kept on purpose: a right shift by a real reads the int32 as unsigned.
        else
            out = TVMOperand::Real(shl ? double(x) : double(uint32_t(x)));
        return true;
    }
    const int64_t x = shl ? VMBitwise_Shl64(VMBitwise_Int64(l), count)
                          : VMBitwise_Shr64(VMBitwise_Int64(l), count, unsignedShift);
    // A real on either side makes the result real, and a right shift then reads the 64 bits as
    // unsigned, so a negative shifted value comes out as a large positive real.
    if (l.type == VM_OPERAND_REAL || r.type == VM_OPERAND_REAL)
        out = TVMOperand::Real(shl ? double(x) : double(uint64_t(x)));
    else
        out = TVMOperand::Int64(x);
    return true;
}

// Readies one operand for the type rules. A string is converted inside op itself, so after success
// the caller sees a real; false means that the operand could not be used.
bool VMBitwise_Narrow(VMFrame* f, const TVMBitwise_Texts& t, TVMOperand& op, bool right)
{
    if (op.type == VM_OPERAND_OTHER) {
        VM_ReportBadOperand(f, op, right ? t.right : t.left);
        return false;
    }
    if (op.type == VM_OPERAND_STRING) return VM_ConvertStringValueToReal(f, op, t.stringError);
    return true;
}

uint8_t* VMBitwise_Typed(int op, uint32_t word, uint8_t* sp, VMFrame* f)
{
    const TVMBitwise_Texts& t = kVMBitwise_Texts[op];
    TVMOperand r, l;
    // The word's first type describes the top item, R, and the second the one below it, so the two
    // pops cannot be swapped.
    sp = VM_PopOperand(VM_WordType1(word), sp, r);
    sp = VM_PopOperand(VM_WordType2(word), sp, l);
    TVMOperand result;
    // R is checked first and a failure skips L, so at most one of the two operands is reported.
    bool ok = VMBitwise_Narrow(f, t, r, true) && VMBitwise_Narrow(f, t, l, false);
    if (ok) {
        ok = op == VMBITWISE_SHL || op == VMBITWISE_SHR
                 ? VMBitwise_Shift(op, (word & kVMBitwise_Unsigned) != 0, l, r, result)
                 : VMBitwise_Logical(op, l, r, result);
        if (!ok) VM_Error(f, "%s", t.noEntry);
    }
    // This looks at the declared types, not at the types found inside: if either item was a
    // variable on the stack, the result is asked for as a value slot too.
    const bool valueSlot = l.declared == VM_TYPE_VARIABLE || r.declared == VM_TYPE_VARIABLE;
    // Both operands are released on success and failure alike, since both have already left the
    // stack.
    VM_ReleaseOperand(r);
    VM_ReleaseOperand(l);
    // After an error sp stands past both operands and no result is pushed.
    return ok ? VM_PushResult(sp, result, valueSlot) : sp;
}

// Unlike the typed path, every result here is pushed as a real value, whatever the operand types
// were.
uint8_t* VMBitwise_Object(int op, uint32_t word, uint8_t* sp)
{
    const TVMBitwise_Texts& t = kVMBitwise_Texts[op];
    TVMValuePair p = VM_ReadValuePair(word, sp);
    bool ok = VM_CheckSet(p, t.unsetLeft, t.unsetRight);
    double result = 0;
    if (ok && op == VMBITWISE_SHR && (word & kVMBitwise_Unsigned)) {
        uint32_t a = 0, b = 0;
        // The left operand is converted before the right one, and a failure on the left skips the
        // right, so the order of these calls decides which conversions run.
        ok = VM_ObjectToUint32(&p.left, &a, t.numberLeft) && VM_ObjectToUint32(&p.right, &b, t.numberRight);
        // With both sides unsigned, zeros come in from the top: -8 is read as 4294967288, and
        // shifting by 2 gives 1073741822. The signed branch below gives -2 for the same input.
        result = double(a >> (b & 31));
    } else if (ok && op == VMBITWISE_SHR) {
        int32_t a = 0;
        uint32_t b = 0;
        ok = VM_ObjectToInt32(&p.left, &a, t.numberLeft) && VM_ObjectToUint32(&p.right, &b, t.numberRight);
        result = double(a >> (b & 31));
    } else if (ok) {
        int32_t a = 0, b = 0;
        ok = VM_ObjectToInt32(&p.left, &a, t.numberLeft) && VM_ObjectToInt32(&p.right, &b, t.numberRight);
        result =
            op == VMBITWISE_SHL ? double(VMBitwise_Shl32(a, b)) : double(int32_t(VMBitwise_Logic(op, a, b)));
    }
    // The pair is released whether or not the conversions succeeded, and only after its last use.
    VM_ReleaseValuePair(p);
    return ok ? VM_PushRealValue(p.sp, result) : p.sp;
}

uint8_t* VMBitwise_Binary(int op, uint32_t word, uint8_t* sp, VMFrame* f)
{
    return VM_WordMode(word) != 0 ? VMBitwise_Object(op, word, sp) : VMBitwise_Typed(op, word, sp, f);
}

// Flipping the sign bit turns 0.0 into -0.0, which subtracting from zero would not do, and leaves
// the other bits of a NaN as they were.
double VMBitwise_FlipSign(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits ^= 0x8000000000000000ull;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The fraction is dropped before the bits are inverted: 5.7 becomes 5, then -6.0.
double VMBitwise_NotReal(double d)
{
    return double(~Value_TruncToInt64(d));
}

// A string item (or the string a value holds) parsed as a real, for neg and not.
bool VMBitwise_ParseString(VMFrame* f, RefString* s, double* out, const char* message)
{
    // The operand takes over s and releases it on both paths, so callers must not use the string
    // afterwards. The number is copied out before the release, and out stays unchanged on failure.
    TVMOperand op = TVMOperand::String(s);
    op.declared = VM_TYPE_STRING;
    const bool ok = VM_ConvertStringValueToReal(f, op, message);
    if (ok) *out = op.d;
    VM_ReleaseOperand(op);
    return ok;
}

// neg and not of an item in place; a string item becomes a 16-byte real value.
uint8_t* VMBitwise_Unary(bool neg, uint32_t word, uint8_t* sp, VMFrame* f)
{
    const char* stringError = neg ? "DoNeg :: Execution Engine - Cannot operate on string type"
                                  : "DoNot :: Execution Engine - Cannot operate on string type";
    // The numeric cases write back an item of the same width, so sp does not move; only a string
    // item changes size.
    switch (VM_WordType1(word)) {
        case VM_TYPE_DOUBLE: {
            const double d = VM_Load<double>(sp);
            VM_Store(sp, neg ? VMBitwise_FlipSign(d) : VMBitwise_NotReal(d));
            return sp;
        }
        case VM_TYPE_FLOAT: {
            uint32_t bits = VM_Load<uint32_t>(sp);
            if (neg) {
                bits ^= 0x80000000u;
            } else {
                // A float goes through int32 where a double goes through int64: 2.5 becomes 2,
                // then -3.0.
                const float x = float(~Value_TruncToInt32(double(VM_Load<float>(sp))));
                std::memcpy(&bits, &x, 4);
            }
            VM_Store(sp, bits);
            return sp;
        }
        case VM_TYPE_INT: {
            const int32_t x = VM_Load<int32_t>(sp);
            VM_Store(sp, neg ? CodeOp_Sub32(0, x) : ~x);
            return sp;
        }
        case VM_TYPE_BOOL: {
            const int32_t x = VM_Load<int32_t>(sp);
            // A bool item is inverted logically, so any nonzero word gives 0 and 0 gives 1. Its
            // negation is plain integer arithmetic, so 1 gives -1.
            VM_Store(sp, neg ? CodeOp_Sub32(0, x) : int32_t(x == 0));
            return sp;
        }
        case VM_TYPE_LONG: {
            const int64_t x = VM_Load<int64_t>(sp);
            VM_Store(sp, neg ? CodeOp_Sub64(0, x) : ~x);
            return sp;
        }
        case VM_TYPE_STRING: {
            double d = 0;
            // Taking the handle empties its table slot and passes the string to the parser. If
            // parsing fails, the 4-byte item is dropped and nothing replaces it.
            if (!VMBitwise_ParseString(f, VM_StringHandleTake(VM_Load<uint32_t>(sp)), &d, stringError))
                return sp + 4;
            return VM_PushRealValue(sp + 4, neg ? -d : VMBitwise_NotReal(d));
        }
        case VM_TYPE_VARIABLE:
            break;
        default:
            return sp;
    }
    // The work is done on this copy, so each change must be stored back to the stack slot before
    // returning.
    RValue v = VM_Load<RValue>(sp);
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Bool values share the real field and the real's rule, so not works on the bits here:
            // 1 gives -2, where a bool item would give 0. The kind is left as it was.
            v.m_real = neg ? VMBitwise_FlipSign(v.m_real) : VMBitwise_NotReal(v.m_real);
            break;
        case VALUE_INT32:
            v.m_i32 = neg ? CodeOp_Sub32(0, v.m_i32) : ~v.m_i32;
            break;
        case VALUE_INT64:
            v.m_i64 = neg ? CodeOp_Sub64(0, v.m_i64) : ~v.m_i64;
            break;
        case VALUE_STRING: {
            double d = 0;
            RefString* s = v.m_str;
            v.m_real = 0;
            v.m_flags = 0;
            v.m_kind = VALUE_REAL;
            // The slot becomes a real 0 before parsing because VMBitwise_ParseString releases the
            // string. Otherwise a failed parse would leave the stack pointing at a string this
            // item no longer owns.
            VM_Store(sp, v);
            if (!VMBitwise_ParseString(f, s, &d, stringError)) return sp;
            v.m_real = neg ? -d : VMBitwise_NotReal(d);
            break;
        }
        default: {
            const int k = int(v.Kind());
            const char* text = k == VALUE_ARRAY
                                   ? (neg ? "DoNeg :1: illegal array use" : "DoNot :: illegal array use")
                               : !neg                 ? "DoNot :: Malformed variable"
                               : k == VALUE_PTR       ? "DoNeg :1: illegal pointer use"
                               : k == VALUE_UNDEFINED ? "DoNeg :1: undefined value"
                                                      : "DoNeg :1: Malformed variable";
            VM_Error(f, "%s", text);
            // What the value held goes with it.
            RValue_Free(&v);
            // The slot stays on the stack as a real 0, so sp is still right and what was just
            // freed cannot be reached through it again.
            v.m_real = 0;
            v.m_flags = 0;
            v.m_kind = VALUE_REAL;
            break;
        }
    }
    VM_Store(sp, v);
    return sp;
}

// The NaN a negation of NaN gives: every payload bit set.
double VMBitwise_NegatedNaN()
{
    // All exponent bits set with a nonzero fraction is a NaN; the sign bit is set as well.
    const uint64_t bits = ~0ull;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// neg and not in the script-object modes: 1 negation (logical not), 2 unary plus (binary not).
uint8_t* VMBitwise_ObjectUnary(bool neg, int mode, uint32_t word, uint8_t* sp)
{
    RValue v;
    uint8_t* base = RValue_ReadTyped(&v, VM_WordType1(word), sp);
    // The holder owns the value from here and releases it on every return below, while v goes on
    // being read as a plain view of it.
    CValueHolder held = CValueHolder::Adopt(v);
    if (v.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError(neg ? (mode == 1 ? "could not find lhs variable in unary-"
                                                : "could not find lhs variable in unary - #2")
                                   : (mode == 1 ? "could not find lhs variable in logical not"
                                                : "could not find lhs variable in binary not"));
        // On this and the other failing returns the operand is already off the stack and no result
        // takes its place.
        return base;
    }
    if (!neg && mode == 1) {
        // Logical not pushes a 4-byte int32 of 0 or 1, while the other forms push a real value.
        base -= 4;
        VM_Store<int32_t>(base, JS_ToBoolean(&v) ? 0 : 1);
        return base;
    }
    if (!neg) {
        int32_t x = 0;
        if (!VM_ObjectToInt32(&v, &x, "Unary ~ could not convert expr to a number")) return base;
        return VM_PushRealValue(base, double(~x));
    }
    double d = 0;
    if (!VM_ObjectToNumber(&v, &d, "Unary - could not convert expr to a number")) return base;
    // Only mode 1 changes the sign. Mode 2 pushes the converted number as it is, which is how
    // unary plus works.
    if (mode == 1) d = std::isnan(d) ? VMBitwise_NegatedNaN() : VMBitwise_FlipSign(d);
    return VM_PushRealValue(base, d);
}
}  // namespace

// The signature is the one g_vmHandlerTable calls, and the returned pointer is the new stack top.
// VMShape_Step names these instructions by their table slots (14 to 20), so moving an entry means
// changing both.
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    return VMBitwise_Binary(VMBITWISE_AND, word, sp, f);
}

uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    return VMBitwise_Binary(VMBITWISE_OR, word, sp, f);
}

uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    return VMBitwise_Binary(VMBITWISE_XOR, word, sp, f);
}

uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    // Bit 15 of the word has no effect on a left shift in either path.
    return VMBitwise_Binary(VMBITWISE_SHL, word, sp, f);
}

uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    return VMBitwise_Binary(VMBITWISE_SHR, word, sp, f);
}

// VMShape_Step records the result as of any size, because a 4-byte string item can come back as a
// 16-byte value.
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    const int mode = VM_WordMode(word);
    if (mode == 1 || mode == 2) return VMBitwise_ObjectUnary(true, mode, word, sp);
    return VMBitwise_Unary(true, word, sp, f);
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* f)
{
    const int mode = VM_WordMode(word);
    // Mode 1 ends in a 4-byte result and mode 2 in a real value, so the mode also decides how much
    // stack the result takes.
    if (mode == 1 || mode == 2) return VMBitwise_ObjectUnary(false, mode, word, sp);
    return VMBitwise_Unary(false, word, sp, f);
}
