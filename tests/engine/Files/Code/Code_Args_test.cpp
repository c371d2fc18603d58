/*
 * Feeds script values of many kinds to the Arg_Get readers and compares both the result and the
 * complete error text. A fixture installs a current built-in through the global g_currentBuiltin,
 * since the reports begin with that built-in's name, and puts the former one back afterwards.
 * Conversion tests are tables of cases that one checker runs, with a small lambda choosing the
 * reader and turning its result into a double. The last two tests stand apart: one follows the
 * lifetime of printed texts, the other compares each reader with its Any counterpart on the same
 * real.
 */
#include "Files/Code/Code_Args.h"

#include "Files/Code/Code_Function.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {
// Arguments are read while a built-in named "my_builtin" is being called.
class ArgsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing must come before the name is copied in; the other order would wipe the name
        // that the expected reports begin with.
        std::memset(&m_entry, 0, sizeof m_entry);
        std::strcpy(m_entry.m_name, "my_builtin");
        m_saved = g_currentBuiltin;
        g_currentBuiltin = &m_entry;
    }
    void TearDown() override
    {
        // The global points into this fixture object, which is destroyed after the test, so
        // leaving it set would dangle.
        g_currentBuiltin = m_saved;
        Arg_ResetArena();
    }

    // The value is held as a function, so it is built only when its row runs, with that row's
    // error recorder already in place. A NaN in want accepts any NaN, and an empty error means
    // that no report may appear.
    struct NumberCase
    {
        const char* name;
        std::function<CValueHolder()> make;
        double want;
        const char* error;
    };
    void CheckNumbers(const NumberCase* cases, size_t n, const std::function<double(const RValue*)>& get)
    {
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].name);
            // A new recorder for each row keeps the reports of earlier rows out of the comparison
            // below.
            CErrorRecorder errors;
            CValueHolder v = cases[i].make();
            const double got = get(v.Get());
            // NaN compares unequal even to itself, so EXPECT_EQ could never pass for such a row.
            if (std::isnan(cases[i].want)) {
                EXPECT_TRUE(std::isnan(got));
            } else {
                EXPECT_EQ(got, cases[i].want);
            }
            EXPECT_EQ(errors.Text(), cases[i].error);
        }
    }

    BuiltinFunctionEntry m_entry;
    const BuiltinFunctionEntry* m_saved = nullptr;
};
}  // namespace

TEST_F(ArgsTest, GetReal)
{
    // Index 0 is reported as argument 1. Text with a number in front, such as 12abc, gives NaN
    // silently, while text with no number at all gives 0 and a report. A bool keeps its fraction:
    // 0.25 stays 0.25.
    const NumberCase cases[] = {
        {"string 12", [] { return Test_Str("12"); }, 12, ""},
        {"string 12abc is NaN", [] { return Test_Str("12abc"); }, NAN, ""},
        {"hexadecimal", [] { return Test_Str("0x1F"); }, 31, ""},
        {"string abc", [] { return Test_Str("abc"); }, 0,
         "my_builtin argument 1 incorrect type (string) expecting a Number (ZVGR)"},
        {"empty string", [] { return Test_Str(""); }, 0,
         "my_builtin argument 1 incorrect type (string) expecting a Number (ZVGR)"},
        {"bool", [] { return Test_Bool(0.25); }, 0.25, ""},
        {"int64", [] { return Test_I64(-4); }, -4, ""},
        {"undefined", [] { return Test_Undef(); }, 0,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number (ZVGR)"},
        {"array", [] { return Test_Array({{Test_Real(1)}}); }, 0,
         "my_builtin argument 1 incorrect type (array) expecting a Number (ZVGR)"},
        {"unset", [] { return Test_Unset(); }, 0,
         "my_builtin argument 1 incorrect type (unknown) expecting a Number (ZVGR)"},
    };
    CheckNumbers(cases, std::size(cases), [](const RValue* v) { return Arg_GetReal(v, 0); });
}

TEST_F(ArgsTest, GetFloatInt64UInt32)
{
    // The expected value goes through float as well, because 0.1f widened to double is not equal
    // to the double 0.1.
    const NumberCase floats[] = {
        {"narrowed", [] { return Test_Real(0.1); }, static_cast<double>(0.1f), ""},
        {"null", [] { return Test_Null(); }, 0,
         "my_builtin argument 1 incorrect type (null) expecting a Number (ZVGF)"},
    };
    CheckNumbers(floats, std::size(floats), [](const RValue* v) { return Arg_GetFloat(v, 0); });
    // Fractions are cut toward zero, so -5.5 gives -5 and the string 7.9 gives 7.
    const NumberCase longs[] = {
        {"real", [] { return Test_Real(-5.5); }, -5, ""},
        {"string", [] { return Test_Str("7.9"); }, 7, ""},
        {"ptr", [] { return Test_Kind(VALUE_PTR); }, 0,
         "my_builtin argument 1 incorrect type (ptr) expecting a Number"},
    };
    CheckNumbers(longs, std::size(longs),
                 [](const RValue* v) { return static_cast<double>(Arg_GetInt64(v, 0)); });
    // Both rows end with all 32 low bits set: -1 wraps to 4294967295, and 0x1FFFFFFFF loses its
    // bit 32. A double holds every uint32 exactly, so the checker's comparison loses nothing.
    const NumberCase words[] = {
        {"negative real", [] { return Test_Real(-1); }, 4294967295.0, ""},
        {"int64 low bits", [] { return Test_I64(0x1FFFFFFFFLL); }, 4294967295.0, ""},
        {"vec3", [] { return Test_Kind(VALUE_VEC3); }, 0,
         "my_builtin argument 1 incorrect type (vec3) expecting a Number (ZVGU32)"},
    };
    CheckNumbers(words, std::size(words),
                 [](const RValue* v) { return static_cast<double>(Arg_GetUInt32(v, 0)); });
}

TEST_F(ArgsTest, GetInt32)
{
    // 4294967298 is 2^32 + 2, so its low 32 bits are 2; 0x100000003 gives 3 in the same way.
    // Unlike Arg_GetReal, which returns NaN silently for 12abc, this reader reports it and returns
    // 0.
    const NumberCase cases[] = {
        {"real", [] { return Test_Real(-3.9); }, -3, ""},
        {"real past 32 bits keeps the low bits", [] { return Test_Real(4294967298.0); }, 2, ""},
        {"string 12abc", [] { return Test_Str("12abc"); }, 0,
         "my_builtin argument 1 unable to convert to integer from provided string (12abc), result is nan"},
        {"string 42", [] { return Test_Str("42"); }, 42, ""},
        {"int64", [] { return Test_I64(0x100000003LL); }, 3, ""},
        {"undefined", [] { return Test_Undef(); }, 0,
         "my_builtin argument 1 incorrect type (undefined) expecting a Number (ZVGI32)"},
    };
    CheckNumbers(cases, std::size(cases), [](const RValue* v) { return Arg_GetInt32(v, 0); });
}

TEST_F(ArgsTest, GetBoolAndPtr)
{
    // The kind decides, not just the number: 0.3 is true as a bool but false as a real. A string
    // is refused even when it holds a number, whereas undefined is false with no report.
    const NumberCase bools[] = {
        {"bool 0.3 is true", [] { return Test_Bool(0.3); }, 1, ""},
        {"bool NaN is true", [] { return Test_Bool(NAN); }, 1, ""},
        {"real 0.3 is false", [] { return Test_Real(0.3); }, 0, ""},
        {"undefined is false without a report", [] { return Test_Undef(); }, 0, ""},
        {"string", [] { return Test_Str("1"); }, 0,
         "my_builtin argument 1 incorrect type (string) expecting a Number (ZVGB)"},
    };
    CheckNumbers(bools, std::size(bools), [](const RValue* v) { return Arg_GetBool(v, 0) ? 1.0 : 0.0; });
    // A refused value gives -1 here, not the 0 that the number readers return.
    const NumberCase ptrs[] = {
        {"real", [] { return Test_Real(12.8); }, 12, ""},
        {"bool", [] { return Test_Bool(1); }, -1,
         "my_builtin argument 1 incorrect type (bool) expecting a Number or Pointer"},
    };
    CheckNumbers(ptrs, std::size(ptrs),
                 [](const RValue* v) { return static_cast<double>(Arg_GetPtr(v, 0)); });
}

TEST_F(ArgsTest, GetStringPrintsNumbersIntoStableTexts)
{
    CErrorRecorder errors;
    CValueHolder args[] = {Test_Real(2), Test_Real(2.5), Test_Array({{Test_Real(1)}}), Test_Str("own")};
    RValue raw[4];
    // The readers take an array and an index, so the values are laid side by side; args stays
    // alive for the whole test and keeps the string and the array in existence.
    for (int i = 0; i < 4; ++i) raw[i] = *args[i].Get();
    const char* two = Arg_GetString(raw, 0);
    const char* twoAndHalf = Arg_GetString(raw, 1);
    // Many more texts make the arena grow; the first two stay where they were.
    for (int i = 0; i < 500; ++i) Arg_GetString(raw, 1);
    // Checked only after the 500 further calls, so a text that had been moved or overwritten would
    // show here. A whole number prints without decimals, and 2.5 prints with two.
    EXPECT_STREQ(two, "2");
    EXPECT_STREQ(twoAndHalf, "2.50");
    EXPECT_STREQ(Arg_GetString(raw, 2), "");
    // The recorder has covered every call so far, so this also shows that printing the reals
    // reported nothing.
    EXPECT_EQ(errors.Text(), "my_builtin argument 3 incorrect type (array) expecting a String (ZVGS)");
    // This compares addresses, not characters: a string argument is handed back as its own text,
    // without a copy.
    EXPECT_EQ(Arg_GetString(raw, 3), RValue_GetStringPtr(args[3].Get()));
}

// The readers take a plain real in line: at and past each edge of the ranges they take so,
// they answer as the general readers do, with the same reports.
TEST_F(ArgsTest, RealsAtTheEdgesOfTheInlineRangesReadAsTheGeneralReadersReadThem)
{
    // The values sit in pairs around each limit. For int32, 2147483647.9 still truncates to the
    // maximum while 2147483648.0 is the first past it. Near 2^63 doubles are coarse:
    // 9223372036854774784 is the last one below it, and -9223372036854777856 is the first one
    // below -2^63.
    const double reals[] = {0.0,
                            -0.0,
                            0.5,
                            0.5000000001,
                            -0.9999,
                            -1.0,
                            2147483647.9,
                            2147483648.0,
                            -2147483648.9,
                            -2147483649.0,
                            4294967295.9,
                            4294967296.0,
                            9223372036854774784.0,
                            9223372036854775808.0,
                            -9223372036854775808.0,
                            -9223372036854777856.0,
                            1e300,
                            INFINITY,
                            -INFINITY,
                            NAN};
    for (const double d : reals) {
        SCOPED_TRACE(d);
        CValueHolder v = Test_Real(d);
        const RValue* a = v.Get();
        CErrorRecorder errors;
        // NaN needs its own branch because two NaN results never compare equal. The == treats 0.0
        // and -0.0 as equal, so the sign of a zero is not compared.
        const bool realsAlike = std::isnan(d)
                                    ? std::isnan(Arg_GetReal(a, 0)) && std::isnan(Arg_GetRealAny(a, 0))
                                    : Arg_GetReal(a, 0) == Arg_GetRealAny(a, 0);
        EXPECT_TRUE(realsAlike);
        const float f = Arg_GetFloat(a, 0), fAny = Arg_GetFloatAny(a, 0);
        EXPECT_TRUE(std::isnan(d) ? std::isnan(f) && std::isnan(fAny) : f == fAny);
        EXPECT_EQ(Arg_GetInt32(a, 0), Arg_GetInt32Any(a, 0));
        EXPECT_EQ(Arg_GetInt64(a, 0), Arg_GetInt64Any(a, 0));
        EXPECT_EQ(Arg_GetUInt32(a, 0), Arg_GetUInt32Any(a, 0));
        EXPECT_EQ(Arg_GetBool(a, 0), Arg_GetBoolAny(a, 0));
        // One recorder spans both readers of every pair, so neither may report anything, even for
        // NaN, infinities and reals out of range.
        EXPECT_EQ(errors.Text(), "");
    }
}
