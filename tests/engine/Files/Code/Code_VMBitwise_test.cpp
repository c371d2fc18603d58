/*
 * Runs the VM's and, or, xor, shift, negate and not handlers one instruction at a time and checks
 * the value left on the stack or the error text reported. A case pushes its operands on a
 * CTestVMStack, left first and right last, then runs the handler with a word from Test_VMWord,
 * whose first type describes the right operand. The error cases go through Test_VMErrorsOf, which
 * takes the pushes as a callback and yields the messages as one string. Shifts are checked at and
 * beyond the operand width, and negation down to the bits of the double.
 */
#include "Files/Code/Code_VM.h"

#include "support/Test_VMStack.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {
constexpr int kVMBitwiseTest_D = VM_TYPE_DOUBLE, kVMBitwiseTest_F = VM_TYPE_FLOAT,
              kVMBitwiseTest_I = VM_TYPE_INT, kVMBitwiseTest_L = VM_TYPE_LONG,
              kVMBitwiseTest_B = VM_TYPE_BOOL, kVMBitwiseTest_V = VM_TYPE_VARIABLE,
              kVMBitwiseTest_S = VM_TYPE_STRING;
// Test_VMWord's last argument starts at bit 8 of the word, so 0x80, its bit 7, lands on bit 15.
constexpr int kVMBitwiseTest_Unsigned = 0x80;  // bit 15 of the word

// Comparing doubles with == would take 0.0 and -0.0 as equal and a NaN as unequal to itself;
// comparing their bits tells the zeros apart and lets a NaN be matched.
uint64_t VMBitwiseTest_Bits(double d)
{
    return std::bit_cast<uint64_t>(d);
}
}  // namespace

TEST(VMBitwise, AValueOfAKindNotComputedWithIsReportedWithItsSide)
{
    struct TOp
    {
        const char* name;
        VMHandler handler;
        int index;
        // Only the right-hand prefix differs between handlers, DoShl leaving out the number; the
        // left-hand one is " :2: " for the five of them.
        const char* rightPrefix;
    };
    const TOp ops[] = {{"DoAnd", DoAnd, 14, " :1: "},
                       {"DoOr", DoOr, 15, " :1: "},
                       {"DoXor", DoXor, 16, " :1: "},
                       {"DoShl", DoShl, 19, " :: "},
                       {"DoShr", DoShr, 20, " :1: "}};
    struct TBad
    {
        const char* text;
        // A plain function pointer is enough because the lambdas capture nothing; each pass of the
        // loop makes its own value.
        CValueHolder (*make)();
    };
    const TBad bad[] = {{"illegal array use", [] { return Test_Array({{Test_Real(1)}}); }},
                        {"illegal pointer use", [] { return Test_Kind(VALUE_PTR); }},
                        {"undefined value", [] { return Test_Undef(); }},
                        {"Malformed variable", [] { return Test_Null(); }}};
    for (const auto& op : ops)
        for (const auto& b : bad)
            for (const bool right : {true, false}) {
                // For DoShl and an undefined value this gives "DoShl :: undefined value" on the
                // right and "DoShl :2: undefined value" on the left.
                const std::string want = std::string(op.name) + (right ? op.rightPrefix : " :2: ") + b.text;
                SCOPED_TRACE(want);
                const CValueHolder value = b.make();
                // The variable type has to sit on the same side as the bad value: first in the
                // word when it is the right operand, second when it is the left.
                const uint32_t word = right ? Test_VMWord(op.index, kVMBitwiseTest_V, kVMBitwiseTest_I)
                                            : Test_VMWord(op.index, kVMBitwiseTest_I, kVMBitwiseTest_V);
                EXPECT_EQ(Test_VMErrorsOf(op.handler, word,
                                          [&](CTestVMStack& s) {
                                              // The int 2 goes below a bad right operand and above
                                              // a bad left one, since the item pushed last is the
                                              // right operand.
                                              if (right) s.I(2);
                                              s.V(*value.Get());
                                              if (!right) s.I(2);
                                          }),
                          want);
            }
    // neg names the item as the right; not reports every kind but arrays as malformed.
    for (const auto& b : bad) {
        const CValueHolder value = b.make();
        auto push = [&](CTestVMStack& s) { s.V(*value.Get()); };
        EXPECT_EQ(Test_VMErrorsOf(DoNeg, Test_VMWord(17, kVMBitwiseTest_V), push),
                  std::string("DoNeg :1: ") + b.text);
        // An undefined value or a pointer thus gives "DoNot :: Malformed variable", while an array
        // keeps its own text.
        const std::string notText =
            std::string(b.text) == "illegal array use" ? b.text : "Malformed variable";
        EXPECT_EQ(Test_VMErrorsOf(DoNot, Test_VMWord(18, kVMBitwiseTest_V), push), "DoNot :: " + notText);
    }
}

TEST(VMBitwise, PairsWithoutAnEntryAndStringsThatDoNotParseReportTheirTexts)
{
    struct TCase
    {
        VMHandler handler;
        int index, left, right;  // declared types; a string pushes "x", a number 2
        const char* want;
    };
    const TCase cases[] = {
        {DoXor, 16, kVMBitwiseTest_D, kVMBitwiseTest_B, "DoXor :: Execution Error"},
        {DoAnd, 14, kVMBitwiseTest_F, kVMBitwiseTest_D, "DoAnd :: Execution Error"},
        {DoOr, 15, kVMBitwiseTest_L, kVMBitwiseTest_B, "DoOr :: Execution Error"},
        {DoShl, 19, kVMBitwiseTest_B, kVMBitwiseTest_I, "DoShl :: Execution Error"},
        {DoShr, 20, kVMBitwiseTest_B, kVMBitwiseTest_B, "DoShr :: Execution Error"},
        {DoAnd, 14, kVMBitwiseTest_S, kVMBitwiseTest_D,
         "DoAnd :: Execution Engine - Cannot operate on string type"},
        {DoShl, 19, kVMBitwiseTest_D, kVMBitwiseTest_V,
         "DoShl :: Execution Engine - Cannot operate on string type"},
        {DoShr, 20, kVMBitwiseTest_V, kVMBitwiseTest_I,
         "DoShr :: Execution Engine - Cannot operate on string type"},
    };
    const CValueHolder text = Test_Str("x");
    // A bool operand takes the last branch and is pushed as an int word of 2. The variable case
    // pushes the string value held by text, so it reaches the same parse as a typed string.
    auto push = [&](CTestVMStack& s, int type) {
        if (type == VM_TYPE_STRING)
            s.S("x");
        else if (type == VM_TYPE_VARIABLE)
            s.V(*text.Get());
        else if (type == VM_TYPE_DOUBLE)
            s.D(2);
        else if (type == VM_TYPE_LONG)
            s.L(2);
        else if (type == VM_TYPE_FLOAT)
            s.F(2);
        else
            s.I(2);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // True for the rows in which "x" has to be read as a number. Those expect two messages,
        // the failed conversion first and the handler's own after " | "; the other rows fail on
        // the type pair alone.
        const bool parses = std::string(c.want).find("string type") != std::string::npos;
        EXPECT_EQ(Test_VMErrorsOf(c.handler, Test_VMWord(c.index, c.right, c.left),
                                  [&](CTestVMStack& s) {
                                      push(s, c.left);
                                      push(s, c.right);
                                  }),
                  std::string(parses ? "unable to convert string \"x\" to float | " : "") + c.want);
    }
    // neg and not have a single operand, so one type fills the word; typed strings and string
    // values must report alike.
    for (const int type : {kVMBitwiseTest_S, kVMBitwiseTest_V}) {
        EXPECT_EQ(Test_VMErrorsOf(DoNeg, Test_VMWord(17, type), [&](CTestVMStack& s) { push(s, type); }),
                  "unable to convert string \"x\" to float | DoNeg :: Execution Engine - Cannot operate on "
                  "string type");
        EXPECT_EQ(Test_VMErrorsOf(DoNot, Test_VMWord(18, type), [&](CTestVMStack& s) { push(s, type); }),
                  "unable to convert string \"x\" to float | DoNot :: Execution Engine - Cannot operate on "
                  "string type");
    }
}

TEST(VMBitwise, ShiftCountsBeyondTheWidthFollowTheirRules)
{
    struct TCase
    {
        int64_t left, count;
        bool wide, unsignedShift, right;
        int64_t want;
    };
    // Wide shifts use the low byte of the count: 256 becomes 0 and leaves 1, while 64 and 255 push
    // out every bit. Int shifts use the count modulo 32: 33 shifts by 1, so -8 becomes -4, and -1
    // shifts by 31. The unsigned rows expect the sign-filled result with its top bit cleared: -8
    // >> 100 shifts by 4, giving -1 and then INT32_MAX.
    const TCase cases[] = {
        {1, 64, true, false, false, 0},
        {1, 255, true, false, false, 0},
        {1, 256, true, false, false, 1},
        {1, -193, true, false, false, INT64_MIN},  // the low byte is 63
        {-8, 64, true, false, true, -1},
        {8, 200, true, false, true, 0},
        {-8, 64, true, true, true, INT64_MAX},
        {1, 32, false, false, false, 1},
        {1, -1, false, false, false, INT32_MIN},
        {-8, 33, false, false, true, -4},
        {-8, 100, false, true, true, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + (c.right ? " >> " : " << ") + std::to_string(c.count));
        CTestVMStack s;
        // Both operands share one type here, so the pushes, the word and the pop must all follow
        // wide.
        const int t = c.wide ? kVMBitwiseTest_L : kVMBitwiseTest_I;
        if (c.wide) {
            s.L(c.left);
            s.L(c.count);
        } else {
            s.I(int32_t(c.left));
            s.I(int32_t(c.count));
        }
        s.Run(c.right ? DoShr : DoShl,
              Test_VMWord(c.right ? 20 : 19, t, t, c.unsignedShift ? kVMBitwiseTest_Unsigned : 0));
        EXPECT_EQ(c.wide ? s.PopL() : s.PopI(), c.want);
    }
    // Real counts and operands out of every integer range truncate the x86 way, without
    // undefined behaviour.
    for (const double count : {1e300, -1e300, std::nan(""), 64.0, 1e10}) {
        CTestVMStack s;
        s.D(3);
        s.D(count);
        s.Run(DoShl, Test_VMWord(19, kVMBitwiseTest_D, kVMBitwiseTest_D));
        // 64 is the one count here whose low byte is not 0, and it shifts all of 3 out. 1e10 is
        // 0x2540BE400, so it shifts by 0 and leaves 3, as do the counts that no int64 can hold.
        EXPECT_EQ(s.PopD(), count == 64.0 ? 0.0 : 3.0) << count;  // INT64_MIN and 1e10 have a low byte of 0
    }
}

TEST(VMBitwise, NegationFlipsTheSignBitAndANaNInTheObjectFormBecomesTheAllOnesNaN)
{
    CTestVMStack s;
    s.D(0);
    s.Run(DoNeg, Test_VMWord(17, kVMBitwiseTest_D));
    // Computing 0 - x would give +0.0 here, which only the comparison of bits can tell from -0.0.
    EXPECT_EQ(VMBitwiseTest_Bits(s.PopD()), VMBitwiseTest_Bits(-0.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.D(nan);
    s.Run(DoNeg, Test_VMWord(17, kVMBitwiseTest_D));
    // Only bit 63 may change; the rest of the NaN has to come through untouched.
    EXPECT_EQ(VMBitwiseTest_Bits(s.PopD()), VMBitwiseTest_Bits(nan) ^ (1ull << 63));
    s.D(nan);
    // With 1 as the last argument the result is left as a value instead of a raw double, hence
    // PopV.
    s.Run(DoNeg, Test_VMWord(17, kVMBitwiseTest_D, 0, 1));
    const CValueHolder v = s.PopV();
    EXPECT_EQ(v.Get()->Kind(), VALUE_REAL);
    EXPECT_EQ(VMBitwiseTest_Bits(v.Get()->m_real), ~0ull);
    s.D(0);
    s.Run(DoNeg, Test_VMWord(17, kVMBitwiseTest_D, 0, 1));
    EXPECT_EQ(VMBitwiseTest_Bits(s.PopV().Get()->m_real), VMBitwiseTest_Bits(-0.0));
    // A bool value keeps its kind; a true bool word becomes -1.
    s.V(*Test_Bool(1).Get());
    s.Run(DoNeg, Test_VMWord(17, kVMBitwiseTest_V));
    const CValueHolder b = s.PopV();
    EXPECT_EQ(b.Get()->Kind(), VALUE_BOOL);
    // The negated bool is held in m_real as -1, not brought back to 0 or 1.
    EXPECT_EQ(b.Get()->m_real, -1);
    s.B(1);
    s.Run(DoNeg, Test_VMWord(17, kVMBitwiseTest_B));
    EXPECT_EQ(s.PopI(), -1);
    // The same stack served every step above, so a push or pop of the wrong size in any of them
    // could show up here.
    EXPECT_EQ(s.Used(), 0u);
}
