#include "Files/Layer/Layer_Main.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> LayerMainTest_Order(const CRoom& room)
{
    std::vector<std::string> names;
    for (const CLayer& l : Room_DrawState(&room)->layers) names.push_back(l.name + "@" + std::to_string(l.depth));
    return names;
}
}  // namespace

TEST(LayerMain, CreateKeepsDepthOrderAndGivesUnusedIds)
{
    CRoom room;
    // A layer that came from elsewhere with a high id: new ids must not meet it.
    CLayer& loaded = Room_DrawState(&room)->layers.emplace_back();
    loaded.id = 5000;
    loaded.depth = 0;
    loaded.name = "Loaded";
    std::string name = "Far";
    CLayer* far = Layer_Create(&room, 300, name.c_str());
    name = "changed";  // the layer keeps its own copy
    const int32_t farId = far->id;
    const int32_t nearId = Layer_Create(&room, -10, "Near")->id;
    const int32_t sameId = Layer_Create(&room, 0, "Same")->id;
    Layer_Create(&room, 300, nullptr);
    EXPECT_EQ(LayerMainTest_Order(room), (std::vector<std::string>{"Far@300", "@300", "Loaded@0", "Same@0", "Near@-10"}));
    EXPECT_GT(farId, 5000);
    EXPECT_NE(nearId, farId);
    EXPECT_NE(sameId, nearId);
    EXPECT_EQ(Layer_GetFromID(&room, nearId)->name, "Near");
    EXPECT_EQ(Layer_GetFromName(&room, "fAR")->id, farId);
    EXPECT_EQ(Layer_GetFromName(&room, "Fa"), nullptr);
    EXPECT_EQ(Layer_GetFromName(&room, nullptr), nullptr);
    EXPECT_EQ(Layer_Create(nullptr, 0, "x"), nullptr);
}

TEST(LayerMain, AnInstanceIsOnOneLayerAtATime)
{
    CRoom room;
    const int32_t a = Layer_Create(&room, 10, "A")->id;
    const int32_t b = Layer_Create(&room, 20, "B")->id;
    CInstance instance(0, 0, 100001, -1, false);
    Layer_AddInstanceToLayer(&room, Layer_GetFromID(&room, a), &instance);
    Layer_AddInstanceToLayer(&room, Layer_GetFromID(&room, a), &instance);  // reuses its element
    EXPECT_EQ(Layer_GetFromID(&room, a)->elements.size(), 1u);
    Layer_AddInstanceToLayer(&room, Layer_GetFromID(&room, b), &instance);
    EXPECT_TRUE(Layer_GetFromID(&room, a)->elements.empty());
    ASSERT_EQ(Layer_GetFromID(&room, b)->elements.size(), 1u);
    EXPECT_EQ(Layer_GetFromID(&room, b)->elements[0].instance, &instance);
    EXPECT_EQ(instance.m_layerId, b);
    EXPECT_EQ(instance.m_depth, 20);
    Layer_RemoveInstance(&room, &instance);
    EXPECT_TRUE(Layer_GetFromID(&room, b)->elements.empty());
    EXPECT_FALSE(instance.m_instanceFlags & kInstanceFlagOnLayer);
    EXPECT_EQ(instance.m_layerId, -1);
}
