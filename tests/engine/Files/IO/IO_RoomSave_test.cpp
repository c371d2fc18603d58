#include "Files/Room/Room_Class.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Stubs/Room_Stubs.h"
#include "support/Test_Console.h"
#include "support/Test_Objects.h"
#include "support/Test_SavedRoom.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
std::vector<int32_t> RoomSaveTest_Ids(const InstanceList& list)
{
    std::vector<int32_t> ids;
    for (CInstance* i = list.head; i; i = i->m_next) ids.push_back(i->m_id);
    return ids;
}

TEST(RoomSave, RestoresTheSameRoom)
{
    CObjectWorld world(false, 2, 4);
    CSavedRoomFixture fixture;
    CRoom& room = fixture.Room();
    const std::vector<uint8_t> saved = Test_RoomBytes(room);
    const int32_t tileCounter = Room_NextTileId();
    Room_SetLastTileId(uint32_t(tileCounter));

    CBuffer buffer(saved.data(), saved.size());
    CRoom& other = fixture.Other();
    ASSERT_TRUE(other.LoadFromBuffer(&buffer, false));
    EXPECT_EQ(buffer.Remaining(), 0u);
    // The view's x is saved as a whole number; everything else comes back as it was.
    EXPECT_EQ(other.m_views[1].x, 10.0f);
    room.m_views[1].x = 10;
    EXPECT_EQ(Test_RoomBytes(other), Test_RoomBytes(room));
    EXPECT_EQ(other.m_caption, "Level one");
    EXPECT_EQ(other.m_colour, 0x112233u);
    EXPECT_EQ(other.m_backgrounds[2].alpha, 0.75f);
    ASSERT_EQ(other.m_tiles.size(), 2u);
    EXPECT_EQ(other.m_tiles[0].id, room.m_tiles[0].id);
    EXPECT_EQ(other.m_tiles[1].id, room.m_tiles[1].id);
    // The tile-id counter is where it was.
    EXPECT_EQ(Room_NextTileId(), tileCounter + 1);
    EXPECT_EQ(RoomSaveTest_Ids(other.m_active), RoomSaveTest_Ids(room.m_active));
    EXPECT_EQ(RoomSaveTest_Ids(other.m_inactive), RoomSaveTest_Ids(room.m_inactive));
    EXPECT_EQ(other.m_active.count, 3);
    // Depth order: -5, then the two at 5 in the order they were made.
    EXPECT_EQ(Test_Print(other.m_active.head->m_next->GetSlot(0)), "hello");
}

TEST(RoomSave, LiveLoadJoinsObjectsAndTheIdMapExceptDeactivated)
{
    CObjectWorld world(false, 2, 4);
    CSavedRoomFixture fixture;
    const std::vector<uint8_t> saved = Test_RoomBytes(fixture.Room());
    const int32_t sleeper = fixture.Room().m_inactive.head->m_id;
    // The source room's instances leave so that only the loaded ones are in the lists.
    fixture.Room().DeleteActiveInstances();
    fixture.Room().DeleteInactiveInstances();
    CBuffer buffer(saved.data(), saved.size());
    CRoom& other = fixture.Other();
    ASSERT_TRUE(other.LoadFromBuffer(&buffer, true));
    for (CInstance* i = other.m_active.head; i; i = i->m_next) {
        EXPECT_EQ(Instance_FindById(i->m_id), i);
        const auto& joined = Object_Find(i->m_objectIndex)->m_instances;
        EXPECT_NE(std::find(joined.begin(), joined.end(), i), joined.end());
    }
    CInstance* asleep = other.m_inactive.head;
    ASSERT_NE(asleep, nullptr);
    EXPECT_EQ(asleep->m_id, sleeper);
    EXPECT_EQ(Object_Find(0)->m_instances.size(), 1u);  // the deactivated one stays out
    // New ids go on from the loaded ones.
    EXPECT_GT(other.CreateInstance(0, 0, 0)->m_id, sleeper);
}

TEST(RoomSave, DamagedStreamFailsAndLeavesTheRoomAsItWas)
{
    CObjectWorld world(false, 2, 4);
    CConsoleRecorder console;
    CSavedRoomFixture fixture;
    const std::vector<uint8_t> saved = Test_RoomBytes(fixture.Room());
    CRoom& other = fixture.Other();
    other.m_caption = "untouched";
    other.CreateInstance(1, 1, 1);
    const std::vector<uint8_t> before = Test_RoomBytes(other);
    // Cut at every 4-byte item and inside the texts.
    for (size_t cut = 0; cut < saved.size(); cut += (cut < 64 ? 1 : 4)) {
        SCOPED_TRACE(cut);
        CBuffer buffer(saved.data(), cut);
        ASSERT_FALSE(other.LoadFromBuffer(&buffer, false));
        ASSERT_EQ(Test_RoomBytes(other), before);
    }
    EXPECT_NE(console.Text().find("game_load: "), std::string::npos);
}

TEST(RoomSave, PhysicsRoomIsNotSaved)
{
    CObjectWorld world(false, 2, 4);
    CSavedRoomFixture fixture;
    fixture.Room().m_hasPhysicsWorld = true;
    CErrorRecorder errors;
    CBuffer buffer;
    EXPECT_FALSE(fixture.Room().SaveToBuffer(&buffer));
    EXPECT_EQ(errors.Text(), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(buffer.Size(), 0u);
}

// Layers are not kept by rooms yet, but the stream form is: a layer of each element kind
// comes back from the parser as written.
TEST(RoomRecord, LayerElementsRoundTrip)
{
    TSavedRoom room;
    TSavedLayer layer;
    layer.id = 7;
    layer.name = "Tiles_1";
    layer.depth = 100;
    layer.backgrounds.push_back({});
    layer.backgrounds[0].imageSpeed = 0.5f;
    layer.tilemaps.push_back({});
    layer.tilemaps[0].width = 2;
    layer.tilemaps[0].height = 3;
    layer.tilemaps[0].cells = {1, 2, 3, 4, 5, 0x80000006u};
    layer.tilemaps[0].extra = 9;
    layer.sprites.push_back({});
    layer.sprites[0].blend = 0x80FF00FFu;
    layer.tiles.push_back({});
    layer.tiles[0].height = 12;
    room.layers.push_back(layer);
    CBuffer out;
    SaveRecord_WriteRoom(&out, room);
    CBuffer in(out.Data(), out.Size());
    TSavedRoom back;
    std::string why;
    ASSERT_TRUE(SaveRecord_ReadRoom(&in, false, back, why)) << why;
    CBuffer again;
    SaveRecord_WriteRoom(&again, back);
    ASSERT_EQ(again.Size(), out.Size());
    EXPECT_TRUE(std::equal(out.Data(), out.Data() + out.Size(), again.Data()));
    EXPECT_EQ(back.layers[0].tilemaps[0].cells[5], 0x80000006u);

    // A tilemap whose cells cannot all be there is refused before they are made.
    TSavedRoom bad = room;
    bad.layers[0].tilemaps[0].width = 0x10000;
    bad.layers[0].tilemaps[0].height = 0x10000;
    CBuffer badOut;
    SaveRecord_WriteRoom(&badOut, bad);
    CBuffer badIn(badOut.Data(), badOut.Size());
    EXPECT_FALSE(SaveRecord_ReadRoom(&badIn, false, back, why));
    EXPECT_EQ(why, "damaged layer");
}
}  // namespace
