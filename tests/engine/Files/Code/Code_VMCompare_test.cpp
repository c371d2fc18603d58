/*
 * Checks how the VM compares two operands, converts one type to another and reads typed stack
 * items as values. Comparisons go through VMCompareTest_Set, which runs DoSet on operands the
 * caller has pushed, left first, and pops the resulting bool. Conversions run DoConv with the
 * source type first in the word and the target second, and compare either the popped result or the
 * recorded messages. Two tests change state shared by the whole process, the maths epsilon and the
 * numeric locale, and put it back before they end.
 */
#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Record.h"
#include "Files/Function/Function_Math.h"
#include "support/Test_VMStack.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kVMCompareTest_D = VM_TYPE_DOUBLE, kVMCompareTest_F = VM_TYPE_FLOAT,
              kVMCompareTest_I = VM_TYPE_INT, kVMCompareTest_L = VM_TYPE_LONG,
              kVMCompareTest_B = VM_TYPE_BOOL, kVMCompareTest_V = VM_TYPE_VARIABLE,
              kVMCompareTest_S = VM_TYPE_STRING;

// set of L and R (pushed by the callers) with the kind: the bool it leaves.
int32_t VMCompareTest_Set(CTestVMStack& s, int left, int right, int kind)
{
    // The types go into the word right before left, the reverse of the pushes. Kind 3 leaves 1 for
    // equal operands and kind 4 leaves 1 for unequal ones.
    s.Run(DoSet, Test_VMWord(21, right, left, kind));
    return s.PopI();
}

// The address belongs to no object, so the value is fit for comparing only and must not be
// followed. Addresses above 32 bits need a 64-bit uintptr_t.
CValueHolder VMCompareTest_Pointer(uintptr_t address)
{
    CValueHolder v = Test_Kind(VALUE_PTR);
    v.Get()->m_ptr = reinterpret_cast<void*>(address);
    return v;
}
}  // namespace

TEST(VMCompare, AValueOfAMalformedKindIsReportedWithItsSide)
{
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and the braced list could not be deduced.
    for (const auto& make : {+[] { return Test_Null(); }, +[] { return Test_Unset(); }})
        for (const bool right : {true, false}) {
            const CValueHolder value = make();
            const uint32_t word = right ? Test_VMWord(21, kVMCompareTest_V, kVMCompareTest_D, 3)
                                        : Test_VMWord(21, kVMCompareTest_D, kVMCompareTest_V, 3);
            EXPECT_EQ(Test_VMErrorsOf(DoSet, word,
                                      [&](CTestVMStack& s) {
                                          // The double is the sound operand: below the malformed
                                          // value when that is on the right, above it when it is
                                          // on the left.
                                          if (right) s.D(1);
                                          s.V(*value.Get());
                                          if (!right) s.D(1);
                                      }),
                      right ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable");
        }
}

TEST(VMCompare, AStringThatDoesNotParseIsSilentlyUnequalAndReportedWhenOrdered)
{
    struct TCase
    {
        int number;  // the declared type of the number on the left
        int kind;
        int32_t want;
        const char* message;
    };
    // The number's type decides what the text is parsed as: float for double and float, int64 for
    // int and long, bool for bool. After a failed parse the ordered rows come out as if the number
    // were the greater: kinds 1 and 2 give 0, kinds 5 and 6 give 1.
    const TCase cases[] = {
        {kVMCompareTest_D, 3, 0, ""},
        {kVMCompareTest_D, 4, 1, ""},
        {kVMCompareTest_D, 1, 0, "unable to convert string \"abc\" to float"},
        {kVMCompareTest_F, 6, 1, "unable to convert string \"abc\" to float"},
        {kVMCompareTest_I, 6, 1, "unable to convert string \"abc\" to int64"},
        {kVMCompareTest_L, 2, 0, "unable to convert string \"abc\" to int64"},
        {kVMCompareTest_B, 5, 1, "unable to convert string \"abc\" to bool"},
        {kVMCompareTest_B, 3, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " kind " + std::to_string(c.kind));
        // The recorder has to exist before the handler runs in order to catch its message.
        CErrorRecorder errors;
        CTestVMStack s;
        switch (c.number) {
            case VM_TYPE_DOUBLE:
                s.D(5);
                break;
            case VM_TYPE_FLOAT:
                s.F(5);
                break;
            case VM_TYPE_LONG:
                s.L(5);
                break;
            default:
                s.I(5);  // a bool word of 5 is true
                break;
        }
        s.S("abc");
        EXPECT_EQ(VMCompareTest_Set(s, c.number, kVMCompareTest_S, c.kind), c.want);
        // A failed parse in a comparison still leaves a result, and the frame carries on even when
        // a message is reported.
        EXPECT_FALSE(s.frame.m_aborted);
        EXPECT_EQ(errors.Text(), c.message);
    }
}

TEST(VMCompare, EqualityOfRealsFollowsTheEpsilonTheMathsBuiltInsSet)
{
    // The epsilon is shared with the maths built-ins, so leaving 0.5 behind would change real
    // comparisons in later tests.
    const double saved = Math_GetEpsilon();
    CTestVMStack s;
    for (const double epsilon : {0.00001, 0.5}) {
        Math_SetEpsilon(epsilon);
        s.D(1);
        s.D(1.4);
        // 1 and 1.4 lie 0.4 apart: equal within 0.5, different within 0.00001.
        EXPECT_EQ(VMCompareTest_Set(s, kVMCompareTest_D, kVMCompareTest_D, 3), epsilon == 0.5 ? 1 : 0);
        s.V(*Test_Real(1).Get());
        s.V(*Test_Real(1.4).Get());
        // Kind 1 orders by the same epsilon: 1 comes before 1.4 under 0.00001, but under 0.5 the
        // two are equal and the result is 0.
        EXPECT_EQ(VMCompareTest_Set(s, kVMCompareTest_V, kVMCompareTest_V, 1), epsilon == 0.5 ? 0 : 1);
    }
    Math_SetEpsilon(saved);
}

TEST(VMCompare, IntegersAndReferencesCompareExactly)
{
    CTestVMStack s;
    // The difference of the extremes does not fit an int64.
    s.L(INT64_MIN);
    s.L(INT64_MAX);
    // Subtracting in 64 bits would wrap, as INT64_MIN - INT64_MAX comes out as 1, and put the
    // smaller number last.
    EXPECT_EQ(VMCompareTest_Set(s, kVMCompareTest_L, kVMCompareTest_L, 1), 1);
    s.L(INT64_MAX);
    s.I(-1);
    // The int operand is widened with its sign, so -1 stays below INT64_MAX.
    EXPECT_EQ(VMCompareTest_Set(s, kVMCompareTest_L, kVMCompareTest_I, 6), 1);
    // Two pointers that share their low 32 bits are still two pointers.
    const CValueHolder low = VMCompareTest_Pointer(0x5), high = VMCompareTest_Pointer(0x100000005);
    s.V(*low.Get());
    s.V(*high.Get());
    // Both addresses have 5 in their low half, so a comparison cut to 32 bits would call them
    // equal.
    EXPECT_EQ(VMCompareTest_Set(s, kVMCompareTest_V, kVMCompareTest_V, 3), 0);
    s.V(*high.Get());
    s.V(*VMCompareTest_Pointer(0x100000005).Get());
    // Two separate values with the same full address are equal: the address counts, not the
    // holder.
    EXPECT_EQ(VMCompareTest_Set(s, kVMCompareTest_V, kVMCompareTest_V, 3), 1);
    EXPECT_EQ(s.Used(), 0u);
}

TEST(VMConv, ValueKindsThatDoNotConvertAreReported)
{
    struct TCase
    {
        CValueHolder (*make)();
        int target;
        const char* want;
    };
    // The message follows the kind of the value rather than the target: an array is refused in the
    // same words for an int and for a variable target, and null reads like undefined.
    const TCase cases[] = {
        {[] { return Test_Unset(); }, kVMCompareTest_D, "DoConv :1: Could not find variable"},
        {[] { return Test_Array({{Test_Real(1)}}); }, kVMCompareTest_I, "DoConv :1: illegal array use"},
        {[] { return Test_Kind(VALUE_PTR); }, kVMCompareTest_S, "DoConv :1: illegal pointer use"},
        {[] { return Test_Undef(); }, kVMCompareTest_D, "DoConv :1: illegal undefined/null use"},
        {[] { return Test_Null(); }, kVMCompareTest_L, "DoConv :1: illegal undefined/null use"},
        {[] { return Test_Kind(VALUE_ITERATOR); }, kVMCompareTest_F, "DoConv :1: Malformed variable"},
        {[] { return Test_Array({{Test_Real(1)}}); }, kVMCompareTest_V, "DoConv :1: illegal array use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        const CValueHolder value = c.make();
        EXPECT_EQ(Test_VMErrorsOf(DoConv, Test_VMWord(7, kVMCompareTest_V, c.target),
                                  [&](CTestVMStack& s) { s.V(*value.Get()); }),
                  c.want);
    }
    // A pair outside the table.
    EXPECT_EQ(Test_VMErrorsOf(DoConv, Test_VMWord(7, kVMCompareTest_D, 9), [](CTestVMStack& s) { s.D(1); }),
              "DoConv :: Execution Error");
    // Undefined and null are false for a bool target, without a message.
    for (const auto& make : {+[] { return Test_Undef(); }, +[] { return Test_Null(); }}) {
        CErrorRecorder errors;
        CTestVMStack s;
        s.V(*make().Get());
        s.Run(DoConv, Test_VMWord(7, kVMCompareTest_V, kVMCompareTest_B));
        // The bool is popped as an int word, and the empty error text shows that this target
        // accepts both kinds.
        EXPECT_EQ(s.PopI(), 0);
        EXPECT_EQ(errors.Text(), "");
    }
}

TEST(VMConv, TheFastIntToValueFormIsChosenForTypedConvOnlyAndGivesWhatConvGives)
{
    // Three instructions without operand words, so m_handlers has one entry for each. The second
    // differs from the first only in the last argument and the third only in its source type;
    // either difference is enough to keep DoConv.
    const uint32_t words[] = {Test_VMWord(7, kVMCompareTest_I, kVMCompareTest_V),
                              Test_VMWord(7, kVMCompareTest_I, kVMCompareTest_V, 1),
                              Test_VMWord(7, kVMCompareTest_L, kVMCompareTest_V)};
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words, sizeof words);
    VMBuffer buffer(bytes.data(), int32_t(bytes.size()), true);
    buffer.BuildHandlerTable();
    EXPECT_EQ(buffer.m_handlers[0], DoConvIntToValueFast);
    EXPECT_EQ(buffer.m_handlers[1], DoConv);
    EXPECT_EQ(buffer.m_handlers[2], DoConv);
    // A double holds each int32 exactly, so the comparison needs no tolerance even at the
    // extremes.
    for (const int32_t x : {7, 0, INT32_MIN, INT32_MAX}) {
        CTestVMStack s;
        // Both handlers run the same word on the same input, so a change to one that alters the
        // kind or the number fails here.
        for (const VMHandler h : {DoConv, DoConvIntToValueFast}) {
            s.I(x);
            s.Run(h, words[0]);
            const CValueHolder v = s.PopV();
            EXPECT_EQ(v.Get()->Kind(), VALUE_REAL);
            EXPECT_EQ(v.Get()->m_real, double(x));
        }
    }
}

TEST(VMConv, NumbersAndTextsConvertWithThePointWhateverTheProcessLocale)
{
    // Copied into a string because the text setlocale returns may be overwritten by the next call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    CTestVMStack s;
    s.D(2.5);
    s.Run(DoConv, Test_VMWord(7, kVMCompareTest_D, kVMCompareTest_S));
    const std::string text = s.PopS();
    s.S("1.25");
    // Under a locale with a decimal comma, a parser that followed it would stop at the point and
    // read "1.25" as 1.
    s.Run(DoConv, Test_VMWord(7, kVMCompareTest_S, kVMCompareTest_D));
    const double parsed = s.PopD();
    s.S("0.75");
    s.D(0.75);
    const int32_t equal = VMCompareTest_Set(s, kVMCompareTest_S, kVMCompareTest_D, 3);
    // The results wait in locals until the locale is restored, so the checks and their output run
    // under the saved one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "2.5");
    EXPECT_EQ(parsed, 1.25);
    EXPECT_EQ(equal, 1);
}

TEST(VMOperand, ReadTypedGivesEachStackTypeAsAValue)
{
    CTestVMStack s;
    // Pushed in the reverse order of rows, so that the double is on top and reading upwards from
    // Sp meets the types in table order.
    s.S("t");
    s.B(1);
    s.L(INT64_MIN);
    s.I(-7);
    s.F(1.5f);
    s.D(2.5);
    uint8_t* at = s.Sp();
    uint8_t* const end = s.Sp() + s.Used();
    struct TRow
    {
        int type;
        uint32_t kind;
    };
    const TRow rows[] = {{kVMCompareTest_D, VALUE_REAL},  {kVMCompareTest_F, VALUE_REAL},
                         {kVMCompareTest_I, VALUE_INT32}, {kVMCompareTest_L, VALUE_INT64},
                         {kVMCompareTest_B, VALUE_BOOL},  {kVMCompareTest_S, VALUE_STRING}};
    std::vector<CValueHolder> values;
    for (const auto& r : rows) {
        RValue v;
        // The returned pointer is where the next item starts, so a wrong size for one type would
        // spoil the items read after it.
        at = RValue_ReadTyped(&v, r.type, at);
        values.push_back(CValueHolder::Adopt(v));
        EXPECT_EQ(values.back().Get()->Kind(), r.kind) << r.type;
    }
    EXPECT_EQ(values[0].Get()->m_real, 2.5);
    EXPECT_EQ(values[1].Get()->m_real, 1.5);
    EXPECT_EQ(values[2].Get()->m_i32, -7);
    EXPECT_EQ(values[3].Get()->m_i64, INT64_MIN);
    // A bool keeps its number in m_real, unlike int and long, which have fields of their own.
    EXPECT_EQ(values[4].Get()->m_real, 1);
    EXPECT_EQ(Test_Print(values[5].Get()), "t");
    // Meeting the end exactly shows that the sizes of the six items add up to what was pushed.
    EXPECT_EQ(at, end);
    // Types without stack bytes read as undefined and move nothing.
    RValue none;
    EXPECT_EQ(RValue_ReadTyped(&none, VM_TYPE_IMMEDIATE, at), at);
    EXPECT_EQ(none.Kind(), VALUE_UNDEFINED);
}
