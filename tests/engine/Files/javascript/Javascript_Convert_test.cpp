/*
 * Checks how values turn into text, numbers and integers, and how the comparison operators build
 * on those conversions. Tests of plain values run without a fixture; only the one that converts
 * objects needs the world and the standard objects. The conversions report their outcome as a
 * status: done, failed when no primitive could be had, or pending when script code called on the
 * way threw. That test therefore hooks a handler before each call expected to throw, resumes at it
 * and finishes the catch before it goes on.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_VMSupport.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>

namespace {
class JavascriptConvert : public testing::Test
{
protected:
    CObjectWorld m_world{true};
    void SetUp() override { JS_InitStandardObjects(); }
};

std::string JSConvertTest_Text(double d)
{
    RValue out;
    EXPECT_EQ(JS_ToString(&out, Test_Real(d).Get()), kJSDone);
    // The holder takes over the text until the function returns, by which time the characters have
    // been copied into a std::string.
    CValueHolder held = CValueHolder::Adopt(out);
    const std::string text = RValue_GetStringPtr(&out);
    // The length stored with the string must agree with the count of characters before its
    // terminator.
    EXPECT_EQ(size_t(out.m_str->m_length), text.size()) << text;
    return text;
}

// Stands in as a valueOf that throws instead of giving a value.
void JSConvertTest_Throwing(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JS_ThrowRangeError("from valueOf");
}
}  // namespace

TEST(JSWhiteSpace, ListedCharactersAndCategories)
{
    // The set is wider than blanks: 0x0903 and 0xE000 count as white space, while 0x85 does not.
    // 0x110000 lies just past the last Unicode code point and must be refused.
    const struct
    {
        uint32_t c;
        bool want;
    } cases[] = {{' ', true},    {'\t', true},   {0x0B, true},   {0xA0, true},    {0x2028, true},
                 {0x3000, true}, {0xFEFF, true}, {0x0903, true}, {0x2029, true},  {0xE000, true},
                 {0x85, false},  {'a', false},   {'0', false},   {0x4E00, false}, {0x110000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(JS_IsWhiteSpace(c.c), c.want);
    }
}

TEST(JSNumberText, ShortestDigitsLaidOutByTheExponent)
{
    // In the large cases the layout turns on how many zeros would have to be appended. 1.5e21 is
    // "15" plus 20 zeros and is written out, but 1e21 would need 21 and gets an exponent; likewise
    // 1.23e22 needs 20 and 1.234e24 needs 21. On the small side 0.000001 is written out and 1e-7
    // is not.
    const struct
    {
        double x;
        const char* want;
    } cases[] = {{1e21, "1e+21"},
                 {1.23e22, "12300000000000000000000"},
                 {1.234e24, "1.234e+24"},
                 {1e20, "100000000000000000000"},
                 {123.45, "123.45"},
                 {-42, "-42"},
                 {0.1, "0.1"},
                 {1.0 / 3, "0.3333333333333333"},
                 {0.000001, "0.000001"},
                 {1.5e-7, "1.5e-7"},
                 {1e-7, "1e-7"},
                 {5e-324, "5e-324"},
                 {1.7976931348623157e308, "1.7976931348623157e+308"},
                 {4294967295.0, "4294967295"},
                 {1.5e21, "1500000000000000000000"},
                 {1e22, "1e+22"},
                 {1.2345678901234568e21, "1234567890123456800000"},
                 {-1.2345678901234566e-7, "-1.2345678901234566e-7"},
                 {-0.000123, "-0.000123"},
                 {-1.2345678901234567e-6, "-0.0000012345678901234567"},
                 {-98765.43210987654, "-98765.43210987654"},
                 {-1e-300, "-1e-300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(JSConvertTest_Text(c.x), c.want);
    }
    // Negative zero loses its sign.
    EXPECT_EQ(JSConvertTest_Text(-0.0), "0");
    EXPECT_EQ(JSConvertTest_Text(std::nan("")), "NaN");
}

TEST(JSNumberText, ParsingIgnoresTheProcessLocale)
{
    // A locale with a decimal comma, when the machine has one; the C locale otherwise.
    const char* was = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the next setlocale call may overwrite the text its earlier result points to.
    const std::string saved = was ? was : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    RValue out;
    // A parser that followed a decimal-comma locale would stop at the point and give 1.
    JS_ToNumber(&out, Test_Str("1.5").Get());
    // Restored before the check, so that later tests run under the locale they started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(out.m_real, 1.5);
}

TEST(JSToNumber, KindsAndNaNBits)
{
    RValue out;
    JS_ToNumber(&out, Test_Undef().Get());
    // A NaN is unequal even to itself, so the bit pattern is compared instead of the value.
    uint64_t bits = 0;
    std::memcpy(&bits, &out.m_real, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
    JS_ToNumber(&out, Test_Str("nan").Get());
    std::memcpy(&bits, &out.m_real, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull) << "every NaN a text gives has the same bits";
    JS_ToNumber(&out, Test_Null().Get());
    EXPECT_EQ(out.m_real, 0.0);
    // 2^40 fits exactly in a double but would be lost if the value passed through 32 bits.
    JS_ToNumber(&out, Test_I64(int64_t(1) << 40).Get());
    EXPECT_EQ(out.m_real, 1099511627776.0);
    // The digits stand for 2^32, whose low 32 bits are all zero.
    JS_ToNumber(&out, Test_Str("0x100000000").Get());
    EXPECT_EQ(out.m_real, 0.0) << "hexadecimal wraps as a 32-bit integer";
    // The escapes are U+2028 and U+3000 in UTF-8. They are trimmed along with the spaces, and
    // -12.5e1 remains.
    JS_ToNumber(&out, Test_Str("\xE2\x80\xA8 -12.5e1 \xE3\x80\x80").Get());
    EXPECT_EQ(out.m_real, -125.0);
    // Truncates toward zero, so -2.7 gives -2 and not -3. Text that is no number gives 0, not NaN.
    EXPECT_EQ(JS_ToInteger(Test_Real(-2.7).Get()), -2.0);
    EXPECT_EQ(JS_ToInteger(Test_Str("x").Get()), 0.0);
}

TEST_F(JavascriptConvert, AnExceptionInValueOfTravelsOutAsPending)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    JS_AddNativeMember(o, "valueOf", JSConvertTest_Throwing, 0, 6);
    RValue v;
    JS_MakeObjectValue(&v, o);
    CVMContextScope context;
    RValue ignored;
    RValue_InitUnset(&ignored);
    RValue targets[2] = {Test_Real(1).Get()[0], Test_Real(-1).Get()[0]};
    JS_TryHookBuiltin(ignored, nullptr, nullptr, 2, targets);
    RValue out;
    RValue_InitUnset(&out);
    // Pending, not failed: the exception is already on its way, so the caller must pass it on and
    // not raise another.
    EXPECT_EQ(JS_ToNumber(&out, &v), kJSPending);
    CValueHolder caught;
    EXPECT_TRUE(JS_ResumeAtHandler(context.Get(), caught.Get()));
    JS_FinishCatchBuiltin(ignored, nullptr, nullptr, 0, nullptr);
    // An object with neither method (none of its own, no prototype) fails, and == throws its
    // TypeError.
    ZVObjectBase* bare = JS_NewOrdinaryObject();
    // Without a prototype there is no inherited valueOf or toString to fall back on.
    bare->m_prototype = nullptr;
    RValue b;
    JS_MakeObjectValue(&b, bare);
    EXPECT_EQ(JS_ToString(&out, &b), kJSFailed);
    // Hooked again, since this comparison throws an error of its own where JS_ToString only
    // returned a failure.
    JS_TryHookBuiltin(ignored, nullptr, nullptr, 2, targets);
    RValue eq;
    EXPECT_EQ(JS_AbstractEquals(&eq, Test_Real(1).Get(), &b), kJSFailed);
    CValueHolder thrown, message;
    ASSERT_TRUE(JS_ResumeAtHandler(context.Get(), thrown.Get()));
    JS_Get(thrown.Get()->m_obj, message.Get(), "message");
    EXPECT_STREQ(RValue_GetStringPtr(message.Get()),
                 "Failed to convert right-hand-side of == to a primitive.");
    JS_FinishCatchBuiltin(ignored, nullptr, nullptr, 0, nullptr);
}

TEST(JSRelational, CodePointOrderAfterTheCommonPrefix)
{
    // A want of 1 means x is less than y. The last pair sets U+1F600 against U+FFFF: by code point
    // the first is greater, although its leading UTF-16 unit would compare as smaller.
    const struct
    {
        const char* x;
        const char* y;
        double want;
    } cases[] = {{"abc", "abd", 1},
                 {"\xC3\xA9", "z", 0},  // U+00E9 sorts after z
                 {"", "a", 1},
                 {"a", "", 0},
                 {"b\xF0\x9F\x98\x80", "b\xEF\xBF\xBF", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " < " + c.y);
        RValue out;
        EXPECT_EQ(JS_RelationalCompare(&out, Test_Str(c.x).Get(), Test_Str(c.y).Get(), true), kJSDone);
        EXPECT_EQ(out.m_real, c.want);
    }
    RValue out;
    JS_RelationalCompare(&out, Test_Real(-INFINITY).Get(), Test_Real(-1e308).Get(), false);
    EXPECT_EQ(out.m_real, 1.0);
    EXPECT_TRUE(JS_KindsDiffer(VALUE_STRING, VALUE_REAL));
    EXPECT_FALSE(JS_KindsDiffer(VALUE_BOOL, VALUE_INT64));
    // Strict equality looks past the storage kind of a number and the sign of zero.
    EXPECT_TRUE(JS_StrictEquals(Test_I32(0).Get(), Test_Real(-0.0).Get()));
    EXPECT_FALSE(JS_SameValue(Test_Bool(1).Get(), Test_Bool(1).Get())) << "booleans are never the same value";
}
