// The room's depth-ordered lists, its pending changes, its tiles and the room order.
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {
// Ids of a list from head to tail, checked against the back links as well.
std::string RoomTest_Order(const InstanceList& list)
{
    std::string out;
    const CInstance* previous = nullptr;
    int count = 0;
    for (const CInstance* i = list.head; i; previous = i, i = i->m_next, ++count) {
        EXPECT_EQ(i->m_previous, previous);
        out += std::to_string(i->m_id % 100) + " ";
    }
    EXPECT_EQ(list.tail, previous);
    EXPECT_EQ(list.count, count);
    return out;
}

// A running room of one object's instances, made through the game's own start.
class RoomTest : public ::testing::Test
{
protected:
    RoomTest() : m_world(false) {}
    void SetUp() override
    {
        g_pendingRoomCode = kRoomNone;
        m_object = Object_Add("thing", kObjectNoParent);
        g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room")};
        Game_Start();
        m_room = Room_Current();
        ASSERT_NE(m_room, nullptr);
    }
    void TearDown() override
    {
        Room_FreeAll();
        Object_FreeAll();
    }
    CInstance* Make(float depth) { return m_room->CreateInstanceAtDepth(0, 0, depth, 0); }

    CObjectWorld m_world;
    CObject* m_object = nullptr;
    CRoom* m_room = nullptr;
};
}  // namespace

TEST_F(RoomTest, TheActiveListRunsFromSmallestDepthAndEqualDepthsKeepTheirOrder)
{
    Make(10);  // 1
    Make(-5);  // 2
    Make(10);  // 3: after 1
    Make(0);   // 4
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "2 4 1 3 ");
    // Comparisons use the depth an element was last sorted by, not a depth changed since.
    Instance_FindById(100002)->m_depth = 50;
    Make(1);  // 5
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "2 4 5 1 3 ");
}

// A walk visits as a walk by the links does, each successor taken before the visit, whether it
// reads the order it kept from the last walk or follows the links; a visit that changes the
// list hands the rest of the walk to the links.
TEST_F(RoomTest, AWalkOverTheActiveListVisitsAsTheLinksLeadWhateverTheVisitsChange)
{
    for (int i = 0; i < 4; ++i) Make(float(i));  // 1 2 3 4
    std::vector<CInstance*> out;                 // taken out; back in at the end
    const auto walk = [&](int changeAt) {
        std::string seen;
        InstanceList_Walk(m_room->m_active, [&](CInstance* i) {
            const int id = i->m_id % 100;
            seen += std::to_string(id) + " ";
            if (id != changeAt) return;
            // Takes the next one out (it is still visited, and ends the walk, as by the links)
            // and puts a new one at the end.
            out.push_back(i->m_next);
            m_room->m_active.Unlink(i->m_next);
            Make(9);
        });
        return seen;
    };
    EXPECT_EQ(walk(0), "1 2 3 4 ");  // by the links; the order is kept
    EXPECT_EQ(walk(0), "1 2 3 4 ");  // from the kept order
    EXPECT_EQ(walk(1), "1 2 ");      // 2 taken out after 1's visit
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "1 3 4 5 ");
    EXPECT_EQ(walk(0), "1 3 4 5 ");
    EXPECT_EQ(walk(4), "1 3 4 5 ");  // 5 taken out, 6 made
    EXPECT_EQ(walk(0), "1 3 4 6 ");
    for (CInstance* i : out) InstanceList::InsertByDepth(m_room->m_active, i);
}

TEST_F(RoomTest, DepthAndActivationChangesWaitForThePendingListsAndMoveToTheTailOfTheInactiveList)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    CInstance* c = Make(2);
    a->m_depth = 5;
    Room_AddPendingDepth(a);
    b->m_instanceFlags |= kInstanceFlagDeactivated;
    Room_AddActivationChange(b);
    c->m_instanceFlags |= kInstanceFlagDeactivated;
    Room_AddActivationChange(c);
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "1 2 3 ");  // nothing moves inside the phase
    Room_ProcessPendingLists();
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "1 ");
    EXPECT_EQ(RoomTest_Order(m_room->m_inactive), "2 3 ");
    EXPECT_EQ(m_object->m_instances.size(), 1u);
    // Woken up, an instance goes back by depth and into its object's list.
    b->m_instanceFlags &= ~kInstanceFlagDeactivated;
    Room_AddActivationChange(b);
    Room_ProcessPendingLists();
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "2 1 ");
    EXPECT_EQ(m_object->m_instances.size(), 2u);
}

TEST_F(RoomTest, DestroyedInstancesLeaveTheRoomTheMapAndThePendingLists)
{
    CInstance* a = Make(0);
    Make(1);
    a->m_instanceFlags |= kInstanceFlagDestroyed;
    Room_AddPendingDepth(a);
    m_room->RemoveDeadInstances();
    EXPECT_EQ(RoomTest_Order(m_room->m_active), "2 ");
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    Room_ProcessPendingLists();  // the freed instance is no longer on the depth list
    EXPECT_EQ(m_object->m_instances.size(), 1u);
}

// Mended: once the last positive id is given out, instances, records and tiles get no more
// ids (a runtime error each time) instead of wrapping to negative ids.
TEST_F(RoomTest, IdsRunOutWithAnErrorInsteadOfWrapping)
{
    static std::string errors;
    errors.clear();
    Error_SetTrap([](const char* text, bool) { errors += std::string(text) + "\n"; });
    Room_SetLastInstanceId(INT32_MAX - 1);
    const CInstance* last = Make(0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_id, INT32_MAX);
    EXPECT_EQ(Make(0), nullptr);
    EXPECT_EQ(m_room->AddInstanceRecord(0, 0, 0), -1);
    EXPECT_EQ(Room_NextInstanceId(), -1);
    EXPECT_EQ(Room_LastInstanceId(), INT32_MAX);
    EXPECT_EQ(m_room->m_active.count, 1);
    EXPECT_TRUE(m_room->m_records.empty());
    Room_SetLastTileId(UINT32_MAX);  // beyond the range: kept at its end, never negative
    EXPECT_EQ(Room_LastTileId(), INT32_MAX);
    EXPECT_EQ(m_room->AddTile(0, 0, 0, 16, 16, 0, 0, 0, 1, 1, 0xFFFFFF), -1);
    EXPECT_EQ(m_room->AddTileRecord(TRoomTile()), -1);
    EXPECT_TRUE(m_room->m_tiles.empty());
    EXPECT_TRUE(m_room->m_tileRecords.empty());
    Error_SetTrap(nullptr);
    const std::string instanceError = "Out of instance ids: every id up to 2147483647 has been given out\n";
    const std::string tileError = "Out of tile ids: every id up to 2147483647 has been given out\n";
    EXPECT_EQ(errors, instanceError + instanceError + instanceError + tileError + tileError);
}

TEST(RoomTiles, PointsDepthsDeletionAndGrowth)
{
    CRoom room;
    TRoomTile t;
    t.x = 10;
    t.y = 10;
    t.width = t.height = 16;
    t.depth = 100;
    const int32_t first = room.AddTileRecord(t);
    // Inside from (10, 10) up to but excluding (26, 26).
    EXPECT_EQ(room.FindTileAtPoint(100, 10, 10), first);
    EXPECT_EQ(room.FindTileAtPoint(100, 25, 25), first);
    EXPECT_EQ(room.FindTileAtPoint(100, 26, 10), -1);
    EXPECT_EQ(room.FindTileAtPoint(99, 10, 10), -1);
    // A negative scale flips the tile to the left of its x.
    TRoomTile flipped = t;
    flipped.x = 32;
    flipped.xscale = -1;
    flipped.depth = 5;
    const int32_t f = room.AddTileRecord(flipped);
    EXPECT_EQ(room.FindTileAtPoint(5, 16, 12), f);
    EXPECT_EQ(room.FindTileAtPoint(5, 32, 12), -1);
    // Deleting every tile frees the array; the id is gone.
    const int32_t id = room.m_tiles[size_t(first)].id;
    room.DeleteTilesAtDepth(5);
    room.DeleteTileAt(room.FindTile(id));
    EXPECT_EQ(room.FindTile(id), -1);
    EXPECT_EQ(room.m_tiles.capacity(), 0u);
    for (int n = 0; n < 11; ++n) room.AddTileRecord(t);
    EXPECT_EQ(room.m_tiles.capacity(), 20u);
}

TEST(RoomTiles, SortingGivesDescendingDepthsAndKeepsEqualOnesInOrder)
{
    CRoom room;
    for (float depth : {100.0f, 1000.0f, 100.0f}) {
        TRoomTile t;
        t.depth = depth;
        room.AddTileRecord(t);
    }
    const int32_t firstHundred = room.m_tiles[0].id, secondHundred = room.m_tiles[2].id;
    room.SortTiles();
    ASSERT_EQ(room.m_tiles.size(), 3u);
    EXPECT_EQ(room.m_tiles[0].depth, 1000);
    EXPECT_EQ(room.m_tiles[1].id, firstHundred);
    EXPECT_EQ(room.m_tiles[2].id, secondHundred);
    // Editing by depth: shift, hide and move.
    room.ShiftTilesAtDepth(100, 3, 4);
    room.HideTilesAtDepth(100);
    room.ChangeTileDepth(100, 7);
    EXPECT_EQ(room.m_tiles[1].x, 3);
    EXPECT_FALSE(room.m_tiles[2].visible);
    EXPECT_EQ(room.m_tiles[2].depth, 7);
    EXPECT_TRUE(room.m_tiles[0].visible);
}

TEST(RoomOrder, NextAndPreviousFollowTheOrderAndIgnoreAddedRooms)
{
    for (const char* name : {"a", "b", "c"}) g_rooms.Add(std::make_unique<CRoom>(), name);
    g_roomOrder = {0, 1, 2, 1, 2};
    struct TCase
    {
        int32_t room, next, previous;
    } const cases[] = {
        {0, 1, -1},  // the first room has no previous room
        {1, 2, 0},   // next after its last occurrence, previous before its first
        {2, 1, 1},   // the final entry does not count for next, the first not for previous
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
    }
    g_roomOrder = {0, 1, 2};
    EXPECT_EQ(Room_Next(2), -1);
    const int32_t added = Room_Add(), copy = Room_Duplicate(1);
    EXPECT_EQ(std::string(Room_Name(added)), "__newroom3");
    EXPECT_EQ(std::string(Room_Name(copy)), "__newroom4");
    EXPECT_EQ(Room_Next(added), -1);
    EXPECT_EQ(Room_Previous(copy), -1);
    EXPECT_EQ(Room_Find("b"), 1);
    g_rooms.Delete(0);
    EXPECT_EQ(Room_Duplicate(0), -1);
    EXPECT_EQ(Room_Count(), 5);
    EXPECT_FALSE(Room_Assign(0, 1));
    EXPECT_TRUE(Room_Assign(2, 1));
    Room_FreeAll();
}

// Reading a new data file starts the GUI layer over: no size and no maximise setting.
TEST(RoomRegistry, TheResetBeforeADataFileForgetsTheGuiSettings)
{
    TGUISettings& gui = Display_GUISettings();
    gui.width = 320;
    gui.maximise = true;
    gui.xoffset = 5;
    g_rooms.Add(std::make_unique<CRoom>(), "a");
    Room_Init();
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(gui.width, -1);
    EXPECT_EQ(gui.height, -1);
    EXPECT_FALSE(gui.maximise);
    EXPECT_EQ(gui.xoffset, kGUINoOffset);
    Room_FreeAll();
}
