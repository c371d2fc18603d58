#include "Files/Collision/Collision_Tree.h"

#include "Files/Command/Command_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
bool CollisionTreeTest_Collect(CInstance* item, void* context)
{
    static_cast<std::set<CInstance*>*>(context)->insert(item);
    return true;
}

// Every instance that belongs in the tree is found under its own box and nothing else is in
// it; what a search over everything finds is exactly the instances flagged as in the tree.
void CollisionTreeTest_Agree(const CCollisionWorld& w)
{
    Collision_UpdateDirty();
    CCollisionTree* tree = Collision_Tree();
    ASSERT_NE(tree, nullptr);
    std::set<CInstance*> all;
    const int lo[2] = {-100000, -100000}, hi[2] = {100000, 100000};
    int counter = 0;
    tree->Search(lo, hi, counter, CollisionTreeTest_Collect, &all);
    EXPECT_EQ(counter, int(all.size())) << "an instance is in the tree twice";
    for (CInstance* instance : w.Instances()) {
        const bool in = (instance->m_instanceFlags & kInstanceFlagInTree) != 0;
        EXPECT_EQ(all.count(instance) == 1, in) << instance->m_id;
        if (!in) continue;
        std::set<CInstance*> found;
        int min[2], max[2];
        Collision_InstanceRect(instance, min, max);
        tree->Search(min, max, counter, CollisionTreeTest_Collect, &found);
        EXPECT_EQ(found.count(instance), 1u) << instance->m_id << " not under its box";
    }
    const std::vector<CInstance*> instances = w.Instances();
    const std::set<CInstance*> live(instances.begin(), instances.end());
    for (CInstance* instance : all) EXPECT_EQ(live.count(instance), 1u) << "a freed instance is in the tree";
}
}  // namespace

TEST(CollisionTree, WhoEntersTheTree)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(8, 8);
    CObject* paired = w.AddObject("paired", box);
    CObject* wall = w.AddObject("wall", box, true);
    CObject* scenery = w.AddObject("scenery", box);
    CObject* off = w.AddObject("off", box, true);
    off->m_flags &= ~kCollisionObjectEnabled;
    w.OnCollision(paired, scenery->m_index);
    w.Ready();
    CInstance* p = w.Add(paired, 0, 0);
    CInstance* s = w.Add(wall, 0, 0);
    CInstance* n = w.Add(scenery, 0, 0);
    CInstance* o = w.Add(off, 0, 0);
    EXPECT_TRUE(p->m_instanceFlags & kInstanceFlagInTree);
    EXPECT_TRUE(s->m_instanceFlags & kInstanceFlagInTree);   // solid
    EXPECT_TRUE(n->m_instanceFlags & kInstanceFlagInTree);   // the other side of a pair
    EXPECT_FALSE(o->m_instanceFlags & kInstanceFlagInTree);  // collisions switched off
    EXPECT_TRUE(Collision_IsCandidate(p));
    EXPECT_FALSE(Collision_IsCandidate(s));
    CollisionTreeTest_Agree(w);
}

TEST(CollisionTree, QueriesDecideBetweenTreeAndWalk)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(8, 8);
    CObject* base = w.AddObject("base", box);
    CObject* child = w.AddObject("child", box, false, base->m_index);
    CObject* empty = w.AddObject("empty", box);
    w.Ready();
    CInstance* c = w.Add(child, 0, 0);
    EXPECT_FALSE(c->m_instanceFlags & kInstanceFlagInTree);
    CObject* out = nullptr;
    EXPECT_EQ(Collision_PrepareTree(c->m_id, &out), 2);  // one instance: tested directly
    EXPECT_EQ(Collision_PrepareTree(empty->m_index, &out), -1);
    EXPECT_EQ(out, empty);
    EXPECT_EQ(Collision_PrepareTree(9999, &out), -1);  // no such object
    // A query for the parent marks it and its child, and enters the child's instances.
    EXPECT_EQ(Collision_PrepareTree(base->m_index, &out), 1);
    EXPECT_TRUE(base->m_flags & kCollisionObjectTracked);
    EXPECT_TRUE(child->m_flags & kCollisionObjectTracked);
    EXPECT_TRUE(c->m_instanceFlags & kInstanceFlagInTree);
    // Later boxes of tracked objects follow their instances.
    c->SetPosition(50, 50);
    CollisionTreeTest_Agree(w);
    // Querying everything enters the instances of every other object too.
    CInstance* e = w.Add(empty, 5, 5);
    EXPECT_FALSE(e->m_instanceFlags & kInstanceFlagInTree);
    EXPECT_EQ(Collision_PrepareTree(-3, &out), 1);
    EXPECT_TRUE(Collision_AllObjectsTracked());
    EXPECT_TRUE(e->m_instanceFlags & kInstanceFlagInTree);
    // A rebuild forgets the query marks when asked.
    Collision_RebuildTree(true);
    EXPECT_FALSE(base->m_flags & kCollisionObjectTracked);
    EXPECT_FALSE(c->m_instanceFlags & kInstanceFlagInTree);
}

TEST(CollisionTree, AStaleRectangleStillComesOut)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(8, 8);
    CObject* wall = w.AddObject("wall", box, true);
    w.Ready();
    CInstance* a = w.Add(wall, 0, 0);
    for (int i = 0; i < 20; ++i) w.Add(wall, float(i * 10), 100);
    // The box changes behind the tree's back; removal falls back to the whole tree's cover.
    a->m_bboxLeft = 500;
    a->m_bboxRight = 510;
    Collision_RemoveInstance(a);
    EXPECT_FALSE(a->m_instanceFlags & kInstanceFlagInTree);
    w.Free(a);
    CollisionTreeTest_Agree(w);
}

// Moving, creating and destroying many instances at once keeps the tree and the lists right.
TEST(CollisionTree, BulkCreateMoveAndDestroyKeepTheTreeRight)
{
    const unsigned seed = 7;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-400, 400);
    CCollisionWorld w(true);
    const int box = w.AddSprite(32, 32);
    CObject* rock = w.AddObject("rock", box, true);
    w.OnCollision(rock, rock->m_index);
    w.Ready();
    for (int i = 0; i < 600; ++i) w.Add(rock, place(random), place(random));
    for (int round = 0; round < 4; ++round) {
        for (CInstance* instance : w.Instances())
            if (random() % 2) instance->SetPosition(place(random), place(random));
        // Destroy a third of them, as the room does: flagged, taken out, freed later.
        std::vector<CInstance*> doomed;
        for (CInstance* instance : w.Instances())
            if (random() % 3 == 0) doomed.push_back(instance);
        for (CInstance* instance : doomed) {
            instance->m_instanceFlags |= kInstanceFlagDestroyed;
            Collision_RemoveInstance(instance);
        }
        Collision_StepPass();
        for (CInstance* instance : doomed) w.Free(instance);
        for (int i = 0; i < 250; ++i) w.Add(rock, place(random), place(random));
        CollisionTreeTest_Agree(w);
    }
    Collision_RebuildTree(false);
    CollisionTreeTest_Agree(w);
}

// The room removes its dead one by one up to 250; above that the tree is thrown away and
// rebuilt in one pass. Either way the tree holds exactly the survivors.
TEST(CollisionTree, RemovingManyDeadAtOnceRebuildsTheTree)
{
    for (int deaths : {250, 251}) {
        SCOPED_TRACE(std::to_string(deaths) + " deaths");
        CCollisionWorld w(true);
        CObject* rock = w.AddObject("rock", w.AddSprite(8, 8), true);
        w.Ready();
        for (int i = 0; i < 300; ++i) w.Add(rock, float(i % 20) * 10, float(i / 20) * 10);
        const std::vector<CInstance*> all = w.Instances();
        for (int i = 0; i < deaths; ++i) Command_DestroyInstance(all[size_t(i)]);
        Room_Current()->RemoveDeadInstances();
        EXPECT_EQ(w.Instances().size(), size_t(300 - deaths));
        CollisionTreeTest_Agree(w);
        for (CInstance* instance : w.Instances())
            EXPECT_TRUE(instance->m_instanceFlags & kInstanceFlagInTree);
    }
}

// Mended: instances far beyond the int range, or with a NaN scale, enter the tree with
// saturated boxes; the tree and the collision pass work at the ends of the range.
TEST(CollisionTree, BoxesAtTheEndsOfTheIntRangeEnterTheTree)
{
    CCollisionWorld w(true);
    CObject* rock = w.AddObject("rock", w.AddSprite(8, 8), true);
    w.OnCollision(rock, rock->m_index);
    w.Ready();
    CInstance* far = w.Add(rock, 2147483647.0f, 0);
    CInstance* further = w.Add(rock, 3e9f, 0);  // the same saturated box: the two touch
    w.Add(rock, -3e38f, -3e38f);
    CInstance* broken = w.Add(rock, 0, 500);
    broken->SetImageXScale(std::numeric_limits<float>::quiet_NaN());
    broken->SetImageYScale(std::numeric_limits<float>::infinity());
    for (int i = 1; i <= 12; ++i) w.Add(rock, float(i) * 100, 1000);  // enough to split the root
    Collision_RebuildTree(false);
    Collision_UpdateDirty();
    std::set<CInstance*> all;
    const int lo[2] = {INT_MIN, INT_MIN}, hi[2] = {INT_MAX, INT_MAX};
    int counter = 0;
    Collision_Tree()->Search(lo, hi, counter, CollisionTreeTest_Collect, &all);
    EXPECT_EQ(all.size(), w.Instances().size());
    EXPECT_EQ(far->m_bboxLeft, INT_MAX);
    EXPECT_EQ(broken->m_bboxLeft, 0);
    Collision_StepPass();
    const std::string log = w.Log();
    EXPECT_NE(log.find(std::to_string(far->m_id) + "-" + std::to_string(further->m_id)), std::string::npos)
        << log;
    EXPECT_EQ(log.find(std::to_string(broken->m_id) + "-"), std::string::npos) << log;
}

namespace {
bool CollisionTreeTest_InOrder(CInstance* item, void* context)
{
    static_cast<std::vector<CInstance*>*>(context)->push_back(item);
    return true;
}

// Everything the tree holds, in the order a search meets it: the order shows the tree's shape.
std::vector<CInstance*> CollisionTreeTest_Walk(CCollisionTree& tree)
{
    std::vector<CInstance*> found;
    const int lo[2] = {-100000, -100000}, hi[2] = {100000, 100000};
    int counter = 0;
    tree.Search(lo, hi, counter, CollisionTreeTest_InOrder, &found);
    return found;
}
}  // namespace

// The changed boxes enter the tree last changed first, an instance changed again counting
// from its last change, a destroyed one not at all: the tree's shape, which orders what every
// search finds, is the one those moves give one after another.
TEST(CollisionTree, ChangedBoxesEnterLastChangedFirst)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(8, 8);
    CObject* ship = w.AddObject("ship", box);
    w.OnCollision(ship, ship->m_index);
    w.Ready();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(0, 400), step(-12, 12);
    // The same tree, changed by hand the way the moves should change it.
    CCollisionTree model(kCollisionTreeChunk);
    struct TRect
    {
        int min[2], max[2];
        bool operator==(const TRect& o) const
        {
            return min[0] == o.min[0] && min[1] == o.min[1] && max[0] == o.max[0] && max[1] == o.max[1];
        }
    };
    auto rectOf = [](const CInstance* instance) {
        TRect r;
        Collision_InstanceRect(instance, r.min, r.max);
        return r;
    };
    std::vector<CInstance*> all;
    std::vector<TRect> entered;
    for (int i = 0; i < 80; ++i) {
        all.push_back(w.Add(ship, place(random), place(random)));
        entered.push_back(rectOf(all.back()));
        model.Insert(entered.back().min, entered.back().max, all.back());
    }
    Collision_UpdateDirty();
    ASSERT_EQ(CollisionTreeTest_Walk(*Collision_Tree()), CollisionTreeTest_Walk(model));
    std::vector<CInstance*> changed;  // head first
    for (int round = 0; round < 40; ++round) {
        changed.clear();
        for (int k = 0; k < 30; ++k) {
            const size_t at = size_t(random()) % all.size();
            if (!all[at]) continue;
            CInstance* instance = all[at];
            if (random() % 12 == 0) {
                changed.erase(std::remove(changed.begin(), changed.end(), instance), changed.end());
                const TRect r = entered[at];
                model.Remove(r.min, r.max, instance);
                w.Free(instance);
                all[at] = nullptr;
                continue;
            }
            instance->SetPosition(instance->m_x + step(random), instance->m_y + step(random));
            changed.erase(std::remove(changed.begin(), changed.end(), instance), changed.end());
            changed.insert(changed.begin(), instance);
        }
        ASSERT_EQ(Collision_DirtyCount(), int(changed.size())) << "round " << round;
        Collision_UpdateDirty();
        for (CInstance* instance : changed) {
            const size_t at = size_t(std::find(all.begin(), all.end(), instance) - all.begin());
            const TRect now = rectOf(instance);
            if (now == entered[at]) continue;
            model.Remove(entered[at].min, entered[at].max, instance);
            model.Insert(now.min, now.max, instance);
            entered[at] = now;
        }
        ASSERT_EQ(CollisionTreeTest_Walk(*Collision_Tree()), CollisionTreeTest_Walk(model))
            << "round " << round;
    }
}
