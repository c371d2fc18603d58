/*
 * Drives the arithmetic instruction handlers of the virtual machine directly. A test pushes the
 * left operand, then the right, and runs a handler with an instruction word that holds the
 * operation's index and the declared types of both sides. It then pops the result with the call
 * that matches its type, or compares the reported errors. The tests cover refused kinds, type
 * pairs without an entry, zero divisors, wrapping, the release of string operands and strings that
 * do not parse.
 */
#include "Files/Code/Code_VM.h"

#include "support/Test_VMStack.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
constexpr int kVMArithTest_D = VM_TYPE_DOUBLE, kVMArithTest_F = VM_TYPE_FLOAT, kVMArithTest_I = VM_TYPE_INT,
              kVMArithTest_L = VM_TYPE_LONG, kVMArithTest_B = VM_TYPE_BOOL, kVMArithTest_V = VM_TYPE_VARIABLE,
              kVMArithTest_S = VM_TYPE_STRING;

// Ties a handler to the index its instruction word carries and to the name from which the expected
// error text is built.
struct TVMArithTest_Op
{
    const char* name;
    VMHandler handler;
    int index;
};
const TVMArithTest_Op kVMArithTest_Ops[] = {{"mul", DoMul, 8},  {"div", DoDiv, 9},  {"rem", DoRem, 10},
                                            {"mod", DoMod, 11}, {"add", DoAdd, 12}, {"sub", DoSub, 13}};

// A value of each kind the typed form does not compute with, and the text it is reported with.
struct TVMArithTest_Bad
{
    const char* text;
    CValueHolder (*make)();
};
// The values are built by functions because a test needs a new one for each run. Null and unset
// share one text.
const TVMArithTest_Bad kVMArithTest_Bad[] = {
    {"illegal array use", [] { return Test_Array({{Test_Real(1)}}); }},
    {"illegal pointer use", [] { return Test_Kind(VALUE_PTR); }},
    {"undefined value", [] { return Test_Undef(); }},
    {"Malformed variable", [] { return Test_Null(); }},
    {"Malformed variable", [] { return Test_Unset(); }},
};
}  // namespace

// Runs six operations with five refused values on either side, 60 runs in all, with the real 2 as
// the other operand.
TEST(VMArith, AValueOfAKindNotComputedWithIsReportedWithItsSide)
{
    for (const auto& op : kVMArithTest_Ops)
        for (const auto& bad : kVMArithTest_Bad)
            for (const bool right : {true, false}) {
                std::string want;
                if (op.index == 8) {
                    // mul names no instruction, and an array on its left counts as malformed.
                    const std::string text = bad.text;
                    // For mul, a pointer or undefined value keeps its own text on both sides,
                    // while an array does so on the right only.
                    want = text == "Malformed variable" || (!right && text == "illegal array use")
                               ? "Variable is malformed"
                               : text;
                } else {
                    std::string name = op.name;
                    name[0] = char(name[0] - 'a' + 'A');
                    // The number in the text tells the side: 1 is the right operand and 2 the
                    // left. An array on the right of add gives "DoAdd :1: illegal array use".
                    want = "Do" + name + (right ? " :1: " : " :2: ") + bad.text;
                }
                SCOPED_TRACE(want);
                const CValueHolder value = bad.make();
                // Test_VMWord takes the right type before the left, the reverse of the order in
                // which the operands are pushed.
                const uint32_t word = right ? Test_VMWord(op.index, kVMArithTest_V, kVMArithTest_D)
                                            : Test_VMWord(op.index, kVMArithTest_D, kVMArithTest_V);
                EXPECT_EQ(Test_VMErrorsOf(op.handler, word,
                                          [&](CTestVMStack& s) {
                                              // The left operand goes on the stack first, so the 2
                                              // is pushed before a refused right value and after a
                                              // refused left one.
                                              if (right) s.D(2);
                                              s.V(*value.Get());
                                              if (!right) s.D(2);
                                          }),
                          want);
            }
}

// Separates two failures: a declared type pair the handler has no entry for, and a pair it does
// handle whose string then fails to parse.
TEST(VMArith, PairsWithoutAnEntryAndStringsThatDoNotParseReportTheirTexts)
{
    struct TCase
    {
        VMHandler handler;
        int index, left, right;  // declared types; strings push "x", numbers 2
        const char* want;
    };
    // A failed parse reports first and the handler's own error follows; the recorder's text joins
    // the two with " | ".
    const std::string parse = "unable to convert string \"x\" to float | ";
    const TCase cases[] = {
        {DoMul, 8, kVMArithTest_S, kVMArithTest_D, "DoMul :: Execution Error"},
        {DoMul, 8, kVMArithTest_L, kVMArithTest_S, "DoMul :: Execution Error"},
        {DoMul, 8, kVMArithTest_F, kVMArithTest_D, "DoMul :: Execution Error"},
        {DoAdd, 12, kVMArithTest_S, kVMArithTest_D, "DoAdd :: Execution Error"},
        {DoAdd, 12, kVMArithTest_B, kVMArithTest_B, "DoAdd :: Execution Error"},
        {DoSub, 13, kVMArithTest_B, kVMArithTest_D, "DoSub:: Execution Error"},
        {DoDiv, 9, kVMArithTest_F, kVMArithTest_I, "DoDiv :: Execution Error"},
        {DoRem, 10, kVMArithTest_D, kVMArithTest_B, "DoRem :: Execution Error"},
        {DoMod, 11, kVMArithTest_B, kVMArithTest_I, "DoMod :: Execution Error"},
        {DoSub, 13, kVMArithTest_S, kVMArithTest_D,
         "DoSub :: Execution Engine - Cannot operate on string type"},
        {DoMod, 11, kVMArithTest_D, kVMArithTest_S,
         "DoMod :: Execution Engine - Cannot operate on string type"},
        // div and rem name the right side for a string value there only.
        {DoDiv, 9, kVMArithTest_D, kVMArithTest_V,
         "DoDiv :1: Execution Engine - Cannot operate on string type"},
        {DoDiv, 9, kVMArithTest_D, kVMArithTest_S,
         "DoDiv :: Execution Engine - Cannot operate on string type"},
        {DoDiv, 9, kVMArithTest_V, kVMArithTest_D,
         "DoDiv :: Execution Engine - Cannot operate on string type"},
        {DoRem, 10, kVMArithTest_I, kVMArithTest_V,
         "DoRem :1: Execution Engine - Cannot operate on string type"},
        {DoRem, 10, kVMArithTest_V, kVMArithTest_I,
         "DoRem :: Execution Engine - Cannot operate on string type"},
    };
    const CValueHolder text = Test_Str("x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // Pushes the operand that matches a declared type. Int and bool both take the default
        // branch and are pushed as an int.
        auto push = [&](CTestVMStack& s, int type) {
            switch (type) {
                case VM_TYPE_STRING:
                    s.S("x");
                    break;
                case VM_TYPE_VARIABLE:
                    s.V(*text.Get());
                    break;
                case VM_TYPE_FLOAT:
                    s.F(2);
                    break;
                case VM_TYPE_DOUBLE:
                    s.D(2);
                    break;
                case VM_TYPE_LONG:
                    s.L(2);
                    break;
                default:
                    s.I(2);
                    break;
            }
        };
        // Rows whose text speaks of the string type tried to parse "x", so the parse report is put
        // in front. The "Execution Error" rows fail before any parsing and have one report, even
        // with a string operand.
        const bool parses = std::string(c.want).find("string type") != std::string::npos;
        EXPECT_EQ(Test_VMErrorsOf(c.handler, Test_VMWord(c.index, c.right, c.left),
                                  [&](CTestVMStack& s) {
                                      push(s, c.left);
                                      push(s, c.right);
                                  }),
                  (parses ? parse : std::string()) + c.want);
    }
}

// Integers fail on a divisor of exactly 0, but reals have a lower limit: rem refuses 0.99 and
// -0.5, and mod refuses 9e-11.
TEST(VMArith, IntegerDivisorsOfZeroAndRealsBelowTheirLimitsFailWithoutAResult)
{
    struct TCase
    {
        VMHandler handler;
        int index;
        // Doubles serve both sorts of row; the integer rows cast them back to int32 before
        // pushing.
        double left, right;  // both reals unless integer
        bool integer;
        const char* want;
    };
    const TCase cases[] = {
        {DoDiv, 9, 7, 0, true, "DoDiv :: Divide by zero"},
        {DoRem, 10, 7, 0, true, "DoRem :: Divide by zero"},
        {DoMod, 11, 7, 0, true, "DoMod :: Divide by zero"},
        {DoRem, 10, 7, 0.99, false, "DoRem :: Divide by zero"},
        {DoRem, 10, 7, -0.5, false, "DoRem :: Divide by zero"},
        {DoMod, 11, 7, 9e-11, false, "DoMod :: Divide by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " by " + std::to_string(c.right));
        const int t = c.integer ? kVMArithTest_I : kVMArithTest_D;
        EXPECT_EQ(Test_VMErrorsOf(c.handler, Test_VMWord(c.index, t, t),
                                  [&](CTestVMStack& s) {
                                      if (c.integer) {
                                          s.I(int32_t(c.left));
                                          s.I(int32_t(c.right));
                                      } else {
                                          s.D(c.left);
                                          s.D(c.right);
                                      }
                                  }),
                  c.want);
    }
    // Just above the limits the quotient and remainder are computed.
    CErrorRecorder errors;
    CTestVMStack s;
    s.D(7);
    s.D(1);
    s.Run(DoRem, Test_VMWord(10, kVMArithTest_D, kVMArithTest_D));
    // DoRem leaves the quotient: 7 by 1 is 7, where a remainder would be 0.
    EXPECT_EQ(s.PopD(), 7);
    s.D(5);
    s.D(1e-10);
    s.Run(DoMod, Test_VMWord(11, kVMArithTest_D, kVMArithTest_D));
    EXPECT_FALSE(s.frame.m_aborted);
    // The remainder of 5 by 1e-10 is smaller than the divisor but need not be exactly 0, because
    // 1e-10 has no exact binary form.
    EXPECT_NEAR(s.PopD(), 0, 1e-10);
    EXPECT_EQ(errors.Text(), "");
}

// The true quotient of INT32_MIN by -1 is 2147483648, one above the int32 range. Dividing directly
// would be undefined in C++, so the handlers must treat -1 apart: the quotient wraps to the
// smallest integer and the remainder is 0.
TEST(VMArith, TheSmallestIntegersByMinusOneWrapInsteadOfTrapping)
{
    CTestVMStack s;
    s.I(INT32_MIN);
    s.I(-1);
    s.Run(DoDiv, Test_VMWord(9, kVMArithTest_I, kVMArithTest_I));
    EXPECT_EQ(s.PopI(), INT32_MIN);
    s.I(INT32_MIN);
    s.I(-1);
    s.Run(DoMod, Test_VMWord(11, kVMArithTest_I, kVMArithTest_I));
    EXPECT_EQ(s.PopI(), 0);
    s.L(INT64_MIN);
    s.I(-1);
    // The left side is declared long and the right one int, so the result is a long and has to be
    // popped with PopL.
    s.Run(DoRem, Test_VMWord(10, kVMArithTest_I, kVMArithTest_L));
    EXPECT_EQ(s.PopL(), INT64_MIN);
    s.L(INT64_MIN);
    s.L(-1);
    s.Run(DoMod, Test_VMWord(11, kVMArithTest_L, kVMArithTest_L));
    EXPECT_EQ(s.PopL(), 0);
    // Four results were pushed and popped, so any bytes still in use would mean a handler left an
    // operand behind.
    EXPECT_EQ(s.Used(), 0u);
}

TEST(VMArith, StringOperandsAreReleasedOnceRead)
{
    // Each case consumes the string s: only the test's own reference is left.
    struct TCase
    {
        const char* name;
        VMHandler handler;
        int index, left, right;
    };
    const TCase cases[] = {
        {"add (s,s)", DoAdd, 12, kVMArithTest_S, kVMArithTest_S},
        {"mul (i,s)", DoMul, 8, kVMArithTest_I, kVMArithTest_S},
        {"sub (s,d)", DoSub, 13, kVMArithTest_S, kVMArithTest_D},
        {"add (d,s)", DoAdd, 12, kVMArithTest_D, kVMArithTest_S},
        {"div (d,s)", DoDiv, 9, kVMArithTest_D, kVMArithTest_S},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefString* text = RefString::CreateFromText("3");
        // Counted after the test's own string is made, so that string is part of the number to
        // return to.
        const int32_t handles = VM_StringHandlesInUse();
        {
            // The inner scope destroys the stack before the counts are compared, so it cannot hold
            // a reference by then.
            CTestVMStack s;
            // Left before right. In the (s,s) row the same record is pushed twice, and both
            // references must be given up.
            for (const int t : {c.left, c.right}) {
                if (t == VM_TYPE_STRING)
                    s.SRef(text);
                else if (t == VM_TYPE_INT)
                    s.I(2);
                else
                    s.D(2);
            }
            s.Run(c.handler, Test_VMWord(c.index, c.right, c.left));
            EXPECT_FALSE(s.frame.m_aborted);
            // These two rows leave a string: "3" + "3" and 2 * "3" are both "33". It is popped so
            // that its own handle is gone before the count; the other rows leave numbers.
            if (c.index == 8 || (c.index == 12 && c.left == VM_TYPE_STRING)) EXPECT_EQ(s.PopS(), "33");
        }
        EXPECT_EQ(VM_StringHandlesInUse(), handles);
        EXPECT_EQ(text->m_count.load(), 1);
        RefString::Release(text);
    }
}

TEST(VMArith, RepeatingAStringPastTheLengthLimitReportsAndLeavesTheEmptyString)
{
    CErrorRecorder errors;
    CTestVMStack s;
    // INT32_MAX copies of two characters would be 4294967294 characters, so the repeat is refused.
    // A result is still pushed, which keeps the stack balanced for the next instruction.
    s.I(INT32_MAX);
    s.S("ab");
    s.Run(DoMul, Test_VMWord(8, kVMArithTest_S, kVMArithTest_I));
    EXPECT_EQ(s.PopS(), "<null>");  // the null string: empty
    EXPECT_EQ(s.Used(), 0u);
    EXPECT_EQ(errors.Text(), "unable to repeat string: result too long");
}

// In add, a string that does not parse counts as 0 after one report and the handler goes on,
// whereas sub, div, rem and mod add an error of their own.
TEST(VMArith, ANumberPlusAStringThatDoesNotParseReportsAndAddsZero)
{
    CErrorRecorder errors;
    CTestVMStack s;
    s.D(1.5);
    s.S("x");
    s.Run(DoAdd, Test_VMWord(12, kVMArithTest_S, kVMArithTest_D));
    EXPECT_FALSE(s.frame.m_aborted);
    EXPECT_EQ(s.PopD(), 1.5);
    EXPECT_EQ(errors.Text(), "unable to convert string \"x\" to float");
    // Cleared so that the second check sees the int case alone. There the string is parsed as an
    // int64, as its text says, yet the result is popped as an int.
    errors.Clear();
    s.I(4);
    s.S("y");
    s.Run(DoAdd, Test_VMWord(12, kVMArithTest_S, kVMArithTest_I));
    EXPECT_EQ(s.PopI(), 4);
    EXPECT_EQ(errors.Text(), "unable to convert string \"y\" to int64");
}
