#include "Files/Sound/ZVOpenAL/RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(RingBuffer, HoldsOneByteLessThanItsSize)
{
    RingBuffer ring(64000);
    const std::vector<uint8_t> bytes(70000, 7);
    EXPECT_EQ(ring.Write(bytes.data(), 70000), 63999);
    EXPECT_EQ(ring.Available(), 63999);
    EXPECT_EQ(ring.FreeSpace(), 0);
    EXPECT_EQ(ring.Write(bytes.data(), 1), 0);  // full: the newest bytes are dropped
}

TEST(RingBuffer, WrapsInTwoPiecesAndReadsWhatIsThere)
{
    RingBuffer ring(10);
    std::vector<uint8_t> in(9);
    std::iota(in.begin(), in.end(), 1);
    std::vector<uint8_t> out(9, 0);
    ASSERT_EQ(ring.Write(in.data(), 6), 6);
    ASSERT_EQ(ring.Read(out.data(), 4), 4);
    ASSERT_EQ(ring.Write(in.data(), 7), 7);  // runs past the end of the storage
    EXPECT_EQ(ring.Available(), 9);
    EXPECT_EQ(ring.Read(out.data(), 100), 9);
    EXPECT_EQ(out, (std::vector<uint8_t>{5, 6, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ring.Read(out.data(), 1), 0);
}

TEST(RingBuffer, AlignedRingStaysOnWholeSamplesWhenItOverflows)
{
    // An odd capacity: an unaligned ring would store half a sample and shift every later one.
    RingBuffer ring(8, 2);
    const int16_t in[5] = {100, 200, 300, 400, 500};
    EXPECT_EQ(ring.Write(in, 10), 6);
    int16_t out[5] = {};
    EXPECT_EQ(ring.Read(out, 3), 2);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(ring.Write(in + 3, 4), 2);
    EXPECT_EQ(ring.Read(out, 10), 6);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], 300);
    EXPECT_EQ(out[2], 400);
}
