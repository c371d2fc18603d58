/*
 * Asks the collision, place, count and distance queries about a small fixed scene and compares the
 * instances they return. The shape and place tests run once with the collision tree and once
 * without it, and expect the same answers from both. A target can be -3 for all instances, an
 * object index, which takes in child objects, or an instance id. Shape and place queries return
 * one instance, or, when given a list, put the hits there and return null. Place queries also move
 * the caller for the time of the test, so its position and box are checked afterwards.
 */
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Command/Command_Move.h"

#include "Files/Code/Code_Value.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Support/Support_DS_List.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {
// A small scene of 16 x 16 instances, built with the tree and without it:
//   player at (0, 0); wall (solid) at (40, 0); grunt (child of enemy) at (8, 8) and (100, 100);
//   enemy at (200, 0).
struct TCommandQueryScene
{
    explicit TCommandQueryScene(bool tracking) : w(tracking)
    {
        const int box = w.AddSprite(16, 16);
        playerObject = w.AddObject("player", box);
        wallObject = w.AddObject("wall", box, true);
        enemyObject = w.AddObject("enemy", box);
        // The parent index makes grunt a child of enemy, so the enemy object must be added first.
        gruntObject = w.AddObject("grunt", box, false, enemyObject->m_index);
        w.Ready();
        player = w.Add(playerObject, 0, 0);
        wall = w.Add(wallObject, 40, 0);
        grunt = w.Add(gruntObject, 8, 8);
        farGrunt = w.Add(gruntObject, 100, 100);
        enemy = w.Add(enemyObject, 200, 0);
    }
    CCollisionWorld w;
    CObject *playerObject, *wallObject, *enemyObject, *gruntObject;
    CInstance *player, *wall, *grunt, *farGrunt, *enemy;
};

// Turns a result list into sorted ids, so a test does not depend on the order in which hits were
// found. The list holds pointers to instances, not ids, hence the check of the value's kind before
// the cast. Ids rise in the order of creation, which is how the expected lists are written.
std::vector<int32_t> CommandQueryTest_Ids(CDS_List& list)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.Size(); ++i) {
        const RValue* v = list.GetItem(i);
        EXPECT_EQ(v->Kind(), uint32_t(VALUE_PTR));
        EXPECT_EQ(v->m_flags, 0u);
        ids.push_back(static_cast<CInstance*>(v->m_ptr)->m_id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}
}  // namespace

TEST(CommandQuery, ShapesFindTheRightInstances)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracked" : "untracked");
        TCommandQueryScene s(tracking);
        CInstance* p = s.player;
        EXPECT_EQ(Command_CollisionRectangle(p, 30, 0, 45, 5, -3, false, false, nullptr), s.wall);
        // The corners are given in reverse, bottom right first; the query must give the same wall
        // as above.
        EXPECT_EQ(Command_CollisionRectangle(p, 45, 5, 30, 0, s.wallObject->m_index, true, true, nullptr),
                  s.wall);
        // The last flag leaves the caller out. The rectangle from 0 to 4 touches the player alone,
        // as the grunt begins at 8, so nothing is left; asking for the caller by its id does not
        // override the flag, and clearing the flag finds it.
        EXPECT_EQ(Command_CollisionRectangle(p, 0, 0, 4, 4, -3, false, true, nullptr), nullptr);  // only self
        EXPECT_EQ(Command_CollisionRectangle(p, 0, 0, 4, 4, p->m_id, false, true, nullptr), nullptr);
        EXPECT_EQ(Command_CollisionRectangle(p, 0, 0, 4, 4, p->m_id, false, false, nullptr), p);
        // An object target takes its descendants' instances too.
        EXPECT_EQ(Command_CollisionPoint(p, 105, 105, s.enemyObject->m_index, true, false, nullptr),
                  s.farGrunt);
        EXPECT_EQ(Command_CollisionPoint(p, 105, 105, s.playerObject->m_index, true, false, nullptr),
                  nullptr);
        EXPECT_EQ(Command_CollisionLine(p, 20, 8, 60, 8, -3, true, true, nullptr), s.wall);
        // The line runs at y 150, below the far grunt, which ends at 115.
        EXPECT_EQ(Command_CollisionLine(p, 120, 150, 300, 150, -3, true, true, nullptr), nullptr);
        EXPECT_EQ(Command_CollisionEllipse(p, 190, -10, 220, 20, -3, true, true, nullptr), s.enemy);
        EXPECT_EQ(Command_InstancePosition(41, 1, -3, nullptr), s.wall);
        EXPECT_TRUE(Command_PositionMeeting(201, 1, s.enemyObject->m_index));
        EXPECT_FALSE(Command_PositionMeeting(300, 300, -3));
        // 9999 is neither an object nor an instance of the scene, and such a target finds nothing
        // rather than everything.
        EXPECT_EQ(Command_CollisionRectangle(p, 0, 0, 10, 10, 9999, false, false, nullptr), nullptr);
        CDS_List list;
        // The strip from y 0 to 20 reaches the wall, the near grunt and the enemy. The far grunt
        // starts at y 100, and the caller is left out by the flag.
        EXPECT_EQ(Command_CollisionRectangle(p, 0, 0, 300, 20, -3, false, true, &list), nullptr);
        EXPECT_EQ(CommandQueryTest_Ids(list),
                  (std::vector<int32_t>{s.wall->m_id, s.grunt->m_id, s.enemy->m_id}));
    }
}

TEST(CommandQuery, PlaceQueriesMoveTheCallerAndPutItBack)
{
    for (bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracked" : "untracked");
        TCommandQueryScene s(tracking);
        CInstance* p = s.player;
        // At x 38 the player would cover 38 to 53 and meet the wall at 40. Afterwards x is 0 again
        // and the box is back at 0 to 15, so the box has to be restored along with the position.
        EXPECT_EQ(Command_InstancePlace(p, 38, 0, s.wallObject->m_index, nullptr), s.wall);
        EXPECT_EQ(p->m_x, 0);
        EXPECT_EQ(p->m_bboxLeft, 0);
        EXPECT_EQ(p->m_bboxRight, 15);
        EXPECT_TRUE(Command_PlaceMeeting(p, 0, 0, s.enemyObject->m_index));  // the grunt overlaps
        EXPECT_FALSE(Command_PlaceMeeting(p, 0, 0, p->m_id));                // never itself
        // Every instance met goes into the list, with target all as with the others.
        CInstance* nearWall = s.w.Add(s.wallObject, 22, 0);
        CDS_List list;
        EXPECT_EQ(Command_InstancePlace(p, 30, 0, -3, &list), nullptr);
        EXPECT_EQ(CommandQueryTest_Ids(list), (std::vector<int32_t>{s.wall->m_id, nearWall->m_id}));
        // Only solids block the free test; the empty test counts everything of its target.
        EXPECT_TRUE(Command_PlaceFree(p, 0, 0));
        EXPECT_FALSE(Command_PlaceFree(p, 30, 0));
        EXPECT_FALSE(Command_PlaceEmpty(p, 0, 0, -3));
        EXPECT_TRUE(Command_PlaceEmpty(p, 0, 0, s.wallObject->m_index));
        EXPECT_FALSE(Command_PlaceEmpty(p, 0, 0, s.grunt->m_id));
        EXPECT_EQ(p->m_x, 0);
        // The tree still finds the caller where it is.
        EXPECT_EQ(
            Command_CollisionRectangle(nullptr, 2, 2, 3, 3, s.playerObject->m_index, false, false, nullptr),
            p);
    }
}

TEST(CommandQuery, CountsAndDistances)
{
    TCommandQueryScene s(true);
    EXPECT_EQ(Command_InstanceNumber(-3), 5);
    // The enemy itself and its two grunts make 3. Destroying the wall lowers the counts at once,
    // before any sweep of the dead.
    EXPECT_EQ(Command_InstanceNumber(s.enemyObject->m_index), 3);
    EXPECT_EQ(Command_InstanceNumber(s.gruntObject->m_index), 2);
    EXPECT_EQ(Command_InstanceNumber(s.wall->m_id), 1);
    Command_DestroyInstance(s.wall);
    EXPECT_EQ(Command_InstanceNumber(s.wall->m_id), 0);
    EXPECT_EQ(Command_InstanceNumber(-3), 4);
    // The far grunt at (100, 100) is about 14 away from (90, 90), the nearest of the scene. From
    // the origin it is about 141 away, and the enemy at 200 is further.
    EXPECT_EQ(Command_InstanceNearest(90, 90, -3), s.farGrunt);
    EXPECT_EQ(Command_InstanceNearest(90, 90, s.enemyObject->m_index), s.farGrunt);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3), s.enemy);
    EXPECT_EQ(Command_InstanceNearest(0, 0, s.player->m_id), nullptr);  // ids find nothing
    // Equal distances: the first in list order wins.
    CInstance* twin = s.w.Add(s.enemyObject, 200, 0);
    // The twin stands exactly where the enemy does, so a comparison that let an equal distance
    // replace the earlier find would return the twin.
    EXPECT_EQ(Command_InstanceNearest(200, 0, s.enemyObject->m_index), s.enemy);
    EXPECT_NE(twin, s.enemy);
}

// Coordinates from scripts can be anything: huge, infinite or NaN values answer without any
// conversion overflowing (the sanitizer build checks that).
TEST(CommandQuery, OutOfRangeCoordinatesAreSafe)
{
    TCommandQueryScene s(true);
    // Converting a float such as 1e30 to an integer type that cannot hold it is undefined in C++,
    // so limits must be applied before the conversion.
    const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(Command_CollisionRectangle(s.player, -huge, -huge, huge, huge, -3, true, true, nullptr),
              nullptr);
    EXPECT_NE(Command_CollisionLine(s.player, -huge, 8, huge, 8, -3, true, true, nullptr), nullptr);
    // The result is left open for infinite ends; the call just has to come back. The same goes for
    // the contact move below.
    Command_CollisionLine(s.player, -inf, 8, inf, 8, -3, true, true, nullptr);
    EXPECT_NE(Command_CollisionEllipse(s.player, -huge, -huge, huge, huge, -3, true, true, nullptr), nullptr);
    // Comparisons with NaN are false, so a test written as "not outside" would accept such a
    // point; the expected answer is no hit.
    EXPECT_EQ(Command_CollisionPoint(s.player, nan, nan, -3, true, false, nullptr), nullptr);
    EXPECT_EQ(Command_CollisionRectangle(s.player, nan, nan, nan, nan, -3, true, false, nullptr), nullptr);
    Command_MoveContact(s.player, 90, nan, false);  // a NaN maximum takes the default
}
