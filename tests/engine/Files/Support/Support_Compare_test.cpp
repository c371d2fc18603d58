/*
 * Checks how two script values are put in order: 0 for equal, -1 when the first comes before, 1
 * when it comes after or when no order can be found. One table runs pairs of the same and of mixed
 * kinds through DS_CompareValues with error reports off, and a second test turns them on to see
 * the messages. The precision that scripts can set is a value shared by the whole process, so the
 * last test puts the default back.
 */
#include "Files/Support/Support_Compare.h"

#include "Files/Code/Code_Convert.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
// Both values are made by functions, so each case builds its own just before comparing and holds
// nothing until then. The epsilon is given per case, and want is the exact result, not just its
// sign.
struct DSCompareCase
{
    const char* name;
    std::function<CValueHolder()> a;
    std::function<CValueHolder()> b;
    double epsilon;
    int want;
};

// Adds mark bits to the kind and leaves the number and the other kind bits alone.
CValueHolder DSCompareTest_Marked(double d, uint32_t mark)
{
    CValueHolder v = Test_Real(d);
    v.Get()->m_kind |= mark;
    return v;
}
}  // namespace

TEST(DSCompareValues, EdgeCases)
{
    const double p = kDSPrecisionDefault;
    // A difference equal to epsilon still counts as equal, as 1.5 and 1.25 with 0.25 show, but a
    // string against a real gets no such margin. A string that is no number gives 1 from either
    // side, so swapping the arguments does not always turn the sign. Against an int32 only the low
    // 32 bits of a string's number count, which makes 2^32 equal 0; against an int64 a real loses
    // its fraction, so -3.9 equals -3. The int32 minimum is there because subtracting 1 from it
    // would overflow and turn the order round.
    const DSCompareCase cases[] = {
        {"0.1 + 0.2 equals 0.3", [] { return Test_Real(0.1 + 0.2); }, [] { return Test_Real(0.3); }, p, 0},
        {"2e-8 apart is not equal", [] { return Test_Real(1); }, [] { return Test_Real(1.00000002); }, p, -1},
        {"epsilon equal to the difference", [] { return Test_Real(1.5); }, [] { return Test_Real(1.25); },
         0.25, 0},
        {"+inf against -inf", [] { return Test_Real(INFINITY); }, [] { return Test_Real(-INFINITY); }, p, 1},
        {"NaN against NaN", [] { return Test_Real(NAN); }, [] { return Test_Real(NAN); }, p, 1},
        {"real against NaN", [] { return Test_Real(1); }, [] { return Test_Real(NAN); }, p, 1},
        {"NaN real against int32 orders before", [] { return Test_Real(NAN); }, [] { return Test_I32(1); }, p,
         -1},
        {"string 1 equals real 1", [] { return Test_Str("1"); }, [] { return Test_Real(1); }, p, 0},
        {"real 1 equals string 1", [] { return Test_Real(1); }, [] { return Test_Str("1"); }, p, 0},
        {"no epsilon for strings", [] { return Test_Str("1.0000000001"); }, [] { return Test_Real(1); }, p,
         1},
        {"abc against 5", [] { return Test_Str("abc"); }, [] { return Test_Real(5); }, p, 1},
        {"5 against abc", [] { return Test_Real(5); }, [] { return Test_Str("abc"); }, p, 1},
        {"real against string nan", [] { return Test_Real(5); }, [] { return Test_Str("nan"); }, p, 1},
        {"string nan against real", [] { return Test_Str("nan"); }, [] { return Test_Real(5); }, p, 1},
        {"real below string", [] { return Test_Real(2); }, [] { return Test_Str("12abc"); }, p, -1},
        {"string 5 against int64 5", [] { return Test_Str("5"); }, [] { return Test_I64(5); }, p, 0},
        {"low 32 bits of 2^32", [] { return Test_Str("4294967296"); }, [] { return Test_I32(0); }, p, 0},
        {"int32 against a larger string", [] { return Test_I32(1); }, [] { return Test_Str("7"); }, p, -1},
        {"TRUE equals true", [] { return Test_Str("TRUE"); }, [] { return Test_Bool(1); }, p, 0},
        {"0.7 equals true", [] { return Test_Str("0.7"); }, [] { return Test_Bool(1); }, p, 0},
        {"yes against a bool", [] { return Test_Str("yes"); }, [] { return Test_Bool(1); }, p, 1},
        {"false against a true bool", [] { return Test_Bool(1); }, [] { return Test_Str("false"); }, p, 1},
        {"capitals order first", [] { return Test_Str("B"); }, [] { return Test_Str("a"); }, p, -1},
        {"prefix orders first", [] { return Test_Str("ab"); }, [] { return Test_Str("abc"); }, p, -1},
        {"real against undefined", [] { return Test_Real(3); }, [] { return Test_Undef(); }, p, -1},
        {"undefined against real", [] { return Test_Undef(); }, [] { return Test_Real(3); }, p, 1},
        {"string against undefined", [] { return Test_Str("x"); }, [] { return Test_Undef(); }, p, 1},
        {"undefined against string", [] { return Test_Undef(); }, [] { return Test_Str("x"); }, p, 1},
        {"int32 minimum against 1", [] { return Test_I32(INT32_MIN); }, [] { return Test_I32(1); }, p, -1},
        {"1 against int32 minimum", [] { return Test_I32(1); }, [] { return Test_I32(INT32_MIN); }, p, 1},
        {"list mark is ignored", [] { return DSCompareTest_Marked(4, 0x40000000u); },
         [] { return Test_Real(4); }, p, 0},
        {"map mark orders by number", [] { return DSCompareTest_Marked(2, 0x80000000u); },
         [] { return Test_Real(3); }, p, -1},
        {"int64 against real truncates", [] { return Test_I64(-3); }, [] { return Test_Real(-3.9); }, p, 0},
    };
    // Stands outside the loop, so a message from any case would show up at the end.
    CErrorRecorder errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CValueHolder a = c.a();
        CValueHolder b = c.b();
        // With false as the last argument, a string that can't be converted only affects the
        // result and reports nothing.
        EXPECT_EQ(DS_CompareValues(a.Get(), b.Get(), c.epsilon, false), c.want);
    }
    EXPECT_EQ(errors.Text(), "");
}

TEST(DSCompareValues, ReportsEachFailedConversionWhenAsked)
{
    CErrorRecorder errors;
    CValueHolder text = Test_Str("pear");
    CValueHolder i32 = Test_I32(1);
    CValueHolder b = Test_Bool(1);
    // Reporting doesn't change the answer: a failed conversion still gives 1. The other value's
    // kind decides the conversion, and so the message: int64 for an int32, bool for a bool.
    EXPECT_EQ(DS_CompareValues(i32.Get(), text.Get(), kDSPrecisionDefault, true), 1);
    EXPECT_EQ(DS_CompareValues(text.Get(), b.Get(), kDSPrecisionDefault, true), 1);
    // An ASSERT, because the two lines below index into the list.
    ASSERT_EQ(errors.Texts().size(), 2u);
    EXPECT_EQ(errors.Texts()[0], "unable to convert string \"pear\" to int64");
    EXPECT_EQ(errors.Texts()[1], "unable to convert string \"pear\" to bool");
}

TEST(DSPrecision, StoresTheMagnitude)
{
    EXPECT_EQ(DS_GetPrecision(), kDSPrecisionDefault);
    // The sign is dropped, so a negative setting can't turn the epsilon test into one that never
    // holds.
    DS_SetPrecision(-0.5);
    EXPECT_EQ(DS_GetPrecision(), 0.5);
    // Later comparisons in this process would otherwise use 0.5.
    DS_SetPrecision(kDSPrecisionDefault);
}
