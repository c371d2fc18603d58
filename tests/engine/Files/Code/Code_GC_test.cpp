/*
 * Exercises a generational garbage collector for script objects: its slot table, write barrier,
 * collection and promotion, dispose calls, choice of the next generation, collector thread and
 * memory use over thousands of frames. Most tests open a CObjectWorld, allocate objects, root some
 * of them in globals, call GC_Collect with a generation and a frame number, and then read slots,
 * flags and counters. The globals container is itself an object of generation 3, so a young object
 * stored in it survives a young collection through the remembered set. In thread mode part of the
 * release work happens on the collector thread, so its results are read after GC_WaitForThread.
 */
#include "Files/Code/Code_GC.h"

#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"
#include "support/Support_Runner.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"
#include "os/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {
// Shared by the tests of this file and not reset by the world, so a test sets it to 0 before it
// counts.
int GCTest_disposeCalls = 0;
void GCTest_Dispose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ++GCTest_disposeCalls;
}

// Roots an object by writing it to a user global through Variable_SetGlobal, so the write barrier
// sees the store just as the barrier test expects. A null object writes an unset value instead,
// which drops the root.
void GCTest_SetGlobal(int32_t slot, ZVObjectBase* object)
{
    RValue v;
    if (object) {
        v.m_obj = object;
        v.m_flags = 0;
        v.m_kind = VALUE_OBJECT;
    } else {
        RValue_InitUnset(&v);
    }
    Variable_SetGlobal(kVariableUserBase + slot, kArrayNoIndex, &v);
}

// An object counts as alive while the table entry at its own slot index points back to it. The
// function reads the object even after its release, which works for plain objects because they
// stay on the free list with slot -1. A function object is deleted when freed, so it must not be
// passed here after that.
bool GCTest_Alive(const ZVObjectBase* object)
{
    return object->m_gcSlot >= 0 && GC_SlotAt(object->m_gcSlot) == object;
}

// An object with a "dispose" method; the method itself is kept alive by global slot 15.
ZVObjectBase* GCTest_Disposable()
{
    CScriptRef* method = CScriptRef_Alloc();
    method->m_native = GCTest_Dispose;
    // Without this root the method would be as unreachable as its owner in the very collection
    // that has to call it.
    GCTest_SetGlobal(15, method);
    ZVObjectBase* o = ZVObjectBase_Alloc();
    o->AddObject("dispose", method, 0);
    return o;
}
}  // namespace

// Three allocations take neighbouring slots n, n+1 and n+2. Emptying n+1 moves the search hint
// back, so the next allocation lands there and not at n+3.
TEST(GCSlotTable, RegistersAtTheFirstEmptySlotFromTheHintAndGrowsByHalf)
{
    CObjectWorld world(true);
    ZVObjectBase* a = ZVObjectBase_Alloc();
    ZVObjectBase* b = ZVObjectBase_Alloc();
    ZVObjectBase* c = ZVObjectBase_Alloc();
    EXPECT_EQ(b->m_gcSlot, a->m_gcSlot + 1);
    EXPECT_EQ(c->m_gcSlot, b->m_gcSlot + 1);
    const int32_t hole = b->m_gcSlot;
    GC_UnregisterObject(b);
    EXPECT_EQ(b->m_gcSlot, -1);
    EXPECT_EQ(GC_SlotAt(hole), nullptr);
    ZVObjectBase* d = ZVObjectBase_Alloc();
    EXPECT_EQ(d->m_gcSlot, hole) << "the hint went back to the freed slot";
    // Unregistering only took b out of the table and did not free it, so it can be registered
    // again, now in a different slot because d holds the old one.
    GC_RegisterObject(b);

    // The table is filled to its last slot first, so that exactly one more allocation has to grow
    // it. A capacity of 16, for example, would become 24 with 17 objects registered.
    const int32_t capacity = GC_SlotCapacity();
    while (GC_RegisteredCount() < capacity) ZVObjectBase_Alloc();
    ZVObjectBase_Alloc();
    EXPECT_EQ(GC_SlotCapacity(), capacity * 3 / 2);
    EXPECT_EQ(GC_RegisteredCount(), capacity + 1);
}

TEST(GCWriteBarrier, AnOldContainerPutsTheYoungObjectAndItselfInRememberedSets)
{
    {
        CObjectWorld world(false);
        ZVObjectBase* o = ZVObjectBase_Alloc();
        GCTest_SetGlobal(0, o);
        EXPECT_EQ(GC_Generation(0).m_remembered->Count(), 0)
            << "nothing is recorded while the collector is off";
    }
    CObjectWorld world(true);
    ZVObjectBase* young = ZVObjectBase_Alloc();
    EXPECT_EQ(world.Globals()->m_generation, 3);
    GCTest_SetGlobal(0, young);
    EXPECT_NE(GC_Generation(0).m_remembered->Find(young), nullptr);
    // The container is recorded in the sets of the generations strictly between the young object's
    // 0 and its own 3, which are 1 and 2. The young object goes into the set of its own generation
    // and no other.
    EXPECT_NE(GC_Generation(1).m_remembered->Find(world.Globals()), nullptr);
    EXPECT_NE(GC_Generation(2).m_remembered->Find(world.Globals()), nullptr);
    EXPECT_EQ(GC_Generation(1).m_remembered->Find(young), nullptr);

    // A young container writing an old object records nothing.
    ZVObjectBase* other = ZVObjectBase_Alloc();
    const int32_t before = GC_Generation(0).m_remembered->Count();
    other->AddObject("g", world.Globals(), 0);
    EXPECT_EQ(GC_Generation(0).m_remembered->Count(), before);
}

TEST(GCCollect, GenerationZeroFreesTheUnreachableAndKeepsWhatGlobalsReach)
{
    {
        // With the collector off no collection runs.
        CObjectWorld world(false);
        ZVObjectBase* loose = ZVObjectBase_Alloc();
        GC_Collect(0, 1, true);
        GC_Step();
        EXPECT_FALSE(GC_FullCollect(nullptr));
        EXPECT_TRUE(GCTest_Alive(loose));
    }
    CObjectWorld world(true);
    ZVObjectBase* kept = ZVObjectBase_Alloc();
    ZVObjectBase* child = ZVObjectBase_Alloc();
    kept->AddObject("child", child, 0);
    GCTest_SetGlobal(0, kept);
    // These two objects refer to each other in one direction, but nothing rooted leads to the
    // first, so being referenced does not save the second. That makes the freed count 2.
    ZVObjectBase* garbage = ZVObjectBase_Alloc();
    ZVObjectBase* garbageChild = ZVObjectBase_Alloc();
    garbage->AddObject("child", garbageChild, 0);
    RValue_AssignString(garbage->GetSlot(3), "released with it");

    GC_Collect(0, 0, true);
    EXPECT_TRUE(GCTest_Alive(kept)) << "reached only through the remembered set";
    EXPECT_TRUE(GCTest_Alive(child));
    EXPECT_TRUE(GCTest_Alive(world.Globals()));
    EXPECT_FALSE(GCTest_Alive(garbage));
    EXPECT_FALSE(GCTest_Alive(garbageChild));
    EXPECT_EQ(GC_Generation(0).m_freed, 2);
    EXPECT_EQ(GC_Generation(0).m_lastCollection, 0);
    EXPECT_EQ(ZVObjectBase_FreeListCount(), 2);
}

// Follows one object through four collections. Frame 0 finds it unreachable, calls dispose and
// sets the flag; frame 1 finds it rooted and clears the flag; frame 2 finds it unreachable again
// and disposes it a second time; frame 3 sees the flag still set and frees it without another
// call.
TEST(GCCollect, DisposeRunsInOneCollectionAndTheObjectIsFreedByALaterOne)
{
    // The last argument starts the collector thread; GC_SetThreadMode is a separate switch that
    // makes collections hand work to it.
    CObjectWorld world(true, 16, 16, true);
    ASSERT_TRUE(GC_ThreadRunning());
    GC_SetThreadMode(true);
    GCTest_disposeCalls = 0;
    ZVObjectBase* o = GCTest_Disposable();

    GC_Collect(0, 0, true);
    EXPECT_EQ(GCTest_disposeCalls, 1);
    EXPECT_TRUE(GCTest_Alive(o)) << "still registered after dispose";
    EXPECT_TRUE(o->m_flags & kObjectFlagDisposed);

    // Reachable again: the mark clears the flag, so dispose will run once more.
    GCTest_SetGlobal(0, o);
    GC_Collect(0, 1, true);
    EXPECT_FALSE(o->m_flags & kObjectFlagDisposed);
    GCTest_SetGlobal(0, nullptr);
    // Clearing the global is not enough. The earlier store left the object in the remembered set
    // of generation 0, which acts as a root, so it would survive the next collection if it stayed
    // there.
    GC_Generation(0).m_remembered->Remove(o);
    GC_Collect(0, 2, true);
    EXPECT_EQ(GCTest_disposeCalls, 2);
    EXPECT_TRUE(GCTest_Alive(o));

    const int32_t freeBefore = ZVObjectBase_FreeListCount();
    GC_Collect(0, 3, true);
    // The slot is emptied during the collection itself. What waits for the thread is the return to
    // the free list, hence the wait before the count below.
    EXPECT_FALSE(GCTest_Alive(o));
    EXPECT_EQ(GCTest_disposeCalls, 2);
    GC_WaitForThread();
    EXPECT_EQ(ZVObjectBase_FreeListCount(), freeBefore + 1) << "the thread's chain is merged at hand-over";
    EXPECT_EQ(GC_Requests(), GC_Completions());
}

TEST(GCCollect, FunctionObjectsAreFreedAtOnceEvenInThreadMode)
{
    CObjectWorld world(true, 16, 16, true);
    GC_SetThreadMode(true);
    CScriptRef_Alloc();
    ZVObjectBase* plain = ZVObjectBase_Alloc();
    // The string occupies one value node, which gives the thread something to hand back and lets
    // the recycled count rise by exactly one.
    RValue_AssignString(plain->GetSlot(0), "released on the thread");
    const int32_t registered = GC_RegisteredCount();
    const int32_t freeBefore = ZVObjectBase_FreeListCount();
    const TValueNodeStats nodes = ValueNode_Stats();

    GC_Collect(0, 0, true);
    // Both objects leave the slot table during the collection, although just one of them is left
    // for the thread.
    EXPECT_EQ(GC_RegisteredCount(), registered - 2);
    EXPECT_EQ(ZVObjectBase_FreeListCount(), freeBefore) << "the plain object waits for the thread";
    GC_WaitForThread();
    EXPECT_EQ(ZVObjectBase_FreeListCount(), freeBefore + 1) << "only the plain object is reused";
    EXPECT_EQ(ValueNode_Stats().recycled, nodes.recycled + 1) << "its node came back through the thread";
}

TEST(GCCollect, GenerationTwoPromotesTheYoungAndClosesTheHoles)
{
    CObjectWorld world(true);
    std::vector<ZVObjectBase*> objects;
    for (int i = 0; i < 12; ++i) objects.push_back(ZVObjectBase_Alloc());
    // Rooting every third object leaves gaps of two freed slots between the survivors, so closing
    // the holes really has to move objects.
    for (int i = 0; i < 12; i += 3) GCTest_SetGlobal(i, objects[size_t(i)]);  // 0, 3, 6, 9 stay
    GC_Collect(2, 0, true);

    // Up to the highest occupied slot there may be no gap, and a moved object must carry its new
    // index. A stale m_gcSlot would make later lookups and unregistering hit another object's
    // entry.
    int32_t highest = -1;
    for (int32_t s = 0; s < GC_SlotCapacity(); ++s)
        if (GC_SlotAt(s)) highest = s;
    for (int32_t s = 0; s <= highest; ++s) {
        ASSERT_NE(GC_SlotAt(s), nullptr) << "hole at " << s;
        EXPECT_EQ(GC_SlotAt(s)->m_gcSlot, s);
    }
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        if (i % 3 == 0) {
            EXPECT_TRUE(GCTest_Alive(objects[size_t(i)]));
            // Survivors move up from generation 0 to 1, and the slot range of generation 1 must
            // cover the places they were moved to.
            EXPECT_EQ(objects[size_t(i)]->m_generation, 1);
            EXPECT_LE(GC_Generation(1).m_lowSlot, objects[size_t(i)]->m_gcSlot);
            EXPECT_GE(GC_Generation(1).m_highSlot, objects[size_t(i)]->m_gcSlot);
        } else {
            EXPECT_FALSE(GCTest_Alive(objects[size_t(i)]));
        }
    }
    EXPECT_EQ(world.Globals()->m_generation, 3) << "never raised beyond g - 1";
}

// With an object as argument the call only answers whether that object is unreachable, leaving the
// registered count as it was. With null it performs a real collection and returns false.
TEST(GCFullCollect, AQueryAnswersWithoutFreeingAndAPlainRunFreesTheUnreachable)
{
    CObjectWorld world(true);
    ZVObjectBase* reachable = ZVObjectBase_Alloc();
    ZVObjectBase* unreachable = ZVObjectBase_Alloc();
    GCTest_SetGlobal(1, reachable);
    const int32_t registered = GC_RegisteredCount();
    EXPECT_FALSE(GC_FullCollect(reachable));
    EXPECT_TRUE(GC_FullCollect(unreachable));
    EXPECT_EQ(GC_RegisteredCount(), registered);
    EXPECT_FALSE(GC_FullCollect(nullptr));
    EXPECT_TRUE(GCTest_Alive(reachable));
    EXPECT_FALSE(GCTest_Alive(unreachable));
    EXPECT_EQ(GC_RegisteredCount(), registered - 1);
}

TEST(GCPolicy, NextGenerationFromTheLastCollectionsStatistics)
{
    struct Row
    {
        const char* name;
        int g;
        int32_t referenceMarked, marked, freed;
        int32_t maxAge, previousMaxAge, suggested;
        int want;
    };
    // Growth is judged against the reference count: 300 to 700 more than doubles, so generation 0
    // is followed by 1, while 200 marked objects keep it at 0 despite an age of 99 and a
    // suggestion of 3. With a reference of 0 there is nothing to compare, so even 900 marked
    // objects give 0. Growth from 100 to 300 takes generation 2 to 3, and generation 3 back to 0.
    const Row rows[] = {
        {"few marked objects stay young", 0, 300, 200, 0, 99, 0, 3, 0},
        {"no reference point", 1, 0, 900, 0, 0, 0, 0, 0},
        {"the live set doubled", 0, 300, 700, 0, 0, 0, 0, 1},
        {"much garbage, young objects", 0, 300, 300, 3000, 0, 0, 0, 0},
        {"old survivors", 0, 300, 300, 3000, 31, 0, 0, 1},
        {"suggestion of an older generation, capped at two", 1, 300, 300, 3000, 5, 5, 3, 3},
        {"generation two grows into three", 2, 100, 300, 0, 0, 0, 0, 3},
        {"past the oldest wraps to zero", 3, 100, 300, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CObjectWorld world(true);
        GCGeneration& gen = GC_Generation(r.g);
        gen.m_referenceMarked = r.referenceMarked;
        gen.m_marked = r.marked;
        gen.m_freed = r.freed;
        gen.m_maxAge = r.maxAge;
        gen.m_previousMaxAge = r.previousMaxAge;
        gen.m_suggested = r.suggested;
        EXPECT_EQ(GC_ChooseNextGeneration(r.g), r.want);
    }
}

TEST(GCThread, BetweenBatchesTheCollectorThreadWaitsWithoutPolling)
{
    CObjectWorld world(true, 16, 16, true);
    ASSERT_TRUE(GC_ThreadRunning());
    GC_SetThreadMode(true);
    // Counts how often the thread has gone idle. With this as the base, frame 0 must end at first
    // + 1 and frame 3 at first + 4; a higher number means an extra wake-up.
    const uint32_t first = GC_WaitForThreadIdle();
    // Each batch wakes the thread once; it paces itself, then goes back to the untimed wait
    // (where it uses no processor time) and wakes for nothing else. A thread that polled its
    // counters would wake many times per batch.
    for (int frame = 0; frame < 4; ++frame) {
        ZVObjectBase_Alloc();  // unreachable at once: a batch with an object in it
        GC_Collect(0, frame, true);
        GC_WaitForThread();
        EXPECT_EQ(GC_WaitForThreadIdle(), first + uint32_t(frame) + 1);
    }
    EXPECT_EQ(GC_Requests(), GC_Completions());
}

// Makes unreachable objects every frame (with strings, arrays and nested objects) and one
// that replaces the last in a global; memory must level off.
class GCFlatMemory : public ::testing::TestWithParam<bool>
{
};

// Compares a sample taken after 1,000 frames with one after 10,000. The first thousand let pools
// and free lists reach their working size, so later growth points to something that is not given
// back.
TEST_P(GCFlatMemory, TenThousandFramesOfGarbageHoldMemoryFlat)
{
    const bool threadMode = GetParam();
    CObjectWorld world(true, 16, 16, threadMode);
    GC_SetThreadMode(threadMode);
    ASSERT_EQ(GC_ThreadRunning(), threadMode);
    CValueHolder array = Test_Array({{Test_Real(1), Test_Str("two")}});
    struct Sample
    {
        int32_t registered, freeList;
        int32_t nodesInUse;
        int64_t heap;
        size_t mallocInUse;
    };
    auto sample = [] {
        // Work still pending on the thread would make the numbers depend on timing, so it is
        // finished before they are read.
        GC_WaitForThread();
        return Sample{GC_RegisteredCount(), ZVObjectBase_FreeListCount(), ValueNode_Stats().poolInUse,
                      MemoryManager::TotalHeapBytes(), Process_AllocatedBytes()};
    };
    Sample warm{};
    const int64_t start = Timing_NowMicroseconds();
    for (int frame = 0; frame < 10000; ++frame) {
        for (int i = 0; i < 20; ++i) {
            ZVObjectBase* o = ZVObjectBase_Alloc();
            o->AddString("name", "a string that the object owns", 0);
            o->AddRValue("rows", array.Get(), 0);
            ZVObjectBase* inner = ZVObjectBase_Alloc();
            inner->AddReal("x", i, 0);
            o->AddObject("inner", inner, 0);
        }
        // Storing a new object drops the previous frame's one, so a formerly rooted object becomes
        // garbage in each frame after the first.
        GCTest_SetGlobal(2, ZVObjectBase_Alloc());
        GC_Step();
        if (frame == 999) warm = sample();
    }
    const Sample end = sample();
    const double seconds = double(Timing_NowMicroseconds() - start) / 1e6;
    std::printf(
        "[flat memory, %s] after 1000 frames: %d registered, %d on the free list, %d value nodes, "
        "%lld heap bytes, %zu malloc bytes; after 10000: %d, %d, %d, %lld, %zu; %.2f s\n",
        threadMode ? "thread mode" : "main-thread mode", warm.registered, warm.freeList, warm.nodesInUse,
        (long long)warm.heap, warm.mallocInUse, end.registered, end.freeList, end.nodesInUse,
        (long long)end.heap, end.mallocInUse, seconds);
    // Live objects per frame: 41 made, nearly all garbage by the next collection.
    EXPECT_LT(end.registered, 41 * 50);
    // Registered and free objects are added because a collection only moves them from one group to
    // the other. A leak of a single object per frame would add 9,000 between the samples.
    EXPECT_LE(end.registered + end.freeList, (warm.registered + warm.freeList) * 2 + 200);
    EXPECT_LE(end.nodesInUse, warm.nodesInUse * 2 + 200);
    EXPECT_LE(end.heap, warm.heap + 256 * 1024);
    EXPECT_LE(end.mallocInUse, warm.mallocInUse + 4 * 1024 * 1024);
    EXPECT_EQ(GC_Requests(), GC_Completions());
}

// The suffix replaces the default index in the test name, so a failure shows which mode it came
// from.
INSTANTIATE_TEST_SUITE_P(Modes, GCFlatMemory, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ThreadMode" : "MainThreadMode";
                         });

TEST(GCRunner, AGameWithTheCollectorOnStepsItEveryFrameAndEndsCleanly)
{
    const std::string dir = Test_TempDir("gc-game");
    const std::string game = dir + "/gc.win";
    std::string manifest = Test_MinimalManifest();
    const std::string plain = "flags=0\n";
    // The minimal manifest must contain this exact line: if find returned npos, replace would
    // throw.
    manifest.replace(manifest.find(plain), plain.size(), "flags=0x8000\n");
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    const TRunResult r = Test_RunRunner({"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=30");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // An exit code of 0 alone would not prove that the run got as far as the main loop.
    EXPECT_NE(r.output.find("Entering main loop."), std::string::npos) << r.output;
}
