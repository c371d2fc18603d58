#include "Files/Support/Support_DS_Map.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {
class DSMap : public ::testing::Test
{
protected:
    void TearDown() override { DS_FreeAll(); }
    CErrorRecorder m_errors;
};

std::string DSMapTest_Keys(const CDS_Map& map)
{
    std::string out;
    for (CDS_Map::Node* n = map.FindFirst(); n; n = map.FindNext(&n->key)) out += Test_Print(&n->key) + " ";
    return out;
}

CValueHolder DSMapTest_Marked(int32_t id, uint32_t mark)
{
    CValueHolder v = Test_Real(id);
    v.Get()->m_kind |= mark;
    return v;
}
}  // namespace

TEST_F(DSMap, IterationFollowsTheBuckets)
{
    EXPECT_EQ(DS_HashKey(Test_Str("a").Get()) & 255, 188u);
    EXPECT_EQ(DS_HashKey(Test_Real(1).Get()) & 255, 22u);
    CDS_Map strings;
    for (const char* k : {"a", "b", "c"}) strings.Add(Test_Str(k).Get(), Test_Real(0).Get());
    EXPECT_EQ(DSMapTest_Keys(strings), "b c a ");
    EXPECT_EQ(Test_Print(&strings.FindLast()->key), "a");
    EXPECT_EQ(strings.FindPrevious(Test_Str("b").Get()), nullptr);
    EXPECT_EQ(Test_Print(&strings.FindPrevious(Test_Str("a").Get())->key), "c");
    EXPECT_EQ(strings.FindNext(Test_Str("a").Get()), nullptr);
    CDS_Map reals;
    for (double k : {1.0, 2.0, 3.0}) reals.Add(Test_Real(k).Get(), Test_Real(0).Get());
    EXPECT_EQ(DSMapTest_Keys(reals), "2 3 1 ");
    // One bucket: insertion order.
    CDS_Map one(1);
    for (const char* k : {"a", "b", "c"}) one.Add(Test_Str(k).Get(), Test_Real(0).Get());
    EXPECT_EQ(DSMapTest_Keys(one), "a b c ");
}

TEST_F(DSMap, KeysMeetOnlyInTheirBucket)
{
    CDS_Map map;
    EXPECT_TRUE(map.Add(Test_Real(1).Get(), Test_Str("one").Get()));
    // Equal under the precision but hashed from other bits: a second entry.
    EXPECT_TRUE(map.Add(Test_Real(1.000000001).Get(), Test_Str("near").Get()));
    // The int32 1 hashes as the real 1 and compares equal to it.
    EXPECT_FALSE(map.Add(Test_I32(1).Get(), Test_Str("int").Get()));
    EXPECT_EQ(map.Find(Test_Str("1").Get()), nullptr);
    EXPECT_EQ(map.Size(), 2);
    // Walking by comparison stops at the first equal key in iteration order.
    CDS_Map mixed;
    mixed.Add(Test_Str("1").Get(), Test_Real(0).Get());
    mixed.Add(Test_Real(1).Get(), Test_Real(0).Get());
    ASSERT_NE(mixed.FindFirst(), nullptr);
    EXPECT_EQ(mixed.FindNext(&mixed.FindFirst()->key), mixed.FindLast());
}

TEST_F(DSMap, SetReplaceAndDelete)
{
    CDS_Map map;
    CValueHolder old;
    map.Set(Test_Str("k").Get(), Test_Real(1).Get(), old.Get());
    EXPECT_EQ(Test_Print(old.Get()), "1");
    map.Set(Test_Str("k").Get(), Test_Real(2).Get(), old.Get());
    EXPECT_EQ(Test_Print(old.Get()), "1");
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("k").Get())->value), "2");
    EXPECT_FALSE(map.Replace(Test_Str("j").Get(), Test_Real(3).Get()));
    EXPECT_TRUE(map.Replace(Test_Str("j").Get(), Test_Real(4).Get()));
    map.Delete(Test_Str("j").Get());
    map.Delete(Test_Str("none").Get());
    EXPECT_FALSE(map.Exists(Test_Str("j").Get()));
    EXPECT_EQ(map.Size(), 1);
    EXPECT_TRUE(map.AddKeyValue("t", 0, "text"));
    EXPECT_TRUE(map.AddKeyValue("r", 2.5, nullptr));
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("t").Get())->value), "text");
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("r").Get())->value), "2.50");
}

TEST_F(DSMap, ClearFollowsMarksAndDeleteDoesNot)
{
    const int32_t kept = DS_AllocListSlot();
    g_dsLists.items[kept] = new CDS_List();
    const int32_t owned = DS_AllocListSlot();
    g_dsLists.items[owned] = new CDS_List();
    CDS_Map map;
    map.Add(Test_Str("a").Get(), DSMapTest_Marked(kept, kDSMarkList).Get());
    map.Add(Test_Str("b").Get(), DSMapTest_Marked(owned, kDSMarkList).Get());
    map.Delete(Test_Str("a").Get());
    map.Clear();
    EXPECT_NE(g_dsLists.Get(kept), nullptr);
    EXPECT_EQ(g_dsLists.Get(owned), nullptr);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.FindFirst(), nullptr);
}

// Mended: a map that holds itself is neither freed under its own clear nor loops.
TEST_F(DSMap, MapHoldingItselfClearsAndDestroys)
{
    const int32_t id = DS_AllocMapSlot();
    CDS_Map* map = new CDS_Map();
    g_dsMaps.items[id] = map;
    map->Add(Test_Str("me").Get(), DSMapTest_Marked(id, kDSMarkMap).Get());
    map->Clear();
    EXPECT_EQ(g_dsMaps.Get(id), map);
    EXPECT_TRUE(map->IsEmpty());
    map->Add(Test_Str("me").Get(), DSMapTest_Marked(id, kDSMarkMap).Get());
    g_dsMaps.items[id] = nullptr;
    delete map;  // its clear meets the freed slot and leaves it
    EXPECT_EQ(m_errors.Text(), "");
}

// Mended: the copy names the same nested structures without owning them.
TEST_F(DSMap, CopyKeepsOrderAndDropsOwnership)
{
    const int32_t inner = DS_AllocListSlot();
    g_dsLists.items[inner] = new CDS_List();
    CDS_Map source;
    for (const char* k : {"a", "b", "c"}) source.Add(Test_Str(k).Get(), Test_Real(1).Get());
    source.Add(Test_Str("l").Get(), DSMapTest_Marked(inner, kDSMarkList).Get());
    CDS_Map copy(16);
    copy.Add(Test_Str("old").Get(), Test_Real(0).Get());
    copy.Copy(&source);
    EXPECT_EQ(copy.Size(), 4);
    EXPECT_EQ(copy.BucketCount(), 16);
    EXPECT_FALSE(copy.Exists(Test_Str("old").Get()));
    EXPECT_EQ(copy.Find(Test_Str("l").Get())->value.m_kind, VALUE_REAL);
    copy.Clear();
    EXPECT_NE(g_dsLists.Get(inner), nullptr);
}

TEST_F(DSMap, CreateWithEntriesKeepsTheFirstOfEqualKeys)
{
    const int32_t id =
        DS_CreateMapWithEntries(3, "status", 1.0, static_cast<const char*>(nullptr), "url", 0.0, "http://x",
                                "status", 2.0, static_cast<const char*>(nullptr));
    CDS_Map* map = DS_GetMap(id);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(Test_Print(&map->Find(Test_Str("status").Get())->value), "1");
    EXPECT_EQ(Test_Print(&map->Find(Test_Str("url").Get())->value), "http://x");
    EXPECT_TRUE(DS_MapAddReal(id, "x", 5));
    EXPECT_TRUE(DS_MapAddReal(id, "x", 6));  // present: unchanged, still true
    EXPECT_EQ(Test_Print(&map->Find(Test_Str("x").Get())->value), "5");
    EXPECT_FALSE(DS_MapAddReal(id, nullptr, 1));
    EXPECT_FALSE(DS_MapAddReal(-1, "x", 1));
    EXPECT_EQ(DS_GetMap(100000), nullptr);
    DS_DestroyMapById(id);
    EXPECT_EQ(DS_GetMap(id), nullptr);
}

// Worker threads build event maps while the game thread uses the table.
TEST_F(DSMap, EventMapsFromSeveralThreadsGetDistinctIds)
{
    std::vector<int32_t> ids(400);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&ids, t] {
            for (int i = 0; i < 100; ++i) {
                ids[static_cast<size_t>(t * 100 + i)] = DS_CreateMapWithEntries(
                    1, "id", static_cast<double>(i), static_cast<const char*>(nullptr));
            }
        });
    }
    for (std::thread& w : workers) w.join();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(DS_CountMaps(), 400);
}

namespace {
// What a lookup must find: the first node of the key's bucket, from the head, with the key's
// hash and an equal key.
const CDS_Map::Node* DSMapTest_ChainFind(const CDS_Map& map, const RValue* key)
{
    const uint32_t hash = DS_HashKey(key);
    for (const CDS_Map::Node* n = map.m_buckets[hash & map.m_mask].head; n; n = n->next)
        if (n->hash == hash && DS_CompareValues(&n->key, key, DS_GetPrecision(), false) == 0) return n;
    return nullptr;
}
}  // namespace

// Long chains (far more entries than buckets) find the same nodes as a walk of the chain would,
// through adds, deletes, sets and copies, and keep the bucket order of iteration.
TEST_F(DSMap, LongChainsFindWhatTheChainWalkFinds)
{
    for (int32_t buckets : {1, 4, 256}) {
        SCOPED_TRACE(buckets);
        CDS_Map map(buckets);
        std::vector<CValueHolder> keys;
        for (int i = 0; i < 3000; ++i)
            keys.push_back(i % 3 == 0 ? Test_Str(("k" + std::to_string(i)).c_str()) : Test_Real(i * 0.5));
        uint32_t seed = 12345;
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int step = 0; step < 20000; ++step) {
            const CValueHolder& k = keys[next() % keys.size()];
            switch (next() % 4) {
                case 0:
                case 1:
                    map.Add(k.Get(), Test_Real(step).Get());
                    break;
                case 2:
                    map.Delete(k.Get());
                    break;
                default:
                    map.Set(k.Get(), Test_Real(-step).Get(), nullptr);
                    break;
            }
        }
        ASSERT_GT(map.Size(), 4 * buckets);
        for (const CValueHolder& k : keys) ASSERT_EQ(map.Find(k.Get()), DSMapTest_ChainFind(map, k.Get()));
        // Iteration: ascending buckets, each chain in order.
        int32_t seen = 0;
        uint32_t lastBucket = 0;
        for (const CDS_Map::Node* n = map.FindFirst(); n; n = map.FindNext(&n->key), ++seen) {
            ASSERT_GE(n->hash & map.m_mask, lastBucket);
            lastBucket = n->hash & map.m_mask;
        }
        EXPECT_EQ(seen, map.Size());
        CDS_Map copy(buckets);
        copy.Copy(&map);
        for (const CValueHolder& k : keys) ASSERT_EQ(copy.Find(k.Get()), DSMapTest_ChainFind(copy, k.Get()));
    }
}

// Two entries of one key (as an old map text may hold) in a long chain: lookups take the first
// in chain order, and after deleting it the second.
TEST_F(DSMap, EqualKeysInALongChainAreFoundInChainOrder)
{
    CDS_Map map(2);
    for (int i = 0; i < 50; ++i) map.Add(Test_Real(i).Get(), Test_Real(i).Get());
    const CValueHolder key = Test_Str("twice");
    map.AppendEntry(DS_HashKey(key.Get()), key.Get(), Test_Str("first").Get());
    for (int i = 50; i < 60; ++i) map.Add(Test_Real(i).Get(), Test_Real(i).Get());
    map.AppendEntry(DS_HashKey(key.Get()), key.Get(), Test_Str("second").Get());
    ASSERT_NE(map.Find(key.Get()), nullptr);
    EXPECT_EQ(Test_Print(&map.Find(key.Get())->value), "first");
    map.Delete(key.Get());
    ASSERT_NE(map.Find(key.Get()), nullptr);
    EXPECT_EQ(Test_Print(&map.Find(key.Get())->value), "second");
    map.Delete(key.Get());
    EXPECT_EQ(map.Find(key.Get()), nullptr);
    // The near-equal real still misses its neighbour, as in a short chain.
    EXPECT_TRUE(map.Add(Test_Real(1.000000001).Get(), Test_Real(0).Get()));
    EXPECT_FALSE(map.Add(Test_I32(1).Get(), Test_Real(0).Get()));
    map.Clear();
    EXPECT_EQ(map.Find(Test_Real(1).Get()), nullptr);
    EXPECT_TRUE(map.Add(Test_Real(1).Get(), Test_Real(0).Get()));
}
