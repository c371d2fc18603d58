/*
 * Calls the array and conversion built-ins by name, and two array functions directly, then checks
 * three things: the returned value, the array's printed contents and the text of any error report.
 * Array built-ins write into the array the caller holds, so the tests print their own holder after
 * a call, while the direct setter detaches a shared array before writing. Flat indices are split
 * into rows of 32000, which explains the row and column pairs in the reports. A recorder made anew
 * for each test collects the reports.
 */
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Value.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
// The harness starts once for the whole suite, while the recorder lives only from SetUp to
// TearDown, so a report from one test cannot show up in the next. Errors() dereferences m_errors
// and can therefore be used only between those two.
class MathArray : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override { m_errors = std::make_unique<CErrorRecorder>(); }
    void TearDown() override { m_errors.reset(); }
    std::string Errors() const { return m_errors->Text(); }
    std::unique_ptr<CErrorRecorder> m_errors;
};

// Builds a one-row array by assigning to flat indices 0, 1, 2 and so on; the first assignment is
// what turns the new holder into an array. An empty list would return the holder as it was
// created.
CValueHolder MathArrayTest_Of(std::initializer_list<double> items)
{
    CValueHolder a;
    int32_t i = 0;
    for (double d : items) Variable_AssignWithIndex(a.Get(), Test_Real(d).Get(), i++);
    return a;
}
}  // namespace

TEST_F(MathArray, CreateFillsOrGrows)
{
    CValueHolder zeros = Test_CallBuiltin("array_create", {Test_Real(3)});
    EXPECT_EQ(Test_Print(zeros.Get()), "{ { 0,0,0 },  }");
    // Kept in a holder of its own so that its string can be compared and its references counted
    // afterwards.
    CValueHolder x = Test_Str("x");
    CValueHolder filled = Test_CallBuiltin("array_create", {Test_Real(2), x});
    ASSERT_EQ(filled.Get()->Kind(), VALUE_ARRAY);
    EXPECT_EQ(filled.Get()->m_arr->m_rows[0].m_items[1].m_str, x.Get()->m_str);  // one shared string
    // One reference from x and one from each of the two elements make three; the argument list's
    // own copy is gone once the call statement ends.
    EXPECT_EQ(x.Get()->m_str->m_count.load(), 3);
    // The flat index splits rows at 32000: a size past it leaves row 0 empty.
    CValueHolder wide = Test_CallBuiltin("array_create", {Test_Real(32001)});
    // The last flat index is 32000, which is row 1, column 0: two rows, with a single element in
    // the second.
    EXPECT_EQ(wide.Get()->m_arr->m_rowCount, 2);
    EXPECT_EQ(wide.Get()->m_arr->m_rows[0].m_length, 0);
    EXPECT_EQ(wide.Get()->m_arr->m_rows[1].m_length, 1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArray, CopyRanges)
{
    struct Case
    {
        const char* name;
        int32_t destIndex, srcIndex, length;
        const char* want;
    };
    // Each case starts from { 1,2,3,4 } and copies within that array. With destination 1, source 0
    // and length 3, a plain ascending loop would read back what it had just written and give
    // 1,1,1,1; the expected 1,1,2,3 needs the original values. With source 3 and length 3 only
    // index 3 exists, so 4 goes to index 0 and the other places keep 2 and 3.
    const Case withinOne[] = {
        {"towards higher indices", 1, 0, 3, "{ { 1,1,2,3 },  }"},
        {"towards lower indices keeps the source order", 0, 1, 3, "{ { 2,3,4,4 },  }"},
        {"past the end grows the row", 3, 0, 2, "{ { 1,2,3,1,2 },  }"},
        {"a missing source element is skipped", 0, 3, 3, "{ { 4,2,3,4 },  }"},
        {"zero length", 0, 1, 0, "{ { 1,2,3,4 },  }"},
    };
    for (const Case& c : withinOne) {
        SCOPED_TRACE(c.name);
        // Made again for each case, because the copy changes it.
        CValueHolder a = MathArrayTest_Of({1, 2, 3, 4});
        Test_CallBuiltin("array_copy",
                         {a, Test_Real(c.destIndex), a, Test_Real(c.srcIndex), Test_Real(c.length)});
        EXPECT_EQ(Test_Print(a.Get()), c.want);
    }
    CValueHolder d = MathArrayTest_Of({9});
    CValueHolder s = MathArrayTest_Of({1, 2, 3, 4});
    // Asks for source elements 2 to 6, of which only 3 and 4 exist. The destination grows from one
    // element to two, not to five.
    Test_CallBuiltin("array_copy", {d, Test_Real(0), s, Test_Real(2), Test_Real(5)});
    EXPECT_EQ(Test_Print(d.Get()), "{ { 3,4 },  }");
    EXPECT_EQ(Test_Print(s.Get()), "{ { 1,2,3,4 },  }");
    EXPECT_EQ(Errors(), "");
    // Arguments are counted from 0 in the reports, so argument 2 is the number passed where the
    // source array belongs.
    Test_CallBuiltin("array_copy", {d, Test_Real(0), Test_Real(1), Test_Real(0), Test_Real(1)});
    EXPECT_EQ(Errors(), "array_copy :: argument 2 is not an array");
    // Reports add up in the recorder, so the earlier one has to go before the next exact
    // comparison.
    m_errors->Clear();
    Test_CallBuiltin("array_copy", {d, Test_Real(0), s});
    EXPECT_EQ(Errors(), "array_copy :: takes 5 arguments");
}

// A difference of 0.000001 still counts as equal and one of 0.001 does not. Row lengths and the
// number of rows must match too.
TEST_F(MathArray, EqualsUsesTheMathsEpsilon)
{
    CValueHolder r =
        Test_CallBuiltin("array_equals", {MathArrayTest_Of({1, 2}), MathArrayTest_Of({1, 2.000001})});
    // The kind is boolean, but the truth value itself is kept in m_real.
    EXPECT_EQ(r.Get()->m_kind, VALUE_BOOL);
    EXPECT_EQ(r.Get()->m_real, 1.0);
    r = Test_CallBuiltin("array_equals", {MathArrayTest_Of({1, 2}), MathArrayTest_Of({1, 2.001})});
    EXPECT_EQ(r.Get()->m_real, 0.0);
    r = Test_CallBuiltin("array_equals", {MathArrayTest_Of({1}), MathArrayTest_Of({1, 2})});
    EXPECT_EQ(r.Get()->m_real, 0.0);
    CValueHolder twoRows = Test_Array({{Test_Real(1)}, {Test_Str("x")}});
    CValueHolder same = Test_Array({{Test_Real(1)}, {Test_Str("x")}});
    EXPECT_EQ(Test_CallBuiltin("array_equals", {twoRows, same}).Get()->m_real, 1.0);
    // Row 0 is the same on both sides, so it is the missing second row that makes them unequal.
    EXPECT_EQ(Test_CallBuiltin("array_equals", {twoRows, MathArrayTest_Of({1})}).Get()->m_real, 0.0);
    EXPECT_EQ(Errors(), "");
    Test_CallBuiltin("array_equals", {twoRows, Test_Real(1)});
    EXPECT_EQ(Errors(), "array_equals :: argument 1 is not an array");
}

// The post forms return the value from before the write and the pre forms return the value just
// written. The first half builds up one array step by step, so each expected value depends on the
// calls before it.
TEST_F(MathArray, ElementAccessAndItsReports)
{
    CValueHolder a = MathArrayTest_Of({1});
    CValueHolder old = Test_CallBuiltin("array_set_post", {a, Test_Real(0), Test_Real(5)});
    EXPECT_EQ(old.Get()->m_real, 1.0);
    EXPECT_EQ(Test_Print(a.Get()), "{ { 5 },  }");
    // Index 2 lies past the single element, so the row grows and the skipped index 1 is filled
    // with 0.
    CValueHolder now = Test_CallBuiltin("array_set_pre", {a, Test_Real(2), Test_Str("z")});
    EXPECT_STREQ(RValue_GetStringPtr(now.Get()), "z");
    EXPECT_EQ(Test_Print(a.Get()), "{ { 5,0,z },  }");
    Test_CallBuiltin("array_set", {a, Test_Real(1), Test_Real(7)});
    EXPECT_EQ(Test_CallBuiltin("array_get", {a, Test_Real(1)}).Get()->m_real, 7.0);
    Test_CallBuiltin("array_set_2D", {a, Test_Real(1), Test_Real(1), Test_Real(8)});
    EXPECT_EQ(Test_CallBuiltin("array_get_2D", {a, Test_Real(1), Test_Real(1)}).Get()->m_real, 8.0);
    EXPECT_EQ(
        Test_CallBuiltin("array_set_2D_post", {a, Test_Real(1), Test_Real(1), Test_Real(9)}).Get()->m_real,
        8.0);
    EXPECT_EQ(
        Test_CallBuiltin("array_set_2D_pre", {a, Test_Real(1), Test_Real(0), Test_Real(6)}).Get()->m_real,
        6.0);
    EXPECT_EQ(Test_CallBuiltin("array_length_1d", {a}).Get()->m_real, 3.0);
    // Row 1 now holds 6 and 9, written at columns 0 and 1.
    EXPECT_EQ(Test_CallBuiltin("array_length_2d", {a, Test_Real(1)}).Get()->m_real, 2.0);
    // A negative row gives length 0 and makes no report, unlike the element reads and writes
    // below.
    EXPECT_EQ(Test_CallBuiltin("array_length_2d", {a, Test_Real(-1)}).Get()->m_real, 0.0);
    EXPECT_EQ(Test_CallBuiltin("array_height_2d", {a}).Get()->m_real, 2.0);
    EXPECT_EQ(Errors(), "");

    struct Case
    {
        const char* name;
        // The list does not own its holders. They stay alive here because the table is initialised
        // in place from braces, which ties them to the lifetime of reports; a Case copied out of
        // that scope would point at destroyed values.
        std::initializer_list<CValueHolder> args;
        const char* want;
    };
    CValueHolder one = MathArrayTest_Of({1});
    // The first pair in a report is the row and column asked for: 40000 becomes [1,8000], and
    // -32001 becomes [-1,-1] because division truncates towards zero. The second pair is the row
    // count and the length of that row, with -1 when the row does not exist. Spelling matters as
    // well: some reports say 2d and others 2D.
    const Case reports[] = {
        {"array_get", {one, Test_Real(40000)}, "array_get :: Index [1,8000] out of range [1,-1]"},
        {"array_get", {one, Test_Real(3)}, "array_get :: Index [0,3] out of range [1,1]"},
        {"array_get", {one}, "array_get :: takes 2 arguments"},
        {"array_get_2D",
         {one, Test_Real(0), Test_Real(2)},
         "array_get_2d :: variable Index [0,2] out of range [1,1]"},
        {"array_set",
         {one, Test_Real(-1), Test_Real(0)},
         "array_set :: variable Index [0,-1] out of range [1,1]"},
        {"array_set_pre",
         {one, Test_Real(-32001), Test_Real(0)},
         "array_set_pre :: variable Index [-1,-1] out of range [1,-1]"},
        {"array_set_post",
         {one, Test_Real(5), Test_Real(0)},
         "array_set_post :: variable Index [0,5] out of range [1,1]"},
        {"array_set_2D_post",
         {one, Test_Real(2), Test_Real(0), Test_Real(0)},
         "array_set_2d_post :: variable Index [2,0] out of range [1,-1]"},
        {"array_set_2D_pre",
         {one, Test_Real(-1), Test_Real(0), Test_Real(0)},
         "array_set_2d_pre :: variable Index [-1,0] out of range [1,-1]"},
        {"array_set", {one, Test_Real(0)}, "array_set :: takes 3 arguments"},
        {"array_get_2D", {one, Test_Real(0)}, "array_get_2D :: takes 3 arguments"},
        {"array_set_2D", {one, Test_Real(0), Test_Real(0)}, "array_set_2d :: takes 4 arguments"},
    };
    for (const Case& c : reports) {
        // The trace uses the expected text, since several cases share one built-in name.
        SCOPED_TRACE(c.want);
        m_errors->Clear();
        Test_CallBuiltin(c.name, c.args);
        EXPECT_EQ(Errors(), c.want);
    }
    EXPECT_EQ(Test_Print(one.Get()), "{ { 1 },  }");  // nothing was written
}

TEST_F(MathArray, CompiledCodeEntryPoints)
{
    // The slot is written; a second holder of the same array keeps the old contents.
    CValueHolder a = MathArrayTest_Of({1, 2});
    // Copying the holder shares the array, so the write below has to separate the two.
    CValueHolder alias = a;
    Math_ArraySet(alias.Get(), 0, Test_Real(9).Get());
    EXPECT_EQ(Test_Print(alias.Get()), "{ { 9,2 },  }");
    EXPECT_EQ(Test_Print(a.Get()), "{ { 1,2 },  }");
    // Writing at index 3 of a two-element row fills the skipped index 2 with 0.
    Math_ArraySet(a.Get(), 3, Test_Real(4).Get());
    EXPECT_EQ(Test_Print(a.Get()), "{ { 1,2,0,4 },  }");
    CValueHolder out;
    Math_ArrayGet(out.Get(), a.Get(), 3);
    EXPECT_EQ(out.Get()->m_real, 4.0);
    // Reading from something that is not an array replaces the old 4 in out with undefined and
    // reports nothing, whereas a write to a non-array is reported below.
    Math_ArrayGet(out.Get(), Test_Real(1).Get(), 0);
    EXPECT_EQ(out.Get()->m_kind, VALUE_UNDEFINED);
    EXPECT_EQ(Errors(), "");
    Math_ArraySet(Test_Str("s").Get(), 0, Test_Real(1).Get());
    EXPECT_EQ(Errors(), "array_set :: argument 0 is not an array");
}

TEST_F(MathArray, ConversionsGiveTheirKinds)
{
    EXPECT_EQ(Test_CallBuiltin("bool", {Test_Str("true")}).Get()->m_kind, VALUE_BOOL);
    // This is 2^53 + 1, which a double cannot hold: it would round to 9007199254740992. The exact
    // result shows that the text is not converted by way of a double.
    CValueHolder big = Test_CallBuiltin("int64", {Test_Str("9007199254740993")});
    EXPECT_EQ(big.Get()->m_kind, VALUE_INT64);
    EXPECT_EQ(big.Get()->m_i64, 9007199254740993LL);
    EXPECT_EQ(Test_CallBuiltin("ptr", {Test_Real(16)}).Get()->m_kind, VALUE_PTR);
    EXPECT_EQ(Test_CallBuiltin("is_array", {MathArrayTest_Of({1})}).Get()->m_real, 1.0);
    CValueHolder marked = Test_Real(1);
    marked.Get()->m_kind |= 0x40000000u;  // a flag bit in the kind word: no longer exactly "real"
    EXPECT_EQ(Test_CallBuiltin("is_real", {marked}).Get()->m_real, 0.0);
    EXPECT_STREQ(RValue_GetStringPtr(Test_CallBuiltin("typeof", {MathArrayTest_Of({1})}).Get()), "array");
    // Kind 99 has no type name of its own, so typeof falls back to a fixed word and makes no
    // report.
    EXPECT_STREQ(RValue_GetStringPtr(Test_CallBuiltin("typeof", {Test_Kind(99)}).Get()), "unknown");
    EXPECT_EQ(Errors(), "");
}
