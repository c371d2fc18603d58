#include "Files/Object/Object_InstanceList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {
// The list never reads through its pointers, so distinct addresses stand in for instances.
CInstance* ObjectInstanceListTest_Fake(size_t n)
{
    static char pool[4096];
    return reinterpret_cast<CInstance*>(&pool[n]);
}

// Against a plain vector with erase-the-first-match: the same order after every step,
// across many packings, with repeated entries included.
TEST(ObjectInstanceList, KeepsLinkingOrderLikeAPlainListThroughRemovalsAndPacking)
{
    const uint32_t seed = 20261217;
    std::mt19937 random(seed);
    CObjectInstanceList list;
    std::vector<CInstance*> model;
    for (int step = 0; step < 20000; ++step) {
        // Phases that grow the list and phases that drain it, so that it packs many times.
        const uint32_t appendShare = (step / 1500) % 2 ? 25 : 70;
        const uint32_t roll = random() % 1000;
        CInstance* instance = ObjectInstanceListTest_Fake(random() % 300);
        if (roll < appendShare * 10) {
            list.Append(instance);
            model.push_back(instance);
        } else if (roll < 998) {
            const auto it = std::find(model.begin(), model.end(), instance);
            EXPECT_EQ(list.Remove(instance), it != model.end());
            if (it != model.end()) model.erase(it);
        } else {
            list.Clear();
            model.clear();
        }
        EXPECT_EQ(list.Contains(instance), std::find(model.begin(), model.end(), instance) != model.end());
        ASSERT_EQ(list.size(), model.size()) << "seed " << seed << " step " << step;
        if (step % 97 == 0) ASSERT_EQ(list.ToVector(), model) << "seed " << seed << " step " << step;
    }
    EXPECT_EQ(list.ToVector(), model);
    EXPECT_EQ(list.front(), model.empty() ? nullptr : model.front());
    EXPECT_EQ(list.back(), model.empty() ? nullptr : model.back());
}

TEST(ObjectInstanceList, AWalkByPositionSeesAppendsAndSkipsRemovedSlots)
{
    CObjectInstanceList list;
    for (size_t i = 0; i < 4; ++i) list.Append(ObjectInstanceListTest_Fake(i));
    std::vector<CInstance*> seen;
    for (size_t i = 0; i < list.SlotCount(); ++i) {
        CInstance* instance = list.Slot(i);
        if (!instance) continue;
        seen.push_back(instance);
        if (i == 0) {
            list.Remove(ObjectInstanceListTest_Fake(2));  // taken out ahead of the walk
            list.Append(ObjectInstanceListTest_Fake(9));  // made during the walk
        }
    }
    EXPECT_EQ(seen,
              (std::vector<CInstance*>{ObjectInstanceListTest_Fake(0), ObjectInstanceListTest_Fake(1),
                                       ObjectInstanceListTest_Fake(3), ObjectInstanceListTest_Fake(9)}));
    EXPECT_TRUE(CObjectInstanceList().empty());
    EXPECT_EQ(CObjectInstanceList().front(), nullptr);
}
}  // namespace
