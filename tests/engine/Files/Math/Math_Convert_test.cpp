/*
 * Checks conversions from floating point to 32-bit integers where they could overflow or round the
 * wrong way. One test runs a table of doubles through truncation and rounding, then tries the
 * saturating addition. The other holds the float floor against std::floor followed by saturation,
 * so the library's result is the reference rather than a written list.
 */
#include "Files/Math/Math_Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

TEST(MathConvert, WholeNumbersSaturateAndNaNGivesZero)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* name;
        double value;
        int32_t trunc, round;
    };
    // Rounding takes a tie to its even neighbour: 2.5 gives 2, -3.5 gives -4. For 2147483647.5
    // that neighbour is 2147483648, which does not fit, so the result is held at INT32_MAX.
    // float(INT32_MAX) is already 2147483648, one above the range.
    const Row rows[] = {
        {"ordinary", 7.6, 7, 8},
        {"negative", -7.6, -7, -8},
        {"ties go to even", 2.5, 2, 2},
        {"negative tie", -3.5, -3, -4},
        {"largest whole", 2147483647.0, INT32_MAX, INT32_MAX},
        {"a tie above the largest", 2147483647.5, INT32_MAX, INT32_MAX},
        {"just below the largest", 2147483646.5, 2147483646, 2147483646},
        {"smallest whole", -2147483648.0, INT32_MIN, INT32_MIN},
        {"below the smallest", -2147483649.5, INT32_MIN, INT32_MIN},
        {"float of the largest int", double(float(INT32_MAX)), INT32_MAX, INT32_MAX},
        {"huge", 1e300, INT32_MAX, INT32_MAX},
        {"infinite", kInf, INT32_MAX, INT32_MAX},
        {"minus infinite", -kInf, INT32_MIN, INT32_MIN},
        {"NaN", kNaN, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Math_TruncToInt32(r.value), r.trunc);
        EXPECT_EQ(Math_RoundToInt32(r.value), r.round);
    }
    // A sum past either end stops at the limit instead of wrapping to the other sign.
    EXPECT_EQ(Math_AddInt32(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(Math_AddInt32(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(Math_AddInt32(20, -1), 19);
}

// The float floor gives what the library's floor saturated gives, at the edges of its own
// range and of the float's exact fractions.
TEST(MathConvert, TheFloatFloorIsTheLibrarysFloorSaturated)
{
    // Below zero, floor differs from truncation: -0.5 and even -1e-45 go to -1, not 0. 8388607.5
    // is the largest float that still has a fraction.
    const float values[] = {0.0f,
                            -0.0f,
                            0.5f,
                            -0.5f,
                            -1.0f,
                            std::nextafter(-1.0f, -2.0f),
                            1e-45f,
                            -1e-45f,
                            8388607.5f,
                            -8388607.5f,
                            8388609.0f,
                            -16777217.0f,
                            2147483520.0f,
                            -2147483520.0f,
                            2147483648.0f,
                            -2147483648.0f,
                            3e9f,
                            -3e9f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (const float v : values) EXPECT_EQ(Math_FloorToInt32(v), Math_SaturateInt32(std::floor(v))) << v;
}
