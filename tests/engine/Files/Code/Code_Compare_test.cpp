/*
 * Pins down the result of DS_CompareValues for pairs of value kinds: numbers, strings, arrays,
 * pointers, undefined and null. A table of cases builds both operands afresh and compares them
 * with error reports off; separate tests cover the report of a failed parse and the order of
 * pointers. The result is -1, 0 or 1, but 1 also stands for pairs that have no order.
 */
#include "Files/Code/Code_Convert.h"

#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
struct CompareCase
{
    const char* name;
    // Operands come from functions, so each case makes its own values when it runs; "same array"
    // instead hands out the one shared array on both sides.
    std::function<CValueHolder()> a;
    std::function<CValueHolder()> b;
    // A want of 1 does not always mean greater: "x" against 0 and 0 against "x" both give 1, as
    // does a missing text on either side of "x". Swapping the operands therefore need not flip the
    // sign.
    int want;
};
constexpr double kCompareEpsilon = 1e-05;
}  // namespace

TEST(ValueCompare, Table)
{
    CValueHolder shared = Test_Array({{Test_Real(1)}});
    // The numeric rows depend on the conversion used. 16777217 has no exact float and rounds to
    // 16777216, so it equals that real; 5.7 is cut to 5 beside an int64, and the bool 0.9 to 0
    // beside an int32. The epsilon does not reach strings: 0.30000001 and 0.3 differ by only 1e-08
    // yet give 1. Byte 0xC3 must count as 195, above 'a' at 97; as a signed char it would be
    // negative and sort first.
    const CompareCase cases[] = {
        {"0.1 + 0.2 equals 0.3 within epsilon", [] { return Test_Real(0.1 + 0.2); },
         [] { return Test_Real(0.3); }, 0},
        {"real below", [] { return Test_Real(1); }, [] { return Test_Real(2); }, -1},
        {"infinities are equal", [] { return Test_Real(INFINITY); }, [] { return Test_Real(INFINITY); }, 0},
        {"NaN orders after", [] { return Test_Real(NAN); }, [] { return Test_Real(1); }, 1},
        {"bool with real", [] { return Test_Bool(1); }, [] { return Test_Real(1); }, 0},
        {"int32 with real in single precision", [] { return Test_I32((1 << 24) + 1); },
         [] { return Test_Real(1 << 24); }, 0},
        {"int32 with int32", [] { return Test_I32(3); }, [] { return Test_I32(4); }, -1},
        {"int32 with bool truncates", [] { return Test_I32(0); }, [] { return Test_Bool(0.9); }, 0},
        {"int64 with real truncates", [] { return Test_I64(5); }, [] { return Test_Real(5.7); }, 0},
        {"int64 with int32", [] { return Test_I64(1LL << 40); }, [] { return Test_I32(1); }, 1},
        {"equal strings", [] { return Test_Str("abc"); }, [] { return Test_Str("abc"); }, 0},
        {"unsigned byte order", [] { return Test_Str("a"); }, [] { return Test_Str("\xC3\xA9"); }, -1},
        {"missing text equals empty", [] { return Test_Str(nullptr); }, [] { return Test_Str(""); }, 0},
        {"missing text against text", [] { return Test_Str(nullptr); }, [] { return Test_Str("x"); }, 1},
        {"text against missing text", [] { return Test_Str("x"); }, [] { return Test_Str(nullptr); }, 1},
        {"string with real is exact", [] { return Test_Str("0.30000001"); }, [] { return Test_Real(0.3); },
         1},
        {"real with string", [] { return Test_Real(2); }, [] { return Test_Str("3"); }, -1},
        {"unparsable string with real", [] { return Test_Str("x"); }, [] { return Test_Real(0); }, 1},
        {"real with unparsable string", [] { return Test_Real(0); }, [] { return Test_Str("x"); }, 1},
        {"string with int32", [] { return Test_Str("7"); }, [] { return Test_I32(7); }, 0},
        {"string with int64", [] { return Test_Str("8"); }, [] { return Test_I64(9); }, -1},
        {"string with bool", [] { return Test_Str("true"); }, [] { return Test_Bool(1); }, 0},
        {"undefined with undefined", [] { return Test_Undef(); }, [] { return Test_Undef(); }, 0},
        {"two arrays", [] { return Test_Array({{Test_Real(1)}}); },
         [] { return Test_Array({{Test_Real(1)}}); }, 1},
        {"same array", [&] { return shared; }, [&] { return shared; }, 0},
        {"real with null", [] { return Test_Real(0); }, [] { return Test_Null(); }, -1},
        {"null with real", [] { return Test_Null(); }, [] { return Test_Real(0); }, 1},
    };
    CErrorRecorder errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CValueHolder a = c.a();
        CValueHolder b = c.b();
        EXPECT_EQ(DS_CompareValues(a.Get(), b.Get(), kCompareEpsilon, false), c.want);
    }
    // Checked once after the loop: the failed parses of "x" above must leave no message when the
    // last argument is false.
    EXPECT_TRUE(errors.Texts().empty()) << errors.Text();
}

TEST(ValueCompare, ReportsAFailedParseOnlyWhenAsked)
{
    CErrorRecorder errors;
    CValueHolder s = Test_Str("pear");
    CValueHolder r = Test_Real(1);
    // The flag adds only the message; the result is 1 with or without it.
    EXPECT_EQ(DS_CompareValues(s.Get(), r.Get(), kCompareEpsilon, true), 1);
    EXPECT_EQ(errors.Text(), "unable to convert string \"pear\" to float");
}

TEST(ValueCompare, PointersOrderByReversedAddress)
{
    // Two elements of one array have a defined address order, cells[0] below cells[1]; the lower
    // address must compare as the greater.
    int cells[2];
    RValue low, high;
    low.m_ptr = &cells[0];
    high.m_ptr = &cells[1];
    // No flag is set, so the values do not own the cells, which live on the stack and must not be
    // deleted.
    low.m_flags = high.m_flags = 0;
    low.m_kind = high.m_kind = VALUE_PTR;
    EXPECT_EQ(DS_CompareValues(&low, &high, 0, false), 1);
    EXPECT_EQ(DS_CompareValues(&high, &low, 0, false), -1);
    EXPECT_EQ(DS_CompareValues(&low, &low, 0, false), 0);
}
