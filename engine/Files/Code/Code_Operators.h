#pragma once

#include "Files/Code/Code_Value.h"

#include <cstdint>

// Result operators for compiled code: result is raw memory that receives the value of the
// left operand combined with the right one (the operands are not changed). Where the name
// says Int, the C integer is first made a real value, except RValue_AddValueInt and
// RValue_AddInt64Value, which keep integers.
inline RValue* RValue_Add(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_AddSlow(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_AddIntValue(RValue* result, int32_t a, const RValue* b);
RValue* RValue_AddValueInt(RValue* result, const RValue* a, int32_t b);
RValue* RValue_AddInt64Value(RValue* result, int64_t a, const RValue* b);
RValue* RValue_AddValueReal(RValue* result, const RValue* a, double b);
RValue* RValue_AddValueFloat(RValue* result, const RValue* a, float b);
RValue* RValue_Sub(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_SubValueInt(RValue* result, const RValue* a, int32_t b);
RValue* RValue_SubIntValue(RValue* result, int32_t a, const RValue* b);
RValue* RValue_SubValueReal(RValue* result, const RValue* a, double b);
RValue* RValue_Mul(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_MulValueInt(RValue* result, const RValue* a, int32_t b);
RValue* RValue_MulIntValue(RValue* result, int32_t a, const RValue* b);
RValue* RValue_MulValueReal(RValue* result, const RValue* a, double b);
RValue* RValue_Div(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_DivValueReal(RValue* result, const RValue* a, double b);
RValue* RValue_Mod(RValue* result, const RValue* a, const RValue* b);
RValue* RValue_ModValueInt(RValue* result, const RValue* a, int32_t b);

// Two reals add inline; every other pair goes through RValue::AddAssign.
inline RValue* RValue_Add(RValue* result, const RValue* a, const RValue* b)
{
    if (a->m_kind == VALUE_REAL && b->m_kind == VALUE_REAL) {
        result->m_real = a->m_real + b->m_real;
        result->m_flags = a->m_flags;
        result->m_kind = VALUE_REAL;
        return result;
    }
    return RValue_AddSlow(result, a, b);
}

// Integer arithmetic that wraps in two's complement and never traps; shared by compiled code
// and the interpreter.
inline int32_t CodeOp_Add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t CodeOp_Sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t CodeOp_Mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int64_t CodeOp_Add64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t CodeOp_Sub64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t CodeOp_Mul64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Integer division and remainder that never trap: the smallest value divided by -1 wraps to
// itself and its remainder is 0. The caller has ruled out a zero divisor.
inline int32_t CodeOp_Div32(int32_t a, int32_t b)
{
    return b == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b;
}
inline int32_t CodeOp_Rem32(int32_t a, int32_t b)
{
    return b == -1 ? 0 : a % b;
}
inline int64_t CodeOp_Div64(int64_t a, int64_t b)
{
    return b == -1 ? static_cast<int64_t>(0ull - static_cast<uint64_t>(a)) : a / b;
}
inline int64_t CodeOp_Rem64(int64_t a, int64_t b)
{
    return b == -1 ? 0 : a % b;
}

// lhs (a string value) becomes its text followed by rhs's, in one allocation; a result longer
// than a string can hold is reported and lhs stays as it was.
void CodeOp_Concat(RValue* lhs, const RValue* rhs);

// Reports "invalid type for <op> lhs=... (type=k), rhs=... (type=k)".
void RValue_ReportBadOperands(const char* op, const RValue* lhs, const RValue* rhs);

// A growable text: {data, capacity, length}; data is an engine allocator block.
struct TTextBuilder
{
    char* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};
// Appends the value's printed text; undefined is reported and appends nothing.
void TextBuilder_AppendValue(TTextBuilder* builder, const RValue* value);
void TextBuilder_Free(TTextBuilder* builder);

// The number value becomes a string: the string value's text repeated int32(number) times.
void RValue_RepeatString(RValue* number, const RValue* text);
// A new engine block holding a then b; null when both are null.
char* VM_StrConcat(const char* a, const char* b);
