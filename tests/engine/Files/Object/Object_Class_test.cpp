/*
 * Builds small object trees by hand and checks what objects inherit, which parent changes are
 * allowed, and how instance lists and iterators follow the tree. Object_Add takes a parent index
 * and Event hangs a record on an object, so expectations can compare plain pointers. Tests with
 * instances link the tree first, then call Make, because an instance enters the lists of its
 * object and of the ancestors above it. Objects and the change flags are global state, so what a
 * test leaves there has to be undone before the next one.
 */
#include "Files/Object/Object_Class.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_Room.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// Objects made by hand, each event a bare record whose identity the tests compare.
class Objects : public ::testing::Test
{
protected:
    Objects() : m_world(false) {}
    // Instances go first, while the objects whose lists they leave still exist. The event lists
    // are rebuilt last, from the emptied table, so that no index from this test stays in them.
    void TearDown() override
    {
        m_instances.clear();
        Object_FreeAll();
        Object_BuildEventLists();
    }
    // The object takes over the event through the move. The returned pointer is for comparing and
    // lives no longer than the object keeps the event.
    CEvent* Event(CObject* object, int32_t kind, int32_t subtype)
    {
        auto event = std::make_unique<CEvent>(object->m_index, nullptr);
        CEvent* raw = event.get();
        object->AddEvent(kind, subtype, std::move(event));
        return raw;
    }
    // An id is 100001 plus the number of instances held, so three made in a row get 100001, 100002
    // and 100003. The fixture keeps ownership; callers get a plain pointer.
    CInstance* Make(int32_t objectIndex)
    {
        m_instances.push_back(
            std::make_unique<CInstance>(0.0f, 0.0f, 100001 + int32_t(m_instances.size()), objectIndex, true));
        return m_instances.back().get();
    }
    // The target may be an object index, an instance id or -3, as the iterator test shows. Passing
    // false leaves out the room's inactive list.
    std::vector<int32_t> Walk(int32_t target)
    {
        std::vector<int32_t> ids;
        InstanceIterator it;
        for (it.Init(target, nullptr, nullptr, false); it.Current(); it.Next())
            ids.push_back(it.Current()->m_id);
        return ids;
    }

    CObjectWorld m_world;
    // Owns the instances, so erasing an entry destroys the instance and thereby takes it out of
    // the object lists.
    std::vector<std::unique_ptr<CInstance>> m_instances;
};
}  // namespace

TEST_F(Objects, EventsComeFromTheNearestAncestorAndOwnEventsWin)
{
    // Indices follow the order of adding: grand 0, parent 1, child 2, plain 3.
    CObject* grand = Object_Add("grand", -1);
    CObject* parent = Object_Add("parent", 0);
    CObject* child = Object_Add("child", 1);
    CObject* plain = Object_Add("plain", -1);
    CEvent* grandStep = Event(grand, EVENT_STEP, 0);
    CEvent* grandAlarm = Event(grand, EVENT_ALARM, 1);
    CEvent* parentStep = Event(parent, EVENT_STEP, 0);
    CEvent* childDraw = Event(child, EVENT_DRAW, 0);

    // Both ancestors have a Step; the parent is one level up and the grandparent two, so the
    // parent's is found first.
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), parentStep);
    EXPECT_EQ(child->GetEvent(EVENT_ALARM, 1), grandAlarm);  // through a parent that lacks it
    EXPECT_EQ(child->GetOwnEvent(EVENT_STEP, 0), nullptr);
    EXPECT_EQ(child->GetOwnEvent(EVENT_DRAW, 0), childDraw);
    EXPECT_EQ(grand->GetEvent(EVENT_STEP, 0), grandStep);
    EXPECT_TRUE(child->HasAncestor(0));
    EXPECT_FALSE(grand->HasAncestor(2));

    // A new parent without Step: the child keeps its own events only, and the event lists
    // follow at once.
    const char* why = nullptr;
    ASSERT_TRUE(child->SetParent(plain->m_index, &why));
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), nullptr);
    EXPECT_EQ(child->GetEvent(EVENT_DRAW, 0), childDraw);
    // Objects 0 and 1 hold a Step of their own. Child 2 has lost its inherited one and plain 3
    // never had any.
    EXPECT_EQ(Object_EventList(EVENT_STEP, 0), (std::vector<int32_t>{0, 1}));
    // Back under the grandparent: its events are listed for the child straight away.
    ASSERT_TRUE(child->SetParent(grand->m_index, &why));
    // The child now hangs directly under 0, so parent 1 is no longer on its path and the
    // grandparent's Step answers.
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), grandStep);
    EXPECT_EQ(Object_EventList(EVENT_STEP, 0), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(Objects, ParentChangesThatCannotStandAreRefused)
{
    CObject* a = Object_Add("a", -1);
    Object_Add("b", 0);
    const char* why = nullptr;
    EXPECT_FALSE(a->SetParent(7, &why));
    EXPECT_STREQ(why, "Setting a non-existing parent.");
    // Object 1 already has 0 as its parent, so putting 0 under 1 would close the loop 0, 1, 0 and
    // a climb through the parents would never end.
    EXPECT_FALSE(a->SetParent(1, &why));
    EXPECT_STREQ(why, "Creating a cycle in the parent relation.");
    EXPECT_TRUE(a->SetParent(0, &why));  // itself: nothing changes
    EXPECT_EQ(a->Parent(), nullptr);
}

TEST_F(Objects, CollisionEventsSpreadToTheTargetsDescendantsAndToChildren)
{
    // 0 P with children 1 C and 2 D, 3 G a child of C; 4 A collides with P and with D;
    // 5 K is a child of A.
    Object_Add("P", -1);
    Object_Add("C", 0);
    Object_Add("D", 0);
    Object_Add("G", 1);
    CObject* a = Object_Add("A", -1);
    CObject* k = Object_Add("K", 4);
    CEvent* withP = Event(a, EVENT_COLLISION, 0);
    CEvent* withD = Event(a, EVENT_COLLISION, 2);

    struct Row
    {
        const CObject* holder;
        int32_t target;
        const CEvent* want;
    };
    // Target 3 is reached over two levels, from P through C to G. Target 2 also descends from P,
    // but the event made for D itself wins over the one spread from P. K has no events of its own
    // and gets the same four answers as A.
    for (const Row& r : {Row{a, 0, withP},
                         {a, 1, withP},
                         {a, 3, withP},
                         {a, 2, withD},
                         {k, 0, withP},
                         {k, 1, withP},
                         {k, 2, withD},
                         {k, 3, withP}}) {
        SCOPED_TRACE(r.holder->m_name + " against " + std::to_string(r.target));
        EXPECT_EQ(r.holder->GetEvent(EVENT_COLLISION, r.target), r.want);
    }
    EXPECT_EQ(a->GetEvent(EVENT_COLLISION, 4), nullptr);
    EXPECT_TRUE(a->Flags() & kObjectFlagCollisionsExpanded);
}

TEST_F(Objects, InstancesJoinTheirObjectAndEveryAncestor)
{
    Object_Add("base", -1);
    Object_Add("middle", 0);
    Object_Add("leaf", 1);
    Object_LinkAll();
    // Made out of tree order, base then leaf then middle, so the lists below can only match if
    // they keep the order of joining and not that of depth.
    CInstance* b = Make(0);
    CInstance* l = Make(2);
    CInstance* m = Make(1);
    EXPECT_EQ(Object_Find(0)->m_instances.ToVector(), (std::vector<CInstance*>{b}));
    EXPECT_EQ(Object_Find(0)->m_descendantInstances.ToVector(), (std::vector<CInstance*>{b, l, m}));
    // An object's descendant list includes its own instances: middle holds the leaf's instance and
    // then its own.
    EXPECT_EQ(Object_Find(1)->m_descendantInstances.ToVector(), (std::vector<CInstance*>{l, m}));
    m_instances.erase(m_instances.begin() + 1);  // the leaf instance goes
    EXPECT_EQ(Object_Find(0)->m_descendantInstances.ToVector(), (std::vector<CInstance*>{b, m}));
    EXPECT_TRUE(Object_Find(2)->m_descendantInstances.empty());
}

TEST_F(Objects, IteratorVisitsListedInstancesThenThoseChangedIntoTheObject)
{
    Object_Add("base", -1);
    Object_Add("child", 0);
    Object_Add("other", -1);
    Object_LinkAll();
    CTestRoom room;
    CInstance* a = Make(0);
    CInstance* c = Make(1);
    CInstance* changed = Make(2);
    changed->ChangeObject(0);  // not yet in base's lists: the change is applied after the phase
    // Its object is still 2 and its change to 1 is only waiting, but it sits in the room's
    // inactive list. That is why the plain walk over 0 passes it by although 1 is a child of 0.
    CInstance* deactivated = Make(2);
    room.Add(TInstanceList::Inactive, deactivated);
    deactivated->ChangeObject(1);
    // The changed instance is in neither room list, which is why the walk over -3 yields a and c
    // alone.
    for (CInstance* i : {a, c}) room.Add(TInstanceList::Active, i);

    EXPECT_EQ(Walk(0), (std::vector<int32_t>{a->m_id, c->m_id, changed->m_id}));
    EXPECT_EQ(Walk(2), (std::vector<int32_t>{changed->m_id, deactivated->m_id}));  // still listed
    EXPECT_EQ(Walk(-3), (std::vector<int32_t>{a->m_id, c->m_id}));
    EXPECT_EQ(Walk(c->m_id), (std::vector<int32_t>{c->m_id}));
    EXPECT_TRUE(Walk(99).empty());

    // With deactivated instances: the inactive list, by object or ancestor.
    std::vector<int32_t> ids;
    InstanceIterator it;
    for (it.Init(0, nullptr, nullptr, true); it.Current(); it.Next()) ids.push_back(it.Current()->m_id);
    EXPECT_EQ(ids, (std::vector<int32_t>{a->m_id, c->m_id, changed->m_id, deactivated->m_id}));

    // Applying the change moves the instance from the lists of object 2 to the end of base's. The
    // other waiting change is untouched, so object 2 still lists its instance.
    changed->ApplyObjectChange();
    EXPECT_EQ(Walk(0), (std::vector<int32_t>{a->m_id, c->m_id, changed->m_id}));  // once, from the list
    EXPECT_EQ(Object_Find(0)->m_instances.back(), changed);
    EXPECT_EQ(Object_Find(2)->m_instances.ToVector(), (std::vector<CInstance*>{deactivated}));
}

TEST_F(Objects, TreeTrackingSpreadsToChildrenUntilAnObjectInACollisionPair)
{
    CObject* top = Object_Add("top", -1);
    CObject* paired = Object_Add("paired", 0);
    CObject* below = Object_Add("below", 1);
    CObject* side = Object_Add("side", 0);
    // Set by hand before tracking starts, since the spread reads it on the way down.
    paired->m_flags |= kObjectFlagHasCollision;
    Object_LinkAll();
    top->MarkTreeTracked();
    EXPECT_TRUE(top->Flags() & kObjectFlagTreeTracked);
    EXPECT_TRUE(side->Flags() & kObjectFlagTreeTracked);
    EXPECT_FALSE(paired->Flags() & kObjectFlagTreeTracked);
    EXPECT_FALSE(below->Flags() & kObjectFlagTreeTracked);  // not reached past the pair
}

TEST_F(Objects, DeactivationRaisesTheListFlagsOnlyWhenItChanges)
{
    Object_Add("base", -1);
    Object_LinkAll();
    CInstance* i = Make(0);
    // The flags are global and may be up already, so they are lowered to show the effect of the
    // next call alone.
    g_instanceListsChanged = g_instanceActivationChanged = false;
    // A new instance is active, so this asks for the state it already has.
    i->SetDeactivated(false);
    EXPECT_FALSE(g_instanceListsChanged);
    i->SetDeactivated(true);
    EXPECT_TRUE(i->IsDeactivated());
    EXPECT_TRUE(g_instanceListsChanged && g_instanceActivationChanged);
    g_instanceListsChanged = g_instanceActivationChanged = false;
}

// Instances leave their object's lists in constant time, and those left keep the order in
// which they joined, in the object's own list and in every ancestor's.
TEST_F(Objects, RemovalsKeepTheLinkingOrderOfEveryList)
{
    Object_Add("base", -1);
    Object_Add("leaf", 0);
    Object_LinkAll();
    // Every third instance goes to base, which gives 40 to base and 80 to leaf, mixed in the
    // joining order.
    for (int i = 0; i < 120; ++i) Make(i % 3 == 0 ? 0 : 1);
    std::vector<CInstance*> keptLeaf, keptAll;
    for (size_t i = 0; i < m_instances.size();) {
        // Every other one goes, and most of the first half too.
        const bool goes = i % 2 == 1 || (i < 60 && i % 5 != 0);
        if (goes) {
            m_instances.erase(m_instances.begin() + std::ptrdiff_t(i));
            continue;
        }
        CInstance* kept = m_instances[i].get();
        keptAll.push_back(kept);
        if (kept->m_objectIndex == 1) keptLeaf.push_back(kept);
        ++i;
    }
    CInstance* late = Make(1);
    keptAll.push_back(late);
    keptLeaf.push_back(late);
    // Nothing lies below leaf, so its own list and its descendant list must be equal.
    EXPECT_EQ(Object_Find(1)->m_instances.ToVector(), keptLeaf);
    EXPECT_EQ(Object_Find(1)->m_descendantInstances.ToVector(), keptLeaf);
    EXPECT_EQ(Object_Find(0)->m_descendantInstances.ToVector(), keptAll);
    std::vector<int32_t> ids;
    for (CInstance* i : keptAll) ids.push_back(i->m_id);
    EXPECT_EQ(Walk(0), ids);
}
