// The collision tree over the life of a game: room changes, restarts, a loaded save, a cleared
// room and many deaths and births in one step leave it holding exactly the running room's
// instances, so queries made right afterwards answer for that room alone.
#include "support/Test_Buffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Command/Command_Game.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {
bool TreeLifeTest_Collect(CInstance* item, void* context)
{
    static_cast<std::multiset<CInstance*>*>(context)->insert(item);
    return true;
}

// Everything in the tree is a live instance of the running room, held once and under its own
// box; every instance flagged as in the tree is in it.
void TreeLifeTest_Agree()
{
    Collision_UpdateDirty();
    CCollisionTree* tree = Collision_Tree();
    ASSERT_NE(tree, nullptr);
    std::multiset<CInstance*> all;
    const int lo[2] = {-100000, -100000}, hi[2] = {100000, 100000};
    int counter = 0;
    tree->Search(lo, hi, counter, TreeLifeTest_Collect, &all);
    std::set<CInstance*> live;
    for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) {
        live.insert(i);
        const bool flagged = (i->m_instanceFlags & kInstanceFlagInTree) != 0;
        EXPECT_EQ(all.count(i), flagged ? 1u : 0u) << i->m_id;
        if (!flagged) continue;
        std::multiset<CInstance*> here;
        int min[2], max[2];
        Collision_InstanceRect(i, min, max);
        tree->Search(min, max, counter, TreeLifeTest_Collect, &here);
        EXPECT_EQ(here.count(i), 1u) << i->m_id << " is not under its box";
    }
    for (CInstance* i : all) EXPECT_EQ(live.count(i), 1u) << "an instance of no running room is in the tree";
}

// The id of the first instance of the target whose box meets the 4 x 4 square at (x, y), or 0.
int32_t TreeLifeTest_At(float x, float y, int32_t target)
{
    const CInstance* found =
        Command_CollisionRectangle(nullptr, x, y, x + 3, y + 3, target, false, false, nullptr);
    return found ? found->m_id : 0;
}

// Rooms placing instances {x, y, object, id}, in the room order.
void TreeLifeTest_AddRoom(const char* name, bool persistent,
                          std::initializer_list<std::array<int32_t, 4>> records)
{
    auto room = std::make_unique<CRoom>();
    room->m_name = name;
    room->m_persistent = persistent;
    for (const auto& [x, y, object, id] : records) {
        TRoomInstance r;
        r.x = x;
        r.y = y;
        r.objectIndex = object;
        r.id = id;
        room->m_records.push_back(r);
    }
    g_roomOrder.push_back(g_rooms.Add(std::move(room), name));
}

// 0 ball (a Collision event with the wall), 1 wall (solid), 2 keeper (persistent, solid),
// 3 scenery (only queries put it in the tree); all 16 x 16.
class TreeLife : public ::testing::Test
{
protected:
    TreeLife() : m_world(true)
    {
        const int box = m_world.AddSprite(16, 16);
        m_ball = m_world.AddObject("ball", box);
        m_wall = m_world.AddObject("wall", box, true);
        CObject* keeper = m_world.AddObject("keeper", box, true);
        keeper->m_persistent = true;
        m_world.AddObject("scenery", box);
        m_world.OnCollision(m_ball, m_wall->m_index);
    }
    void TearDown() override { g_pendingRoomCode = kRoomNone; }
    void Rooms(bool firstPersistent)
    {
        TreeLifeTest_AddRoom(
            "first", firstPersistent,
            {{0, 0, 0, 100001}, {100, 0, 1, 100002}, {200, 0, 2, 100003}, {300, 0, 3, 100004}});
        TreeLifeTest_AddRoom("second", false, {{0, 100, 1, 100005}, {300, 100, 3, 100006}});
    }

    CCollisionWorld m_world;
    CObject* m_ball;
    CObject* m_wall;
};
}  // namespace

TEST_F(TreeLife, ARoomChangeLeavesNoInstanceOfTheRoomLeftInTheTree)
{
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent first room" : "plain first room");
        Room_FreeAll();
        Rooms(persistent);
        Game_Start();
        EXPECT_EQ(TreeLifeTest_At(100, 0, -3), 100002);
        EXPECT_EQ(TreeLifeTest_At(300, 0, 3), 100004);  // the scenery enters for the query
        // Changes the tree has not seen yet when the room ends.
        Instance_FindById(100002)->SetPosition(100, 50);
        Instance_FindById(100001)->SetPosition(0, 50);
        Room_SwitchRoom(1);
        TreeLifeTest_Agree();
        for (const float x : {0.0f, 100.0f, 300.0f})
            for (const float y : {0.0f, 50.0f}) EXPECT_EQ(TreeLifeTest_At(x, y, -3), 0) << x << "," << y;
        EXPECT_EQ(TreeLifeTest_At(200, 0, -3), 100003);  // the keeper came along
        EXPECT_EQ(TreeLifeTest_At(0, 100, 1), 100005);
        EXPECT_EQ(TreeLifeTest_At(300, 100, 3), 100006);
        // Back in the first room: a kept room's instances answer where they were left, a
        // remade room's where its records put them.
        Room_SwitchRoom(0);
        TreeLifeTest_Agree();
        EXPECT_EQ(TreeLifeTest_At(0, 100, -3), 0);
        EXPECT_EQ(TreeLifeTest_At(100, persistent ? 50.0f : 0.0f, 1), 100002);
        EXPECT_EQ(TreeLifeTest_At(100, persistent ? 0.0f : 50.0f, 1), 0);
        EXPECT_EQ(TreeLifeTest_At(300, 0, 3), 100004);
        // The ball and the wall it was moved onto meet in the first pass of the room.
        m_world.Log().clear();
        Instance_FindById(100002)->SetPosition(0, 0);
        Instance_FindById(100001)->SetPosition(0, 0);
        Collision_StepPass();
        EXPECT_EQ(m_world.Log(), "100001-100002 ");
        Game_End();
    }
}

TEST_F(TreeLife, ARestartedGameAnswersForItsNewInstancesOnly)
{
    Rooms(true);
    Game_Start();
    const int32_t made = Command_CreateInstance(m_wall->m_index, 500, 500)->m_id;
    EXPECT_EQ(TreeLifeTest_At(500, 500, -3), made);
    Instance_FindById(100002)->SetPosition(100, 50);
    // A restart is the end of the game followed by a new start.
    Game_End();
    Game_Start();
    TreeLifeTest_Agree();
    EXPECT_EQ(TreeLifeTest_At(500, 500, -3), 0);
    EXPECT_EQ(TreeLifeTest_At(100, 50, -3), 0);
    EXPECT_EQ(TreeLifeTest_At(100, 0, 1), 100002);
    EXPECT_EQ(TreeLifeTest_At(200, 0, -3), 100003);  // one keeper, made again from the record
}

TEST_F(TreeLife, ALoadedGameAnswersFromTheLoadedInstances)
{
    Rooms(false);
    Game_Start();
    CTestBuffer save;
    std::string why;
    ASSERT_TRUE(GameSave_SaveToBuffer(&save, why)) << why;
    Instance_FindById(100002)->SetPosition(100, 50);
    const int32_t made = Command_CreateInstance(m_wall->m_index, 500, 500)->m_id;
    EXPECT_EQ(TreeLifeTest_At(100, 50, 1), 100002);
    EXPECT_EQ(TreeLifeTest_At(500, 500, 1), made);
    CTestBuffer load(save.Data(), save.UsedSize());
    ASSERT_TRUE(GameSave_LoadFromBuffer(&load, why)) << why;
    TreeLifeTest_Agree();
    EXPECT_EQ(TreeLifeTest_At(100, 50, 1), 0);
    EXPECT_EQ(TreeLifeTest_At(500, 500, -3), 0);
    EXPECT_EQ(TreeLifeTest_At(100, 0, 1), 100002);
    EXPECT_EQ(TreeLifeTest_At(300, 0, -3), 100004);
    Game_End();
}

TEST_F(TreeLife, ClearingTheRunningRoomEmptiesTheTree)
{
    Rooms(false);
    Game_Start();
    EXPECT_EQ(TreeLifeTest_At(300, 0, -3), 100004);
    Room_Current()->Clear();
    TreeLifeTest_Agree();
    EXPECT_EQ(TreeLifeTest_At(100, 0, -3), 0);
    EXPECT_EQ(Collision_DirtyCount(), 0);
    EXPECT_EQ(Collision_CandidateCount(), 0);
    const int32_t made = Command_CreateInstance(m_wall->m_index, 100, 0)->m_id;
    EXPECT_EQ(TreeLifeTest_At(100, 0, -3), made);
    Game_End();
}

// A copy made by instance_copy starts outside the tree whatever its source's state, and
// enters it under its own box, so it answers after its source has moved away.
TEST_F(TreeLife, ACopiedInstanceAnswersFromItsOwnPlace)
{
    Rooms(false);
    Game_Start();
    CInstance* wall = Instance_FindById(100002);
    EXPECT_EQ(TreeLifeTest_At(100, 0, 1), 100002);
    ASSERT_TRUE(wall->m_instanceFlags & kInstanceFlagInTree);
    const CInstance* copy = Command_InstanceCopy(wall, false);
    ASSERT_NE(copy, nullptr);
    TreeLifeTest_Agree();
    wall->SetPosition(100, 50);
    EXPECT_EQ(TreeLifeTest_At(100, 0, 1), copy->m_id);
    EXPECT_EQ(TreeLifeTest_At(100, 50, 1), 100002);
    TreeLifeTest_Agree();
    Game_End();
}

// Hundreds destroyed and as many made in one step, below and above the count at which the
// room throws the tree away and rebuilds it: the pass and the queries then see the survivors
// and the newcomers, and nothing of the dead.
TEST_F(TreeLife, ManyDeathsAndBirthsInOneStepKeepTheTreeRight)
{
    for (int deaths : {200, 400}) {
        SCOPED_TRACE(std::to_string(deaths) + " deaths");
        Room_FreeAll();
        TreeLifeTest_AddRoom("field", false, {});
        Game_Start();
        // A row of walls 20 apart, with a ball on every fourth; the rest of the row dies.
        std::vector<CInstance*> walls, balls;
        const int count = deaths + 100;
        for (int i = 0; i < count; ++i)
            walls.push_back(Command_CreateInstance(m_wall->m_index, float(i * 20), 0));
        for (int i = 0; i < count; i += 4)
            balls.push_back(Command_CreateInstance(m_ball->m_index, float(i * 20), 0));
        Collision_StepPass();
        EXPECT_EQ(m_world.Log().size(), balls.size() * std::string("100001-100002 ").size());
        for (int i = 0; i < deaths; ++i) Command_DestroyInstance(walls[size_t(i)]);
        // New walls under the balls past the dead part, and new balls over the far walls.
        std::set<int32_t> expected;
        for (int i = count; i < count + deaths; ++i) {
            Command_CreateInstance(m_wall->m_index, float(i * 20), 0);
            if (i % 4 == 0) expected.insert(Command_CreateInstance(m_ball->m_index, float(i * 20), 0)->m_id);
        }
        for (CInstance* ball : balls)
            if (ball->m_x >= float(deaths * 20)) expected.insert(ball->m_id);
        Room_Current()->RemoveDeadInstances();
        TreeLifeTest_Agree();
        EXPECT_EQ(TreeLifeTest_At(0, 0, 1), 0);
        EXPECT_EQ(TreeLifeTest_At(float((deaths - 1) * 20), 0, 1), 0);
        EXPECT_NE(TreeLifeTest_At(float(deaths * 20), 0, 1), 0);
        EXPECT_NE(TreeLifeTest_At(float((count + deaths - 1) * 20), 0, 1), 0);
        // Balls over dead walls meet nothing; every other ball meets its wall once.
        m_world.Log().clear();
        Collision_StepPass();
        std::set<int32_t> met;
        size_t at = 0;
        const std::string& log = m_world.Log();
        while (at < log.size()) {
            const size_t dash = log.find('-', at), space = log.find(' ', at);
            const int32_t self = std::stoi(log.substr(at, dash - at));
            if (Instance_FindById(self)->m_objectIndex == m_ball->m_index)
                EXPECT_TRUE(met.insert(self).second) << self;
            at = space + 1;
        }
        EXPECT_EQ(met, expected);
        Game_End();
        m_world.Log().clear();
    }
}
