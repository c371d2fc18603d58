/*
 * Pins down the hash functions and exercises the containers kept beside them: the open-addressed
 * CHashMap, the chained CHash and two growable pointer arrays. The map tests work with keys picked
 * to collide, to mask to zero or to force growth, since those are the cases where probing,
 * deletion and resizing can lose an element. Each test builds its own container, so their order
 * does not matter.
 */
#include "Platform/Hash.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HashString, MurmurHash3Vectors)
{
    EXPECT_EQ(Hash_String(""), 0u);
    EXPECT_EQ(Hash_String("hello"), 0x248bfa47u);
    EXPECT_EQ(Hash_String("The quick brown fox jumps over the lazy dog"), 0x2e4ff723u);
    // A zero key cancels the multiplication, which leaves only the constant 1.
    EXPECT_EQ(Hash_Int(0), 1u);
}

TEST(HashMap, SameKeyTwiceKeepsOneElement)
{
    CHashMap<int32_t, int> map(8);
    map.Insert(5, 1);
    map.Insert(5, 2);
    EXPECT_EQ(map.Count(), 1);
    ASSERT_NE(map.Find(5), nullptr);
    EXPECT_EQ(*map.Find(5), 2);
}

TEST(HashMap, DeletingFromAClusterKeepsTheOthersReachable)
{
    // Keys whose hashes share one home slot of an 8-slot map form one cluster.
    CHashMap<int32_t, int> map(8);
    std::vector<int32_t> keys;
    // The sign bit is cleared first, then the low three bits pick one of the 8 slots.
    const uint32_t home = Hash_Int(1) & 0x7FFFFFFFu & 7;
    // Four keys are as many as an 8-slot map holds at its threshold. Growth would spread the
    // cluster and make the slot check below meaningless.
    for (int32_t k = 1; keys.size() < 4; ++k) {
        if ((Hash_Int(k) & 0x7FFFFFFFu & 7) == home) keys.push_back(k);
    }
    for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], static_cast<int>(i));
    ASSERT_EQ(map.Count(), 4);
    // The keys sit in slots home to home + 3, wrapping at 8. Removing the second opens a hole at
    // home + 1, which would cut off the later two if nothing moved up.
    EXPECT_TRUE(map.Remove(keys[1]));
    EXPECT_EQ(map.Find(keys[1]), nullptr);
    for (size_t i : {0u, 2u, 3u}) {
        ASSERT_NE(map.Find(keys[i]), nullptr) << i;
        EXPECT_EQ(*map.Find(keys[i]), static_cast<int>(i));
    }
    // The element after the hole moved back to its home or one step nearer.
    EXPECT_EQ(map.FindIndex(keys[2]), static_cast<int32_t>((home + 1) & 7));
    EXPECT_FALSE(map.Remove(keys[1]));
    EXPECT_EQ(map.Count(), 3);
}

TEST(HashMap, GrowingKeepsEveryElement)
{
    CHashMap<int32_t, int> map(8);
    EXPECT_EQ(map.Threshold(), 4);
    // The keys run from -3500 to 3493 in steps of 7, so negative keys and zero are covered too.
    for (int32_t k = -500; k < 500; ++k) map.Insert(k * 7, k);
    EXPECT_EQ(map.Count(), 1000);
    EXPECT_GE(map.Capacity(), 1024);
    for (int32_t k = -500; k < 500; ++k) {
        ASSERT_NE(map.Find(k * 7), nullptr) << k;
        EXPECT_EQ(*map.Find(k * 7), k);
    }
    // The cursor carries the position between calls, and the final true makes Next remove what it
    // visits, which is why the count ends at 0.
    int32_t cursor = 0, key = 0, value = 0, seen = 0;
    while (map.Next(&cursor, &key, &value, true)) ++seen;
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(map.Count(), 0);
}

// A map that was never inserted into, or was reset, holds no element array: every query
// answers "none" and the next insert makes the array again.
TEST(HashMap, AnUnusedOrResetMapAnswersEmptyThenTakesInserts)
{
    CHashMap<int32_t, int> map(6);
    const auto expectEmpty = [&map] {
        EXPECT_EQ(map.Count(), 0);
        EXPECT_EQ(map.Find(3), nullptr);
        EXPECT_EQ(map.FindIndex(3), -1);
        EXPECT_FALSE(map.Remove(3));
        EXPECT_EQ(map.NthEntry(0), nullptr);
        int32_t cursor = 0, key = 0, value = 0;
        EXPECT_FALSE(map.Next(&cursor, &key, &value, true));
    };
    // The requested 6 is rounded up to a power of two.
    EXPECT_EQ(map.Capacity(), 8);
    expectEmpty();
    map.Reset();
    expectEmpty();
    for (int round = 0; round < 2; ++round) {
        for (int32_t k = 0; k < 20; ++k) map.Insert(k, k * 2 + round);
        EXPECT_EQ(map.Count(), 20);
        ASSERT_NE(map.Find(19), nullptr);
        EXPECT_EQ(*map.Find(19), 38 + round);
        ASSERT_NE(map.NthEntry(19), nullptr);
        map.Reset();
        EXPECT_EQ(map.Capacity(), 32);  // a reset keeps the grown capacity
        expectEmpty();
    }
}

TEST(HashMap, TextKeysLookUpByTheirBytes)
{
    CHashMap<const char*, int> map(128);
    const char* name = "room_speed";
    map.Insert(name, 42);
    // A separate array has another address, so a map comparing pointers would miss it.
    char copy[] = "room_speed";
    ASSERT_NE(map.Find(copy), nullptr);
    EXPECT_EQ(*map.Find(copy), 42);
    EXPECT_EQ(map.Find("room_width"), nullptr);
    ASSERT_NE(map.NthEntry(0), nullptr);
    EXPECT_EQ(map.NthEntry(0)->value, 42);
    EXPECT_EQ(map.NthEntry(1), nullptr);
}

TEST(HashMap, KeyWhoseHashMasksToZeroIsKept)
{
    // k is the inverse of the multiplier modulo 2^32, so 1 - k * C is 0.
    const int32_t k = -244002641;
    // If a masked hash of 0 also marked a free slot, this key would vanish after its insert.
    ASSERT_EQ(Hash_Int(k) & 0x7FFFFFFFu, 0u);
    CHashMap<int32_t, int> map(8);
    map.Insert(k, 9);
    ASSERT_NE(map.Find(k), nullptr);
    EXPECT_EQ(*map.Find(k), 9);
}

TEST(ChainedHash, FindsTheFirstOfSeveralNodesWithOneKey)
{
    CHash<int> hash(512);
    int a = 1, b = 2, c = 3;
    hash.Insert(100000, &a);
    hash.Insert(100000, &b);
    // With 512 buckets, 100000 and 100512 both leave remainder 160.
    hash.Insert(100512, &c);  // same bucket
    EXPECT_EQ(hash.Find(100000), &a);
    EXPECT_EQ(hash.Find(100512), &c);
    EXPECT_TRUE(hash.Delete(100000));
    EXPECT_EQ(hash.Find(100000), &b);
    EXPECT_EQ(hash.Count(), 2);
    EXPECT_FALSE(hash.Delete(7));
    // Mode 0 must leave the values alone: they are locals of this test.
    hash.Clear(0);
    EXPECT_EQ(hash.Count(), 0);
    EXPECT_EQ(hash.Find(100512), nullptr);
}

TEST(ChainedHash, ClearModeOneDeletesTheValues)
{
    // A local struct's destructor cannot use an automatic variable of the enclosing function,
    // hence static.
    static int deleted = 0;
    struct Counted
    {
        ~Counted() { ++deleted; }
    };
    CHash<Counted> hash(4);
    // Five nodes in 4 buckets force at least one chain of two, so Clear must follow the links.
    for (int i = 0; i < 5; ++i) hash.Insert(i, new Counted);
    hash.Clear(1);
    EXPECT_EQ(deleted, 5);
}

TEST(GrowableArrays, DoublingAndHoleFilling)
{
    CPointerArray<int> roots;
    int x = 0;
    for (int i = 0; i < 5; ++i) roots.Push(&x);
    EXPECT_EQ(roots.Count(), 5);
    EXPECT_EQ(roots.Capacity(), 8);

    cARRAY_CLASS<int> names(8);
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(names.Add(&a), 0);
    EXPECT_EQ(names.Add(&b), 1);
    EXPECT_EQ(names.Length(), 8);
    names[0] = nullptr;
    EXPECT_EQ(names.Add(&c), 0);  // the first hole below the used count
    // Filling the hole reuses a slot already counted, so the used count stays at 2.
    EXPECT_EQ(names.Used(), 2);
    names.SetLength(0);
    EXPECT_EQ(names.Length(), 0);
}
