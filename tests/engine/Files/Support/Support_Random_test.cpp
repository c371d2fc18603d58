#include "Files/Support/Support_Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<uint32_t> RandomTest_Draw(uint32_t seed, int n)
{
    Random_SetSeed(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Random_Next());
    return out;
}
}  // namespace

TEST(RandomGenerator, ExactOutputsForPinnedSeeds)
{
    EXPECT_EQ(RandomTest_Draw(0, 3), (std::vector<uint32_t>{3451936207u, 4135062255u, 1095073265u}));
    // Past one turn of the 16-word state the sequence keeps its own values.
    const std::vector<uint32_t> longRun = RandomTest_Draw(0, 20);
    EXPECT_EQ(longRun[16], 4251178885u);
    EXPECT_EQ(longRun[19], 416531279u);
    EXPECT_EQ(RandomTest_Draw(12345, 2), (std::vector<uint32_t>{1715860630u, 540338984u}));
    // A seed with the top bit set runs the sign-copying shift of the seeding.
    EXPECT_EQ(RandomTest_Draw(0x80000000u, 2), (std::vector<uint32_t>{4143191763u, 1300089901u}));
    EXPECT_EQ(Random_GetSeed(), 0x80000000u);
}

TEST(RandomGenerator, OldVersionMaskGivesTheSameSequence)
{
    const std::vector<uint32_t> normal = RandomTest_Draw(99, 1000);
    Random_SetOldVersion(true);
    const std::vector<uint32_t> old = RandomTest_Draw(99, 1000);
    Random_SetOldVersion(false);
    EXPECT_EQ(normal, old);
}

TEST(RandomGenerator, DerivedDraws)
{
    Random_SetSeed(0);
    EXPECT_EQ(Random_Real(1), 3451936207.0 * 2.3283064365386963e-10);
    EXPECT_EQ(Random_Int(3), static_cast<int32_t>(4135062255u % 3));
    EXPECT_EQ(Random_Int(-7), static_cast<int32_t>(1095073265u % 7));
    // Two outputs make a 63-bit number: low word first, the high word's top bit cleared.
    const std::vector<uint32_t> pair = RandomTest_Draw(5, 2);
    const int64_t r = (static_cast<int64_t>(pair[1] & 0x7FFFFFFFu) << 32) | pair[0];
    Random_SetSeed(5);
    EXPECT_EQ(Random_Int64(1000003), r % 1000003);
    Random_SetSeed(5);
    EXPECT_EQ(Random_Int64(-1000003), -(r % 1000003));
    EXPECT_EQ(Random_Int(0), 0);
    EXPECT_EQ(Random_Int64(0), 0);
}
