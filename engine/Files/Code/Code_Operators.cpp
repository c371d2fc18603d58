/*
 * Implements arithmetic on dynamically typed script values. The compound operators change their
 * left operand in place and choose the work by its kind; the result operators copy or build a left
 * operand in result and then call a compound one, so the type rules live in one place. Real and
 * bool values both compute on m_real, integers stay integers or turn real depending on the right
 * side, and strings join only with strings. Unsuitable kinds are reported through Runtime_Error
 * with both operands printed by a growing text builder, and the left operand is left unchanged.
 */
#include "Files/Code/Code_Operators.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace {
// The longest text a string value can hold (its length is a 32-bit count).
constexpr int64_t kCodeOp_MaxStringLength = 0x7FFFFFF0;

void CodeOp_SetReal(RValue* v, double d)
{
    v->m_real = d;
    v->m_kind = VALUE_REAL;
}
void CodeOp_SetInt32(RValue* v, int32_t n)
{
    v->m_i64 = 0;
    v->m_i32 = n;
    v->m_kind = VALUE_INT32;
}
void CodeOp_SetInt64(RValue* v, int64_t n)
{
    v->m_i64 = n;
    v->m_kind = VALUE_INT64;
}

RValue CodeOp_RealValue(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return v;
}

void CodeOp_TextBuilderReserve(TTextBuilder* b, int32_t n)
{
    // Grows by half again, or to half again the need when that is still too small.
    if (b->m_capacity - b->m_length - 1 >= n + 1) return;
    // Appending 10 characters to an empty builder gives 11 * 3 / 2 = 16 bytes. Appending 20 more
    // needs 10 + 20 + 1 = 31, but 16 * 3 / 2 is only 24, so the next line takes 31 * 3 / 2 = 46.
    int32_t capacity = (b->m_capacity ? b->m_capacity : n + 1) * 3 / 2;
    if (capacity < b->m_length + n + 1) capacity = (b->m_length + n + 1) * 3 / 2;
    MemoryManager::SetLength(b->m_data, static_cast<size_t>(capacity), "Files/Code/VM_Exec", __LINE__);
    b->m_capacity = capacity;
}

void CodeOp_TextBuilderAppend(TTextBuilder* b, const char* text, int32_t n)
{
    CodeOp_TextBuilderReserve(b, n);
    // The copy is skipped for n = 0, but the terminator is still written, so m_data is valid text
    // even after an empty append. m_length does not count the terminator.
    if (n) std::memcpy(b->m_data + b->m_length, text, static_cast<size_t>(n));
    b->m_length += n;
    b->m_data[b->m_length] = 0;
}

}  // namespace

void CodeOp_Concat(RValue* lhs, const RValue* rhs)
{
    const RefString* a = lhs->m_str;
    const RefString* b = rhs->m_str;
    // A missing record or text counts as length 0. The sum below is taken in 64 bits, because two
    // int32 lengths could overflow before the limit is checked.
    const int32_t la = (a && a->m_text) ? a->m_length : 0;
    const int32_t lb = (b && b->m_text) ? b->m_length : 0;
    if (static_cast<int64_t>(la) + lb > kCodeOp_MaxStringLength) {
        Runtime_Error("unable to add strings: result too long");
        return;
    }
    RefString* joined = RefString::CreateWithLength(la + lb);
    if (la) std::memcpy(joined->m_text, a->m_text, static_cast<size_t>(la));
    if (lb) std::memcpy(joined->m_text + la, b->m_text, static_cast<size_t>(lb));
    // The left string is replaced only after both texts are copied, since a still points at its
    // old record. This also makes s += s work, where both operands are the same record.
    RValue_AdoptString(lhs, joined);
}

char* VM_StrConcat(const char* a, const char* b)
{
    if (!a && !b) return nullptr;
    if (!a) return VM_StrDup(b);
    if (!b) return VM_StrDup(a);
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    char* out = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, "Files/Code/VM_Exec", __LINE__, false));
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return out;
}

void TextBuilder_Free(TTextBuilder* builder)
{
    MemoryManager::Free(builder->m_data);
    *builder = TTextBuilder{};
}

void TextBuilder_AppendValue(TTextBuilder* builder, const RValue* value)
{
    if (value->Kind() == VALUE_UNDEFINED) {
        Runtime_Error("unable to add undefined to a string");
        return;
    }
    size_t capacity = 256;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, "Files/Code/VM_Exec", __LINE__, false));
    char* cursor = start;
    *cursor = 0;
    // The printer moves cursor past the text it writes, so the length is cursor - start, read
    // after the call. The buffer is freed only once the builder has copied from it.
    RValue_PrintToBuffer(cursor, start, capacity, value);
    CodeOp_TextBuilderAppend(builder, start, static_cast<int32_t>(cursor - start));
    MemoryManager::Free(start);
}

namespace {
// The printer's text of an operand; an unset one prints as nothing here, since the
// printer would report it on its own.
void CodeOp_PrintOperand(TTextBuilder* builder, const RValue* value)
{
    if (value->Kind() == VALUE_UNSET) return;
    size_t capacity = 64;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, "Files/Code/VM_Exec", __LINE__, false));
    char* cursor = start;
    *cursor = 0;
    RValue_PrintToBuffer(cursor, start, capacity, value);
    CodeOp_TextBuilderAppend(builder, start, static_cast<int32_t>(cursor - start));
    MemoryManager::Free(start);
}
}  // namespace

// The texts go into separate builders and are freed only after Runtime_Error has used them. An
// unset operand leaves m_data null, which is replaced by empty text because %s must not be given
// null.
void RValue_ReportBadOperands(const char* op, const RValue* lhs, const RValue* rhs)
{
    TTextBuilder left, right;
    CodeOp_PrintOperand(&left, lhs);
    CodeOp_PrintOperand(&right, rhs);
    Runtime_Error("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op,
                  left.m_data ? left.m_data : "", static_cast<int>(lhs->Kind()),
                  right.m_data ? right.m_data : "", static_cast<int>(rhs->Kind()));
    TextBuilder_Free(&left);
    TextBuilder_Free(&right);
}

// Here number is both the count and the place for the result. A count of 3 with "ab" makes total 6
// and copies at offsets 0, 2 and 4; a count of 0 or less gives an empty string.
void RValue_RepeatString(RValue* number, const RValue* text)
{
    const int32_t times = RValue_ToInt32(number);
    const char* t = RValue_GetStringPtr(text);
    const int64_t n = t ? static_cast<int64_t>(std::strlen(t)) : 0;
    const int64_t total = times > 0 ? n * times : 0;
    // Mended: a script-given count must not ask for gigabytes (or wrap the length).
    if (total > kCodeOp_MaxStringLength) {
        Runtime_Error("unable to repeat string: result too long");
        return;
    }
    // The result's size is known: one allocation, filled in place.
    RefString* record = RefString::CreateWithLength(static_cast<int32_t>(total));
    // An empty text makes total 0, so the loop body is not entered and a step of n = 0 cannot spin
    // forever.
    for (int64_t at = 0; at < total; at += n) std::memcpy(record->m_text + at, t, static_cast<size_t>(n));
    RValue_AdoptString(number, record);
}

// ---- compound operators ----

RValue* RValue::AddAssign(RValue* lhs, const RValue* rhs)
{
    // The kind of lhs decides. An int32 7 += 2.5 becomes the real 9.5, but with an int64 on the
    // right it stays int32, the right side being converted. A string accepts only another string.
    switch (lhs->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            lhs->m_real += rhs->Real();
            break;
        case VALUE_STRING:
            if (rhs->Kind() == VALUE_STRING)
                CodeOp_Concat(lhs, rhs);
            else
                Runtime_Error("unable to add a number to string");
            break;
        case VALUE_INT32:
            if (rhs->Kind() == VALUE_REAL)
                CodeOp_SetReal(lhs, lhs->m_i32 + rhs->m_real);
            else
                CodeOp_SetInt32(lhs, CodeOp_Add32(lhs->m_i32, RValue_ToInt32(rhs)));
            break;
        case VALUE_INT64:
            if (rhs->Kind() == VALUE_REAL)
                CodeOp_SetReal(lhs, static_cast<double>(lhs->m_i64) + rhs->m_real);
            else
                lhs->m_i64 = CodeOp_Add64(lhs->m_i64, RValue_ToInt64(rhs));
            break;
        default:
            RValue_ReportBadOperands("+=", lhs, rhs);
            break;
    }
    return lhs;
}

RValue* RValue::AddAssignReal(RValue* lhs, double rhs)
{
    // Tests the raw kind word where AddAssign tests Kind(), so a word that is not exactly one of
    // the listed kinds ends in the report.
    switch (lhs->m_kind) {  // the whole kind word
        case VALUE_REAL:
        case VALUE_BOOL:
            lhs->m_real += rhs;
            break;
        case VALUE_STRING:
            Runtime_Error("unable to add a number to string");
            break;
        // With lhs = 5 and rhs = 2.7 this gives 5 + 2 = 7.0, while AddAssign with a real value of
        // 2.7 gives 7.7. The sum is formed in 64 bits, so it does not wrap at the int32 limit.
        case VALUE_INT32:
            // Kept on purpose: the real loses its fraction before the addition.
            CodeOp_SetReal(lhs, static_cast<double>(lhs->m_i32 + Value_TruncToInt64(rhs)));
            break;
        case VALUE_INT64:
            CodeOp_SetReal(lhs, static_cast<double>(lhs->m_i64) + rhs);
            break;
        default: {
            const RValue r = CodeOp_RealValue(rhs);
            RValue_ReportBadOperands("+=", lhs, &r);
            break;
        }
    }
    return lhs;
}

RValue* RValue::AddAssignInt(RValue* lhs, int32_t rhs)
{
    switch (lhs->m_kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            lhs->m_real += rhs;
            break;
        case VALUE_STRING:
            Runtime_Error("unable to add a number to string");
            break;
        case VALUE_INT32:
            lhs->m_i32 = CodeOp_Add32(lhs->m_i32, rhs);
            break;
        case VALUE_INT64:
            lhs->m_i64 = CodeOp_Add64(lhs->m_i64, rhs);
            break;
        default: {
            const RValue r = CodeOp_RealValue(rhs);
            RValue_ReportBadOperands("+=", lhs, &r);
            break;
        }
    }
    return lhs;
}

RValue* RValue::AddAssignText(RValue* lhs, const char* rhs)
{
    // The text is wrapped in a temporary string value that is released at the end on each path, so
    // the cases below must break and not return.
    RValue text;
    text.m_flags = 0;
    RValue_CreateString(&text, rhs);
    switch (lhs->m_kind) {
        case VALUE_STRING:
            CodeOp_Concat(lhs, &text);
            break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            AddAssign(lhs, &text);
            break;
        default:
            RValue_ReportBadOperands("+=", lhs, &text);
            break;
    }
    RValue_Free(&text);
    return lhs;
}

RValue* RValue::SubAssign(RValue* lhs, const RValue* rhs)
{
    switch (lhs->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            lhs->m_real -= rhs->Real();
            break;
        case VALUE_STRING: {
            // Both operands are read before lhs is freed, because the conversion needs its text
            // and rhs may be the same value. The string "10" minus 4 gives the real 6.
            const double left = RValue_ToReal(lhs);
            const double d = left - rhs->Real();
            RValue_Free(lhs);
            lhs->m_flags = 0;
            CodeOp_SetReal(lhs, d);
            break;
        }
        case VALUE_INT32:
            if (rhs->Kind() == VALUE_REAL)
                CodeOp_SetReal(lhs, lhs->m_i32 - rhs->m_real);
            else
                CodeOp_SetInt32(lhs, CodeOp_Sub32(lhs->m_i32, RValue_ToInt32(rhs)));
            break;
        case VALUE_INT64:
            if (rhs->Kind() == VALUE_REAL)
                CodeOp_SetReal(lhs, static_cast<double>(lhs->m_i64) - rhs->m_real);
            else
                lhs->m_i64 = CodeOp_Sub64(lhs->m_i64, RValue_ToInt64(rhs));
            break;
        default:
            RValue_ReportBadOperands("-=", lhs, rhs);
            break;
    }
    return lhs;
}

RValue* RValue::MulAssign(RValue* lhs, const RValue* rhs)
{
    // A number times a string repeats the string: 3 *= "ab" becomes "ababab". This must be caught
    // before the switch, which would otherwise treat the string as a factor. The other order, with
    // the string on the left, reaches the default case and is reported.
    const uint32_t word = lhs->m_kind;
    if ((word == VALUE_REAL || word == VALUE_INT32 || word == VALUE_INT64 || word == VALUE_BOOL) &&
        rhs->Kind() == VALUE_STRING) {
        RValue_RepeatString(lhs, rhs);
        return lhs;
    }
    switch (lhs->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            lhs->m_real *= rhs->Real();
            break;
        // An int32 times an int64 widens to int64, int32 times int32 stays int32, and any other
        // right side gives a real.
        case VALUE_INT32:
            if (rhs->Kind() == VALUE_INT64)
                CodeOp_SetInt64(lhs, CodeOp_Mul64(lhs->m_i32, rhs->m_i64));
            else if (rhs->Kind() == VALUE_INT32)
                lhs->m_i32 = CodeOp_Mul32(lhs->m_i32, rhs->m_i32);
            else
                CodeOp_SetReal(lhs, lhs->m_i32 * rhs->Real());
            break;
        case VALUE_INT64:
            if (rhs->Kind() == VALUE_INT64)
                lhs->m_i64 = CodeOp_Mul64(lhs->m_i64, rhs->m_i64);
            else if (rhs->Kind() == VALUE_INT32)
                lhs->m_i64 = CodeOp_Mul64(lhs->m_i64, rhs->m_i32);
            else
                CodeOp_SetReal(lhs, static_cast<double>(lhs->m_i64) * rhs->Real());
            break;
        default:
            RValue_ReportBadOperands("*=", lhs, rhs);
            break;
    }
    return lhs;
}

namespace {
// Integer division or remainder of lhs by an integer divisor (int32 or int64 kinds).
// Mended: a zero divisor reports and leaves lhs as it was instead of trapping.
void CodeOp_IntegerDivide(RValue* lhs, const RValue* rhs, bool remainder)
{
    // The result is int64 as soon as one side is, else int32. Dividing 7 by 2 gives 3, with a
    // remainder of 1. The caller must have checked rhs with CodeOp_IsInteger, since any kind but
    // int64 is read through m_i32.
    const bool wide = lhs->Kind() == VALUE_INT64 || rhs->Kind() == VALUE_INT64;
    const int64_t b = rhs->Kind() == VALUE_INT64 ? rhs->m_i64 : rhs->m_i32;
    if (b == 0) {
        Runtime_Error(remainder ? "unable to mod by 0" : "unable to divide by 0");
        return;
    }
    if (wide) {
        const int64_t a = lhs->Kind() == VALUE_INT64 ? lhs->m_i64 : lhs->m_i32;
        CodeOp_SetInt64(lhs, remainder ? CodeOp_Rem64(a, b) : CodeOp_Div64(a, b));
    } else {
        const int32_t b32 = static_cast<int32_t>(b);
        lhs->m_i32 = remainder ? CodeOp_Rem32(lhs->m_i32, b32) : CodeOp_Div32(lhs->m_i32, b32);
    }
}

double CodeOp_RealRemainder(double a, double b)
{
    // Reports a zero divisor for reals, as CodeOp_IntegerDivide does for integers. The remainder
    // takes the sign of a, so -7 mod 3 is -1.
    if (b == 0) Runtime_Error("unable to mod by 0");
    return std::fmod(a, b);
}

bool CodeOp_IsInteger(const RValue* v)
{
    return v->Kind() == VALUE_INT32 || v->Kind() == VALUE_INT64;
}

// Shared body of division and remainder; the flag also chooses the operator text in messages. Real
// division has no zero test of its own and follows floating-point rules, whereas the integer path
// reports a zero divisor.
RValue* CodeOp_DivOrMod(RValue* lhs, const RValue* rhs, bool remainder)
{
    const char* op = remainder ? "%=" : "/=";
    switch (lhs->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            if (rhs->Kind() == VALUE_PTR) {
                RValue_ReportBadOperands(op, lhs, rhs);
                break;
            }
            lhs->m_real =
                remainder ? CodeOp_RealRemainder(lhs->m_real, rhs->Real()) : lhs->m_real / rhs->Real();
            break;
        case VALUE_STRING: {
            const double a = RValue_ToReal(lhs);
            const double b = rhs->Real();
            const double d = remainder ? CodeOp_RealRemainder(a, b) : a / b;
            RValue_Free(lhs);
            lhs->m_flags = 0;
            CodeOp_SetReal(lhs, d);
            break;
        }
        case VALUE_INT32:
        case VALUE_INT64:
            if (lhs->Kind() == VALUE_INT64 && rhs->Kind() == VALUE_PTR) {
                RValue_ReportBadOperands(op, lhs, rhs);
            } else if (CodeOp_IsInteger(rhs)) {
                CodeOp_IntegerDivide(lhs, rhs, remainder);
            } else {
                // An integer with a non-integer divisor is computed in doubles: int32 7 / 2.0
                // gives 3.5, where int32 7 / int32 2 gives 3.
                const double a = lhs->Kind() == VALUE_INT64 ? static_cast<double>(lhs->m_i64) : lhs->m_i32;
                const double b = rhs->Real();
                CodeOp_SetReal(lhs, remainder ? CodeOp_RealRemainder(a, b) : a / b);
            }
            break;
        default:
            RValue_ReportBadOperands(op, lhs, rhs);
            break;
    }
    return lhs;
}

// The wide flag does not affect the arithmetic; it only decides whether a rejected operand is
// reported as an int64 or as a real.
RValue* CodeOp_Or(RValue* lhs, int64_t n, bool wide)
{
    switch (lhs->m_kind) {
        case VALUE_INT32:
            lhs->m_i32 |= static_cast<int32_t>(static_cast<uint32_t>(n));
            break;
        case VALUE_INT64:
            lhs->m_i64 |= n;
            break;
        case VALUE_REAL:
        case VALUE_BOOL:
            // A real is cut to an integer, combined and stored back as a double: 5.9 | 2 is
            // computed as 5 | 2 and gives 7.0.
            lhs->m_real = static_cast<double>(Value_TruncToInt64(lhs->m_real) | n);
            break;
        default: {
            RValue r = CodeOp_RealValue(static_cast<double>(n));
            if (wide) CodeOp_SetInt64(&r, n);
            RValue_ReportBadOperands("|=", lhs, &r);
            break;
        }
    }
    return lhs;
}
}  // namespace

RValue* RValue::DivAssign(RValue* lhs, const RValue* rhs)
{
    return CodeOp_DivOrMod(lhs, rhs, false);
}
RValue* RValue::ModAssign(RValue* lhs, const RValue* rhs)
{
    return CodeOp_DivOrMod(lhs, rhs, true);
}
RValue* RValue::OrAssignInt(RValue* lhs, int32_t rhs)
{
    return CodeOp_Or(lhs, rhs, false);
}
RValue* RValue::OrAssignInt64(RValue* lhs, int64_t rhs)
{
    return CodeOp_Or(lhs, rhs, true);
}

RValue* RValue::PostIncrement(RValue* value, RValue* result)
{
    // The old value is copied out before anything changes. Starting from 4, result receives 4,
    // while the returned pointer is the operand itself, now holding 5.
    InitCopy(result, value);
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            value->m_real += 1.0;
            break;
        case VALUE_STRING: {
            const double d = RValue_ToReal(value) + 1.0;
            RValue_Free(value);
            value->m_flags = 0;
            CodeOp_SetReal(value, d);
            break;
        }
        case VALUE_INT32:
            value->m_i32 = CodeOp_Add32(value->m_i32, 1);
            break;
        case VALUE_INT64:
            value->m_i64 = CodeOp_Add64(value->m_i64, 1);
            break;
        default:
            RValue_ReportBadOperands("++", value, value);
            break;
    }
    return value;
}

// ---- result operators ----

RValue* RValue_AddSlow(RValue* result, const RValue* a, const RValue* b)
{
    // The copy of a is written first, so result must not be the same value as b, which is read
    // afterwards. The same holds for the operators below that take b as a value.
    RValue::InitCopy(result, a);
    return RValue::AddAssign(result, b);
}

// Starts from a real, so 2 plus an int32 3 is the real 5.0; RValue_AddInt64Value with the same
// operands gives the int64 5.
RValue* RValue_AddIntValue(RValue* result, int32_t a, const RValue* b)
{
    *result = CodeOp_RealValue(a);
    return RValue::AddAssign(result, b);
}

RValue* RValue_AddValueInt(RValue* result, const RValue* a, int32_t b)
{
    RValue::InitCopy(result, a);
    return RValue::AddAssignInt(result, b);
}

RValue* RValue_AddInt64Value(RValue* result, int64_t a, const RValue* b)
{
    result->m_i64 = a;
    result->m_flags = 0;
    result->m_kind = VALUE_INT64;
    return RValue::AddAssign(result, b);
}

RValue* RValue_AddValueReal(RValue* result, const RValue* a, double b)
{
    // AddAssignReal drops the fraction of b when a is an int32, so 5 plus 0.9 gives 5.0.
    RValue::InitCopy(result, a);
    return RValue::AddAssignReal(result, b);
}

RValue* RValue_AddValueFloat(RValue* result, const RValue* a, float b)
{
    return RValue_AddValueReal(result, a, static_cast<double>(b));
}

RValue* RValue_Sub(RValue* result, const RValue* a, const RValue* b)
{
    RValue::InitCopy(result, a);
    return RValue::SubAssign(result, b);
}

RValue* RValue_SubValueInt(RValue* result, const RValue* a, int32_t b)
{
    // The int is passed on as a real, so an int32 a turns real too: 5 - 3 gives 2.0, while
    // RValue_AddValueInt keeps the int32 kind.
    const RValue r = CodeOp_RealValue(b);
    return RValue_Sub(result, a, &r);
}

RValue* RValue_SubIntValue(RValue* result, int32_t a, const RValue* b)
{
    *result = CodeOp_RealValue(a);
    return RValue::SubAssign(result, b);
}

RValue* RValue_SubValueReal(RValue* result, const RValue* a, double b)
{
    const RValue r = CodeOp_RealValue(b);
    return RValue_Sub(result, a, &r);
}

RValue* RValue_Mul(RValue* result, const RValue* a, const RValue* b)
{
    RValue::InitCopy(result, a);
    return RValue::MulAssign(result, b);
}

RValue* RValue_MulValueInt(RValue* result, const RValue* a, int32_t b)
{
    const RValue r = CodeOp_RealValue(b);
    return RValue_Mul(result, a, &r);
}

// The real made from a counts as a number in MulAssign, so a string b is repeated a times: 3 and
// "ab" give "ababab".
RValue* RValue_MulIntValue(RValue* result, int32_t a, const RValue* b)
{
    *result = CodeOp_RealValue(a);
    return RValue::MulAssign(result, b);
}

RValue* RValue_MulValueReal(RValue* result, const RValue* a, double b)
{
    const RValue r = CodeOp_RealValue(b);
    return RValue_Mul(result, a, &r);
}

RValue* RValue_Div(RValue* result, const RValue* a, const RValue* b)
{
    RValue::InitCopy(result, a);
    return RValue::DivAssign(result, b);
}

RValue* RValue_DivValueReal(RValue* result, const RValue* a, double b)
{
    const RValue r = CodeOp_RealValue(b);
    return RValue_Div(result, a, &r);
}

RValue* RValue_Mod(RValue* result, const RValue* a, const RValue* b)
{
    RValue::InitCopy(result, a);
    return RValue::ModAssign(result, b);
}

RValue* RValue_ModValueInt(RValue* result, const RValue* a, int32_t b)
{
    // Wrapping b as a real sends an int32 a through fmod: 7 mod 3 gives the real 1.0. A zero b is
    // reported by CodeOp_RealRemainder and not by the integer path.
    const RValue r = CodeOp_RealValue(b);
    return RValue_Mod(result, a, &r);
}
