#include "Files/Support/Support_DS_List.h"

#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class DSList : public ::testing::Test
{
protected:
    void TearDown() override { DS_FreeAll(); }
    CErrorRecorder m_errors;
};

int32_t DSListTest_NewMap()
{
    const int32_t id = DS_AllocMapSlot();
    g_dsMaps.items[id] = new CDS_Map();
    return id;
}

int32_t DSListTest_NewList()
{
    const int32_t id = DS_AllocListSlot();
    g_dsLists.items[id] = new CDS_List();
    return id;
}

CValueHolder DSListTest_Marked(int32_t id, uint32_t mark)
{
    CValueHolder v = Test_Real(id);
    v.Get()->m_kind |= mark;
    return v;
}
}  // namespace

TEST_F(DSList, AddGrowsBySixteenThenByAnEighth)
{
    CDS_List list;
    const CValueHolder one = Test_Real(1);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 170; ++i) {
        list.Add(one.Get());
        if (capacities.empty() || capacities.back() != list.m_capacity) capacities.push_back(list.m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182}));
}

TEST_F(DSList, SetAndDeleteLeaveTheRealZeroInFreshSlots)
{
    CDS_List list;
    const CValueHolder x = Test_Str("x");
    list.Set(5, x.Get(), nullptr);
    EXPECT_EQ(list.Size(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Test_Print(list.GetItem(i)), "0");
    CDS_List abc;
    for (const char* t : {"a", "b", "c"}) abc.Add(Test_Str(t).Get());
    abc.Delete(0);
    ASSERT_EQ(abc.Size(), 2);
    EXPECT_EQ(Test_Print(abc.GetItem(0)), "b");
    abc.Set(3, x.Get(), nullptr);
    EXPECT_EQ(abc.GetItem(2)->m_kind, VALUE_REAL);
    // After a clear the old slots read as undefined.
    abc.Clear();
    abc.Set(1, x.Get(), nullptr);
    EXPECT_EQ(abc.GetItem(0)->m_kind, VALUE_UNDEFINED);
    list.Set(-1, x.Get(), nullptr);
    EXPECT_EQ(m_errors.Text(), "DS_LIST index is negative (-1)\n");
}

TEST_F(DSList, SortKeepsEqualValuesAscendingAndReversesThemDescending)
{
    CDS_List list;
    CValueHolder first = Test_Real(1);
    CValueHolder second = Test_Real(1);
    second.Get()->m_flags = 7;  // tells the two apart; flags take no part in comparing
    list.Add(first.Get());
    list.Add(second.Get());
    list.Add(Test_Real(0).Get());
    list.Sort(false);
    EXPECT_EQ(list.GetItem(0)->m_flags, 7u);
    EXPECT_EQ(list.GetItem(1)->m_flags, 0u);
    EXPECT_EQ(list.GetItem(2)->m_real, 0);
    list.Sort(true);
    EXPECT_EQ(list.GetItem(0)->m_real, 0);
    EXPECT_EQ(list.GetItem(1)->m_flags, 7u);
}

TEST_F(DSList, ShuffleKeepsEveryValue)
{
    CDS_List list;
    for (int i = 0; i < 50; ++i) list.Add(Test_Real(i).Get());
    list.Shuffle();
    std::vector<bool> seen(50, false);
    for (int i = 0; i < 50; ++i) seen[static_cast<size_t>(list.GetItem(i)->m_real)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 50);
    CDS_List empty;
    empty.Shuffle();
    EXPECT_EQ(empty.Size(), 0);
}

TEST_F(DSList, ClearDestroysOnlyMarkedStructures)
{
    const int32_t owned = DSListTest_NewMap();
    const int32_t plain = DSListTest_NewMap();
    const int32_t nested = DSListTest_NewList();
    CDS_List list;
    list.Add(DSListTest_Marked(owned, kDSMarkMap).Get());
    list.Add(Test_Real(plain).Get());
    list.Add(DSListTest_Marked(nested, kDSMarkList).Get());
    list.Add(DSListTest_Marked(99, kDSMarkMap).Get());  // names nothing: skipped
    list.Clear();
    EXPECT_EQ(g_dsMaps.Get(owned), nullptr);
    EXPECT_NE(g_dsMaps.Get(plain), nullptr);
    EXPECT_EQ(g_dsLists.Get(nested), nullptr);
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(m_errors.Text(), "");
}

// Mended: a copy no longer owns what the source owns, so clearing the copy cannot destroy a
// map the first list still names, nor one that later takes its freed id.
TEST_F(DSList, CopyDoesNotShareOwnership)
{
    const int32_t inner = DSListTest_NewMap();
    CDS_List source;
    source.Add(DSListTest_Marked(inner, kDSMarkMap).Get());
    CDS_List copy;
    copy.Copy(&source);
    EXPECT_EQ(copy.Size(), 1);
    EXPECT_EQ(copy.GetItem(0)->m_real, inner);
    copy.Clear();
    EXPECT_NE(g_dsMaps.Get(inner), nullptr);
    source.Clear();
    EXPECT_EQ(g_dsMaps.Get(inner), nullptr);
    // A copy into a longer list releases every value the longer list held.
    const CValueHolder text = Test_Str("held");
    CDS_List longer;
    for (int i = 0; i < 200; ++i) longer.Add(text.Get());
    longer.Copy(&source);
    EXPECT_EQ(text.Get()->m_str->m_count.load(), 1);
}

// Mended: a list that holds itself is not freed under its own clear or destroy.
TEST_F(DSList, ListHoldingItselfClearsAndDestroys)
{
    const int32_t id = DSListTest_NewList();
    CDS_List* list = g_dsLists.Get(id);
    list->Add(DSListTest_Marked(id, kDSMarkList).Get());
    list->Clear();
    EXPECT_EQ(g_dsLists.Get(id), list);
    EXPECT_EQ(list->Size(), 0);
    // A cycle through a map: destroying the list takes the map, which meets the list again.
    const int32_t map = DSListTest_NewMap();
    list->Add(DSListTest_Marked(map, kDSMarkMap).Get());
    g_dsMaps.Get(map)->Add(Test_Str("back").Get(), DSListTest_Marked(id, kDSMarkList).Get());
    g_dsLists.items[id] = nullptr;
    delete list;
    EXPECT_EQ(g_dsMaps.Get(map), nullptr);
}

TEST_F(DSList, InsertAndFindIndex)
{
    CDS_List list;
    list.Insert(0, Test_Str("b").Get());
    list.Insert(1, Test_Str("c").Get());
    list.Insert(3, Test_Str("x").Get());
    list.Insert(0, Test_Str("a").Get());
    ASSERT_EQ(list.Size(), 3);
    EXPECT_EQ(Test_Print(list.GetItem(0)) + Test_Print(list.GetItem(1)) + Test_Print(list.GetItem(2)), "abc");
    // Inserting a slot of the list itself, which the insert moves.
    list.Insert(0, list.GetItem(2));
    EXPECT_EQ(Test_Print(list.GetItem(0)), "c");
    EXPECT_EQ(list.FindIndex(Test_Str("c").Get()), 0);
    EXPECT_EQ(list.FindIndex(Test_Str("z").Get()), -1);
    for (int i = 0; i < 40; ++i) list.Add(list.GetItem(0));  // growth while the value is a slot
    EXPECT_EQ(Test_Print(list.GetItem(43)), "c");
}
