/*
 * Converts texts and script values to C++ numbers, booleans and pointers. The String_ parsers sit
 * at the bottom and accept a text as soon as its leading part reads as a number. The VM_StringTo
 * functions add a failure flag and an optional error, while the RValue_To functions choose a
 * conversion by the value's kind and report what they cannot convert through Runtime_Error. Reals
 * become integers by way of Value_TruncToInt64, which gives NaN and values out of range a fixed
 * result instead of an undefined cast.
 */
#include "Files/Code/Code_Convert.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/javascript/JS_Runtime.h"
#include "Platform/MemoryManager.h"

#include <cinttypes>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int64_t Value_TruncToInt64(double d)
{
    // The test is written in the negative so that NaN, which fails both comparisons, also lands
    // here. In double arithmetic the 1024 is rounded away, so the lower bound is -2^63 itself;
    // that value takes this return and still gets the right answer. 1e19 gives INT64_MIN too,
    // while -3.9 goes on to the cast and gives -3.
    if (!(d > -9223372036854775808.0 - 1024.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

// ---- string parsers ----

double String_StrtodC(const char* text, char** end)
{
    // Created on first use and kept for the whole run. Under a locale with a decimal comma, plain
    // strtod would stop "1.5" at the point and return 1; the "C" locale reads it in full.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale ? strtod_l(text, end, cLocale) : std::strtod(text, end);
}

bool String_ToDouble(const char* text, double* out)
{
    char* end = nullptr;
    *out = String_StrtodC(text, &end);
    // The end pointer stays at the start when nothing could be read, as for "" or "abc". Text
    // after the number is accepted: "12abc" succeeds with 12.
    return end != text;
}

bool String_ToInt64(const char* text, int64_t* out)
{
    char* end = nullptr;
    *out = std::strtoll(text, &end, 10);
    // Succeeds on leading digits, so "3.9" gives 3. A number beyond 64 bits still succeeds, with
    // strtoll's nearest limit as the value.
    return end != text;
}

bool String_ToInt32(const char* text, int32_t* out)
{
    // A 32-bit long: values beyond the range saturate as the C library's strtol does there.
    int64_t v = 0;
    // Parsed in 64 bits and then clamped, so "3000000000" gives 2147483647 and still counts as a
    // success.
    const bool ok = String_ToInt64(text, &v);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = static_cast<int32_t>(v);
    return ok;
}

// Writes the digits into the caller's buffer and returns that buffer. It needs room for 65
// characters in radix 2, which is 64 digits and the closing zero, and for 21 in radix 10.
char* String_FromInt(int64_t value, char* buffer, int radix)
{
    if (radix < 2 || radix > 36) radix = 10;
    char digits[66];
    int n = 0;
    // A minus sign appears in radix 10 alone. Other radixes print the 64-bit pattern, so -1 in
    // radix 16 is sixteen times 'f'.
    const bool negative = radix == 10 && value < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose positive counterpart does
    // not fit in int64_t.
    uint64_t u = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The body runs at least once, so 0 gives "0" and not an empty text.
    do {
        const int d = static_cast<int>(u % static_cast<uint64_t>(radix));
        // Digits come out lowest first and are turned round when copied: 26 in radix 16 yields
        // 'a', then '1', and ends as "1a".
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        u /= static_cast<uint64_t>(radix);
    } while (u);
    char* p = buffer;
    if (negative) *p++ = '-';
    while (n) *p++ = digits[--n];
    *p = 0;
    return buffer;
}

size_t String_LengthWithin(const char* block, size_t n)
{
    // Looks at n bytes at most, so a block filled to the end without a zero is allowed and has
    // length n.
    const void* nul = std::memchr(block, 0, n);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - block) : n;
}

const char* String_Empty()
{
    // Points to static storage: the caller must neither write to it nor free it.
    return "";
}

namespace {
bool CodeConvert_EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        // Folds the first text alone, so the second must be given in lower case: "TRUE" matches
        // "true", but "true" does not match "TRUE".
        const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        if (ca != *b) return false;
    }
    return *a == *b;
}
}  // namespace

bool VM_ParseBool(const char* text, bool* out)
{
    double d = 0;
    // Numbers are tried before the words, and a leading number is enough: "1abc" is true and "0.5"
    // is false, as the value must exceed 0.5.
    if (String_ToDouble(text, &d)) {
        *out = d > 0.5;
        return true;
    }
    // The words must match the whole text apart from case, so "true " with a trailing space is not
    // accepted.
    if (CodeConvert_EqualsNoCase(text, "true")) {
        *out = true;
        return true;
    }
    if (CodeConvert_EqualsNoCase(text, "false")) {
        *out = false;
        return true;
    }
    // The output is left unwritten here, so callers set it beforehand.
    return false;
}

// With report off, a failure shows in the flag alone. DS_CompareValuesSlow relies on the flag to
// treat a text that does not parse as unequal.
bool VM_StringToBool(const char* text, bool report, bool* failed)
{
    *failed = false;
    bool b = false;
    if (!VM_ParseBool(text, &b)) {
        *failed = true;
        // The flag is already set at this point, so it holds whether or not the error call
        // returns.
        if (report) Runtime_Error("unable to convert string \"%s\" to bool", text);
    }
    return b;
}

double VM_StringToReal(const char* text, bool report, bool* failed)
{
    *failed = false;
    double d = 0;
    if (!String_ToDouble(text, &d)) {
        *failed = true;
        if (report) Runtime_Error("unable to convert string \"%s\" to float", text);
    }
    // After a failure this is 0, the same as for the text "0"; the flag is what tells them apart.
    return d;
}

int64_t VM_StringToInt64(const char* text, bool report, bool* failed)
{
    *failed = false;
    int64_t v = 0;
    if (!String_ToInt64(text, &v)) {
        *failed = true;
        if (report) Runtime_Error("unable to convert string \"%s\" to int64", text);
    }
    return v;
}

// ---- conversions ----

double RValue_ToReal(const RValue* value)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Bools keep their value in the real field, so they share this case.
            return value->m_real;
        case VALUE_INT32:
            return value->m_i32;
        case VALUE_INT64:
            // Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes
            // 9007199254740992.
            return static_cast<double>(value->m_i64);
        case VALUE_PTR:
            return static_cast<double>(reinterpret_cast<intptr_t>(value->m_ptr));
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            // A missing text counts as 0 without an error, whereas an empty text fails to parse
            // and raises one.
            if (!text) return 0;
            double d = 0;
            if (!String_ToDouble(text, &d)) Runtime_Error("unable to convert string \"%s\" to number", text);
            return d;
        }
        case VALUE_ARRAY:
            Runtime_Error("REAL argument is array");
            // The returns after Runtime_Error give the caller a defined 0 should the call come
            // back.
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("REAL argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("REAL argument is unset");
            return 0;
        default:
            Runtime_Error("REAL argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
            return Value_TruncToInt64(value->m_real);
        case VALUE_INT32:
            return value->m_i32;
        case VALUE_INT64:
            return value->m_i64;
        case VALUE_PTR:
            return reinterpret_cast<intptr_t>(value->m_ptr);
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            if (!text) return 0;
            int64_t v = 0;
            // Parsed as an integer directly and not by way of a double, so large values keep their
            // last digits.
            if (!String_ToInt64(text, &v)) Runtime_Error("unable to convert string \"%s\" to int64", text);
            return v;
        }
        case VALUE_ARRAY:
            Runtime_Error("INT64 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("I64 argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("I64 argument is unset");
            return 0;
        default:
            Runtime_Error("I64 argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

int32_t RValue_ToInt32(const RValue* value)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Goes through 64 bits and keeps the low 32, so large reals wrap: 4294967297.0 gives 1
            // and 3000000000.0 gives -1294967296. NaN gives 0, the low half of INT64_MIN.
            return static_cast<int32_t>(static_cast<uint32_t>(Value_TruncToInt64(value->m_real)));
        case VALUE_INT32:
            return value->m_i32;
        case VALUE_INT64:
            // Wraps in the same way as the real case.
            return static_cast<int32_t>(static_cast<uint32_t>(value->m_i64));
        case VALUE_PTR:
            return static_cast<int32_t>(reinterpret_cast<intptr_t>(value->m_ptr));
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            if (!text) return 0;
            int32_t v = 0;
            // Texts saturate where numbers wrap: "3000000000" gives 2147483647 here.
            if (!String_ToInt32(text, &v)) Runtime_Error("unable to convert string \"%s\" to integer", text);
            return v;
        }
        case VALUE_ARRAY:
            Runtime_Error("I32 argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("I32 argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("I32 argument is unset");
            return 0;
        default:
            Runtime_Error("I32 argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

bool RValue_ToBool(const RValue* value)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Truth needs more than 0.5, so 0.5 itself, negative values and NaN are false.
            return value->m_real > 0.5;
        case VALUE_INT32:
            // Negative integers are false as well, unlike in C++, where -1 converts to true.
            return value->m_i32 > 0;
        case VALUE_INT64:
            return value->m_i64 > 0;
        case VALUE_UNDEFINED:
            // Undefined is quietly false here, while the numeric and pointer conversions report it
            // as an error.
            return false;
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            if (!text) return false;
            bool b = false;
            // Besides numbers, the words "true" and "false" are understood. Other text raises the
            // error, and b keeps its initial false.
            if (!VM_ParseBool(text, &b)) Runtime_Error("unable to convert string \"%s\" to bool", text);
            return b;
        }
        case VALUE_ARRAY:
            Runtime_Error("bool argument is array");
            return false;
        case VALUE_PTR:
            Runtime_Error("bool argument is ptr");
            return false;
        case VALUE_UNSET:
            Runtime_Error("bool argument is unset");
            return false;
        default:
            Runtime_Error("bool argument incorrect type %d", static_cast<int>(value->Kind()));
            return false;
    }
}

intptr_t RValue_ToPtr(const RValue* value)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return static_cast<intptr_t>(Value_TruncToInt64(value->m_real));
        case VALUE_PTR:
        // Objects are accepted in this conversion; the number and bool conversions report them as
        // an incorrect type.
        case VALUE_OBJECT:
            return reinterpret_cast<intptr_t>(value->m_ptr);
        case VALUE_INT32:
            return value->m_i32;
        case VALUE_INT64:
            return static_cast<intptr_t>(value->m_i64);
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            // Texts are read as hexadecimal, so "10" gives 16. Text that does not parse gives 0
            // without an error, unlike in the other conversions.
            return text ? static_cast<intptr_t>(std::strtoll(text, nullptr, 16)) : 0;
        }
        case VALUE_ARRAY:
            Runtime_Error("PTR argument is array");
            return 0;
        case VALUE_UNDEFINED:
            Runtime_Error("PTR argument is undefined");
            return 0;
        case VALUE_UNSET:
            Runtime_Error("PTR argument is unset");
            return 0;
        default:
            Runtime_Error("PTR argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

const char* RValue_TypeName(const RValue* value)
{
    // The names are string literals, so the caller must not free them.
    switch (value->Kind()) {
        case VALUE_REAL:
            return "number";
        case VALUE_STRING:
            return "string";
        case VALUE_ARRAY:
            return "array";
        case VALUE_PTR:
            return "ptr";
        case VALUE_VEC3:
            return "vec3";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_OBJECT:
            // A script reference is an object by kind and is told apart by its object kind. The
            // null test comes first, so an object value without an object is named "object".
            return (value->m_obj && value->m_obj->m_objectKind == OBJECT_KIND_SCRIPTREF) ? "method"
                                                                                         : "object";
        case VALUE_INT32:
            return "int32";
        case VALUE_VEC4:
            return "vec4";
        case VALUE_VEC44:
            return "vec44";
        case VALUE_INT64:
            return "int64";
        case VALUE_ACCESSOR:
            return "accessor";
        case VALUE_NULL:
            return "null";
        case VALUE_BOOL:
            return "bool";
        case VALUE_ITERATOR:
            return "iterator";
        default:
            return "unknown";
    }
}
