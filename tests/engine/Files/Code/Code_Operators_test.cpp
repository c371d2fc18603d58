/*
 * Runs the arithmetic operators on script values and checks the type, the printed text and the
 * reported error that come out. Four tests are tables of OperatorCase rows handed to
 * OperatorCheck, which builds fresh operands for a row and applies the operator in place to the
 * left one. The other tests have their own code because they look at something more: the old value
 * of a post-increment, operands that must survive, or plain text helpers. A CErrorRecorder has to
 * exist before the operator runs, since an operator that refuses its operands reports and then
 * returns normally, leaving a value that is checked too.
 */
#include "Files/Code/Code_Operators.h"

#include "Files/Code/Code_Convert.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace {
using OperatorFn = std::function<void(RValue* lhs, const RValue* rhs)>;

// One row of an operator table. The operands are factories rather than values, so an operator that
// overwrites its left operand cannot affect another row.
struct OperatorCase
{
    const char* name;
    OperatorFn op;
    std::function<CValueHolder()> lhs;
    std::function<CValueHolder()> rhs;
    // Checked besides the text because the text alone does not tell the kinds apart: an int32 3
    // and a real 3 both print as 3.
    const char* wantType;
    const char* wantText;
    // Compared in full, so an empty text also demands that the operator reported nothing.
    const char* error;  // "" when none
};

// These wrappers bring the assign functions to the one signature of OperatorFn. A row can then
// hold one of them, or a lambda that ignores its right operand and passes a literal instead.
const OperatorFn kAdd = [](RValue* l, const RValue* r) { RValue::AddAssign(l, r); };
const OperatorFn kSub = [](RValue* l, const RValue* r) { RValue::SubAssign(l, r); };
const OperatorFn kMul = [](RValue* l, const RValue* r) { RValue::MulAssign(l, r); };
const OperatorFn kDiv = [](RValue* l, const RValue* r) { RValue::DivAssign(l, r); };
const OperatorFn kMod = [](RValue* l, const RValue* r) { RValue::ModAssign(l, r); };

// Runs n rows in order. The operator writes its result over the left operand, so the type and text
// expectations both read lhs after the call. The expectations are non-fatal, which lets the later
// rows run after one has failed.
void OperatorCheck(const OperatorCase* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const OperatorCase& c = cases[i];
        // Puts the row's name into a failure message; the expectations below are shared by all
        // rows and would not tell which one failed.
        SCOPED_TRACE(c.name);
        // A recorder per row keeps an error of an earlier row out of this comparison. It is
        // declared before the operands, so it also outlives them.
        CErrorRecorder errors;
        CValueHolder lhs = c.lhs();
        CValueHolder rhs = c.rhs();
        c.op(lhs.Get(), rhs.Get());
        EXPECT_STREQ(RValue_TypeName(lhs.Get()), c.wantType);
        // Whole reals print without decimals and other finite ones with two, which is why the
        // tables want 3 but 7.90.
        EXPECT_EQ(Test_Print(lhs.Get()), c.wantText);
        EXPECT_EQ(errors.Text(), c.error);
    }
}
}  // namespace

// Checks how the kind on the left steers +=. A string there accepts another string but refuses a
// number and keeps its text, while a number there accepts a string that parses: 1 + "2" is 3.
TEST(ValueOperators, Addition)
{
    // Two int32 values stay int32 and wrap, so INT_MAX + 1 is -2147483648. A real or int64 on the
    // right changes the kind of the result: 7 + 0.9 is the number 7.90, and 2^40 + 1 is the int64
    // 1099511627777. A bool stays a bool, so 0 + 2 prints as 1.
    const OperatorCase cases[] = {
        {"strings concatenate", kAdd, [] { return Test_Str("ab"); }, [] { return Test_Str("cd"); }, "string",
         "abcd", ""},
        {"string plus number", kAdd, [] { return Test_Str("ab"); }, [] { return Test_Real(1); }, "string",
         "ab", "unable to add a number to string"},
        {"number plus numeric string", kAdd, [] { return Test_Real(1); }, [] { return Test_Str("2"); },
         "number", "3", ""},
        {"int32 wraps", kAdd, [] { return Test_I32(INT_MAX); }, [] { return Test_I32(1); }, "int32",
         "-2147483648", ""},
        {"int32 plus real is real", kAdd, [] { return Test_I32(7); }, [] { return Test_Real(0.9); }, "number",
         "7.90", ""},
        {"int64 plus int32", kAdd, [] { return Test_I64(1LL << 40); }, [] { return Test_I32(1); }, "int64",
         "1099511627777", ""},
        {"bool stays bool", kAdd, [] { return Test_Bool(0); }, [] { return Test_Real(2); }, "bool", "1", ""},
        {"undefined", kAdd, [] { return Test_Undef(); }, [] { return Test_Real(1); }, "undefined",
         "undefined", "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
    };
    OperatorCheck(cases, std::size(cases));
}

// Unlike +=, the -= operator parses a string on its left, so "5" - 2 becomes the number 3. For *=
// a string may stand on the right only, where the number on the left is the repeat count.
TEST(ValueOperators, SubtractionAndMultiplication)
{
    // Both wraps follow 32-bit arithmetic: INT_MIN - 1 is 2147483647, and 65536 * 65536 is 2^32,
    // whose low 32 bits are 0. Repeat counts of 0 and -1 both give an empty string without an
    // error, but a count of INT_MAX is refused and leaves the int32 on the left as it was.
    const OperatorCase cases[] = {
        {"string minus number", kSub, [] { return Test_Str("5"); }, [] { return Test_Real(2); }, "number",
         "3", ""},
        {"int32 minus int32", kSub, [] { return Test_I32(INT_MIN); }, [] { return Test_I32(1); }, "int32",
         "2147483647", ""},
        {"undefined minus 1", kSub, [] { return Test_Undef(); }, [] { return Test_Real(1); }, "undefined",
         "undefined", "invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)"},
        {"3 times ab", kMul, [] { return Test_Real(3); }, [] { return Test_Str("ab"); }, "string", "ababab",
         ""},
        {"0 times ab", kMul, [] { return Test_Real(0); }, [] { return Test_Str("ab"); }, "string", "", ""},
        {"-1 times ab", kMul, [] { return Test_I32(-1); }, [] { return Test_Str("ab"); }, "string", "", ""},
        {"int32 times int64", kMul, [] { return Test_I32(-2); }, [] { return Test_I64(3); }, "int64", "-6",
         ""},
        {"int32 times int32 wraps", kMul, [] { return Test_I32(65536); }, [] { return Test_I32(65536); },
         "int32", "0", ""},
        {"int32 times real", kMul, [] { return Test_I32(3); }, [] { return Test_Real(0.5); }, "number",
         "1.50", ""},
        {"a huge repeat count is refused", kMul, [] { return Test_I32(INT_MAX); },
         [] { return Test_Str("ab"); }, "int32", "2147483647", "unable to repeat string: result too long"},
        {"string times number", kMul, [] { return Test_Str("ab"); }, [] { return Test_Real(2); }, "string",
         "ab", "invalid type for *= lhs=ab (type=1), rhs=2 (type=0)"},
    };
    OperatorCheck(cases, std::size(cases));
}

// A zero divisor is treated by kind. Integers report an error and keep the left value; a real
// divided by 0 becomes inf silently; a real mod 0 reports and becomes NaN.
TEST(ValueOperators, DivisionAndRemainder)
{
    // Integer division truncates toward zero, so -7 / 2 is -3, and the remainder takes the sign of
    // the left side, so -7 mod 3 is -1. The smallest integer by -1 has a quotient one too large
    // for its type; it must wrap to itself, with remainder 0. A null value prints as nothing,
    // hence the empty text after "lhs=" in the last row.
    const OperatorCase cases[] = {
        {"string divided by 2", kDiv, [] { return Test_Str("5"); }, [] { return Test_Real(2); }, "number",
         "2.50", ""},
        {"real by zero is infinite", kDiv, [] { return Test_Real(1); }, [] { return Test_Real(0); }, "number",
         "inf", ""},
        {"int32 truncates", kDiv, [] { return Test_I32(-7); }, [] { return Test_I32(2); }, "int32", "-3", ""},
        {"int32 by real", kDiv, [] { return Test_I32(7); }, [] { return Test_Real(2); }, "number", "3.50",
         ""},
        {"int32 by int64 widens", kDiv, [] { return Test_I32(-9); }, [] { return Test_I64(2); }, "int64",
         "-4", ""},
        {"INT32_MIN / -1 wraps", kDiv, [] { return Test_I32(INT_MIN); }, [] { return Test_I32(-1); }, "int32",
         "-2147483648", ""},
        {"INT64_MIN / -1 wraps", kDiv, [] { return Test_I64(INT64_MIN); }, [] { return Test_I64(-1); },
         "int64", "-9223372036854775808", ""},
        {"int32 by zero", kDiv, [] { return Test_I32(5); }, [] { return Test_I32(0); }, "int32", "5",
         "unable to divide by 0"},
        {"int64 by int32 zero", kDiv, [] { return Test_I64(5); }, [] { return Test_I32(0); }, "int64", "5",
         "unable to divide by 0"},
        {"real by ptr", kDiv, [] { return Test_Real(1); }, [] { return Test_Kind(VALUE_PTR); }, "number", "1",
         "invalid type for /= lhs=1 (type=0), rhs=(nil) (type=3)"},
        {"5.5 mod 0", kMod, [] { return Test_Real(5.5); }, [] { return Test_Real(0); }, "number", "NaN",
         "unable to mod by 0"},
        {"real remainder takes the left sign", kMod, [] { return Test_Real(-7); },
         [] { return Test_Real(3); }, "number", "-1", ""},
        {"INT32_MIN % -1 is 0", kMod, [] { return Test_I32(INT_MIN); }, [] { return Test_I32(-1); }, "int32",
         "0", ""},
        {"INT64_MIN % -1 is 0", kMod, [] { return Test_I64(INT64_MIN); }, [] { return Test_I32(-1); },
         "int64", "0", ""},
        {"int32 mod zero", kMod, [] { return Test_I32(5); }, [] { return Test_I32(0); }, "int32", "5",
         "unable to mod by 0"},
        {"int64 mod int64 zero", kMod, [] { return Test_I64(5); }, [] { return Test_I64(0); }, "int64", "5",
         "unable to mod by 0"},
        {"string mod", kMod, [] { return Test_Str("7"); }, [] { return Test_Real(4); }, "number", "3", ""},
        {"null", kMod, [] { return Test_Null(); }, [] { return Test_Real(4); }, "null", "",
         "invalid type for %= lhs= (type=12), rhs=4 (type=0)"},
    };
    OperatorCheck(cases, std::size(cases));
}

// Covers the overloads that take a plain C++ number or text on the right. The rhs factory is
// unused by these rows, so they fill it with an undefined value, and the real operand is the
// literal inside the lambda.
TEST(ValueOperators, ScalarRightOperands)
{
    // AddAssignReal cuts 0.9 to 0 before adding it to an int32, so 7 gives the number 7, whereas
    // the same sum with a real value on the right gives 7.90. For the or operators, 9 | 6 is
    // binary 1001 | 0110 = 15. An int32 keeps the low half of an int64 operand: 0x100000002 counts
    // as 2, and 1 | 2 is 3. An int of -1 widens to 64 set bits, so an int64 0 becomes -1.
    const OperatorCase cases[] = {
        {"int32 + real drops the fraction first",
         [](RValue* l, const RValue*) { RValue::AddAssignReal(l, 0.9); }, [] { return Test_I32(7); },
         [] { return Test_Undef(); }, "number", "7", ""},
        {"int32 + int stays int32", [](RValue* l, const RValue*) { RValue::AddAssignInt(l, 3); },
         [] { return Test_I32(7); }, [] { return Test_Undef(); }, "int32", "10", ""},
        {"string + int", [](RValue* l, const RValue*) { RValue::AddAssignInt(l, 3); },
         [] { return Test_Str("a"); }, [] { return Test_Undef(); }, "string", "a",
         "unable to add a number to string"},
        {"null + int", [](RValue* l, const RValue*) { RValue::AddAssignInt(l, 3); },
         [] { return Test_Null(); }, [] { return Test_Undef(); }, "null", "",
         "invalid type for += lhs= (type=12), rhs=3 (type=0)"},
        {"real + numeric text", [](RValue* l, const RValue*) { RValue::AddAssignText(l, "2.5"); },
         [] { return Test_Real(1); }, [] { return Test_Undef(); }, "number", "3.50", ""},
        {"string + text", [](RValue* l, const RValue*) { RValue::AddAssignText(l, "yz"); },
         [] { return Test_Str("x"); }, [] { return Test_Undef(); }, "string", "xyz", ""},
        {"array + text", [](RValue* l, const RValue*) { RValue::AddAssignText(l, "t"); },
         [] { return Test_Kind(VALUE_ARRAY); }, [] { return Test_Undef(); }, "array", "{ undefined }",
         "invalid type for += lhs={ undefined } (type=2), rhs=t (type=1)"},
        {"int32 | int", [](RValue* l, const RValue*) { RValue::OrAssignInt(l, 6); },
         [] { return Test_I32(9); }, [] { return Test_Undef(); }, "int32", "15", ""},
        {"real | int", [](RValue* l, const RValue*) { RValue::OrAssignInt(l, 1); },
         [] { return Test_Real(4.7); }, [] { return Test_Undef(); }, "number", "5", ""},
        {"int32 | int64 keeps the low bits",
         [](RValue* l, const RValue*) { RValue::OrAssignInt64(l, 0x100000002LL); },
         [] { return Test_I32(1); }, [] { return Test_Undef(); }, "int32", "3", ""},
        {"int64 | negative int sign-extends", [](RValue* l, const RValue*) { RValue::OrAssignInt(l, -1); },
         [] { return Test_I64(0); }, [] { return Test_Undef(); }, "int64", "-1", ""},
        {"undefined | int64", [](RValue* l, const RValue*) { RValue::OrAssignInt64(l, 5); },
         [] { return Test_Undef(); }, [] { return Test_Undef(); }, "undefined", "undefined",
         "invalid type for |= lhs=undefined (type=5), rhs=5 (type=10)"},
    };
    OperatorCheck(cases, std::size(cases));
}

// A post-increment has two results, the old value in a separate RValue and the new one in place,
// so the shared OperatorCheck does not fit.
TEST(ValueOperators, PostIncrement)
{
    struct Case
    {
        const char* name;
        std::function<CValueHolder()> make;
        const char* wantOld;
        const char* wantNew;
        const char* error;
    };
    // The old value of the string row still prints as "4" while the variable moves on to 5. An
    // undefined value is refused: both results print as undefined, and the report names it on both
    // sides of the operator.
    const Case cases[] = {
        {"real", [] { return Test_Real(1.5); }, "1.50", "2.50", ""},
        {"string becomes a real", [] { return Test_Str("4"); }, "4", "5", ""},
        {"int32 wraps", [] { return Test_I32(INT_MAX); }, "2147483647", "-2147483648", ""},
        {"undefined", [] { return Test_Undef(); }, "undefined", "undefined",
         "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorRecorder errors;
        CValueHolder v = c.make();
        RValue old;
        RValue::PostIncrement(v.Get(), &old);
        EXPECT_EQ(Test_Print(&old), c.wantOld);
        EXPECT_EQ(Test_Print(v.Get()), c.wantNew);
        EXPECT_EQ(errors.Text(), c.error);
        // A plain RValue is released by hand, unlike the CValueHolder v; after the string row it
        // may hold a string.
        RValue_Free(&old);
    }
}

// These operators write to a separate result and must leave both inputs alone. The operands are
// therefore built once and shared by the rows, and they are printed again at the end.
TEST(ValueOperators, ResultOperatorsLeaveTheOperands)
{
    struct Case
    {
        const char* name;
        // Each row receives both operands, but those with a literal in the lambda use just one of
        // them.
        std::function<void(RValue* result, const RValue* a, const RValue* b)> op;
        const char* wantType;
        const char* wantText;
    };
    CValueHolder a = Test_I32(7);
    CValueHolder b = Test_Real(2);
    // With a = 7 and b = 2, the result kind depends on the operator as well as the operands: value
    // + int keeps int32 (10), while value - int gives a number (6). Adding 0.5 to the int32 gives
    // 7, but subtracting it gives 6.50. Making the operators uniform would fail these rows.
    const Case cases[] = {
        {"add", [](RValue* r, const RValue* x, const RValue* y) { RValue_Add(r, x, y); }, "number", "9"},
        {"int + value", [](RValue* r, const RValue*, const RValue* y) { RValue_AddIntValue(r, 3, y); },
         "number", "5"},
        {"value + int keeps int32",
         [](RValue* r, const RValue* x, const RValue*) { RValue_AddValueInt(r, x, 3); }, "int32", "10"},
        {"int64 + value", [](RValue* r, const RValue* x, const RValue*) { RValue_AddInt64Value(r, 5, x); },
         "int64", "12"},
        {"value + real", [](RValue* r, const RValue* x, const RValue*) { RValue_AddValueReal(r, x, 0.5); },
         "number", "7"},
        {"value + float",
         [](RValue* r, const RValue*, const RValue* y) { RValue_AddValueFloat(r, y, 0.25f); }, "number",
         "2.25"},
        {"sub", [](RValue* r, const RValue* x, const RValue* y) { RValue_Sub(r, x, y); }, "number", "5"},
        {"value - int", [](RValue* r, const RValue* x, const RValue*) { RValue_SubValueInt(r, x, 1); },
         "number", "6"},
        {"int - value", [](RValue* r, const RValue* x, const RValue*) { RValue_SubIntValue(r, 1, x); },
         "number", "-6"},
        {"value - real", [](RValue* r, const RValue* x, const RValue*) { RValue_SubValueReal(r, x, 0.5); },
         "number", "6.50"},
        {"mul", [](RValue* r, const RValue* x, const RValue* y) { RValue_Mul(r, x, y); }, "number", "14"},
        {"value * int", [](RValue* r, const RValue* x, const RValue*) { RValue_MulValueInt(r, x, 2); },
         "number", "14"},
        {"int * value", [](RValue* r, const RValue* x, const RValue*) { RValue_MulIntValue(r, 2, x); },
         "number", "14"},
        {"value * real", [](RValue* r, const RValue* x, const RValue*) { RValue_MulValueReal(r, x, 0.5); },
         "number", "3.50"},
        {"div", [](RValue* r, const RValue* x, const RValue* y) { RValue_Div(r, x, y); }, "number", "3.50"},
        {"value / real", [](RValue* r, const RValue* x, const RValue*) { RValue_DivValueReal(r, x, 4); },
         "number", "1.75"},
        {"mod", [](RValue* r, const RValue* x, const RValue* y) { RValue_Mod(r, x, y); }, "number", "1"},
        {"value mod int", [](RValue* r, const RValue* x, const RValue*) { RValue_ModValueInt(r, x, 4); },
         "number", "3"},
    };
    // One recorder serves the whole loop because no row expects an error; it is checked after the
    // last one.
    CErrorRecorder errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new result for each row, so no value from an earlier operator is written over.
        RValue result;
        c.op(&result, a.Get(), b.Get());
        EXPECT_STREQ(RValue_TypeName(&result), c.wantType);
        EXPECT_EQ(Test_Print(&result), c.wantText);
        RValue_Free(&result);
    }
    // A row that changed an operand would show here, and could also spoil the sums of the rows
    // after it.
    EXPECT_EQ(Test_Print(a.Get()), "7");
    EXPECT_EQ(Test_Print(b.Get()), "2");
    EXPECT_TRUE(errors.Texts().empty()) << errors.Text();
}

// Checks concatenation of C strings, appending values to a text builder, and adding a string to
// itself.
TEST(ValueOperators, StringHelpers)
{
    // The joined text is a new allocation that the caller must release with VM_Free.
    char* joined = VM_StrConcat("ab", "cd");
    EXPECT_STREQ(joined, "abcd");
    VM_Free(joined);
    // Two null inputs give null rather than an empty string, so there is nothing to free.
    EXPECT_EQ(VM_StrConcat(nullptr, nullptr), nullptr);
    // A single null input counts as empty, and the result is still an allocation of its own to be
    // freed.
    char* one = VM_StrConcat(nullptr, "x");
    EXPECT_STREQ(one, "x");
    VM_Free(one);

    CErrorRecorder errors;
    TTextBuilder builder;
    // The temporary holder lives until the end of the full expression, so the pointer from Get()
    // stays valid for the call but must not be kept.
    TextBuilder_AppendValue(&builder, Test_Real(2.5).Get());
    TextBuilder_AppendValue(&builder, Test_Undef().Get());
    TextBuilder_AppendValue(&builder, Test_Str("!").Get());
    // The undefined value adds no characters and only reports, and the builder goes on to take the
    // "!" after it.
    EXPECT_STREQ(builder.m_data, "2.50!");
    EXPECT_EQ(errors.Text(), "unable to add undefined to a string");
    TextBuilder_Free(&builder);

    // A self-concatenation reads its text before the old record goes.
    CValueHolder s = Test_Str("ha");
    // Both arguments are the same object, so the write to the left side also replaces the right
    // one.
    RValue::AddAssign(s.Get(), s.Get());
    EXPECT_EQ(Test_Print(s.Get()), "haha");
}
