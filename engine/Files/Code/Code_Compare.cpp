#include "Files/Code/Code_Convert.h"

#include "Files/Code/Code_Value.h"

#include <cmath>
#include <cstring>

namespace {
template <typename T>
int CodeCompare_Order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool CodeCompare_IsRealLike(uint32_t k)
{
    return k == VALUE_REAL || k == VALUE_BOOL;
}

// The difference of two reals; two infinities give 0 where their difference is NaN.
double CodeCompare_Difference(double a, double b)
{
    double d = a - b;
    if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0;
    return d;
}

int CodeCompare_Texts(const RValue* a, const RValue* b)
{
    if (a->m_str == b->m_str) return 0;
    const char* ta = RValue_GetStringPtr(a);
    const char* tb = RValue_GetStringPtr(b);
    // A missing text equals an empty one and orders after any other text, on either side.
    if (!ta || !tb) {
        const char* present = ta ? ta : tb;
        return (!present || !*present) ? 0 : 1;
    }
    const int c = std::strcmp(ta, tb);  // strcmp compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The order of a against b when one of them is a string and the other a number; failed when
// the string does not parse. Reals take their difference in the order given.
int CodeCompare_StringWith(const RValue* a, const RValue* b, bool report, bool& failed)
{
    const bool stringFirst = a->Kind() == VALUE_STRING;
    const RValue* s = stringFirst ? a : b;
    const RValue* other = stringFirst ? b : a;
    const int side = stringFirst ? 1 : -1;
    const char* text = RValue_GetStringPtr(s);
    if (!text) text = "";
    switch (other->Kind()) {
        case VALUE_REAL: {
            const double v = VM_StringToReal(text, report, &failed);
            if (failed) return 1;
            const double d = stringFirst ? CodeCompare_Difference(v, other->m_real)
                                         : CodeCompare_Difference(other->m_real, v);
            return d == 0 ? 0 : (d < 0 ? -1 : 1);
        }
        case VALUE_INT32: {
            const int64_t v = VM_StringToInt64(text, report, &failed);
            if (failed) return 1;
            return side * CodeCompare_Order(static_cast<int32_t>(static_cast<uint32_t>(v)), other->m_i32);
        }
        case VALUE_INT64: {
            const int64_t v = VM_StringToInt64(text, report, &failed);
            if (failed) return 1;
            return side * CodeCompare_Order(v, other->m_i64);
        }
        default: {  // bool
            const bool v = VM_StringToBool(text, report, &failed);
            if (failed) return 1;
            return side * CodeCompare_Order<int64_t>(v ? 1 : 0, Value_TruncToInt64(other->m_real));
        }
    }
}

int64_t CodeCompare_AsInt64(const RValue* v)
{
    switch (v->Kind()) {
        case VALUE_INT32:
            return v->m_i32;
        case VALUE_INT64:
            return v->m_i64;
        default:
            return Value_TruncToInt64(v->m_real);
    }
}
}  // namespace

int DS_CompareValuesSlow(const RValue* a, const RValue* b, double epsilon, bool report)
{
    const uint32_t ka = a->Kind();
    const uint32_t kb = b->Kind();
    if (CodeCompare_IsRealLike(ka) && CodeCompare_IsRealLike(kb)) {
        const double d = CodeCompare_Difference(a->m_real, b->m_real);
        if (std::fabs(d) <= epsilon) return 0;
        return (d >= 0 || std::isnan(d)) ? 1 : -1;
    }
    if ((ka == VALUE_INT32 && kb == VALUE_REAL) || (ka == VALUE_REAL && kb == VALUE_INT32)) {
        // Kept on purpose: this pair compares in single precision.
        const float fa = ka == VALUE_INT32 ? static_cast<float>(a->m_i32) : static_cast<float>(a->m_real);
        const float fb = kb == VALUE_INT32 ? static_cast<float>(b->m_i32) : static_cast<float>(b->m_real);
        const float d = fa - fb;
        if (static_cast<double>(std::fabs(d)) <= epsilon) return 0;
        return d >= 0 ? 1 : -1;  // a NaN difference orders before here
    }
    const bool intA = ka == VALUE_INT32 || ka == VALUE_BOOL;
    const bool intB = kb == VALUE_INT32 || kb == VALUE_BOOL;
    if (intA && intB) return CodeCompare_Order(CodeCompare_AsInt64(a), CodeCompare_AsInt64(b));
    const bool numA = ka == VALUE_INT32 || ka == VALUE_INT64 || CodeCompare_IsRealLike(ka);
    const bool numB = kb == VALUE_INT32 || kb == VALUE_INT64 || CodeCompare_IsRealLike(kb);
    if ((ka == VALUE_INT64 && numB) || (kb == VALUE_INT64 && numA)) {
        return CodeCompare_Order(CodeCompare_AsInt64(a), CodeCompare_AsInt64(b));
    }
    if (ka == VALUE_STRING && kb == VALUE_STRING) return CodeCompare_Texts(a, b);
    // A failed parse makes the pair unequal (1) whichever side the string is on.
    bool failed = false;
    if ((ka == VALUE_STRING && numB) || (kb == VALUE_STRING && numA)) {
        const int r = CodeCompare_StringWith(a, b, report, failed);
        return failed ? 1 : r;
    }
    if (ka == VALUE_PTR && kb == VALUE_PTR) {
        if (a->m_ptr == b->m_ptr) return 0;
        // Kept on purpose: a lower address orders after a higher one.
        return reinterpret_cast<uintptr_t>(a->m_ptr) < reinterpret_cast<uintptr_t>(b->m_ptr) ? 1 : -1;
    }
    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return (a->m_arr && a->m_arr == b->m_arr) ? 0 : 1;
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    return ka == VALUE_REAL ? -1 : 1;
}
