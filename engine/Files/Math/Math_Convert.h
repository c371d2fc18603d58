#pragma once

#include <cmath>
#include <cstdint>

// Whole numbers from floating-point values that rooms, saves and scripts may fill with
// anything: NaN gives 0 and values beyond the int32 range stick to its ends, so no
// conversion overflows. Ordinary values convert exactly as a plain cast would.
inline int32_t Math_SaturateInt32(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// Floor, saturated as above: the int32 range without the library's floor.
inline int32_t Math_FloorToInt32(float v)
{
    if (v > -2147483648.0f && v < 2147483648.0f) {
        const int32_t t = int32_t(v);  // toward zero
        return float(t) > v ? t - 1 : t;
    }
    return Math_SaturateInt32(std::floor(v));
}

// Truncated toward zero.
inline int32_t Math_TruncToInt32(double v)
{
    return Math_SaturateInt32(std::trunc(v));
}

// Nearest, ties to even (the processor's rounding mode).
inline int32_t Math_RoundToInt32(double v)
{
    return Math_SaturateInt32(std::nearbyint(v));
}

// a + b, kept inside the int32 range.
inline int32_t Math_AddInt32(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}
