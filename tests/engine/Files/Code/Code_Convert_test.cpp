/*
 * Checks how script values of many kinds turn into a real, a 32-bit or 64-bit integer, a truth
 * value or a pointer, and which error text a refused kind leaves. Each conversion has a table of
 * cases, and a shared checker builds the value, converts it and compares both the result and the
 * recorded errors. Results are compared as doubles, so one case type serves all five conversions.
 * Further tests cover wide pointer payloads, the names of the kinds and the string parsers called
 * directly.
 */
#include "Files/Code/Code_Convert.h"

#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
// A row holds a function that builds its value instead of the value itself, so nothing is created
// until the case runs with an error recorder in place.
struct ConvertCase
{
    const char* name;
    std::function<CValueHolder()> make;
    double want;
    const char* error;  // "" when none
};

// The recorder has to exist before the value is built and converted, or a report would escape it.
// Its text is compared even when the case expects none, so a conversion that should be quiet fails
// on any report.
void ConvertCheck(const ConvertCase& c, const std::function<double(const RValue*)>& convert)
{
    SCOPED_TRACE(c.name);
    CErrorRecorder errors;
    CValueHolder v = c.make();
    EXPECT_EQ(convert(v.Get()), c.want);
    EXPECT_EQ(errors.Text(), c.error);
}
}  // namespace

TEST(ValueConvert, ToReal)
{
    // A numeric string is read as far as it makes sense: " 12.5e1xyz" skips the blank, takes
    // 12.5e1 as 125 and ignores the letters. Only a string with no leading number, such as "abc",
    // is reported. The int64 case, 2 to the power 40, is exact in a double.
    const ConvertCase cases[] = {
        {"real", [] { return Test_Real(2.5); }, 2.5, ""},
        {"bool", [] { return Test_Bool(1); }, 1, ""},
        {"int32", [] { return Test_I32(-7); }, -7, ""},
        {"int64", [] { return Test_I64(1LL << 40); }, 1099511627776.0, ""},
        {"numeric string", [] { return Test_Str(" 12.5e1xyz"); }, 125, ""},
        {"letters", [] { return Test_Str("abc"); }, 0, "unable to convert string \"abc\" to number"},
        {"string without text", [] { return Test_Str(nullptr); }, 0, ""},
        {"array", [] { return Test_Array({{Test_Real(1)}}); }, 0, "REAL argument is array"},
        {"undefined", [] { return Test_Undef(); }, 0, "REAL argument is undefined"},
        {"unset", [] { return Test_Unset(); }, 0, "REAL argument is unset"},
        {"null", [] { return Test_Null(); }, 0, "REAL argument incorrect type 12"},
        {"vec3", [] { return Test_Kind(VALUE_VEC3); }, 0, "REAL argument incorrect type 4"},
    };
    for (const auto& c : cases) ConvertCheck(c, [](const RValue* v) { return RValue_ToReal(v); });
}

TEST(ValueConvert, ToInt32)
{
    // Values that are too wide wrap instead of clamping: 4294967297 is 2 to the power 32 plus 1,
    // so its low 32 bits give 1, and 0x100000005 gives 5. Truncation toward zero makes -2.7 into
    // -2, where rounding down would give -3.
    const ConvertCase cases[] = {
        {"negative real truncates toward zero", [] { return Test_Real(-2.7); }, -2, ""},
        {"real past 32 bits keeps the low bits", [] { return Test_Real(4294967297.0); }, 1, ""},
        {"NaN", [] { return Test_Real(NAN); }, 0, ""},
        {"int64 keeps the low bits", [] { return Test_I64(0x100000005LL); }, 5, ""},
        {"blank, digits, letters", [] { return Test_Str(" 12abc"); }, 12, ""},
        {"letters only", [] { return Test_Str("abc"); }, 0, "unable to convert string \"abc\" to integer"},
        {"array", [] { return Test_Array({{Test_Real(1)}}); }, 0, "I32 argument is array"},
        {"undefined", [] { return Test_Undef(); }, 0, "I32 argument is undefined"},
        {"unset", [] { return Test_Unset(); }, 0, "I32 argument is unset"},
        {"accessor", [] { return Test_Kind(VALUE_ACCESSOR); }, 0, "I32 argument incorrect type 11"},
    };
    for (const auto& c : cases) ConvertCheck(c, [](const RValue* v) { return RValue_ToInt32(v); });
}

TEST(ValueConvert, ToInt64)
{
    // Widening must keep the sign: an int32 of -1 would become 4294967295 if it were
    // zero-extended. The array report says INT64 while the other kinds say I64, and both spellings
    // are part of the expected text.
    const ConvertCase cases[] = {
        {"real", [] { return Test_Real(-3.9); }, -3, ""},
        {"int32 sign-extends", [] { return Test_I32(-1); }, -1, ""},
        {"string", [] { return Test_Str("123456789012"); }, 123456789012.0, ""},
        {"letters", [] { return Test_Str("q"); }, 0, "unable to convert string \"q\" to int64"},
        {"array", [] { return Test_Array({{Test_Real(1)}}); }, 0, "INT64 argument is array"},
        {"undefined", [] { return Test_Undef(); }, 0, "I64 argument is undefined"},
        {"unset", [] { return Test_Unset(); }, 0, "I64 argument is unset"},
        {"null", [] { return Test_Null(); }, 0, "I64 argument incorrect type 12"},
    };
    // The cast to double loses nothing here, since the expected values all lie far below 2 to the
    // power 53.
    for (const auto& c : cases)
        ConvertCheck(c, [](const RValue* v) { return static_cast<double>(RValue_ToInt64(v)); });
}

TEST(ValueConvert, ToBool)
{
    // A real is true only above 0.5, and a numeric string such as "0.6" is converted too. The
    // words true and false are accepted in other letter cases. An int64 of -1 is false, so being
    // non-zero is not enough. Undefined gives false without a report, whereas the other four
    // conversions report it.
    const ConvertCase cases[] = {
        {"0.5 is false", [] { return Test_Real(0.5); }, 0, ""},
        {"0.51 is true", [] { return Test_Real(0.51); }, 1, ""},
        {"string 0.6", [] { return Test_Str("0.6"); }, 1, ""},
        {"string TRUE", [] { return Test_Str("TRUE"); }, 1, ""},
        {"string False", [] { return Test_Str("False"); }, 0, ""},
        {"string yes", [] { return Test_Str("yes"); }, 0, "unable to convert string \"yes\" to bool"},
        {"int32 1", [] { return Test_I32(1); }, 1, ""},
        {"int64 -1", [] { return Test_I64(-1); }, 0, ""},
        {"undefined is quietly false", [] { return Test_Undef(); }, 0, ""},
        {"array", [] { return Test_Array({{Test_Real(1)}}); }, 0, "bool argument is array"},
        {"ptr", [] { return Test_Kind(VALUE_PTR); }, 0, "bool argument is ptr"},
        {"unset", [] { return Test_Unset(); }, 0, "bool argument is unset"},
        {"vec4", [] { return Test_Kind(VALUE_VEC4); }, 0, "bool argument incorrect type 8"},
    };
    for (const auto& c : cases) ConvertCheck(c, [](const RValue* v) { return RValue_ToBool(v) ? 1.0 : 0.0; });
}

TEST(ValueConvert, ToPtr)
{
    // Strings are read in base 16, so "ff" is 255. "zz" has no hexadecimal digit and gives 0
    // without the report that the integer conversions would make.
    const ConvertCase cases[] = {
        {"real", [] { return Test_Real(4096.7); }, 4096, ""},
        {"string is hexadecimal and never reports", [] { return Test_Str("ff"); }, 255, ""},
        {"string of letters", [] { return Test_Str("zz"); }, 0, ""},
        {"int32", [] { return Test_I32(12); }, 12, ""},
        {"array", [] { return Test_Array({{Test_Real(1)}}); }, 0, "PTR argument is array"},
        {"undefined", [] { return Test_Undef(); }, 0, "PTR argument is undefined"},
        {"unset", [] { return Test_Unset(); }, 0, "PTR argument is unset"},
        {"null", [] { return Test_Null(); }, 0, "PTR argument incorrect type 12"},
    };
    for (const auto& c : cases)
        ConvertCheck(c, [](const RValue* v) { return static_cast<double>(RValue_ToPtr(v)); });
}

TEST(ValueConvert, PtrPayloadKeepsAll64Bits)
{
    // The payload needs 45 bits, so a detour through a 32-bit integer would show at once by
    // leaving only 0x56789ABC.
    RValue v;
    v.m_ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789ABCULL));
    v.m_flags = 0;
    v.m_kind = VALUE_PTR;
    EXPECT_EQ(RValue_ToPtr(&v), static_cast<intptr_t>(0x123456789ABCLL));
    EXPECT_EQ(RValue_ToInt64(&v), 0x123456789ABCLL);
}

TEST(ValueTypeName, EveryKind)
{
    // The position in this list is the kind's number, the same number that the "incorrect type"
    // reports print: null stands at 12 and accessor at 11.
    const char* const names[] = {"number",    "string",   "array", "ptr",  "vec3",
                                 "undefined", "object",   "int32", "vec4", "vec44",
                                 "int64",     "accessor", "null",  "bool", "iterator"};
    for (uint32_t kind = 0; kind < 15; ++kind) {
        SCOPED_TRACE(kind);
        CValueHolder v = kind == VALUE_STRING ? Test_Str("") : Test_Kind(kind);
        EXPECT_STREQ(RValue_TypeName(v.Get()), names[kind]);
    }
    EXPECT_STREQ(RValue_TypeName(Test_Unset().Get()), "unknown");
    EXPECT_STREQ(RValue_TypeName(Test_Kind(99).Get()), "unknown");
    // "method" is not among the fifteen names listed by kind, so a script reference has to be
    // recognised apart from that list.
    CValueHolder method;
    VM_NewScriptRefValue(method.Get());
    EXPECT_STREQ(RValue_TypeName(method.Get()), "method");
    // The flag bits above the kind are not part of it.
    CValueHolder flagged = Test_Kind(VALUE_INT64 | 0x1000000u);
    EXPECT_STREQ(RValue_TypeName(flagged.Get()), "int64");
}

TEST(ValueParse, StringParsers)
{
    CErrorRecorder errors;
    bool failed = false;
    // The second argument chooses whether a failure is reported. The flag behind the third is set
    // either way, so a caller can probe a string quietly.
    EXPECT_EQ(VM_StringToReal("x", false, &failed), 0.0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(errors.Texts().empty());
    VM_StringToReal("x", true, &failed);
    EXPECT_EQ(errors.Text(), "unable to convert string \"x\" to float");
    errors.Clear();
    // The flag is still true from the call before, so finding it false afterwards shows that a
    // success clears it.
    EXPECT_TRUE(VM_StringToBool("1", true, &failed));
    EXPECT_FALSE(failed);
    VM_StringToInt64("", true, &failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(errors.Text(), "unable to convert string \"\" to int64");

    char buffer[70];
    EXPECT_STREQ(String_FromInt(-255, buffer, 10), "-255");
    EXPECT_STREQ(String_FromInt(255, buffer, 16), "ff");
    // The length ends at the first terminator or at the limit, whichever comes first: 3 for "abc"
    // although 7 bytes are allowed, and 4 for six letters under a limit of 4.
    EXPECT_EQ(String_LengthWithin("abc\0def", 7), 3u);
    EXPECT_EQ(String_LengthWithin("abcdef", 4), 4u);
    int32_t i = 0;
    // Text too large for 32 bits is clamped and still counts as a success, unlike a real converted
    // to int32, which keeps its low bits.
    EXPECT_TRUE(String_ToInt32("99999999999", &i));
    EXPECT_EQ(i, INT32_MAX);
}
