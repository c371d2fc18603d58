/*
 * Checks the text that values are printed as, and the growing buffer that text can be written to.
 * The table compares a sample of many kinds with its exact text and expects no errors; separate
 * tests cover an array that contains itself and an unset value, which does report. The buffer test
 * follows the capacity as the text gets longer.
 */
#include "Files/Code/Code_Convert.h"

#include "Platform/MemoryManager.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

TEST(ValuePrint, Table)
{
    struct PrintCase
    {
        const char* name;
        std::function<CValueHolder()> make;
        const char* want;
    };
    // Negative zero loses its sign, and 1e20, though whole, is beyond 64 bits and gets two
    // decimals. Array rows end in ", " even after the last one, hence the double space before the
    // closing brace.
    const PrintCase cases[] = {
        {"whole real", [] { return Test_Real(3); }, "3"},
        {"fraction", [] { return Test_Real(3.5); }, "3.50"},
        {"negative zero", [] { return Test_Real(-0.0); }, "0"},
        {"third", [] { return Test_Real(1.0 / 3); }, "0.33"},
        {"beyond 64 bits", [] { return Test_Real(1e20); }, "100000000000000000000.00"},
        {"NaN", [] { return Test_Real(NAN); }, "NaN"},
        {"infinity", [] { return Test_Real(INFINITY); }, "inf"},
        {"string", [] { return Test_Str("h\xC3\xA9"); }, "h\xC3\xA9"},
        {"string without text", [] { return Test_Str(nullptr); }, ""},
        {"int32", [] { return Test_I32(-5); }, "-5"},
        {"int64", [] { return Test_I64(-(1LL << 40)); }, "-1099511627776"},
        {"bool false", [] { return Test_Bool(0); }, "0"},
        {"bool true", [] { return Test_Bool(0.2); }, "1"},
        {"undefined", [] { return Test_Undef(); }, "undefined"},
        {"null object", [] { return Test_Kind(VALUE_OBJECT); }, "null"},
        {"null kind prints nothing", [] { return Test_Null(); }, ""},
        {"array of two rows",
         [] {
             return Test_Array({{Test_Real(1), Test_Real(2)}, {Test_Str("a")}});
         },
         "{ { 1,2 }, { a },  }"},
        {"array without a record", [] { return Test_Kind(VALUE_ARRAY); }, "{ undefined }"},
    };
    CErrorRecorder errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CValueHolder v = c.make();
        EXPECT_EQ(Test_Print(v.Get()), c.want);
    }
    EXPECT_TRUE(errors.Texts().empty()) << errors.Text();
}

// Printing must stop at an array it is already inside, or the recursion would not end.
TEST(ValuePrint, ArrayHoldingItselfPrintsTheInnerOneAsUndefined)
{
    CValueHolder a = Test_Array({{Test_Real(1)}});
    // a[1] = a, without copy-on-write: the array then holds itself.
    RValue* slot = Array_GetWriteRef(a.Get(), 1);
    RValue::InitCopy(slot, a.Get());
    EXPECT_EQ(Test_Print(a.Get()), "{ { 1,{ undefined } },  }");
    // Printing it again starts a new print: the marks of the first do not hide it.
    EXPECT_EQ(Test_Print(a.Get()), "{ { 1,{ undefined } },  }");
    // Break the cycle so the array can be freed.
    RValue_Free(slot);
    // The slot is still part of the array, so it gets a plain kind before the array is destroyed.
    slot->m_kind = VALUE_REAL;
}

TEST(ValuePrint, UnsetReports)
{
    CErrorRecorder errors;
    CValueHolder v = Test_Unset();
    EXPECT_EQ(Test_Print(v.Get()), "");
    EXPECT_EQ(errors.Text(), "STRING argument is unset");
}

TEST(TextBuffer, GrowsKeepingTheWritePosition)
{
    // Append takes all three by reference and allocates on first use, so they start as null and 0.
    char* start = nullptr;
    char* cursor = nullptr;
    size_t capacity = 0;
    TextBuffer_Append(cursor, start, capacity, "abc");
    // The capacity counts the terminator and doubles: 3 + 1 fits 4, 5 + 1 needs 8, and 15 + 1
    // fills 16 exactly.
    EXPECT_EQ(capacity, 4u);
    TextBuffer_Append(cursor, start, capacity, "de");
    EXPECT_EQ(capacity, 8u);
    TextBuffer_Append(cursor, start, capacity, "0123456789");
    EXPECT_EQ(capacity, 16u);
    EXPECT_STREQ(start, "abcde0123456789");
    EXPECT_EQ(cursor - start, 15);
    MemoryManager::Free(start);
}
