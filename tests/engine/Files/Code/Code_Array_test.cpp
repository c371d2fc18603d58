#include "Files/Code/Code_Value.h"

#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

TEST(ArrayWrite, FarIndexMakesEmptyRowsAndZeroElements)
{
    CValueHolder a;
    RValue* e = Array_GetWriteRef(a.Get(), 70000);
    ASSERT_NE(e, nullptr);
    RefArray* record = a.Get()->m_arr;
    ASSERT_EQ(record->m_rowCount, 3);
    EXPECT_EQ(record->m_rows[0].m_length, 0);
    EXPECT_EQ(record->m_rows[1].m_length, 0);
    ASSERT_EQ(record->m_rows[2].m_length, 6001);
    for (int i = 0; i < 6000; ++i) {
        EXPECT_EQ(record->m_rows[2].m_items[i].m_kind, VALUE_REAL);
        EXPECT_EQ(record->m_rows[2].m_items[i].m_real, 0.0);
    }
    EXPECT_EQ(Array_GetWriteRef(a.Get(), -1), nullptr);
}

// The fast element paths address row 0 through the record's own copy of it: it must follow
// the row as it grows and moves, be right in a copy, and stop at the split even when a row 0
// read from a file is longer.
TEST(ArrayWrite, RowZeroStaysInStepAsItGrowsIsCopiedAndStopsAtTheSplit)
{
    CValueHolder a;
    for (int i = 0; i < 2000; ++i) Array_GetWriteRef(a.Get(), i)->m_real = i;  // many regrowths
    RefArray* record = a.Get()->m_arr;
    EXPECT_EQ(record->m_items0, record->m_rows[0].m_items);
    EXPECT_EQ(record->m_length0, 2000);
    Array_GetWriteRef(a.Get(), 40000)->m_real = 7;  // a second row: row 0 untouched
    EXPECT_EQ(record->m_items0, record->m_rows[0].m_items);
    EXPECT_EQ(RValue::GetArrayElementRef(a.Get(), 1999)->m_real, 1999.0);
    CValueHolder b;
    RValue::Assign(b.Get(), a.Get());
    Array_GetWriteRef(b.Get(), 5)->m_real = -1;  // b's own copy
    ASSERT_NE(b.Get()->m_arr, record);
    EXPECT_EQ(b.Get()->m_arr->m_items0, b.Get()->m_arr->m_rows[0].m_items);
    EXPECT_EQ(RValue::GetArrayElementRef(a.Get(), 5)->m_real, 5.0);
    EXPECT_EQ(RValue::GetArrayElementRef(b.Get(), 5)->m_real, -1.0);
    EXPECT_EQ(RValue::GetArrayElementRef(b.Get(), 40000)->m_real, 7.0);

    CValueHolder c;
    Array_GetWriteRef(c.Get(), 0);
    RefArray_GrowRow(c.Get()->m_arr, 0, kArrayRowSplit + 10);
    EXPECT_EQ(c.Get()->m_arr->m_length0, kArrayRowSplit);
    // Flat index split + 3 is row 1, column 3, not the long row's element split + 3.
    RValue* e = Array_GetWriteRef(c.Get(), kArrayRowSplit + 3);
    ASSERT_EQ(c.Get()->m_arr->m_rowCount, 2);
    EXPECT_EQ(e, &c.Get()->m_arr->m_rows[1].m_items[3]);
}

TEST(ArrayWrite, CopyOnWriteOnlyWhereItMust)
{
    CValueHolder a;
    Variable_AssignWithIndex(a.Get(), Test_Real(5).Get(), 0);
    ASSERT_EQ(a.Get()->m_arr->m_owner, a.Get());
    CValueHolder b;
    RValue::Assign(b.Get(), a.Get());  // b = a
    ASSERT_EQ(b.Get()->m_arr, a.Get()->m_arr);

    Variable_AssignWithIndex(b.Get(), Test_Real(1).Get(), 0);  // b[0] = 1: b gets its own copy
    ASSERT_NE(b.Get()->m_arr, a.Get()->m_arr);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 0)->m_real, 5.0);
    EXPECT_EQ(Array_ElementPtr(b.Get(), 0)->m_real, 1.0);
    EXPECT_EQ(a.Get()->m_arr->m_count.load(), 1);

    RefArray* before = a.Get()->m_arr;
    Variable_AssignWithIndex(a.Get(), Test_Real(2).Get(), 0);  // a[0] = 2 writes in place
    EXPECT_EQ(a.Get()->m_arr, before);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 0)->m_real, 2.0);
}

TEST(ArrayWrite, SharedArrayWithoutLiveOwnerIsCopiedForEveryWriter)
{
    CValueHolder a = Test_Array({{Test_Real(1)}});
    CValueHolder b, c;
    RValue::Assign(b.Get(), a.Get());
    RValue::Assign(c.Get(), a.Get());
    RefArray* shared = a.Get()->m_arr;
    RValue_Free(a.Get());  // the owner goes: the owner field is cleared
    RValue_InitUnset(a.Get());
    Variable_AssignWithIndex(b.Get(), Test_Real(9).Get(), 0);
    EXPECT_NE(b.Get()->m_arr, shared);
    EXPECT_EQ(Array_ElementPtr(c.Get(), 0)->m_real, 1.0);
}

TEST(ArrayRead, ErrorsAndTheIndexErrorRecord)
{
    CErrorRecorder errors;
    CValueHolder a = Test_Array({{Test_Real(1), Test_Real(2)}});
    EXPECT_EQ(RValue::GetArrayElementRef(a.Get(), -1), nullptr);
    EXPECT_EQ(errors.Text(), "second index out of bounds request 0,-1 maximum size is 2");
    errors.Clear();
    EXPECT_EQ(RValue::GetArrayElementRef(a.Get(), 32000), nullptr);
    EXPECT_EQ(errors.Text(), "first index out of bounds request 1 maximum size is 1");
    errors.Clear();

    CValueHolder out;
    EXPECT_FALSE(Array_GetElement(out.Get(), a.Get(), 5));
    EXPECT_TRUE(g_arrayIndexError.m_set);
    EXPECT_EQ(g_arrayIndexError.m_row, 0);
    EXPECT_EQ(g_arrayIndexError.m_column, 5);
    EXPECT_EQ(g_arrayIndexError.m_rowCount, 1);
    EXPECT_EQ(g_arrayIndexError.m_rowLength, 2);
    EXPECT_EQ(out.Get()->Kind(), VALUE_REAL);
    EXPECT_TRUE(Array_GetElement(out.Get(), a.Get(), 1));
    EXPECT_FALSE(g_arrayIndexError.m_set);
    EXPECT_EQ(out.Get()->m_real, 2.0);
    EXPECT_TRUE(errors.Texts().empty());
}

TEST(ArrayRead, IndexingANonArray)
{
    CErrorRecorder errors;
    CValueHolder r = Test_Real(4);
    CValueHolder out;
    EXPECT_TRUE(Array_GetElement(out.Get(), r.Get(), 3));
    EXPECT_EQ(errors.Text(), "trying to index a variable which is not an array");
    EXPECT_EQ(out.Get()->m_real, 4.0);
    errors.Clear();
    EXPECT_EQ(RValue::GetArrayElementRef(r.Get(), 0), r.Get());
    EXPECT_EQ(errors.Text(), "trying to index variable that is not an array");
    errors.Clear();
    CValueHolder unset;
    EXPECT_EQ(Array_ElementPtr(unset.Get(), 0), nullptr);
    EXPECT_EQ(errors.Text(), "ARRAY argument is unset");
}

TEST(ArrayCount, IncrementsAndDecrementsFromTwoThreadsBalance)
{
    // The collector thread drops references while the main thread copies: no update may be lost.
    CValueHolder a = Test_Array({{Test_Str("x")}});
    RefArray* record = a.Get()->m_arr;
    constexpr int kRounds = 20000;
    std::vector<RValue> copies(kRounds);
    for (RValue& c : copies) RValue::InitCopy(&c, a.Get());
    std::thread releaser([&] {
        for (RValue& c : copies) RValue_Free(&c);
    });
    std::vector<RValue> more(kRounds);
    for (RValue& c : more) RValue::InitCopy(&c, a.Get());
    releaser.join();
    EXPECT_EQ(record->m_count.load(), kRounds + 1);
    for (RValue& c : more) RValue_Free(&c);
    EXPECT_EQ(record->m_count.load(), 1);
}

TEST(ArrayCount, CopyOnWriteDropsTheOldCountUnderTheLock)
{
    CValueHolder a = Test_Array({{Test_Real(1)}});
    CValueHolder b;
    RValue::Assign(b.Get(), a.Get());
    RefArray* shared = a.Get()->m_arr;
    RefArray* copy = Array_Copy(shared, b.Get());
    b.Get()->m_arr = copy;
    EXPECT_EQ(shared->m_count.load(), 1);
    EXPECT_EQ(copy->m_count.load(), 1);
    EXPECT_EQ(copy->m_owner, b.Get());
}

namespace {
// A row built from a pattern: 'r' real, 'i' int32, 'u' undefined, 's' the shared string, 'a' the
// shared nested array.
struct CopyRowCase
{
    const char* name;
    int32_t row;
    std::string pattern;
};

int32_t ArrayTest_Count(const std::string& pattern, char c)
{
    return static_cast<int32_t>(std::count(pattern.begin(), pattern.end(), c));
}
}  // namespace

// A copy looks at the kinds of a row once as it copies it and a free once more; every mix of
// kinds, row lengths that are not a multiple of the sweep's step, and a reference in its last
// element, must still take and drop exactly one reference per element.
TEST(ArrayCopy, EveryMixOfKindsTakesAndDropsItsReferences)
{
    const CopyRowCase cases[] = {
        {"all strings", 0, "ssssssss"},
        {"all strings, odd length", 0, "sssss"},
        {"string last after reals", 0, "rrrrrrrrs"},
        {"string first", 0, "srrrrrrr"},
        {"nested array among others", 0, "rrarrrri"},
        {"all int32", 0, "iiiiiii"},
        {"undefined then one string", 0, "uuuuuuuus"},
        {"long row, string at the end", 0, std::string(1000, 'r') + "s"},
        {"second row only", 1, "asas"},
    };
    for (const CopyRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CValueHolder shared = Test_Str("shared");
        CValueHolder nested = Test_Array({{Test_Real(7)}});
        RefString* str = shared.Get()->m_str;
        RefArray* inner = nested.Get()->m_arr;
        const int32_t strings = ArrayTest_Count(c.pattern, 's');
        const int32_t arrays = ArrayTest_Count(c.pattern, 'a');
        CValueHolder a;
        Array_GetWriteRef(a.Get(), 3)->m_real = 3;  // row 0 is never empty
        const int32_t base = c.row * kArrayRowSplit;
        for (size_t i = 0; i < c.pattern.size(); ++i) {
            const char k = c.pattern[i];
            CValueHolder item = k == 's'   ? CValueHolder(*shared.Get())
                                : k == 'a' ? CValueHolder(*nested.Get())
                                : k == 'i' ? Test_I32(static_cast<int32_t>(i))
                                : k == 'u' ? Test_Undef()
                                           : Test_Real(static_cast<double>(i));
            RValue::Assign(Array_GetWriteRef(a.Get(), base + static_cast<int32_t>(i)), item.Get());
        }
        ASSERT_EQ(str->m_count.load(), 1 + strings);
        ASSERT_EQ(inner->m_count.load(), 1 + arrays);

        CValueHolder b;
        RValue::Assign(b.Get(), a.Get());
        // b's own copy, one element longer
        Array_GetWriteRef(b.Get(), base + static_cast<int32_t>(c.pattern.size()))->m_real = -1;
        ASSERT_NE(b.Get()->m_arr, a.Get()->m_arr);
        EXPECT_EQ(str->m_count.load(), 1 + 2 * strings);
        EXPECT_EQ(inner->m_count.load(), 1 + 2 * arrays);
        for (size_t i = 0; i < c.pattern.size(); ++i) {
            const RValue* x = Array_ElementPtr(a.Get(), base + static_cast<int32_t>(i));
            const RValue* y = Array_ElementPtr(b.Get(), base + static_cast<int32_t>(i));
            ASSERT_NE(y, nullptr);
            EXPECT_EQ(std::memcmp(x, y, sizeof(RValue)), 0) << "element " << i;
        }

        RValue_Free(b.Get());
        RValue_InitUnset(b.Get());
        EXPECT_EQ(str->m_count.load(), 1 + strings);
        EXPECT_EQ(inner->m_count.load(), 1 + arrays);
        RValue_Free(a.Get());
        RValue_InitUnset(a.Get());
        EXPECT_EQ(str->m_count.load(), 1);
        EXPECT_EQ(inner->m_count.load(), 1);
    }
}

namespace {
struct ArrayTestPointee : IValueOwned
{
    explicit ArrayTestPointee(int* deletes) : m_deletes(deletes) {}
    ~ArrayTestPointee() override { ++*m_deletes; }
    int* m_deletes;
};
}  // namespace

TEST(ArrayFree, OwnedPointeesInARowOfThemOrAmongRealsAreDeletedOnce)
{
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "among reals" : "a row of them");
        int deletes = 0;
        CValueHolder a;
        constexpr int32_t kItems = 7;
        for (int32_t i = 0; i < kItems; ++i) {
            RValue* e = Array_GetWriteRef(a.Get(), i);
            if (mixed && i % 2) continue;  // stays the real 0
            e->m_ptr = new ArrayTestPointee(&deletes);
            e->m_flags = kValueFlagOwnsPointee;
            e->m_kind = VALUE_PTR;
        }
        RValue_Free(a.Get());
        RValue_InitUnset(a.Get());
        EXPECT_EQ(deletes, mixed ? (kItems + 1) / 2 : kItems);
    }
}

// The copy-on-write check and the copy are not one step: when the collector thread drops the
// other reference in between, the copy holds the last one, and the old record must go with it.
TEST(ArrayCount, CopyAfterTheOtherReferenceWentFreesTheOldRecord)
{
    CValueHolder a = Test_Array({{Test_Str("kept"), Test_Real(2)}});
    RefArray* old = a.Get()->m_arr;
    RefString* str = old->m_rows[0].m_items[0].m_str;
    ASSERT_EQ(old->m_count.load(), 1);
    ASSERT_EQ(str->m_count.load(), 1);
    a.Get()->m_arr = Array_Copy(old, a.Get());
    EXPECT_EQ(str->m_count.load(), 1);  // only the copy holds it: the old record released it
    EXPECT_STREQ(RValue_GetStringPtr(Array_ElementPtr(a.Get(), 0)), "kept");
}

// The writer does what Array_GetWriteRef does on every write; the only trace it leaves is the
// reference it holds while the value owns the record, given back when it ends.
TEST(ArrayWriter, CreatesGrowsAndFollowsTheRowsAsGetWriteRefDoes)
{
    CValueHolder a;
    {
        CArrayWriter w(a.Get());
        w.Ref(3)->m_real = 3;  // creates the array, a its owner
        RefArray* record = a.Get()->m_arr;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->m_owner, a.Get());
        EXPECT_EQ(record->m_count.load(), 2);
        for (int i = 0; i < 2000; ++i) w.Ref(i)->m_real = i;  // growth moves the items
        w.Ref(kArrayRowSplit + 3)->m_real = -3;               // a second row
        EXPECT_EQ(w.Ref(-1), nullptr);
        EXPECT_EQ(a.Get()->m_arr, record);
    }
    EXPECT_EQ(a.Get()->m_arr->m_count.load(), 1);
    EXPECT_EQ(Array_Length(a.Get()), 2000);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 1999)->m_real, 1999.0);
    EXPECT_EQ(Array_ElementPtr(a.Get(), kArrayRowSplit + 3)->m_real, -3.0);
    EXPECT_EQ(Array_ElementPtr(a.Get(), kArrayRowSplit + 2)->m_real, 0.0);
}

TEST(ArrayWriter, SharingBetweenWritesKeepsTheOwnerRule)
{
    CValueHolder a = Test_Array({{Test_Real(0), Test_Real(0), Test_Real(0)}});
    ASSERT_EQ(a.Get()->m_arr->m_owner, a.Get());
    RefArray* record = a.Get()->m_arr;
    CValueHolder b;
    CArrayWriter wa(a.Get());
    wa.Ref(0)->m_real = 1;
    RValue::Assign(b.Get(), a.Get());  // b = a between two writes
    wa.Ref(1)->m_real = 2;             // the owner writes in place: b sees it
    EXPECT_EQ(Array_ElementPtr(b.Get(), 1)->m_real, 2.0);
    {
        CArrayWriter wb(b.Get());
        wb.Ref(0)->m_real = 9;  // b is not the owner: its own copy
        ASSERT_NE(b.Get()->m_arr, record);
        wb.Ref(5)->m_real = 5;
    }
    wa.Ref(2)->m_real = 3;
    EXPECT_EQ(a.Get()->m_arr, record);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 0)->m_real, 1.0);
    EXPECT_EQ(Array_ElementPtr(b.Get(), 0)->m_real, 9.0);
    EXPECT_EQ(Array_ElementPtr(b.Get(), 2)->m_real, 0.0);
    EXPECT_EQ(Array_Length(a.Get()), 3);
    EXPECT_EQ(b.Get()->m_arr->m_count.load(), 1);
}

TEST(ArrayWriter, OwnershipLostBetweenWritesCopiesOnTheNextWrite)
{
    CValueHolder a;
    CArrayWriter w(a.Get());
    w.Ref(0)->m_real = 1;
    RefArray* record = a.Get()->m_arr;
    CValueHolder b;
    RValue::Assign(b.Get(), a.Get());
    // a lets go and takes the array again as a copy of b: same record, b now its owner.
    RValue_Free(a.Get());
    RValue::InitCopy(a.Get(), b.Get());
    ASSERT_EQ(a.Get()->m_arr, record);
    ASSERT_EQ(record->m_owner, b.Get());
    w.Ref(0)->m_real = 2;
    EXPECT_NE(a.Get()->m_arr, record);
    EXPECT_EQ(Array_ElementPtr(b.Get(), 0)->m_real, 1.0);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 0)->m_real, 2.0);
}

TEST(ArrayWriter, FollowsTheValueWhenItChangesBetweenWrites)
{
    // Released and given new content: the next write makes a new array for it.
    CValueHolder a;
    CArrayWriter w(a.Get());
    w.Ref(0)->m_real = 1;
    RefArray* first = a.Get()->m_arr;
    RValue_SetReal(a.Get(), 5);
    w.Ref(1)->m_real = 2;
    ASSERT_EQ(a.Get()->Kind(), VALUE_ARRAY);
    EXPECT_NE(a.Get()->m_arr, first);
    EXPECT_EQ(Array_Length(a.Get()), 2);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 0)->m_real, 0.0);

    // Moved away: the array goes with the new holder, the old one starts afresh.
    CValueHolder moved(std::move(a));
    w.Ref(0)->m_real = 7;
    EXPECT_EQ(Array_ElementPtr(moved.Get(), 0)->m_real, 0.0);
    EXPECT_EQ(Array_ElementPtr(a.Get(), 0)->m_real, 7.0);
    EXPECT_NE(a.Get()->m_arr, moved.Get()->m_arr);

    // Grown by other code: the next write goes to the moved items.
    CArrayWriter wm(moved.Get());
    wm.Ref(0)->m_real = 1;
    RValue* before = moved.Get()->m_arr->m_items0;
    Array_GetWriteRef(moved.Get(), 5000)->m_real = 4;
    wm.Ref(1)->m_real = 8;
    wm.Ref(4000)->m_real = 6;  // past the length the writer last saw, inside the live one
    EXPECT_NE(moved.Get()->m_arr->m_items0, before);
    EXPECT_EQ(Array_ElementPtr(moved.Get(), 1)->m_real, 8.0);
    EXPECT_EQ(Array_ElementPtr(moved.Get(), 4000)->m_real, 6.0);
    EXPECT_EQ(Array_ElementPtr(moved.Get(), 5000)->m_real, 4.0);
    EXPECT_EQ(Array_Length(moved.Get()), 5001);
}

TEST(ArrayWriter, AnArrayHeldAloneWithoutOwnerIsWrittenInPlaceAndKeepsNoOwner)
{
    CValueHolder a = Test_Array({{Test_Real(1), Test_Real(2)}});
    CValueHolder b;
    RValue::Assign(b.Get(), a.Get());
    RValue_Free(a.Get());  // the owner goes: b holds it alone, with no owner
    RValue_InitUnset(a.Get());
    RefArray* record = b.Get()->m_arr;
    ASSERT_EQ(record->m_owner, nullptr);
    {
        CArrayWriter w(b.Get());
        w.Ref(0)->m_real = 10;
        w.Ref(1)->m_real = 20;
        EXPECT_EQ(record->m_count.load(), 1);  // no reference taken: not the owner
    }
    EXPECT_EQ(b.Get()->m_arr, record);
    EXPECT_EQ(record->m_owner, nullptr);
    EXPECT_EQ(Array_ElementPtr(b.Get(), 1)->m_real, 20.0);
}

// A copy of an array that owned nothing frees without reading its elements again while out-
// of-line code handed out only one of them. However an element is then written, what
// each written element holds goes with the copy; so does what a copy of the copy took.
TEST(ArrayCopy, AFreshCopyReleasesWhatItsWrittenElementsHoldHoweverTheyWereWritten)
{
    using TWrite = void (*)(RValue * array, int32_t index, const RValue* value);
    const struct
    {
        const char* name;
        TWrite write;
    } kWays[] = {
        {"inline", [](RValue* a, int32_t i, const RValue* v) { RValue::Assign(Array_GetWriteRef(a, i), v); }},
        {"writer",
         [](RValue* a, int32_t i, const RValue* v) {
             CArrayWriter w(a);
             RValue::Assign(w.Ref(i), v);
         }},
        {"set", [](RValue* a, int32_t i, const RValue* v) { Array_SetElement(a, v, i); }},
        {"assign with index",
         [](RValue* a, int32_t i, const RValue* v) { Variable_AssignWithIndex(a, v, i); }},
        {"element pointer",
         [](RValue* a, int32_t i, const RValue* v) { RValue::Assign(Array_ElementPtr(a, i), v); }},
        {"element ref",
         [](RValue* a, int32_t i, const RValue* v) { RValue::Assign(RValue::GetArrayElementRef(a, i), v); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.name);
        CValueHolder first = Test_Str("first"), second = Test_Str("second");
        CValueHolder a = Test_Array({{Test_Real(1), Test_Real(2), Test_Real(3)}});
        {
            CValueHolder b(*a.Get());
            RValue::Assign(Array_GetWriteRef(b.Get(), 0), first.Get());  // b's own copy
            ASSERT_NE(b.Get()->m_arr, a.Get()->m_arr);
            way.write(b.Get(), 2, second.Get());
            EXPECT_EQ(first.Get()->m_str->m_count.load(), 2);
            EXPECT_EQ(second.Get()->m_str->m_count.load(), 2);
        }
        EXPECT_EQ(first.Get()->m_str->m_count.load(), 1);
        EXPECT_EQ(second.Get()->m_str->m_count.load(), 1);
        EXPECT_EQ(Array_ElementPtr(a.Get(), 2)->m_real, 3.0);
    }

    CValueHolder first = Test_Str("first");
    CValueHolder a = Test_Array({{Test_Real(1), Test_Real(2)}});
    {
        CValueHolder b(*a.Get());
        RValue::Assign(Array_GetWriteRef(b.Get(), 0), first.Get());
        CValueHolder c(*b.Get());
        Array_GetWriteRef(c.Get(), 1)->m_real = 5;  // c copies b and takes the string too
        EXPECT_EQ(first.Get()->m_str->m_count.load(), 3);
    }
    EXPECT_EQ(first.Get()->m_str->m_count.load(), 1);
}
