#include "Files/Collision/Collision_Tree.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {
CCollisionWorld* CollisionPassTest_world = nullptr;
CObject* CollisionPassTest_spawned = nullptr;

void CollisionPassTest_Spawn(CInstance* self, CInstance*)
{
    CollisionPassTest_world->Add(CollisionPassTest_spawned, self->m_x, self->m_y);
}

std::string CollisionPassTest_Ids(const char* pattern, const CInstance* a, const CInstance* b)
{
    std::string s = pattern;
    auto put = [&](const char* key, const CInstance* i) {
        for (size_t at = s.find(key); at != std::string::npos; at = s.find(key))
            s.replace(at, 1, std::to_string(i->m_id));
    };
    put("a", a);
    put("b", b);
    return s;
}
}  // namespace

// With the tree and without it: each overlapping pair gets one event each way per step, even
// when both members are candidates and both objects have events for each other.
TEST(CollisionPass, OneEventEachWayPerOverlappingPair)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracked" : "untracked");
        CCollisionWorld w(tracking);
        const int box = w.AddSprite(32, 32);
        CObject* ship = w.AddObject("ship", box);
        CObject* rock = w.AddObject("rock", box);
        CObject* other = w.AddObject("bystander", box);
        w.OnCollision(ship, rock->m_index);
        w.OnCollision(rock, ship->m_index);
        w.Ready();
        CInstance* a = w.Add(ship, 0, 0);
        CInstance* b = w.Add(rock, 20, 20);  // overlaps a
        w.Add(rock, 100, 0);                 // alone
        w.Add(other, 10, 10);                // overlaps both, but nobody has an event for it
        Collision_StepPass();
        // Each event runs once, whichever member found the pair.
        const std::string log = w.Log();
        const std::string ab = CollisionPassTest_Ids("a-b b-a ", a, b),
                          ba = CollisionPassTest_Ids("b-a a-b ", a, b);
        EXPECT_TRUE(log == ab || log == ba) << log;
        w.Log().clear();
        // Resting contact keeps firing: a pair's member stays a candidate for the next pass.
        Collision_StepPass();
        EXPECT_TRUE(w.Log() == ab || w.Log() == ba) << w.Log();
        w.Log().clear();
        b->SetPosition(21, 20);
        Collision_StepPass();
        EXPECT_TRUE(w.Log() == ab || w.Log() == ba) << w.Log();
    }
}

TEST(CollisionPass, SolidsGoBackWhenTheyWouldStillOverlap)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracked" : "untracked");
        CCollisionWorld w(tracking);
        const int box = w.AddSprite(16, 16);
        CObject* ball = w.AddObject("ball", box);
        CObject* wall = w.AddObject("wall", box, true);
        w.OnCollision(ball, wall->m_index);
        w.Ready();
        CInstance* b = w.Add(ball, 0, 0);
        CInstance* wallInstance = w.Add(wall, 22, 0);
        // The ball moved from 0 to 20 this step, into the wall; one more step of its speed would
        // still overlap, so it ends where it started.
        b->m_xprevious = 0;
        b->m_hspeed = 10;
        b->SetPosition(20, 0);
        Collision_StepPass();
        EXPECT_EQ(w.Log(), CollisionPassTest_Ids("a-b ", b, wallInstance));
        EXPECT_EQ(b->m_x, 0);
        EXPECT_EQ(wallInstance->m_x, 22);
        // Moving away instead: after the events it steps on by its speed and stays there.
        w.Log().clear();
        b->m_xprevious = 0;
        b->m_hspeed = -10;
        b->SetPosition(20, 0);
        Collision_StepPass();
        EXPECT_EQ(b->m_x, -10);
    }
}

TEST(CollisionPass, AnInstanceMadeByACollisionEventWaitsForTheNextStep)
{
    CCollisionWorld w(false);
    CollisionPassTest_world = &w;
    const int box = w.AddSprite(16, 16);
    CObject* ship = w.AddObject("ship", box);
    CObject* rock = w.AddObject("rock", box);
    w.OnCollision(ship, rock->m_index, CollisionPassTest_Spawn);
    CollisionPassTest_spawned = rock;
    w.Ready();
    w.Add(ship, 0, 0);
    w.Add(rock, 4, 4);
    Collision_StepPass();
    EXPECT_EQ(w.Instances().size(), 3u);
    EXPECT_EQ(std::count(w.Log().begin(), w.Log().end(), ' '), 1);  // the new rock did not collide yet
    w.Log().clear();
    Collision_StepPass();
    EXPECT_EQ(std::count(w.Log().begin(), w.Log().end(), ' '), 2);
    CollisionPassTest_world = nullptr;
}

// What the pass knows of a candidate comes from its box as the pass starts: not from what an
// earlier pass saw of it, when a query brought its moved box into the tree in between.
TEST(CollisionPass, ACandidateMovedAndUpdatedBeforeThePassIsSearchedWhereItIsNow)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(16, 16);
    CObject* ship = w.AddObject("ship", box);
    CObject* rock = w.AddObject("rock", box);
    w.OnCollision(ship, rock->m_index);
    w.Ready();
    CInstance* a = w.Add(ship, 0, 0);
    CInstance* b = w.Add(rock, 200, 0);
    Collision_StepPass();
    a->SetPosition(10, 0);
    Collision_StepPass();  // a moved alone
    EXPECT_EQ(w.Log(), "");
    a->SetPosition(195, 0);
    Collision_UpdateDirty();  // as a query before the pass does
    EXPECT_TRUE(Collision_IsCandidate(a));
    Collision_StepPass();
    EXPECT_EQ(w.Log(), CollisionPassTest_Ids("a-b ", a, b));
}
