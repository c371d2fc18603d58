/*
 * Checks the built-ins of the maths family, which here also covers strings, arrays, kind tests and
 * random numbers. The first test compares a run of the built-in table with the list below; the
 * others call built-ins by name through the harness, or call the C++ entry points such as Math_Max
 * and Math_Random directly, and compare exact results. The fixture starts the harness once for the
 * suite, and that must come before any lookup by name. The epsilon and the random seed are state
 * shared by the calls, so the tests that depend on them set them first.
 */
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The family's registration, in order: the names and argument counts scripts are compiled
// against (an id is the position in the table).
const std::vector<std::pair<const char*, int>> kMathFamilyList = {
    {"abs", 1},
    {"ceil", 1},
    {"floor", 1},
    {"frac", 1},
    {"round", 1},
    {"sign", 1},
    {"sqr", 1},
    {"sqrt", 1},
    {"exp", 1},
    {"ln", 1},
    {"log10", 1},
    {"log2", 1},
    {"logn", 2},
    {"power", 2},
    {"sin", 1},
    {"cos", 1},
    {"tan", 1},
    {"dsin", 1},
    {"dcos", 1},
    {"dtan", 1},
    {"arcsin", 1},
    {"arccos", 1},
    {"darcsin", 1},
    {"darccos", 1},
    {"arctan", 1},
    {"darctan", 1},
    {"arctan2", 2},
    {"darctan2", 2},
    {"degtorad", 1},
    {"radtodeg", 1},
    {"angle_difference", 2},
    {"point_direction", 4},
    {"point_distance", 4},
    {"point_distance_3d", 6},
    {"lengthdir_x", 2},
    {"lengthdir_y", 2},
    {"dot_product", 4},
    {"dot_product_3d", 6},
    {"dot_product_normalised", 4},
    {"dot_product_normalized", 4},
    {"dot_product_3d_normalised", 6},
    {"dot_product_3d_normalized", 6},
    {"clamp", 3},
    {"lerp", 3},
    {"max", -1},
    {"max3", 3},
    {"min", -1},
    {"min3", 3},
    {"mean", -1},
    {"median", -1},
    {"math_get_epsilon", 0},
    {"math_set_epsilon", 1},
    {"random", 1},
    {"random_range", 2},
    {"irandom", 1},
    {"irandom_range", 2},
    {"choose", -1},
    {"randomize", 0},
    {"randomise", 0},
    {"random_set_seed", 1},
    {"random_get_seed", 0},
    {"random_use_old_version", 1},
    {"string", 1},
    {"real", 1},
    {"chr", 1},
    {"ansi_char", 1},
    {"ord", 1},
    {"string_length", 1},
    {"string_byte_length", 1},
    {"string_char_at", 2},
    {"string_ord_at", 2},
    {"string_byte_at", 2},
    {"string_set_byte_at", 3},
    {"string_copy", 3},
    {"string_delete", 3},
    {"string_insert", 3},
    {"string_pos", 2},
    {"string_count", 2},
    {"string_replace", 3},
    {"string_replace_all", 3},
    {"string_repeat", 2},
    {"string_lower", 1},
    {"string_upper", 1},
    {"string_letters", 1},
    {"string_digits", 1},
    {"string_lettersdigits", 1},
    {"string_format", 3},
    {"string_hash_to_newline", 1},
    {"array_create", -1},
    {"array_copy", 5},
    {"array_equals", 2},
    {"array_get", 2},
    {"array_set", 3},
    {"array_set_pre", 3},
    {"array_set_post", 3},
    {"array_get_2D", 3},
    {"array_set_2D", 4},
    {"array_set_2D_pre", 4},
    {"array_set_2D_post", 4},
    {"array_length_1d", 1},
    {"array_length_2d", 2},
    {"array_height_2d", 1},
    {"is_real", 1},
    {"is_string", 1},
    {"is_array", 1},
    {"is_ptr", 1},
    {"is_vec3", 1},
    {"is_undefined", 1},
    {"is_int32", 1},
    {"is_vec4", 1},
    {"is_matrix", 1},
    {"is_int64", 1},
    {"is_bool", 1},
    {"is_nan", 1},
    {"is_infinity", 1},
    {"typeof", 1},
    {"bool", 1},
    {"int64", 1},
    {"ptr", 1},
};

// Calls a built-in by name and returns its number. The kind is checked with EXPECT because the
// ASSERT macros return without a value and so can't be used in a function that returns a double;
// after a mismatch the caller still gets whatever m_real holds.
double MathTest_Real(const char* name, std::initializer_list<CValueHolder> args)
{
    CValueHolder r = Test_CallBuiltin(name, args);
    EXPECT_EQ(r.Get()->m_kind, VALUE_REAL) << name;
    return r.Get()->m_real;
}

class MathFamily : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Clears the error trap after each test, so that one set during a test doesn't carry over into
    // the next.
    void TearDown() override { Error_SetTrap(nullptr); }
};
}  // namespace

TEST_F(MathFamily, RegistersItsNamesInOrder)
{
    // The lookup gives the position of the family's first entry. It is an ASSERT because the loop
    // would otherwise index the table from -1.
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("abs", &first));
    for (size_t i = 0; i < kMathFamilyList.size(); ++i) {
        SCOPED_TRACE(kMathFamilyList[i].first);
        // Entry i of the list must sit exactly i places after "abs": "ceil" at first + 1, "floor"
        // at first + 2. An entry inserted in the middle of the table makes all the following names
        // mismatch, and the trace names the expected one.
        const BuiltinFunctionEntry& e = g_builtinTable[first + static_cast<int32_t>(i)];
        EXPECT_STREQ(e.m_name, kMathFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kMathFamilyList[i].second);
    }
}

// The comparisons are exact on purpose, without a tolerance, because the width of the arithmetic
// is what is being tested.
TEST_F(MathFamily, TrigonometryIsSinglePrecision)
{
    // The single-precision cosine of 0.5, not the double one.
    EXPECT_EQ(MathTest_Real("cos", {Test_Real(0.5)}),
              static_cast<double>(static_cast<float>(std::cos(0.5f))));
    // Guards the check above: if the built-in worked in double precision, it would return this
    // value instead.
    EXPECT_NE(MathTest_Real("cos", {Test_Real(0.5)}), std::cos(0.5));
    // The float nearest to pi isn't pi, so a plain single-precision sine gives about -8.7e-8 here.
    // The expected 0.0 shows that results this close to zero are snapped to it.
    EXPECT_EQ(MathTest_Real("sin", {Test_Real(M_PI)}), 0.0);
    EXPECT_EQ(MathTest_Real("dsin", {Test_Real(180)}), 0.0);
    // lengthdir keeps a fraction, as a single value widened.
    const float ld = 3.0f * static_cast<float>(std::cos(45.0f * 3.1415927410125732f / 180.0f));
    // 3 * cos(45 degrees) is about 2.1213, so a result rounded to a whole number would fail here.
    // At 90 degrees, below, the tiny remainder of the cosine must become exactly 0.
    EXPECT_EQ(MathTest_Real("lengthdir_x", {Test_Real(3), Test_Real(45)}), static_cast<double>(ld));
    EXPECT_EQ(MathTest_Real("lengthdir_x", {Test_Real(10), Test_Real(90)}), 0.0);
    // A fraction close to 1 is not snapped.
    EXPECT_EQ(MathTest_Real("lengthdir_x", {Test_Real(2.99999), Test_Real(0)}),
              static_cast<double>(2.99999f));
    // The root of 2 is taken in single precision and then widened, so it differs from the double
    // root in the later digits.
    EXPECT_EQ(MathTest_Real("point_distance", {Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(1)}),
              static_cast<double>(static_cast<float>(std::sqrt(2.0f))));
    // Degrees convert with pi rounded to single precision, in double.
    EXPECT_EQ(MathTest_Real("degtorad", {Test_Real(180)}), 3.1415927410125732);
    // The C++ entry point works in double, unlike the "cos" built-in: cos(0.5) equals the double
    // result. It snaps too, since the plain double cosine of M_PI / 2 is about 6e-17.
    EXPECT_EQ(Math_Cos(M_PI / 2), 0.0);
    EXPECT_EQ(Math_Cos(0.5), std::cos(0.5));
}

TEST_F(MathFamily, RoundPassesThroughAnInteger)
{
    // Rounding -0.5 in floating point can give -0.0, which compares equal to 0.0. The sign bit is
    // therefore checked separately: an integer has no negative zero, so the sign must be gone.
    const double r = MathTest_Real("round", {Test_Real(-0.5)});
    EXPECT_EQ(r, 0.0);
    EXPECT_FALSE(std::signbit(r));
    EXPECT_EQ(MathTest_Real("round", {Test_Real(INFINITY)}), 0.0);
    // This is -(2^52 + 1), where neighbouring doubles lie 1 apart. Adding 0.5 and taking the floor
    // would move it to -4503599627370496, and a 32-bit integer couldn't hold it.
    EXPECT_EQ(MathTest_Real("round", {Test_Real(-4503599627370497.0)}), -4503599627370497.0);
}

TEST_F(MathFamily, MaxAndMinReturnTheWinningValueItself)
{
    // The string "10" is compared as the number 10 and beats 2, yet the result is the string and
    // not a converted real. The kind is asserted first because m_str is read next. The count of 2
    // is one reference from ten and one from r.
    CValueHolder ten = Test_Str("10");
    CValueHolder r = Test_CallBuiltin("max", {ten, Test_Real(2)});
    ASSERT_EQ(r.Get()->Kind(), VALUE_STRING);
    EXPECT_EQ(r.Get()->m_str, ten.Get()->m_str);  // the same string, one more reference
    EXPECT_EQ(ten.Get()->m_str->m_count.load(), 2);

    CValueHolder a = Test_I32(7);
    CValueHolder b = Test_Real(7);
    CValueHolder c = Test_Real(-1);
    // The direct entry points take an array of value pointers and a count. The int32 7 and the
    // real 7 tie for the maximum, and the kind of the result tells which one was chosen.
    RValue* args[] = {a.Get(), b.Get(), c.Get()};
    CValueHolder out;
    Math_Max(out.Get(), 3, args);
    EXPECT_EQ(out.Get()->m_kind, VALUE_INT32);  // the first of equal values
    Math_Min(out.Get(), 3, args);
    EXPECT_EQ(out.Get()->m_real, -1.0);
    // With a count of 0 the result is the real 0. The holder still contains -1 from the call
    // before, so this also shows that the empty call writes its result.
    Math_Min(out.Get(), 0, args);
    EXPECT_EQ(out.Get()->m_kind, VALUE_REAL);
    EXPECT_EQ(out.Get()->m_real, 0.0);
}

TEST_F(MathFamily, MedianComparator)
{
    // Each case gives two operands and the sign the comparator must return. The answer is 1 for a
    // NaN on either side and for two equal infinities, so swapping the operands doesn't always
    // negate the result. Zero and negative zero count as equal.
    struct Case
    {
        double a, b;
        int want;
    };
    const Case cases[] = {{1, 2, -1},
                          {2, 1, 1},
                          {3, 3, 0},
                          {0, -0.0, 0},
                          {INFINITY, 1, 1},
                          {-INFINITY, INFINITY, -1},
                          {INFINITY, INFINITY, 1},
                          {NAN, 1, 1},
                          {1, NAN, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        EXPECT_EQ(Median_CompareReals(&c.a, &c.b), c.want);
    }
    // An even count takes the upper middle value; a NaN sorts after the finite values.
    EXPECT_EQ(MathTest_Real("median", {Test_Real(4), Test_Real(1), Test_Real(3), Test_Real(2)}), 3.0);
}

TEST_F(MathFamily, EpsilonSetting)
{
    // Both 0 and 1 leave the setting at 1e-11. Neither is stored as given.
    Test_CallBuiltin("math_set_epsilon", {Test_Real(0)});
    EXPECT_EQ(Math_GetEpsilon(), 0.00000000001);
    Test_CallBuiltin("math_set_epsilon", {Test_Real(1)});
    EXPECT_EQ(Math_GetEpsilon(), 0.00000000001);
    // Puts the default back, since the setting outlives this test and could change later
    // comparisons. It is read through the built-in this time, which must see the same value as the
    // C++ getter.
    Test_CallBuiltin("math_set_epsilon", {Test_Real(kMathEpsilonDefault)});
    EXPECT_EQ(MathTest_Real("math_get_epsilon", {}), kMathEpsilonDefault);
}

TEST_F(MathFamily, DomainErrorsDoNotEndTheGame)
{
    // -2 lies outside the domain of all three: a square root needs at least 0, and the inverse
    // functions need -1 to 1. Each must answer 0 and report exactly one error that isn't fatal.
    for (const char* call : {"sqrt", "arcsin", "darccos"}) {
        SCOPED_TRACE(call);
        const THarnessResult r = Harness_Call({call, "r:-2"});
        EXPECT_EQ(r.line, "number 0");
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_FALSE(r.fatal);
    }
    EXPECT_TRUE(Harness_Call({"sin", "s:x"}).fatal);  // a wrong kind is the getter's fatal report
}

TEST_F(MathFamily, StringEntryPointsAndHashConversion)
{
    // The text is a#b\#c. The bare # turns into a carriage return and line feed, while the one
    // behind a backslash stays, together with its backslash.
    CValueHolder r = Test_CallBuiltin("string_hash_to_newline", {Test_Str("a#b\\#c")});
    EXPECT_STREQ(RValue_GetStringPtr(r.Get()), "a\r\nb\\#c");
    r = Test_CallBuiltin("string_hash_to_newline", {Test_Real(0.5)});
    EXPECT_STREQ(RValue_GetStringPtr(r.Get()), "0.50");
    // Positions count bytes from 1, not characters: these two bytes are one UTF-8 character, and
    // position 2 gives its second byte. An empty string answers 0.
    EXPECT_EQ(Math_StringByteAt("\xC3\xA9", 2), 0xA9);
    EXPECT_EQ(Math_StringByteAt("", 1), 0);
    CValueHolder arr = Test_Array({{Test_Real(1), Test_Str("x")}});
    // The returned text belongs to the caller and has to be released with VM_Free.
    char* text = Math_ValueToString(arr.Get());
    EXPECT_STREQ(text, "{ { 1,x },  }");
    VM_Free(text);
    char* printed = nullptr;
    // The first size is 1 byte but the text needs 26 and its terminator, so the printer must grow
    // the buffer. The caller frees the result.
    RValue_PrintToNewBuffer(Test_Str("longer than the first size").Get(), 1, &printed);
    EXPECT_STREQ(printed, "longer than the first size");
    VM_Free(printed);
}

TEST_F(MathFamily, RandomEntryPointsAndSeeds)
{
    Test_CallBuiltin("random_set_seed", {Test_Real(0)});
    // The first draw after seeding with 0 must be exactly this number. Any draw placed between the
    // two calls would shift the sequence and break the check.
    EXPECT_EQ(Math_Random(4294967296.0), 3451936207.0);
    for (int i = 0; i < 200; ++i) {
        // A negative limit gives whole numbers from -3 to 0, both ends allowed, and the range call
        // accepts its bounds in reverse order. Math_Random(1) must stay below 1.
        const double v = Math_IRandom(-3);
        EXPECT_TRUE(v >= -3 && v <= 0) << v;
        const int64_t w = Math_IRandomRange(5, 2);
        EXPECT_TRUE(w >= 2 && w <= 5) << w;
        EXPECT_LT(Math_Random(1), 1.0);
    }
    EXPECT_EQ(Math_RandomRange(3, 3), 3.0);
    // The built-in returns the seed it has just chosen, so reading the seed back straight
    // afterwards must give the same number.
    CValueHolder seed = Test_CallBuiltin("randomize", {});
    EXPECT_EQ(seed.Get()->m_real, MathTest_Real("random_get_seed", {}));
    RValue* none[1] = {nullptr};
    CValueHolder out;
    // Choosing from nothing gives 0. The array holds a null pointer, so reading an element despite
    // the count of 0 would crash.
    Math_Choose(out.Get(), 0, none);
    EXPECT_EQ(out.Get()->m_real, 0.0);
}
