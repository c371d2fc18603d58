/*
 * Exercises the global object table directly: linking parents, adding, naming, finding and
 * deleting. Put places an object at a chosen index but leaves the table's count alone, so tests
 * that link set the count themselves first. Each test starts from Object_Init and ends with
 * Object_Free.
 */
#include "Files/Object/Object_Class.h"

#include "Files/Run/Run_Events.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class ObjectRegistry : public ::testing::Test
{
protected:
    void SetUp() override { Object_Init(); }
    void TearDown() override { Object_Free(); }
    // Only the parent's index is stored here. The m_parentObject pointer and the children lists
    // are filled in by linking.
    static CObject* Put(int32_t index, const char* name, int32_t parent = -1)
    {
        auto* object = new CObject(index, name);
        object->m_parent = parent;
        Object_Insert(index, object);
        return object;
    }
};
}  // namespace

TEST_F(ObjectRegistry, ParentIndicesOutsideTheObjectRangeMeanNoParent)
{
    CObject* root = Put(0, "root");
    const int32_t parents[] = {-1, -100, 100000, 123456, 0};
    // Object i + 1 gets parents[i], so the one valid parent, 0, belongs to object 5, and root must
    // end with a single child.
    for (int32_t i = 0; i < 5; ++i) Put(i + 1, "x", parents[i]);
    g_objects.SetCount(6);
    CConsoleRecorder console;
    Object_LinkAfterLoad();
    EXPECT_NE(console.Text().find("Collision Event time(microsecs)="), std::string::npos);
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(parents[i]);
        EXPECT_EQ(Object_FindByIndex(i + 1)->m_parentObject, parents[i] == 0 ? root : nullptr);
    }
    EXPECT_EQ(root->m_children.Count(), 1);
}

TEST_F(ObjectRegistry, AddedObjectsTakeTheNextIndexAndAGeneratedName)
{
    // The next index comes from the count, not from the first gap: slots 0 to 39 are empty and the
    // new object still gets 40.
    g_objects.SetCount(40);
    EXPECT_EQ(Object_Add(), 40);
    EXPECT_STREQ(Object_Name(40), "__newobject40");
    EXPECT_EQ(Object_Add(), 41);
    EXPECT_EQ(Object_FindByIndex(41)->Parent(), nullptr);
    EXPECT_STREQ(Object_Name(39), "<undefined>");
    EXPECT_FALSE(Object_Exists(39));
    EXPECT_TRUE(Object_Delete(39));  // nothing there: still true
    EXPECT_TRUE(Object_Delete(40));
    EXPECT_FALSE(Object_Exists(40));
    EXPECT_TRUE(Object_Exists(41));
}

TEST_F(ObjectRegistry, NamesAreFoundInTableOrder)
{
    // 515 and 3 share bucket 3, where insertion order counts; 600 lies in bucket 88, after 5.
    Put(515, "twin");
    Put(3, "twin");
    Put(600, "pair");
    Put(5, "pair");
    // Within bucket 3 the first inserted wins, so 515 comes before 3. Across buckets the lower one
    // wins, so 5 comes before 600 although it was inserted later.
    EXPECT_EQ(Object_Find("twin"), 515);
    EXPECT_EQ(Object_Find("pair"), 5);
    EXPECT_EQ(Object_Find("none"), -1);
    EXPECT_EQ(Object_Find(""), -1);
}

TEST_F(ObjectRegistry, DeletingAnObjectTakesItsEventsFromItsChildren)
{
    CObject* parent = Put(0, "parent");
    CObject* child = Put(1, "child", 0);
    g_objects.SetCount(2);
    parent->AddEvent(EVENT_STEP, 0, std::make_unique<CEvent>(0, nullptr));
    Object_LinkAll();
    ASSERT_NE(child->GetEvent(EVENT_STEP, 0), nullptr);
    Object_Delete(0);
    // The child had the Step only by inheritance, so deleting the parent has to clear both the
    // inherited event and the pointer to the parent.
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), nullptr);
    EXPECT_EQ(child->m_parentObject, nullptr);
}
