// Rooms with layers read from the data file, copied into the running room at its start, with
// their instances on their layers, and instances following their depth from layer to layer.
#include "Files/IO/IO_GameSave.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "support/Test_Buffer.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {
// Two rooms: "hall" with a layer of each kind, "yard" with a named layer only.
const char* const kLayerBuildTest_Manifest =
    "gen8 bv=15\n"
    "room hall width=320 height=200 version=2\n"
    "instance 10 10 0 100001\n"
    "instance 20 20 0 100002\n"
    "instance 30 30 1 100003\n"
    "layer Sky id=40 type=background depth=1000 hspeed=2 vspeed=-1 sprite=3 htile=1 stretch=1 "
    "colour=0x80102030 "
    "index=2 speed=0.5 speedtype=1\n"
    "layer Ground id=7 type=tiles depth=500 tileset=2 w=3 h=2 cells=1,2,3,4,5,6\n"
    "layer Actors id=8 type=instances depth=100 instances=100001,100002\n"
    "layer Deco id=9 type=assets depth=100 visible=0\n"
    "layersprite star 4 5 6 xscale=2 colour=0xFF00FF00 speed=3 speedtype=1 index=1 angle=90\n"
    "layertile 16 32 5 1 2 8 9 0 10000001 colour=0x40123456\n"
    "room yard width=100 height=100 version=2\n"
    "layer Actors id=3 type=instances depth=50\n";

class LayerBuild : public ::testing::Test
{
protected:
    LayerBuild() : m_world(false), m_file(kLayerBuildTest_Manifest) {}
    void SetUp() override
    {
        g_loader.header.bv = 15;
        g_loader.version2 = true;
        Object_Add("thing", kObjectNoParent);
        Object_Add("other", kObjectNoParent)->m_persistent = true;
        Object_BuildEventLists();
        ASSERT_TRUE(Room_Load(m_file.Payload("ROOM"), m_file.Length("ROOM"), m_file.Image()));
        g_roomOrder = {0, 1};
        ASSERT_TRUE(Room_Prepare());  // new instances take ids above the records'
    }
    void TearDown() override
    {
        if (Room_Current()) Room_EndRoom(true);
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        g_loader.version2 = false;
    }
    static const CLayer& Named(const CRoom* room, const char* name)
    {
        const CLayer* layer = Layer_GetFromName(room, name);
        EXPECT_NE(layer, nullptr) << name;
        static const CLayer none;
        return layer ? *layer : none;
    }
    static const CLayer* Holding(const CRoom* room, const CInstance* instance)
    {
        const CLayer* layer = Layer_GetFromID(room, instance->m_layerId);
        if (!layer || !(instance->m_instanceFlags & kInstanceFlagOnLayer)) return nullptr;
        for (const CLayerElement& e : layer->elements)
            if (const auto* ie = Layer_As<CLayerInstanceElement>(&e); ie && ie->instance == instance)
                return layer;
        return nullptr;
    }
    // The layer's n-th element as its kind (null when it is another kind or missing).
    template <typename T>
    static T* At(const CLayer& layer, size_t n)
    {
        CLayerElement* e = layer.elements.first;
        while (e && n--) e = e->next;
        return Layer_As<T>(e);
    }
    CObjectWorld m_world;
    CLoadedFile m_file;
};
}  // namespace

TEST_F(LayerBuild, TemplateHoldsEveryLayerKindInDepthOrder)
{
    const CRoom* hall = Room_Data(0);
    const TRoomDrawState* state = Room_DrawState(hall);
    ASSERT_EQ(state->layers.size(), 4u);
    // Smallest depth first; of two at one depth the one read first comes first.
    const char* const order[] = {"Actors", "Deco", "Ground", "Sky"};
    size_t n = 0;
    for (const CLayer& l : state->layers) EXPECT_EQ(l.name, order[n++]);

    const CLayer& sky = Named(hall, "sky");
    EXPECT_EQ(sky.id, 40);
    EXPECT_FLOAT_EQ(sky.hspeed, 2);
    EXPECT_FLOAT_EQ(sky.vspeed, -1);
    ASSERT_EQ(sky.elements.size(), 1u);
    const CLayerBackgroundElement* bg = At<CLayerBackgroundElement>(sky, 0);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->name, "Sky");
    EXPECT_EQ(bg->background.spriteIndex, 3);
    EXPECT_TRUE(bg->background.tileX);
    EXPECT_FALSE(bg->background.tileY);
    EXPECT_TRUE(bg->background.stretch);
    EXPECT_EQ(bg->background.colour, 0x102030u);  // the top byte is the alpha
    EXPECT_NEAR(bg->background.alpha, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(bg->background.imageIndex, 2);
    EXPECT_FLOAT_EQ(bg->background.imageSpeed, 0.5f);
    EXPECT_EQ(bg->background.speedType, 1);

    const CLayer& ground = Named(hall, "Ground");
    ASSERT_EQ(ground.elements.size(), 1u);
    const CLayerTilemapElement* map = At<CLayerTilemapElement>(ground, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->tilesetIndex, 2);
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(map->cells, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(map->mask, 0x7FFFFFFFu);

    // Each element goes to the front as it is read: the template holds them in reverse order.
    const CLayer& actors = Named(hall, "Actors");
    ASSERT_EQ(actors.elements.size(), 2u);
    EXPECT_EQ(At<CLayerInstanceElement>(actors, 0)->instanceId, 100002);
    EXPECT_EQ(At<CLayerInstanceElement>(actors, 1)->instanceId, 100001);
    EXPECT_EQ(At<CLayerInstanceElement>(actors, 0)->instance, nullptr);

    // Sprites (read last) before tiles.
    const CLayer& deco = Named(hall, "Deco");
    EXPECT_FALSE(deco.visible);
    ASSERT_EQ(deco.elements.size(), 2u);
    const CLayerSpriteElement* sprite = At<CLayerSpriteElement>(deco, 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name, "star");
    EXPECT_EQ(sprite->spriteIndex, 4);
    EXPECT_FLOAT_EQ(sprite->x, 5);
    EXPECT_FLOAT_EQ(sprite->xscale, 2);
    EXPECT_FLOAT_EQ(sprite->angle, 90);
    EXPECT_EQ(sprite->colour, 0x00FF00u);
    const CLayerTileElement* tile = At<CLayerTileElement>(deco, 1);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->spriteIndex, 5);
    EXPECT_EQ(tile->sourceX, 1);
    EXPECT_EQ(tile->height, 9);
    EXPECT_EQ(tile->colour, 0x123456u);
    EXPECT_NEAR(tile->alpha, 64 / 255.0f, 1e-6);
    EXPECT_TRUE(tile->visible);

    // Every element has its own id, found through the room's map; a layer made at run time
    // takes an id above the file's.
    std::vector<int32_t> ids;
    for (const CLayer& l : state->layers)
        for (const CLayerElement& e : l.elements) {
            ids.push_back(e.id);
            EXPECT_EQ(Layer_GetElementFromID(hall, e.id), &e);
        }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    CRoom scratch;
    EXPECT_GT(Layer_Create(&scratch, 0, "new")->id, 40);
}

TEST_F(LayerBuild, RoomStartPutsEveryInstanceOnALayer)
{
    Room_StartRoom(0, true);
    CRoom* room = Room_Current();
    ASSERT_NE(room, nullptr);
    CInstance* a = Instance_FindById(100001);
    CInstance* b = Instance_FindById(100002);
    CInstance* c = Instance_FindById(100003);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Holding(room, a), Layer_GetFromName(room, "Actors"));
    EXPECT_EQ(Holding(room, b), Layer_GetFromName(room, "Actors"));
    EXPECT_FLOAT_EQ(a->m_depth, 100);
    // The third, named by no layer, goes to a layer the system makes at its depth.
    const CLayer* own = Holding(room, c);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->dynamic);
    EXPECT_EQ(own->depth, int32_t(c->m_depth));
    // The template keeps its instance elements without instances; the running room lists the
    // elements in file order, the deco layer's tiles before its sprites.
    for (const CLayerElement& e : Named(Room_Data(0), "Actors").elements)
        EXPECT_EQ(Layer_As<CLayerInstanceElement>(&e)->instance, nullptr);
    EXPECT_EQ(Named(room, "Actors").id, 8);
    EXPECT_NE(At<CLayerTileElement>(Named(room, "Deco"), 0), nullptr);
    EXPECT_NE(At<CLayerSpriteElement>(Named(room, "Deco"), 1), nullptr);

    // Created at run time: a depth with no layer gets a dynamic one, a second instance joins it.
    CInstance* first = room->CreateInstanceAtDepth(0, 0, 150, 0);
    CInstance* second = room->CreateInstanceAtDepth(0, 0, 150, 0);
    const CLayer* at150 = Holding(room, first);
    ASSERT_NE(at150, nullptr);
    EXPECT_TRUE(at150->dynamic);
    EXPECT_EQ(at150->depth, 150);
    EXPECT_EQ(Holding(room, second), at150);
    const int32_t at150Id = at150->id;
    EXPECT_GT(at150Id, 40);
    CInstance* fraction = room->CreateInstanceAtDepth(0, 0, -0.5f, 0);
    ASSERT_NE(Holding(room, fraction), nullptr);
    EXPECT_EQ(Holding(room, fraction)->depth, 0);
    EXPECT_FLOAT_EQ(fraction->m_depth, 0);
}

TEST_F(LayerBuild, DepthChangesMoveMergeAndRefile)
{
    Room_StartRoom(0, true);
    CRoom* room = Room_Current();
    auto setDepth = [&](CInstance* i, float depth) {
        i->m_depth = depth;
        Room_AddPendingDepth(i);
        Room_ProcessPendingLists();
    };
    auto dynamicLayersAt = [&](int32_t depth) {
        int n = 0;
        for (const CLayer& l : Room_DrawState(room)->layers) n += l.dynamic && l.depth == depth;
        return n;
    };
    CInstance* alone = room->CreateInstanceAtDepth(0, 0, 300, 0);
    CInstance* waiting = room->CreateInstanceAtDepth(0, 0, 310, 0);
    const int32_t aloneLayer = alone->m_layerId;
    // A short move takes the instance's own dynamic layer along; meeting one of that depth merges.
    setDepth(alone, 305);
    EXPECT_EQ(alone->m_layerId, aloneLayer);
    EXPECT_EQ(Holding(room, alone)->depth, 305);
    setDepth(alone, 310);
    EXPECT_EQ(Holding(room, alone), Holding(room, waiting));
    EXPECT_EQ(dynamicLayersAt(310), 1);
    EXPECT_EQ(Layer_GetFromID(room, aloneLayer), nullptr);
    // Far away: it leaves for a layer of its new depth; the other stays where it was.
    setDepth(alone, 340);
    EXPECT_EQ(Holding(room, alone)->depth, 340);
    EXPECT_EQ(Holding(room, waiting)->depth, 310);
    // Leaving a layer the system made, as its last instance, destroys it.
    setDepth(waiting, 400);
    EXPECT_EQ(dynamicLayersAt(310), 0);
    // On a named layer, a small change still leaves it for a dynamic layer.
    CInstance* actor = Instance_FindById(100001);
    setDepth(actor, 105);
    const CLayer* now = Holding(room, actor);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->dynamic);
    EXPECT_EQ(now->depth, 105);
    EXPECT_EQ(Named(room, "Actors").elements.size(), 1u);
    // Destroying every instance on a dynamic layer leaves no empty dynamic layer behind.
    for (CInstance* i : {alone, waiting, actor}) room->DeleteInstance(i);
    for (const CLayer& l : Room_DrawState(room)->layers)
        if (l.dynamic) EXPECT_FALSE(l.elements.empty()) << l.depth;
}

TEST_F(LayerBuild, ChangedCellsDoNotReachTheTemplateAndCarriedInstancesKeepTheirLayerName)
{
    Room_StartRoom(0, true);
    CRoom* room = Room_Current();
    At<CLayerTilemapElement>(Named(room, "Ground"), 0)->cells[0] = 99;
    CInstance* keeper = room->CreateInstanceOnLayer(5, 5, Layer_GetFromName(room, "Actors"), 1);
    ASSERT_NE(keeper, nullptr);
    const int32_t keeperId = keeper->m_id;
    Room_SwitchRoom(1);
    room = Room_Current();
    CInstance* carried = Instance_FindById(keeperId);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(Holding(room, carried), Layer_GetFromName(room, "Actors"));
    EXPECT_EQ(Holding(room, carried)->id, 3);
    Room_SwitchRoom(0);
    room = Room_Current();
    EXPECT_EQ(At<CLayerTilemapElement>(Named(room, "Ground"), 0)->cells[0], 1u);
    EXPECT_EQ(Holding(room, Instance_FindById(keeperId)), Layer_GetFromName(room, "Actors"));
}

TEST(LayerBuildLoad, RefusesLayersThatDoNotFitAndIgnoresThemBeforeFormatTwo)
{
    CObjectWorld world(false);
    g_loader.header.bv = 15;
    {
        // The tilemap says 4000 x 4000 cells but carries two.
        CLoadedFile file(
            "gen8 bv=15\nroom hall version=2\nlayer Ground id=1 type=tiles w=4000 h=4000 declaredcells=2\n");
        CConsoleRecorder console;
        EXPECT_FALSE(Room_Load(file.Payload("ROOM"), file.Length("ROOM"), file.Image()));
        EXPECT_NE(console.Text().find("layer 0: its tilemap of 4000 x 4000 cells lies outside the file"),
                  std::string::npos)
            << console.Text();
    }
    {
        // A room of format 1 reads no layers even when the list is there.
        CLoadedFile file("gen8 bv=15\nroom hall version=2\nlayer Sky id=1 type=background\n");
        ASSERT_TRUE(Room_Load(file.Payload("ROOM"), file.Length("ROOM"), file.Image()));
        EXPECT_EQ(Room_DrawState(Room_Data(0))->layers.size(), 1u);
        Room_FreeAll();
        const size_t record = file.Word(file.ChunkAt("ROOM") + 4);
        file.PutWord(record + 36, (file.Word(record + 36) & 0xFFFFu) | (1u << 16));
        ASSERT_TRUE(Room_Load(file.Payload("ROOM"), file.Length("ROOM"), file.Image()));
        EXPECT_TRUE(Room_DrawState(Room_Data(0))->layers.empty());
    }
    Room_FreeAll();
}

TEST_F(LayerBuild, EachStepScrollsLayersAndAnimatesTheirSprites)
{
    Room_StartRoom(0, true);
    CRoom* room = Room_Current();
    for (int n = 0; n < 3; ++n) room->UpdateLayers();
    const CLayer& sky = Named(room, "Sky");
    EXPECT_FLOAT_EQ(sky.x, 6);
    EXPECT_FLOAT_EQ(sky.y, -3);
    // The sky's sprite (index 3) is not in this file: its frame count is 0, so the index,
    // 0.5 a step from 2, wraps by nothing.
    EXPECT_FLOAT_EQ(At<CLayerBackgroundElement>(sky, 0)->background.imageIndex, 3.5f);
    // The template does not move.
    EXPECT_FLOAT_EQ(Named(Room_Data(0), "Sky").x, 0);
}

TEST_F(LayerBuild, AssigningARoomCopiesItsLayersAndKeepsTheirInstanceElements)
{
    ASSERT_TRUE(Room_Assign(1, 0));
    const CLayer& actors = Named(Room_Data(1), "Actors");
    ASSERT_EQ(actors.elements.size(), 2u);
    for (const CLayerElement& e : actors.elements)
        EXPECT_EQ(Layer_As<CLayerInstanceElement>(&e)->instance, nullptr);
    Room_StartRoom(1, true);
    CInstance* a = Instance_FindById(100001);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Holding(Room_Current(), a), Layer_GetFromName(Room_Current(), "Actors"));
}

TEST_F(LayerBuild, ASavedGameKeepsTheRoomsLayersWithNewElementIds)
{
    Room_StartRoom(0, true);
    CRoom* room = Room_Current();
    At<CLayerTilemapElement>(Named(room, "Ground"), 0)->cells[4] = 42;
    std::vector<int32_t> before;
    for (const CLayer& l : Room_DrawState(room)->layers)
        for (const CLayerElement& e : l.elements) before.push_back(e.id);
    CTestBuffer save;
    std::string why;
    ASSERT_TRUE(GameSave_SaveToBuffer(&save, why)) << why;
    At<CLayerTilemapElement>(Named(room, "Ground"), 0)->cells[4] = 0;
    CTestBuffer load(save.Data(), save.UsedSize());
    ASSERT_TRUE(GameSave_LoadFromBuffer(&load, why)) << why;
    room = Room_Current();
    const CLayer& ground = Named(room, "Ground");
    EXPECT_EQ(ground.id, 7);
    ASSERT_EQ(ground.elements.size(), 1u);
    EXPECT_EQ(At<CLayerTilemapElement>(ground, 0)->cells, (std::vector<uint32_t>{1, 2, 3, 4, 42, 6}));
    for (const CLayer& l : Room_DrawState(room)->layers)
        for (const CLayerElement& e : l.elements)
            if (e.kind != kLayerElementInstance)
                EXPECT_EQ(std::find(before.begin(), before.end(), e.id), before.end()) << e.id;
    // Instances are back on their layers, and a new layer still takes an id no layer had.
    EXPECT_EQ(Holding(room, Instance_FindById(100001)), Layer_GetFromName(room, "Actors"));
    EXPECT_GT(Layer_Create(room, 5, "late")->id, 40);
}
