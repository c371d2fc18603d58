// The layer model of a room: layers in depth order with ids no layer had, elements in their
// order, pointers that stay valid while others come and go, and the maps that find them.
#include "Files/Layer/Layer_Main.h"

#include "Files/IO/IO_RoomRecord.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> LayerMainTest_Order(const CRoom& room)
{
    std::vector<std::string> names;
    for (const CLayer& l : Room_DrawState(&room)->layers)
        names.push_back(l.name + "@" + std::to_string(l.depth));
    return names;
}

std::vector<int32_t> LayerMainTest_Elements(const CLayer* layer)
{
    std::vector<int32_t> ids;
    for (const CLayerElement& e : layer->elements) ids.push_back(e.id);
    return ids;
}

int32_t LayerMainTest_Sprite(CRoom& room, CLayer* layer)
{
    return Layer_AddElement(&room, layer, Layer_NewElement<CLayerSpriteElement>(), false);
}
}  // namespace

TEST(LayerMain, LayersStandInDepthOrderAndTakeIdsNoLayerHad)
{
    CRoom room;
    // A layer that a saved game brought back with a high id: new ids must not meet it.
    TSavedLayer loaded;
    loaded.id = 5000;
    loaded.name = "Loaded";
    Layer_RestoreLayer(&room, loaded);
    std::string name = "Far";
    CLayer* far = Layer_Create(&room, 300, name.c_str());
    name = "changed";  // the layer keeps its own copy
    const int32_t nearId = Layer_Create(&room, -10, "Near")->id;
    const int32_t sameId = Layer_Create(&room, 0, "Same")->id;
    Layer_Create(&room, 300, nullptr);
    // Smallest depth first; of two at one depth the older comes first, so it is drawn last, on top.
    EXPECT_EQ(LayerMainTest_Order(room),
              (std::vector<std::string>{"Near@-10", "Loaded@0", "Same@0", "Far@300", "@300"}));
    EXPECT_GT(far->id, 5000);
    EXPECT_NE(nearId, far->id);
    EXPECT_GT(sameId, nearId);
    EXPECT_EQ(Layer_FindAtDepth(&room, 300, false), far);
    EXPECT_EQ(Layer_FindAtDepth(&room, 300, true), nullptr);
    EXPECT_EQ(Layer_GetFromID(&room, nearId)->name, "Near");
    EXPECT_EQ(Layer_GetFromName(&room, "fAR"), far);
    EXPECT_EQ(Layer_GetFromName(&room, "Fa"), nullptr);
    EXPECT_EQ(Layer_GetFromName(&room, nullptr), nullptr);
    EXPECT_EQ(Layer_Create(nullptr, 0, "x"), nullptr);
}

TEST(LayerMain, PointersStayValidWhileOthersComeAndGo)
{
    CRoom room;
    CLayer* kept = Layer_Create(&room, 50, "Kept");
    const int32_t spriteId = LayerMainTest_Sprite(room, kept);
    CLayerElement* sprite = Layer_GetElementFromID(&room, spriteId);
    std::vector<int32_t> layers, elements;
    for (int n = 0; n < 200; ++n) layers.push_back(Layer_Create(&room, (n * 37) % 101 - 50, "other")->id);
    // The element map grows from 128 slots at the insertion that finds 77 elements there.
    TRoomDrawState* state = Room_DrawState(&room);
    while (state->elementMap.Count() < 77) elements.push_back(LayerMainTest_Sprite(room, kept));
    EXPECT_EQ(state->elementMap.Capacity(), 128);
    elements.push_back(LayerMainTest_Sprite(room, kept));
    EXPECT_EQ(state->elementMap.Capacity(), 256);
    for (int32_t id : elements) {
        CLayer* holder = nullptr;
        ASSERT_NE(Layer_GetElementFromID(&room, id, &holder), nullptr) << id;
        EXPECT_EQ(holder, kept);
    }
    for (int32_t id : layers) Layer_Destroy(&room, id);
    for (int32_t id : elements) Layer_RemoveElementByID(&room, id, true, false);
    EXPECT_EQ(Layer_GetFromID(&room, kept->id), kept);
    EXPECT_EQ(Layer_GetElementFromID(&room, spriteId), sprite);
    EXPECT_EQ(sprite->layer, kept);
    EXPECT_EQ(LayerMainTest_Elements(kept), std::vector<int32_t>{spriteId});
    EXPECT_EQ(state->layers.size(), 1u);
    EXPECT_EQ(state->layerMap.Count(), 1);
    EXPECT_EQ(Layer_GetFromID(&room, layers[0]), nullptr);
}

TEST(LayerMain, ElementsLinkAfterActiveInstancesAndDeactivatedOnesClose)
{
    CRoom room;
    CLayer* layer = Layer_Create(&room, 0, "L");
    CInstance active(0, 0, 100001, -1, false), asleep(0, 0, 100002, -1, false);
    asleep.m_instanceFlags |= kInstanceFlagDeactivated;
    Layer_AddInstanceToLayer(&room, layer, &asleep);
    const int32_t first = LayerMainTest_Sprite(room, layer);
    Layer_AddInstanceToLayer(&room, layer, &active);
    const int32_t second = LayerMainTest_Sprite(room, layer);
    const std::vector<int32_t> order = LayerMainTest_Elements(layer);
    ASSERT_EQ(order.size(), 4u);
    // The active instance leads, the newer non-instance element comes right after it, the
    // deactivated instance closes the list.
    EXPECT_EQ(Layer_As<CLayerInstanceElement>(layer->elements.first)->instance, &active);
    EXPECT_EQ(order[1], second);
    EXPECT_EQ(order[2], first);
    EXPECT_EQ(Layer_As<CLayerInstanceElement>(layer->elements.last)->instance, &asleep);
    EXPECT_EQ(Layer_GetInstanceLayerID(&room, 100002), layer->id);
    // Found once (so cached), then removed: no longer found.
    ASSERT_NE(Layer_GetElementFromID(&room, second), nullptr);
    Layer_RemoveElementByID(&room, second, false, false);
    EXPECT_EQ(Layer_GetElementFromID(&room, second), nullptr);
    EXPECT_EQ(layer->elements.size(), 3u);
    Layer_RemoveInstance(&room, &active);
    Layer_RemoveInstance(&room, &asleep);
    EXPECT_EQ(Layer_GetInstanceLayerID(&room, 100002), -1);
}

TEST(LayerMain, AnInstanceIsOnOneLayerAtATime)
{
    CRoom room;
    CLayer* a = Layer_Create(&room, 20, "A");
    CLayer* b = Layer_Create(&room, 20, "B");
    CInstance instance(0, 0, 100001, -1, false);
    instance.m_depth = 20;  // the layers' depth: nothing is queued for the depth pass
    Layer_AddInstanceToLayer(&room, a, &instance);
    Layer_AddInstanceToLayer(&room, a, &instance);
    EXPECT_EQ(a->elements.size(), 1u);
    // Already on a layer: it stays there until taken off.
    Layer_AddInstanceToLayer(&room, b, &instance);
    EXPECT_EQ(instance.m_layerId, a->id);
    EXPECT_TRUE(b->elements.empty());
    Layer_RemoveInstance(&room, &instance);
    EXPECT_TRUE(a->elements.empty());
    EXPECT_FALSE(instance.m_instanceFlags & kInstanceFlagOnLayer);
    EXPECT_EQ(instance.m_layerId, -1);
    Layer_AddInstanceToLayer(&room, b, &instance);
    ASSERT_EQ(b->elements.size(), 1u);
    EXPECT_EQ(Layer_As<CLayerInstanceElement>(b->elements.first)->instance, &instance);
    EXPECT_EQ(instance.m_layerId, b->id);
    {
        // An element that still holds the instance while its flag says otherwise.
        CConsoleRecorder console;
        instance.m_instanceFlags &= ~kInstanceFlagOnLayer;
        Layer_AddInstanceToLayer(&room, a, &instance);
        EXPECT_EQ(console.Text(), "Attempting to add instance 100001 multiple times to a layer\n");
        EXPECT_TRUE(a->elements.empty());
        instance.m_instanceFlags |= kInstanceFlagOnLayer;
    }
    Layer_RemoveInstance(&room, &instance);
    EXPECT_TRUE(b->elements.empty());
}

TEST(LayerMain, DepthChangesGoBeforeOrAfterEqualDepthsAndMergeDynamicLayers)
{
    CRoom room;
    for (const auto& [name, depth] : {std::pair{"A", 0}, {"B", 10}, {"C", 10}, {"D", 20}})
        Layer_Create(&room, depth, name);
    // Coming forward to a depth in use it goes before those layers; going back, after them.
    Layer_SetDepth(&room, Layer_GetFromName(&room, "D"), 10, false);
    EXPECT_EQ(LayerMainTest_Order(room), (std::vector<std::string>{"A@0", "D@10", "B@10", "C@10"}));
    Layer_SetDepth(&room, Layer_GetFromName(&room, "A"), 10, false);
    EXPECT_EQ(LayerMainTest_Order(room), (std::vector<std::string>{"D@10", "B@10", "C@10", "A@10"}));

    CLayer* moving = Layer_CreateDynamic(&room, 100);
    CLayer* waiting = Layer_CreateDynamic(&room, 110);
    const int32_t movingId = moving->id;
    const int32_t carried = LayerMainTest_Sprite(room, moving);
    const int32_t own = LayerMainTest_Sprite(room, waiting);
    // Without merging a dynamic layer only moves; with it, it hands its elements over and goes.
    Layer_SetDepth(&room, moving, 110, false);
    EXPECT_EQ(Layer_GetFromID(&room, movingId), moving);
    EXPECT_EQ(moving->previous, waiting);
    Layer_SetDepth(&room, moving, 100, false);
    Layer_SetDepth(&room, moving, 110, true);
    EXPECT_EQ(Layer_GetFromID(&room, movingId), nullptr);
    EXPECT_EQ(LayerMainTest_Elements(waiting), (std::vector<int32_t>{own, carried}));
    CLayer* holder = nullptr;
    Layer_GetElementFromID(&room, carried, &holder);
    EXPECT_EQ(holder, waiting);
}

TEST(LayerMain, ResizingATilemapKeepsItsTopLeftCells)
{
    CLayerTilemapElement map;
    map.width = 2;
    map.height = 2;
    map.cells = {1, 2, 3, 4};
    EXPECT_TRUE(Tilemap_Resize(map, 3, 3));
    EXPECT_EQ(map.cells, (std::vector<uint32_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
    EXPECT_TRUE(Tilemap_Resize(map, 0, 0));
    EXPECT_EQ(map.width, 1);
    EXPECT_EQ(map.height, 1);
    EXPECT_EQ(map.cells, std::vector<uint32_t>{1});
    EXPECT_FALSE(Tilemap_Resize(map, 1 << 15, 1 << 15));
    EXPECT_EQ(map.cells.size(), 1u);
}
