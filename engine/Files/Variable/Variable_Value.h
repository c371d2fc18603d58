#pragma once

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"

#include <cmath>
#include <cstdint>

// The value rules every built-in variable setter uses: what a written value becomes as a
// number, an integer, a float or a flag.

// The value itself when it is a real, else its conversion (which reports a bad kind).
// Nearest integer, ties to even. NaN and values outside the 32-bit range give the smallest
// int32, as the processor's conversion does, instead of undefined behaviour.
inline int32_t VarValue_RoundDouble(double d)
{
    const double r = std::nearbyint(d);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}
inline int32_t VarValue_Rounded(const RValue* v)
{
    return VarValue_RoundDouble(v->Real());
}
// Narrowed to a float first, then rounded.
inline int32_t VarValue_RoundedFloat(const RValue* v)
{
    return VarValue_RoundDouble(static_cast<double>(static_cast<float>(v->Real())));
}
inline float VarValue_Float(const RValue* v)
{
    return static_cast<float>(v->Real());
}
// Toward zero, with the same out-of-range result as rounding.
inline int32_t VarValue_Truncated(const RValue* v)
{
    const double t = std::trunc(v->Real());
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}
// Rounds to 1 or more: 0.5 is false, 1.5 true, -1 false.
inline bool VarValue_Flag(const RValue* v)
{
    return VarValue_Rounded(v) >= 1;
}
// Rounds to anything but 0: -1 is true, 0.5 false.
inline bool VarValue_Nonzero(const RValue* v)
{
    return VarValue_RoundedFloat(v) != 0;
}

inline bool VarValue_Real(RValue* out, double d)
{
    RValue_SetReal(out, d);
    return true;
}
inline bool VarValue_Bit(RValue* out, uint32_t flags, uint32_t bit)
{
    return VarValue_Real(out, (flags & bit) ? 1.0 : 0.0);
}
