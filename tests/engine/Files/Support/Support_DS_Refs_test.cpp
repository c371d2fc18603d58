/*
 * Looks up elements of structures by id and position, and gathers the objects that structures
 * hold. Each structure is built directly, then put into its global table, because the functions
 * under test take only an id or walk the tables themselves.
 */
#include "Files/Support/Support_DS.h"

#include "Files/Code/Code_Object.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class DSRefs : public ::testing::Test
{
protected:
    // The tables are global and outlast a test, so they are emptied before the next one.
    void TearDown() override { DS_FreeAll(); }
};

// The id returned is the item's index in the table.
template <typename T>
int32_t DSRefsTest_Put(DS_Table<T>& table, T* item)
{
    const int32_t id = table.Alloc();
    table.items[id] = item;
    return id;
}
}  // namespace

TEST_F(DSRefs, ElementLookupsFindThePositionAndRefuseWhatIsNotThere)
{
    CDS_List* list = new CDS_List();
    CDS_Stack* stack = new CDS_Stack();
    CDS_Queue* queue = new CDS_Queue();
    for (double d : {1.0, 2.0, 3.0}) {
        list->Add(Test_Real(d).Get());
        stack->Push(Test_Real(d).Get());
        queue->Enqueue(Test_Real(d).Get());
    }
    queue->Dequeue();  // the head is now 2
    const int32_t l = DSRefsTest_Put(g_dsLists, list);
    const int32_t s = DSRefsTest_Put(g_dsStacks, stack);
    const int32_t q = DSRefsTest_Put(g_dsQueues, queue);
    CDS_Grid* grid = new CDS_Grid(2, 3);
    grid->SetCell(1, 2, Test_Real(9).Get());
    const int32_t g = DSRefsTest_Put(g_dsGrids, grid);
    CDS_Map* map = new CDS_Map(4);
    map->Add(Test_Real(5).Get(), Test_Real(50).Get());
    const int32_t m = DS_AllocMapSlot();
    g_dsMaps.items[m] = map;

    EXPECT_EQ(DS_ListElementRef(l, 2)->m_real, 3.0);
    EXPECT_EQ(DS_StackElementRef(s, 0)->m_real, 3.0);  // the top
    EXPECT_EQ(DS_QueueElementRef(q, 0)->m_real, 2.0);  // the head after the dequeue
    EXPECT_EQ(DS_GridCellRef(g, 1, 2)->m_real, 9.0);
    // The 0 is the entry's position, not its key, which is 5.
    EXPECT_EQ(DS_MapEntryValueRef(m, 0)->m_real, 50.0);

    EXPECT_EQ(DS_ListElementRef(l, 3), nullptr);
    EXPECT_EQ(DS_ListElementRef(l, -1), nullptr);
    EXPECT_EQ(DS_StackElementRef(s, 3), nullptr);
    // Three values went in but one was dequeued, so position 2 is already past the end.
    EXPECT_EQ(DS_QueueElementRef(q, 2), nullptr);
    EXPECT_EQ(DS_GridCellRef(g, 2, 0), nullptr);
    EXPECT_EQ(DS_MapEntryValueRef(m, 1), nullptr);
    // No priority queue was created, so id 0 names nothing.
    EXPECT_EQ(DS_PriorityElementRef(0, 0), nullptr);
    EXPECT_EQ(DS_ListElementRef(l + 7, 0), nullptr);
}

TEST_F(DSRefs, TheCollectorGathersTheObjectsStructuresHold)
{
    CObjectWorld world(false);
    ZVObjectBase* held = ZVObjectBase_Alloc();
    CDS_List* list = new CDS_List();
    RValue value;
    RValue_InitUnset(&value);
    value.m_kind = VALUE_OBJECT;
    value.m_obj = held;
    list->Add(&value);
    list->Add(Test_Real(1).Get());
    DSRefsTest_Put(g_dsLists, list);

    CPointerArray<ZVObjectBase> gathered;
    DS_CollectAllObjectRefs(&gathered);
    // The list also holds a real, which must not be gathered.
    ASSERT_EQ(gathered.Count(), 1);
    EXPECT_EQ(gathered[0], held);
    // TearDown would come too late: world is destroyed when this body ends, so the list naming
    // held is released first.
    DS_FreeAll();
}
