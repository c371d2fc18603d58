/*
 * Exercises the allocator that serves small requests from fixed-size pool cells and others from
 * tracked heap blocks, together with the bucket pool, its page table, the out-of-memory report and
 * the binary trace writer. Many tests compare the heap totals before and after, because those
 * totals are shared by the whole process and need not start at zero. Failures that return null are
 * observed through a replaced callback, while those that end the process run in death tests.
 */
#include "Platform/MemoryManager.h"

#include "os/Dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The file and line passed on are those of this wrapper, not of the test that calls it.
void* MemoryManagerTest_Alloc(size_t size, bool clear = false)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, clear);
}

// The console and the out-of-memory report write to standard output; a death test reads
// standard error. Reopening keeps descriptor 1, now appending to where standard error goes.
void MemoryManagerTest_OutputToErrors()
{
    std::fflush(stdout);
    if (!std::freopen("/dev/stderr", "a", stdout)) std::abort();
}

// Filled by the callback below and emptied whenever a new scope starts, so a test sees only its
// own failures.
std::vector<std::string> g_memoryManagerFailures;
void MemoryManagerTest_RecordFailure(const char* text, int flag)
{
    g_memoryManagerFailures.push_back(text);
    EXPECT_EQ(flag, 1);
}

// Swaps in the recording callback for the life of the object. The member initializer for old runs
// before the constructor body, so the previous callback is saved before it is overwritten, and the
// destructor restores it even when an ASSERT leaves the test early.
struct MemoryManagerTest_CallbackScope
{
    MemoryFailureFn old = MemoryFailureCallback;
    MemoryManagerTest_CallbackScope()
    {
        g_memoryManagerFailures.clear();
        MemoryFailureCallback = MemoryManagerTest_RecordFailure;
    }
    ~MemoryManagerTest_CallbackScope() { MemoryFailureCallback = old; }
};

}  // namespace

// Requests up to 512 bytes round up to a power-of-two cell, so 9 takes 16 bytes and 100 takes 128.
// Larger ones go to the heap, except exactly 16384, which has a pool of its own; its neighbours
// 16383 and 16385 check that the match is exact.
TEST(MemoryManagerAlloc, SizeClassesChooseThePoolOrTheHeap)
{
    struct Case
    {
        size_t size;
        bool heap;
        size_t alignment;
    };
    const Case cases[] = {
        {1, false, 8},   {8, false, 8},     {9, false, 16},        {100, false, 128}, {512, false, 512},
        {513, true, 16}, {16383, true, 16}, {16384, false, 16384}, {16385, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const int64_t before = MemoryManager::TotalHeapBytes();
        void* p = MemoryManagerTest_Alloc(c.size);
        ASSERT_NE(p, nullptr);
        // IsAllocated answers true for heap blocks only, so it also tells which route a request
        // took.
        EXPECT_EQ(MemoryManager::IsAllocated(p), c.heap);
        // Heap blocks count with the size asked for, without any header or rounding; pool cells
        // add nothing.
        EXPECT_EQ(MemoryManager::TotalHeapBytes() - before, c.heap ? int64_t(c.size) : 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        std::memset(p, 0xAB, c.size);  // the whole request is usable
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::TotalHeapBytes(), before);
    }
}

TEST(MemoryManagerAlloc, ZeroBytesGiveNullAndReportNothing)
{
    MemoryManagerTest_CallbackScope scope;
    // Null is the regular answer to an empty request, so the failure callback must stay silent.
    EXPECT_EQ(MemoryManagerTest_Alloc(0), nullptr);
    EXPECT_EQ(MemoryManager::AllocAligned(0, 128, __FILE__, __LINE__, true), nullptr);
    EXPECT_TRUE(g_memoryManagerFailures.empty());
}

TEST(MemoryManagerAlloc, RequestTooLargeForTheHeaderFailsThroughTheCallback)
{
    MemoryManagerTest_CallbackScope scope;
    // 0xFFFFFFF0 is 4294967280, only 16 short of 2^32. With a callback installed the caller gets
    // null and one message, and the process goes on.
    EXPECT_EQ(MemoryManagerTest_Alloc(0xFFFFFFF0u), nullptr);
    ASSERT_EQ(g_memoryManagerFailures.size(), 1u);
    EXPECT_EQ(g_memoryManagerFailures[0],
              "Memory allocation failed: Attempting to allocate 4294967280 bytes\n");
}

TEST(MemoryManagerAlloc, ClearZeroesPoolCellsAndHeapBlocks)
{
    // One size for each route: 24 takes a 32-byte cell, 700 a heap block and 16384 the large pool.
    for (size_t size : {24u, 700u, 16384u}) {
        SCOPED_TRACE(size);
        void* dirty = MemoryManagerTest_Alloc(size);
        // Without this fill, memory that happened to be zero already would let a missing clear go
        // unnoticed.
        std::memset(dirty, 0xFF, size);
        MemoryManager::Free(dirty);  // the next cell of this class is likely the same one
        auto* p = static_cast<unsigned char*>(MemoryManagerTest_Alloc(size, true));
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
        MemoryManager::Free(p);
    }
}

TEST(MemoryManagerFree, ForeignSystemHeapBlockGoesBackToTheSystem)
{
    // Memory from malloc belongs to neither a pool nor the tracked heap, so Free has to recognise
    // that and hand it to the system.
    void* foreign = std::malloc(40);
    EXPECT_FALSE(MemoryManager::IsAllocated(foreign));
    MemoryManager::Free(foreign);  // the leak checker and the heap checker would both complain otherwise
    MemoryManager::Free(nullptr);
}

TEST(MemoryManagerIsAllocated, OwnHeapBlocksOnlyAndNoReadsOutsideThem)
{
    static const char kStatic[] = "inside the data image";
    char onStack[64] = {};
    void* heap = MemoryManagerTest_Alloc(600);
    void* cell = MemoryManagerTest_Alloc(8);
    void* foreign = std::malloc(16);
    EXPECT_TRUE(MemoryManager::IsAllocated(heap));
    EXPECT_FALSE(MemoryManager::IsAllocated(cell));
    EXPECT_FALSE(MemoryManager::IsAllocated(kStatic + 3));
    EXPECT_FALSE(MemoryManager::IsAllocated(onStack + 8));
    EXPECT_FALSE(MemoryManager::IsAllocated(foreign));
    // Only the exact address that was handed out counts as owned, not one inside the block.
    EXPECT_FALSE(MemoryManager::IsAllocated(static_cast<char*>(heap) + 1));
    EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
    MemoryManager::Free(heap);
    EXPECT_FALSE(MemoryManager::IsAllocated(heap));  // freed: no longer ours
    MemoryManager::Free(cell);
    // This block came from malloc and goes back the same way; IsAllocated takes no ownership.
    std::free(foreign);
}

TEST(MemoryManagerAlign, AlignedBlocksAreClearedOwnedAndReleasedWhole)
{
    struct Case
    {
        size_t size, alignment;
    };
    // The padded sizes are 227, 1127, 5095, 5063 and 31 bytes, so the first and last fit pool
    // cells and the other three need the heap.
    const Case cases[] = {{100, 128}, {1000, 128}, {1000, 4096}, {5000, 64}, {16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " aligned to " << c.alignment);
        const int64_t bytes = MemoryManager::TotalHeapBytes();
        const int64_t blocks = MemoryManager::HeapBlockCount();
        auto* p = static_cast<unsigned char*>(
            MemoryManager::AllocAligned(c.size, c.alignment, __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
        // The underlying request is size + alignment - 1, enough to find an aligned address inside
        // it. That sum, not the size alone, decides between pool and heap.
        const bool heap = c.size + c.alignment - 1 > 512 && c.size + c.alignment - 1 != 16384;
        EXPECT_EQ(MemoryManager::IsAllocated(p), heap);
        // Free receives the aligned address, which may lie past the start of the underlying block.
        // Both totals returning to their old values shows that the whole block was released.
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::TotalHeapBytes(), bytes);
        EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
    }
    EXPECT_EQ(MemoryManager::AllocAligned(64, 48, __FILE__, __LINE__, false), nullptr);  // not a power of two
}

TEST(MemoryManagerDumpTotal, PoolCellsAreNotCountedHeapBlocksAre)
{
    // The report goes to standard output, so it is captured there and returned as text.
    auto dump = [] {
        testing::internal::CaptureStdout();
        MemoryManager::DumpTotal();
        return testing::internal::GetCapturedStdout();
    };
    // Builds the expected line with the total in decimal and in at least eight hex digits: 1000
    // gives 1000(0x000003e8).
    auto text = [](int64_t v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Total memory used = %ld(0x%08lx) bytes\n", long(v), (unsigned long)v);
        return std::string(buf);
    };
    const int64_t base = MemoryManager::TotalHeapBytes();
    void* small = MemoryManagerTest_Alloc(100);
    EXPECT_EQ(dump(), text(base));
    void* big = MemoryManagerTest_Alloc(1000);
    EXPECT_EQ(dump(), text(base + 1000));
    MemoryManager::Free(big);
    EXPECT_EQ(dump(), text(base));
    MemoryManager::Free(small);
}

TEST(MemoryManagerReAlloc, GrowsNeverShrinksAndZeroesTheNewTail)
{
    auto* p = static_cast<unsigned char*>(MemoryManagerTest_Alloc(10));
    std::memset(p, 0x5A, 16);  // the whole 16-byte cell
    // The 10-byte request owns a 16-byte cell, so 12 fits in place. A size of 0 does not free the
    // block either; the same pointer comes back and stays valid.
    EXPECT_EQ(MemoryManager::ReAlloc(p, 12, __FILE__, __LINE__), p);
    EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__), p);
    // 20 exceeds the 16-byte cell, so the data moves. All 16 old bytes are copied, not only the 10
    // asked for, and bytes 16 to 19 are zeroed.
    auto* q = static_cast<unsigned char*>(MemoryManager::ReAlloc(p, 20, __FILE__, __LINE__));
    ASSERT_NE(q, p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 32, 0u);  // a 32-byte cell
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0x5A) << i;
    for (int i = 16; i < 20; ++i) EXPECT_EQ(q[i], 0) << i;

    // From a cell to the heap and within the heap: contents follow, the total tracks the block.
    const int64_t base = MemoryManager::TotalHeapBytes();
    // The old cell was never part of the total, so moving out of it adds the full 2000 bytes.
    auto* h = static_cast<unsigned char*>(MemoryManager::ReAlloc(q, 2000, __FILE__, __LINE__));
    EXPECT_EQ(h[0], 0x5A);
    EXPECT_EQ(h[1999], 0);
    EXPECT_EQ(MemoryManager::TotalHeapBytes(), base + 2000);
    // A smaller size keeps the heap block where it is.
    EXPECT_EQ(MemoryManager::ReAlloc(h, 1500, __FILE__, __LINE__), h);
    auto* h2 = static_cast<unsigned char*>(MemoryManager::ReAlloc(h, 3000, __FILE__, __LINE__));
    EXPECT_EQ(h2[0], 0x5A);
    // The 2000 bytes of the old block have left the total, otherwise it would show base + 5000.
    EXPECT_EQ(MemoryManager::TotalHeapBytes(), base + 3000);
    MemoryManager::Free(h2);
    EXPECT_EQ(MemoryManager::TotalHeapBytes(), base);

    // A null block makes ReAlloc act as an allocation: size 0 gives null, and 40 gives a block
    // that is zeroed throughout.
    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__), nullptr);
    auto* fresh = static_cast<unsigned char*>(MemoryManager::ReAlloc(nullptr, 40, __FILE__, __LINE__));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(fresh[i], 0);
    MemoryManager::Free(fresh);
}

TEST(MemoryManagerReAlloc, FailureLeavesTheOldBlockUntouched)
{
    MemoryManagerTest_CallbackScope scope;
    auto* p = static_cast<unsigned char*>(MemoryManagerTest_Alloc(700));
    std::memset(p, 0x33, 700);
    // Null here means that nothing was moved or freed, so the caller still owns p and must release
    // it. Overwriting the only pointer with the result would leak the block.
    EXPECT_EQ(MemoryManager::ReAlloc(p, 0xFFFFFFF0u, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(g_memoryManagerFailures.size(), 1u);
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(p[699], 0x33);
    char* sized = static_cast<char*>(MemoryManagerTest_Alloc(4));
    // The 4-byte request has an 8-byte cell, so 64 bytes need a new block. The variable itself is
    // freed below, so it must hold the new address by then.
    MemoryManager::SetLength(sized, 64, __FILE__, __LINE__);
    ASSERT_NE(sized, nullptr);
    MemoryManager::Free(sized);
    MemoryManager::Free(p);
}

TEST(MemoryManagerReAllocDeathTest, ForeignBlockStopsTheProcess)
{
    // The threadsafe style runs the child as a fresh start of the test program instead of
    // continuing from a plain fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static char notOurs[64];
    // The address lies within a static array, so it is neither a pool cell nor a tracked heap
    // block. Unlike Free, ReAlloc does not pass such a block to the system; it ends the process
    // with code 1. The expected text is a regular expression, hence the escaped question mark.
    EXPECT_EXIT(
        {
            MemoryManagerTest_OutputToErrors();
            MemoryManager::ReAlloc(notOurs + 16, 100, __FILE__, __LINE__);
        },
        testing::ExitedWithCode(1), "Why are we reallocing a block that we didn't alloc\\?!");
}

TEST(MemoryManagerOutOfMemoryDeathTest, HeadlessPrintsTheSizeAndExitsMinusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler exits with -1, and the system keeps only the low eight bits of an exit status,
    // which makes it 255.
    EXPECT_EXIT(
        {
            MemoryManagerTest_OutputToErrors();
            Dialog_SetHeadless(true);
            OutOfMemoryHandler(12345);
        },
        testing::ExitedWithCode(255), "Out of Memory allocating 12345 bytes");
}

// Mended: a failed object allocation reported 0 bytes; it reports the size asked for. The
// sanitizer build keeps its own allocator, which reports such a failure itself.
TEST(MemoryManagerOutOfMemoryDeathTest, AFailedObjectAllocationReportsTheSizeAskedFor)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports failed allocations";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Serves compilers that announce the sanitizer through __has_feature. The check is nested
    // because a preprocessor without that macro could not parse it as part of the outer condition.
    GTEST_SKIP() << "the sanitizer's allocator reports failed allocations";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 2^60 is 1152921504606846976 bytes, far more than can be allocated. The volatile variable
    // keeps the compiler from treating the size as a known constant or dropping the allocation.
    EXPECT_EXIT(
        {
            MemoryManagerTest_OutputToErrors();
            Dialog_SetHeadless(true);
            volatile size_t huge = size_t(1) << 60;
            static_cast<void>(::operator new(huge));
        },
        testing::ExitedWithCode(255), "Out of Memory allocating 1152921504606846976 bytes");
}

// A tool whose standard output holds only its results sends the report to standard error (the
// death test sees standard error alone).
TEST(MemoryManagerOutOfMemoryDeathTest, TheReportCanGoToStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard output is not redirected here, so the text can match only if the report itself goes
    // to descriptor 2.
    EXPECT_EXIT(
        {
            Dialog_SetHeadless(true);
            OutOfMemory_SetReportStream(2);
            OutOfMemoryHandler(77);
        },
        testing::ExitedWithCode(255), "Out of Memory allocating 77 bytes");
}

TEST(MemoryManagerThreads, ConcurrentAllocationKeepsTheTotals)
{
    // Both totals are read before any worker starts and again after all have joined, so a lost
    // update in any thread shows as a difference.
    const int64_t bytes = MemoryManager::TotalHeapBytes();
    const int64_t blocks = MemoryManager::HeapBlockCount();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t] {
            std::vector<unsigned char*> live;
            for (int i = 0; i < 4000; ++i) {
                // Sizes range from 1 to 1500 and so mix pool cells with heap blocks. The term with
                // t shifts the sequence, so the threads ask for different sizes at the same step.
                const size_t size = 1 + size_t((i * 37 + t * 101) % 1500);
                auto* p = static_cast<unsigned char*>(MemoryManagerTest_Alloc(size));
                // Marking the first and last byte with the thread number exposes a block given to
                // two threads at once, because the other thread's mark would replace this one.
                p[0] = static_cast<unsigned char>(t);
                p[size - 1] = static_cast<unsigned char>(t);
                live.push_back(p);
                // Every third step frees the oldest block, so allocation and release overlap
                // across threads. Of 4000 blocks, 1333 go here and the remaining 2667 after the
                // loop.
                if (i % 3 == 2) {
                    EXPECT_EQ(live.front()[0], t);
                    MemoryManager::Free(live.front());
                    live.erase(live.begin());
                }
            }
            for (auto* p : live) MemoryManager::Free(p);
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(MemoryManager::TotalHeapBytes(), bytes);
    EXPECT_EQ(MemoryManager::HeapBlockCount(), blocks);
}

TEST(CBucket, FreshPageCellsHoldTheFillPastTheirLinkAndComeOutHighestFirst)
{
    CBucket<64, 4096, false> pool;
    pool.Init();
    auto* a = static_cast<unsigned char*>(pool.Alloc(false));
    auto* b = static_cast<unsigned char*>(pool.Alloc(false));
    EXPECT_EQ(pool.InUse(), 2);
    EXPECT_EQ(pool.FreeCount(), int32_t(pool.CellsPerPage()) - 2);
    // One cell's worth of each page is not handed out: 4096 / 64 is 64, which leaves 63 cells.
    EXPECT_EQ(pool.CellsPerPage(), 4096u / 64 - 1);
    EXPECT_EQ(a - b, 64);  // the highest cell first
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 64, 0u);
    // The check starts after the first pointer-sized bytes, since those held the link to the next
    // free cell.
    for (size_t i = sizeof(void*); i < 64; ++i) EXPECT_EQ(a[i], 0x78) << i;
    EXPECT_TRUE(pool.Free(a));
    // The cell freed last comes out first. Asking for a cleared cell zeroes all 64 bytes,
    // including the place of the link.
    EXPECT_EQ(pool.Alloc(true), a);  // the free list is a stack
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(a[i], 0) << i;

    static unsigned char elsewhere[64];
    EXPECT_FALSE(pool.Free(elsewhere));  // an unregistered pool checks its pages
    // Still a and b: the refused Free must not lower the count.
    EXPECT_EQ(pool.InUse(), 2);
    pool.Validate();

    // Past one page: a second page is added and every cell is distinct.
    std::vector<void*> cells;
    // With a and b still out, 126 more cells make 128, more than the 126 that two pages hold, so
    // the pool has to grow repeatedly.
    for (size_t i = 0; i < pool.CellsPerPage() * 2; ++i) cells.push_back(pool.Alloc(false));
    for (void* c : cells) EXPECT_TRUE(pool.Owns(c));
    // Sorting puts equal addresses side by side, so one pass over neighbours finds any cell handed
    // out twice.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end());
}

TEST(CBucketPageTable, StaysSortedForPagesArrivingAtDescendingAddresses)
{
    CBucketPageTable table;
    // The pools are never initialised; only their addresses serve as owners to look up.
    CBucket<64, 4096, false> owners[40];
    for (int i = 0; i < 40; ++i) {
        // Each page covers 0x1000 bytes and starts 0x2000 below the one before, so every insert
        // belongs at the front and a gap of one page separates neighbours.
        const uintptr_t first = 0x100000 - uintptr_t(i) * 0x2000;  // fake addresses; only compared
        ASSERT_TRUE(table.Insert(first, first + 0xFFF, &owners[i]));
    }
    ASSERT_EQ(table.Count(), 40);
    for (int i = 1; i < table.Count(); ++i) EXPECT_LT(table.FirstByte(i - 1), table.FirstByte(i));

    // Page 7 starts at 0xF2000 and ends at 0xF2FFF, and the gap after it runs up to the next page
    // at 0xF4000.
    const uintptr_t first = 0x100000 - 7 * 0x2000;
    EXPECT_EQ(table.Find(first), nullptr);  // a page's own first byte is its link word, never a cell
    EXPECT_EQ(table.Find(first + 1), &owners[7]);
    EXPECT_EQ(table.Find(first + 0xFFF), &owners[7]);
    EXPECT_EQ(table.Find(first + 0x1000), nullptr);  // the gap between pages
    // One address below all pages and one above them test both ends of the search.
    EXPECT_EQ(table.Find(0x10), nullptr);
    EXPECT_EQ(table.Find(0x200000), nullptr);
}

TEST(TraceWriteEvent, RecordsAreTagLengthAndTextWithoutTerminator)
{
    Trace_WriteEvent("no sink: %d", 1);  // nothing is open: no effect
    const std::string path = testing::TempDir() + "zv_trace_test.bin";
    // The bytes in the file must be the same with no buffer and with one of 64 bytes.
    for (size_t capacity : {size_t(0), size_t(64)}) {
        SCOPED_TRACE(capacity);
        // A file left from the previous pass must not add to what is compared.
        std::remove(path.c_str());
        ASSERT_TRUE(Trace_Open(path.c_str(), capacity));
        Trace_WriteEvent("SwitchRoom to %s", "rm_title");
        // 100 characters and the 8-byte head make 108 bytes, which a 64-byte buffer cannot hold.
        // The record must still come out whole and in order between its neighbours.
        Trace_WriteEvent("%s", std::string(100, 'q').c_str());  // larger than the buffer
        Trace_WriteEvent("end");
        Trace_Close();
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
        // The head is a four-byte tag and a four-byte length with the low byte first: 0x16 is 22,
        // the length of the text. The explicit 8 is needed because the string would otherwise end
        // at the first zero byte.
        const std::string first = std::string("EVNT\x16\0\0\0", 8) + "SwitchRoom to rm_title";
        const std::string second = std::string("EVNT\x64\0\0\0", 8) + std::string(100, 'q');
        const std::string third = std::string("EVNT\x03\0\0\0", 8) + "end";
        EXPECT_EQ(bytes, first + second + third);
    }
    std::remove(path.c_str());
}
