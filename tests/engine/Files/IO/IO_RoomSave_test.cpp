#include "Files/Room/Room_Class.h"

#include "support/Test_Buffer.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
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

    CTestBuffer buffer(saved.data(), saved.size());
    CRoom& other = fixture.Other();
    ASSERT_TRUE(other.LoadFromBuffer(&buffer, false));
    EXPECT_EQ(buffer.Remaining(), 0u);
    // The view's x is saved as a whole number; everything else comes back as it was.
    EXPECT_EQ(other.m_views[1].x, 10.0f);
    room.m_views[1].x = 10;
    // A room loaded to be kept, not run, has its instances on no layer; put on the layers
    // their records name, they save the same bytes.
    for (const InstanceList* list : {&other.m_active, &other.m_inactive})
        for (CInstance* i = list->head; i; i = i->m_next) {
            EXPECT_FALSE(i->m_instanceFlags & kInstanceFlagOnLayer);
            if (CLayer* layer = Layer_GetFromID(&other, i->m_layerId))
                Layer_AddInstanceToLayer(&other, layer, i);
        }
    EXPECT_EQ(Test_RoomBytes(other), Test_RoomBytes(room));
    // The saved kinds come back in group order; the particle system is not kept.
    const CLayer* scenery = Layer_GetFromName(&other, "Scenery");
    ASSERT_NE(scenery, nullptr);
    std::vector<int32_t> kinds;
    for (const CLayerElement& e : scenery->elements) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{kLayerElementBackground, kLayerElementTilemap, kLayerElementSprite,
                                           kLayerElementTile}));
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
    CTestBuffer buffer(saved.data(), saved.size());
    CRoom& other = fixture.Other();
    ASSERT_TRUE(other.LoadFromBuffer(&buffer, true));
    for (CInstance* i = other.m_active.head; i; i = i->m_next) {
        EXPECT_EQ(Instance_FindById(i->m_id), i);
        const auto& joined = Object_Find(i->m_objectIndex)->m_instances;
        EXPECT_NE(std::find(joined.begin(), joined.end(), i), joined.end());
    }
    // A live load puts the instances back on their layers, the deactivated one too.
    const CLayer* onLayer = Layer_GetFromName(&other, "Instances");
    ASSERT_NE(onLayer, nullptr);
    std::vector<int32_t> placed;
    for (const CLayerElement& e : onLayer->elements)
        if (const auto* ie = Layer_As<CLayerInstanceElement>(&e)) placed.push_back(ie->instance->m_id);
    EXPECT_EQ(placed, (std::vector<int32_t>{other.m_active.head->m_next->m_id, sleeper}));
    CInstance* asleep = other.m_inactive.head;
    ASSERT_NE(asleep, nullptr);
    EXPECT_TRUE(asleep->m_instanceFlags & kInstanceFlagOnLayer);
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
        CTestBuffer buffer(saved.data(), cut);
        ASSERT_FALSE(other.LoadFromBuffer(&buffer, false));
        ASSERT_EQ(Test_RoomBytes(other), before);
    }
    EXPECT_NE(console.Text().find("game_load: "), std::string::npos);
}

void RoomSaveTest_PutS32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
}

TEST(RoomSave, DamagedLayersFailAndLeaveTheRoomAsItWas)
{
    CObjectWorld world(false, 2, 4);
    CConsoleRecorder console;
    CSavedRoomFixture fixture;
    TSavedRoom record = SaveRecord_CaptureRoom(fixture.Room());
    // The offsets below go into the first saved layer: the one with the elements (the room
    // saves its layers nearest first, and the nearest holds only instances) is put first.
    std::stable_partition(record.layers.begin(), record.layers.end(),
                          [](const TSavedLayer& l) { return !l.tilemaps.empty(); });
    ASSERT_FALSE(record.layers[0].tilemaps.empty());
    // Where the layer part starts: the stream with no layers or instances ends in three counts.
    TSavedRoom head = record;
    head.layers.clear();
    head.active.clear();
    head.inactive.clear();
    CTestBuffer headOut;
    SaveRecord_WriteRoom(&headOut, head);
    const size_t layerCount = headOut.UsedSize() - 12;
    const size_t firstLayer = layerCount + 4;
    const size_t backgroundCount = firstLayer + 4 + record.layers[0].name.size() + 1 + 4 + 4 * 4 + 5 * 4;
    const size_t tilemapCount = backgroundCount + 4 + 13 * 4;
    CTestBuffer savedOut;
    SaveRecord_WriteRoom(&savedOut, record);
    const std::vector<uint8_t> saved(savedOut.Data(), savedOut.Data() + savedOut.UsedSize());
    const size_t tilemapWidth = tilemapCount + 4 + 4 + record.layers[0].tilemaps[0].name.size() + 1 + 8;
    // The offsets name the fields they are meant to.
    ASSERT_EQ(saved[layerCount], record.layers.size());
    ASSERT_EQ(saved[backgroundCount], 1);
    ASSERT_EQ(saved[tilemapCount], 1);
    ASSERT_EQ(saved[tilemapWidth], 3);

    CRoom& other = fixture.Other();
    Layer_Create(&other, 1, "Kept");
    const std::vector<uint8_t> before = Test_RoomBytes(other);
    struct Case
    {
        const char* name;
        size_t at;
        int32_t value;
        const char* why;
    };
    const Case cases[] = {
        {"layer count past the end", layerCount, 0x01000000, "the layer count does not fit the save"},
        {"negative layer count", layerCount, -1, "the layer count does not fit the save"},
        {"background count past the end", backgroundCount, 0x00100000, "damaged layer"},
        {"negative tilemap count", tilemapCount, -3, "damaged layer"},
        {"tilemap wider than the save", tilemapWidth, 0x7FFFFFFF, "damaged layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = saved;
        RoomSaveTest_PutS32(bytes, c.at, c.value);
        CTestBuffer buffer(bytes.data(), bytes.size());
        console.Clear();
        EXPECT_FALSE(other.LoadFromBuffer(&buffer, true));
        EXPECT_NE(console.Text().find(c.why), std::string::npos) << console.Text();
        EXPECT_EQ(Test_RoomBytes(other), before);
    }
    // Two layers with one id: one of them could never be found again.
    TSavedRoom twice = record;
    twice.layers[1].id = twice.layers[0].id;
    CTestBuffer out;
    SaveRecord_WriteRoom(&out, twice);
    CTestBuffer in(out.Data(), out.UsedSize());
    console.Clear();
    EXPECT_FALSE(other.LoadFromBuffer(&in, true));
    EXPECT_NE(console.Text().find("is saved twice"), std::string::npos) << console.Text();
    EXPECT_EQ(Test_RoomBytes(other), before);
}

TEST(RoomSave, PhysicsRoomIsNotSaved)
{
    CObjectWorld world(false, 2, 4);
    CSavedRoomFixture fixture;
    fixture.Room().m_hasPhysicsWorld = true;
    CErrorRecorder errors;
    CTestBuffer buffer;
    EXPECT_FALSE(fixture.Room().SaveToBuffer(&buffer));
    EXPECT_EQ(errors.Text(), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(buffer.UsedSize(), 0u);
}

// A layer of each element kind comes back from the parser as written.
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
    CTestBuffer out;
    SaveRecord_WriteRoom(&out, room);
    CTestBuffer in(out.Data(), out.UsedSize());
    TSavedRoom back;
    std::string why;
    ASSERT_TRUE(SaveRecord_ReadRoom(&in, false, back, why)) << why;
    CTestBuffer again;
    SaveRecord_WriteRoom(&again, back);
    ASSERT_EQ(again.UsedSize(), out.UsedSize());
    EXPECT_TRUE(std::equal(out.Data(), out.Data() + out.UsedSize(), again.Data()));
    EXPECT_EQ(back.layers[0].tilemaps[0].cells[5], 0x80000006u);

    // A tilemap whose cells cannot all be there is refused before they are made.
    TSavedRoom bad = room;
    bad.layers[0].tilemaps[0].width = 0x10000;
    bad.layers[0].tilemaps[0].height = 0x10000;
    CTestBuffer badOut;
    SaveRecord_WriteRoom(&badOut, bad);
    CTestBuffer badIn(badOut.Data(), badOut.UsedSize());
    EXPECT_FALSE(SaveRecord_ReadRoom(&badIn, false, back, why));
    EXPECT_EQ(why, "damaged layer");
}
}  // namespace
