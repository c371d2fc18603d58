#pragma once

#include "Files/Code/Code_Value.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// Conversions of script values. Each accepts a fixed set of kinds; any other kind is
// reported through Runtime_Error and gives 0 (false).
double RValue_ToReal(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
bool RValue_ToBool(const RValue* value);
intptr_t RValue_ToPtr(const RValue* value);

// The script type name of the value's kind ("number", "string", ..., "unknown").
const char* RValue_TypeName(const RValue* value);

// Three-way comparison: -1, 0 or 1 as a orders before, equal to or after b. Inline for the
// common pair of two reals with an ordered difference; every other case goes the long way.
inline int DS_CompareValues(const RValue* a, const RValue* b, double epsilon, bool report);
int DS_CompareValuesSlow(const RValue* a, const RValue* b, double epsilon, bool report);

// Appends the value's text to a growable block (write position, start, capacity in bytes);
// the block comes from the engine allocator and may move as it grows.
void RValue_PrintToBuffer(char*& cursor, char*& start, size_t& capacity, const RValue* value);
void TextBuffer_Append(char*& cursor, char*& start, size_t& capacity, const char* text);

// Truncation toward zero that gives what the x86 conversion gives outside the range
// (the smallest int64) instead of undefined behaviour.
int64_t Value_TruncToInt64(double d);
// The same for int32: outside its range (and NaN) the smallest int32.
inline int32_t Value_TruncToInt32(double d)
{
    const int64_t t = Value_TruncToInt64(d);
    return t < INT32_MIN || t > INT32_MAX ? INT32_MIN : static_cast<int32_t>(t);
}

// String parsers.
bool VM_ParseBool(const char* text, bool* out);
bool VM_StringToBool(const char* text, bool report, bool* failed);
double VM_StringToReal(const char* text, bool report, bool* failed);
int64_t VM_StringToInt64(const char* text, bool report, bool* failed);
// strtod in the "C" locale: a decimal point whatever the process locale says.
double String_StrtodC(const char* text, char** end);
// The quiet parsers: whether any character was consumed.
bool String_ToDouble(const char* text, double* out);
bool String_ToInt32(const char* text, int32_t* out);
bool String_ToInt64(const char* text, int64_t* out);
// Integer to text in the radix (2 to 36); a minus sign only in radix 10. buffer >= 66 bytes.
char* String_FromInt(int64_t value, char* buffer, int radix);
size_t String_LengthWithin(const char* block, size_t n);
const char* String_Empty();

inline int DS_CompareValues(const RValue* a, const RValue* b, double epsilon, bool report)
{
    if (((a->m_kind | b->m_kind) & kValueKindMask) == VALUE_REAL) {
        const double d = a->m_real - b->m_real;
        if (std::fabs(d) <= epsilon) return 0;
        if (d > 0) return 1;
        if (d < 0) return -1;
        // A NaN difference (two infinities, or a NaN operand) has its own rules.
    }
    return DS_CompareValuesSlow(a, b, epsilon, report);
}
