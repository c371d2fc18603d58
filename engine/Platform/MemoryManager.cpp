/*
 * Serves allocations from pools of power-of-two cells or, for sizes without a pool, from malloc
 * behind a guarded header; it also holds a small buffered trace writer. A request runs from Alloc
 * through AllocBlock, which tries the matching pool and then the system heap. Free and ReAlloc go
 * the other way, asking the page table first and the block map second. Pools, both lookup tables
 * and the counters sit in one shared state under a single mutex. An early global constructor
 * enables the pools, and requests made before it has run go to the heap.
 */
#include "Platform/MemoryManager.h"

#include "Files/Base/Console.h"
#include "Platform/Mutex.h"
#include "os/Dialog.h"
#include "os/FileStream.h"
#include "os/Process.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

MemoryFailureFn MemoryFailureCallback = nullptr;

namespace {

constexpr size_t kMemHeaderBytes = sizeof(MemBlockHeader);
constexpr uint8_t kMemPageFill = 0x78;

// Live heap blocks by the pointer handed out (an aligned pointer maps to its heap block).
// Ownership is answered from here, so no check ever reads memory before a foreign pointer.
class MemoryManagerBlockMap
{
public:
    // Linear probing from the key's home slot. Key 0 marks an empty slot and base 0 means not
    // found, so neither may be stored as a real entry. The loop ends because Insert keeps at least
    // half of the slots empty.
    uintptr_t Find(uintptr_t key) const
    {
        if (!m_slots) return 0;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key) return m_slots[i].base;
            if (m_slots[i].key == 0) return 0;
        }
    }
    void Insert(uintptr_t key, uintptr_t base)
    {
        // Grows before the table would be more than half full: 1024 slots take 512 entries, and
        // the next insert doubles them to 2048. Besides keeping probes short, this guarantees the
        // empty slot that ends the loops in Find and Erase.
        if ((m_count + 1) * 2 > m_mask + 1 || !m_slots) Grow();
        size_t i = Home(key);
        while (m_slots[i].key != 0 && m_slots[i].key != key) i = (i + 1) & m_mask;
        if (m_slots[i].key == 0) ++m_count;
        m_slots[i] = {key, base};
    }
    void Erase(uintptr_t key)
    {
        if (!m_slots) return;
        size_t i = Home(key);
        while (m_slots[i].key != key) {
            if (m_slots[i].key == 0) return;
            i = (i + 1) & m_mask;
        }
        // Backward-shift deletion keeps every probe chain unbroken without tombstones.
        for (size_t j = (i + 1) & m_mask; m_slots[j].key != 0; j = (j + 1) & m_mask) {
            const size_t home = Home(m_slots[j].key);
            // An entry may move into the hole at i only if the hole lies on its own probe path,
            // that is, if it sits at least as far from its home as from the hole. With 8 slots,
            // the hole at 6 and an entry at 0: home 5 gives 3 >= 2 and it moves; home 7 gives 1 <
            // 2 and it stays, since a probe starting at 7 would never look at 6.
            if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = {0, 0};
        --m_count;
    }

private:
    struct TSlot
    {
        uintptr_t key, base;
    };
    size_t Home(uintptr_t key) const
    {
        // Shifts out the low four address bits, which carry no information for 16-byte aligned
        // blocks, then multiplies to spread the rest and takes bits from 20 upwards. The mask
        // works as a modulo only because the capacity is a power of two.
        return static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 20) & m_mask;
    }
    void Grow()
    {
        const size_t capacity = m_slots ? (m_mask + 1) * 2 : 1024;
        // calloc rather than malloc, because an all-zero slot is what marks it as empty. The table
        // lives on the system heap directly, so growing it never re-enters the allocator.
        auto* slots = static_cast<TSlot*>(std::calloc(capacity, sizeof(TSlot)));
        if (!slots) OutOfMemoryHandler(capacity * sizeof(TSlot));
        TSlot* old = m_slots;
        const size_t oldCapacity = m_slots ? m_mask + 1 : 0;
        m_slots = slots;
        m_mask = capacity - 1;
        // Insert counts the entries again as they are rehashed. They fill at most a quarter of the
        // doubled table, so these inserts cannot trigger another Grow.
        m_count = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key) Insert(old[i].key, old[i].base);
        std::free(old);
    }

    TSlot* m_slots = nullptr;
    size_t m_mask = 0;
    size_t m_count = 0;
};

struct MemoryManagerState
{
    CBucket<8, 128 * 1024, true> b8;
    CBucket<16, 256 * 1024, true> b16;
    CBucket<32, 256 * 1024, true> b32;
    CBucket<64, 512 * 1024, true> b64;
    CBucket<128, 512 * 1024, true> b128;
    CBucket<256, 1024 * 1024, true> b256;
    CBucket<512, 2 * 1024 * 1024, true> b512;
    CBucket<16384, 256 * 1024, true> b16k;
    CBucketPageTable pages;
    MemoryManagerBlockMap blocks;
    // Guards everything in this struct. ReAlloc calls Alloc and Free while holding it, so it has
    // to be a mutex that the same thread can take again.
    Mutex lock{"MemoryManagerMutex"};
    bool enabled = false;
    bool poolsReady = false;
    // Requested sizes of the live heap blocks, without their headers; for aligned requests this
    // includes the alignment slack.
    int64_t liveBytes = 0;
    int64_t liveBlocks = 0;
    uint64_t frame = 0;
};

// Made on first use (thread-safe) and never destroyed: static destructors may still free.
MemoryManagerState& MemoryManager_State()
{
    alignas(MemoryManagerState) static unsigned char storage[sizeof(MemoryManagerState)];
    static MemoryManagerState* state = new (storage) MemoryManagerState;
    return *state;
}

// Picks the smallest cell that fits, so 100 bytes come from b128. The 16384 pool serves that exact
// size only: 513 to 16383 bytes, and anything larger, get null and go to the heap.
CBucketBase* MemoryManager_PoolFor(MemoryManagerState& s, size_t size)
{
    if (size == 16384) return &s.b16k;
    if (size > 512) return nullptr;
    if (size <= 8) return &s.b8;
    if (size <= 16) return &s.b16;
    if (size <= 32) return &s.b32;
    if (size <= 64) return &s.b64;
    if (size <= 128) return &s.b128;
    if (size <= 256) return &s.b256;
    return &s.b512;
}

// Under the lock.
void* MemoryManager_AllocFromBucket(MemoryManagerState& s, size_t size, bool clear)
{
    // The pools are initialised once, on the first request after enabling. CBucketBase::Init drops
    // a pool's pages and free list, so running it again later would lose track of cells in use.
    if (!s.poolsReady) {
        if (!s.enabled) return nullptr;
        for (CBucketBase* b : {static_cast<CBucketBase*>(&s.b8), static_cast<CBucketBase*>(&s.b16),
                               static_cast<CBucketBase*>(&s.b32), static_cast<CBucketBase*>(&s.b64),
                               static_cast<CBucketBase*>(&s.b128), static_cast<CBucketBase*>(&s.b256),
                               static_cast<CBucketBase*>(&s.b512), static_cast<CBucketBase*>(&s.b16k)})
            b->Init();
        s.poolsReady = true;
    }
    CBucketBase* pool = MemoryManager_PoolFor(s, size);
    return pool ? pool->Alloc(clear) : nullptr;
}

// The allocation core. Under the lock.
void* MemoryManager_AllocBlock(MemoryManagerState& s, size_t size, bool clear)
{
    if (void* cell = MemoryManager_AllocFromBucket(s, size, clear)) return cell;
    // The limit is 4294967263 bytes. It also keeps size + kMemHeaderBytes from wrapping around.
    // The null reaches Alloc, which reports it, whereas an exhausted heap ends the process two
    // lines further down.
    if (size >= 0xFFFFFFFFull - kMemHeaderBytes) return nullptr;  // the header keeps 32-bit sizes
    auto* header = static_cast<MemBlockHeader*>(std::malloc(size + kMemHeaderBytes));
    if (!header) OutOfMemoryHandler(size);
    header->zero = 0;
    header->size = static_cast<uint32_t>(size);
    header->guard1 = kMemGuard1;
    header->guard2 = kMemGuard2;
    s.liveBytes += static_cast<int64_t>(size);
    s.liveBlocks += 1;
    const uintptr_t user = reinterpret_cast<uintptr_t>(header + 1);
    // A plain block maps to itself; AllocAligned adds a second entry that maps the aligned address
    // to this one.
    s.blocks.Insert(user, user);
    return header + 1;
}

MemBlockHeader* MemoryManager_Header(uintptr_t user)
{
    return reinterpret_cast<MemBlockHeader*>(user) - 1;
}

// The heap block behind ptr (itself or the block an aligned pointer sits in), or 0. Under the lock.
uintptr_t MemoryManager_HeapBlockOf(MemoryManagerState& s, const void* ptr)
{
    const uintptr_t base = s.blocks.Find(reinterpret_cast<uintptr_t>(ptr));
    if (!base) return 0;
    const MemBlockHeader* h = MemoryManager_Header(base);
    // The guards are read only after the map has confirmed the block, so the header is known to be
    // this allocator's memory. A block whose guards were overwritten counts as not found.
    return h->guard1 == kMemGuard1 && h->guard2 == kMemGuard2 ? base : 0;
}

// Releases the heap block at base and every pointer that maps to it. Under the lock.
void MemoryManager_FreeHeapBlock(MemoryManagerState& s, uintptr_t key, uintptr_t base)
{
    MemBlockHeader* h = MemoryManager_Header(base);
    s.liveBytes -= h->size;
    s.liveBlocks -= 1;
    s.blocks.Erase(key);
    // An aligned pointer has two entries, its own and the block's, and both must go before the
    // memory can be handed out again at the same address.
    if (key != base) s.blocks.Erase(base);
    h->guard1 = h->guard2 = 0;  // a second free of the same pointer is no longer taken for a block
    std::free(h);
}

void MemoryManager_ReportFailure(size_t size)
{
    if (!MemoryFailureCallback) return;
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    MemoryFailureCallback(text, 1);
}

// Failed object allocations the replacement below does not see (aligned ones) come here; the
// runtime does not say how much they asked for.
void MemoryManager_NewHandler()
{
    OutOfMemoryHandler(0);
}

// Constant-initialised, so OutOfMemoryHandler can read it even before any global constructor has
// run.
std::atomic<int> MemoryManager_reportFd{1};

void MemoryManager_InstallHandlers()
{
    std::set_new_handler(MemoryManager_NewHandler);
    MemoryManager::Init();
}

struct MemoryManagerInstaller
{
    MemoryManagerInstaller() { MemoryManager_InstallHandlers(); }
};
// Runs before the engine's other global constructors, so they already allocate through it.
__attribute__((init_priority(101))) MemoryManagerInstaller MemoryManager_installer;

}  // namespace

void OutOfMemoryHandler(size_t size)
{
    if (!Dialog_IsHeadless()) Dialog_MessageBox("Fatal Memory Error", "Out of Memory!");
    char text[96];
    std::snprintf(text, sizeof text, "Out of Memory allocating %zu bytes\n", size);
    // Flushes buffered output first, so that earlier printf text comes before the line sent to the
    // descriptor.
    std::fflush(stdout);
    Process_WriteRaw(MemoryManager_reportFd.load(), text);
    Process_ExitNow(-1);
}

void OutOfMemory_SetReportStream(int fd)
{
    // Every value other than 2 selects standard output.
    MemoryManager_reportFd.store(fd == 2 ? 2 : 1);
}

// ---- cell pools ----

CBucketBase::~CBucketBase()
{
    if (m_registered) return;  // registered pages are in the page table for good
    for (void* page = m_pages; page;) {
        // The link lies inside the page itself, so it must be read before the page is freed.
        void* older = *static_cast<void**>(page);
        std::free(page);
        page = older;
    }
}

void CBucketBase::Init()
{
    m_pages = nullptr;
    m_freeList = nullptr;
    m_inUse = 0;
    m_freeCount = 0;
}

bool CBucketBase::Owns(const void* p) const
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (void* page = m_pages; page; page = *static_cast<void**>(page)) {
        // The range starts after the link word. Alignment can push the first cell up to one cell
        // size further on, but a page holds one cell fewer than poolSize / cellSize, so every cell
        // still starts inside these m_poolSize bytes.
        const uintptr_t start = reinterpret_cast<uintptr_t>(page) + 8;
        if (at >= start && at < start + m_poolSize) return true;
    }
    return false;
}

namespace {
uint64_t MemoryManager_cellsValidated = 0;
int MemoryManager_bucketCorrupt = 0;

[[noreturn]] void MemoryManager_CorruptBucketHook()
{
    if (MemoryManager_bucketCorrupt == 0) MemoryManager_bucketCorrupt = 1;
    Process_WriteRaw(2, "Memory pool corrupt: a free cell lies outside its pool\n");
    Process_ExitNow(1);
}
}  // namespace

void CBucketBase::Validate()
{
    for (void* cell = m_freeList; cell; cell = *static_cast<void**>(cell)) {
        ++MemoryManager_cellsValidated;
        // Checked before the loop follows the cell's link, so a stray pointer is reported without
        // being read.
        if (!Owns(cell)) MemoryManager_CorruptBucketHook();
    }
}

bool CBucketBase::Free(void* cell)
{
    // A registered pool skips the page walk because MemoryManager::Free has already found it
    // through the page table. For an unregistered pool the cost of this test grows with its number
    // of pages.
    if (!m_registered && !Owns(cell)) return false;
    *static_cast<void**>(cell) = m_freeList;
    // Last in, first out: the next Alloc returns this cell. The link has overwritten its first
    // word, so the old contents do not survive a free.
    m_freeList = cell;
    --m_inUse;
    ++m_freeCount;
    return true;
}

void* CBucketBase::Alloc(bool clear)
{
    // AddPage either adds cells or ends the process, and CBucket's static_assert ensures at least
    // one cell per page, so the list is not empty afterwards.
    if (!m_freeList) AddPage();
    void* cell = m_freeList;
    m_freeList = *static_cast<void**>(cell);
    ++m_inUse;
    --m_freeCount;
    // Wipes the whole cell, including the link word. Without clear, the caller sees the stale link
    // and whatever was there before.
    if (clear) std::memset(cell, 0, m_cellSize);
    return cell;
}

void CBucketBase::AddPage()
{
    const size_t bytes = PageBytes();
    auto* page = static_cast<unsigned char*>(std::malloc(bytes));
    if (!page) OutOfMemoryHandler(bytes);
    std::memset(page + 8, kMemPageFill, bytes - 8);
    *reinterpret_cast<void**>(page) = m_pages;
    m_pages = page;
    // Entering the page changes the shared page table, so a registered pool may only grow while
    // the caller holds the state lock. An unregistered pool never touches the shared state.
    if (m_registered) {
        // The owner word follows the link (two pointers on this system); cells start beyond it.
        *reinterpret_cast<CBucketBase**>(page + sizeof(void*)) = this;
        MemoryManagerState& s = MemoryManager_State();
        const uintptr_t first = reinterpret_cast<uintptr_t>(page);
        if (!s.pages.Insert(first, first + bytes - 1, this)) OutOfMemoryHandler(bytes);
    }
    // The first cell is the first cell-aligned address strictly after the page's first 8 bytes
    // (and after the owner word); pushed lowest first, so the highest is handed out first.
    const uintptr_t after = reinterpret_cast<uintptr_t>(page) + (m_registered ? 2 * sizeof(void*) - 1 : 8);
    // Yields the first multiple of the cell size strictly above after. For a registered pool of
    // 64-byte cells and a page at 0x10010, after is 0x1001F and the first cell lies at 0x10040.
    // This gives each cell an alignment equal to its size, which AllocAligned relies on.
    uintptr_t cell = (after + m_cellSize) & ~(uintptr_t(m_cellSize) - 1);
    for (size_t i = 0; i < CellsPerPage(); ++i, cell += m_cellSize) {
        *reinterpret_cast<void**>(cell) = m_freeList;
        m_freeList = reinterpret_cast<void*>(cell);
        ++m_freeCount;
    }
}

// ---- page table ----

CBucketPageTable::~CBucketPageTable()
{
    std::free(m_pages);
}

// Keeps the entries sorted by first byte, as the binary search in Find requires. Page ranges must
// not overlap.
bool CBucketPageTable::Insert(uintptr_t first, uintptr_t last, CBucketBase* owner)
{
    // Grows while one entry is still spare: capacity 16 becomes 24 at the sixteenth insert, then
    // 36. If realloc fails, the old table stays valid and unchanged.
    if (m_count + 1 >= m_capacity) {
        const int capacity = m_capacity == 0 ? 16 : m_capacity * 3 / 2;
        auto* pages =
            static_cast<TPage*>(std::realloc(m_pages, sizeof(TPage) * static_cast<size_t>(capacity)));
        if (!pages) return false;
        m_pages = pages;
        m_capacity = capacity;
    }
    int at = 0;
    while (at < m_count && m_pages[at].first <= first) ++at;
    std::memmove(m_pages + at + 1, m_pages + at, sizeof(TPage) * static_cast<size_t>(m_count - at));
    m_pages[at] = {first, last, owner};
    ++m_count;
    return true;
}

CBucketBase* CBucketPageTable::Find(uintptr_t ptr) const
{
    // The table read as one ascending run first, last, first, last, ...: an odd lower bound
    // means ptr lies after a page's first byte and no later than its last.
    size_t lo = 0, hi = static_cast<size_t>(m_count) * 2;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const uintptr_t at = (mid & 1) ? m_pages[mid / 2].last : m_pages[mid / 2].first;
        if (at < ptr)
            lo = mid + 1;
        else
            hi = mid;
    }
    // With pages 100-199 and 300-399 the run is 100, 199, 300, 399. Address 150 gives position 1,
    // which is odd, so the first page owns it; 250 gives 2 and 450 gives 4, both outside. Address
    // 100 gives 0 and is also rejected, which costs nothing because no cell starts on a page's
    // first byte.
    if ((lo & 1) == 0) return nullptr;
    return m_pages[lo / 2].owner;
}

// ---- the allocator ----

namespace MemoryManager {

void Init()
{
    MemoryManagerState& s = MemoryManager_State();
    MutexLock lock(s.lock);
    s.enabled = true;
}

void* Alloc(size_t size, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    MemoryManagerState& s = MemoryManager_State();
    void* p;
    {
        MutexLock lock(s.lock);
        // Passes false for clear so that the memset below runs outside the lock and touches only
        // the requested bytes, not the whole cell.
        p = MemoryManager_AllocBlock(s, size, false);
    }
    if (!p) {
        MemoryManager_ReportFailure(size);
        return nullptr;
    }
    if (clear) std::memset(p, 0, size);
    return p;
}

void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear)
{
    // A power of two shares no bits with the number below it: 32 & 31 is 0, while 24 & 23 is 16
    // and is refused.
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    // Keeps size + alignment - 1 from wrapping to a small request.
    if (size > SIZE_MAX - alignment) {
        MemoryManager_ReportFailure(size);
        return nullptr;
    }
    // The extra alignment - 1 bytes leave room to move the start up to the next boundary. Alloc
    // reports its own failure, so a null is simply passed on.
    void* raw = Alloc(size + alignment - 1, file, line, false);
    if (!raw) return nullptr;
    const uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (p + alignment - 1) & ~(uintptr_t(alignment) - 1);
    if (aligned != p) {
        MemoryManagerState& s = MemoryManager_State();
        MutexLock lock(s.lock);
        reinterpret_cast<uint32_t*>(aligned)[-2] = kMemAlignedMarker;
        // Stores the distance back to the block start with the top bit set. For p = 0x5010 and
        // alignment 64, aligned is 0x5040 and the word is 0x80000030. Free and ReAlloc do not read
        // it; they resolve the pointer through the block map.
        reinterpret_cast<uint32_t*>(aligned)[-1] = static_cast<uint32_t>(aligned - p) | kMemAlignedOffsetFlag;
        // Cells are aligned to their own size, so only heap blocks ever need the marker.
        s.blocks.Insert(aligned, p);
    }
    if (clear) std::memset(reinterpret_cast<void*>(aligned), 0, size);
    return reinterpret_cast<void*>(aligned);
}

void Free(void* ptr)
{
    if (!ptr) return;
    MemoryManagerState& s = MemoryManager_State();
    MutexLock lock(s.lock);
    // Pool cells must be recognised first: they have no header and no entry in the block map, so
    // they would otherwise fall through to std::free.
    if (CBucketBase* pool = s.pages.Find(reinterpret_cast<uintptr_t>(ptr))) {
        if (pool->Free(ptr)) return;
    }
    if (const uintptr_t base = MemoryManager_HeapBlockOf(s, ptr)) {
        MemoryManager_FreeHeapBlock(s, reinterpret_cast<uintptr_t>(ptr), base);
        return;
    }
    std::free(ptr);  // not ours: the system heap's own block
}

// Works out how much the existing block can hold, returns it as it is if that suffices, and
// otherwise allocates, copies and frees. Size 0 with a non-null ptr therefore frees nothing and
// returns ptr.
void* ReAlloc(void* ptr, size_t size, const char* file, int line)
{
    if (!ptr) return Alloc(size, file, line, true);
    MemoryManagerState& s = MemoryManager_State();
    // Held to the end, so no other thread can free or replace the block between measuring and
    // copying it.
    MutexLock lock(s.lock);
    size_t capacity;
    if (CBucketBase* pool = s.pages.Find(reinterpret_cast<uintptr_t>(ptr))) {
        capacity = pool->CellSize();
    } else if (const uintptr_t base = MemoryManager_HeapBlockOf(s, ptr)) {
        // An aligned block may use what lies after it in its heap block.
        capacity = MemoryManager_Header(base)->size - (reinterpret_cast<uintptr_t>(ptr) - base);
    } else {
        g_debugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::fflush(stdout);
        Process_ExitNow(1);
    }
    if (capacity >= size) return ptr;
    void* grown = Alloc(size, file, line, true);
    if (!grown) return nullptr;
    // Copies everything the old block can hold, since a pool cell does not record the size
    // requested. It fits because capacity < size at this point.
    std::memcpy(grown, ptr, capacity);
    Free(ptr);
    return grown;
}

bool IsAllocated(const void* ptr)
{
    if (!ptr) return false;
    MemoryManagerState& s = MemoryManager_State();
    MutexLock lock(s.lock);
    // Pool cells have no entry in the block map, so they answer false here even while in use.
    return MemoryManager_HeapBlockOf(s, ptr) != 0;
}

void DumpTotal()
{
    const int64_t total = TotalHeapBytes();
    g_debugConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", static_cast<long>(total),
                           static_cast<unsigned long>(total));
}

void NewFrame()
{
    MemoryManagerState& s = MemoryManager_State();
    MutexLock lock(s.lock);
    ++s.frame;
}

void PushTag(const char*) {}
void PopTag() {}

int64_t TotalHeapBytes()
{
    MemoryManagerState& s = MemoryManager_State();
    MutexLock lock(s.lock);
    return s.liveBytes;
}

int64_t HeapBlockCount()
{
    MemoryManagerState& s = MemoryManager_State();
    MutexLock lock(s.lock);
    return s.liveBlocks;
}

}  // namespace MemoryManager

// ---- trace sink ----

namespace {
// Owns both path and buffer, which come from malloc. A capacity of 0 means there is no buffer.
struct TraceFile
{
    unsigned char* buffer = nullptr;
    size_t used = 0;
    char* path = nullptr;
    size_t capacity = 0;
};
TraceFile* MemoryManager_trace = nullptr;  // main thread only; nothing opens it in a normal run

// Appends the buffered records and then extra, opening and closing the file each time. The buffer
// is emptied even if the file cannot be opened, so those records are dropped rather than kept for
// another try.
void MemoryManager_TraceFlush(TraceFile& t, const unsigned char* extra, size_t extraBytes)
{
    std::string why;
    if (std::FILE* f = FileStream_Open(t.path, "ab", why)) {
        if (t.used) std::fwrite(t.buffer, 1, t.used, f);
        if (extraBytes) std::fwrite(extra, 1, extraBytes, f);
        std::fclose(f);
    }
    t.used = 0;
}
}  // namespace

bool Trace_Open(const char* path, size_t capacity)
{
    // Comes before the path check, so Trace_Open(nullptr, ...) still closes the current sink.
    Trace_Close();
    if (!path) return false;
    auto* t = new (std::nothrow) TraceFile;
    if (!t) return false;
    const size_t pathBytes = std::strlen(path) + 1;
    // Keeps its own copy, because the path is needed again at each flush, long after the caller's
    // string may be gone.
    t->path = static_cast<char*>(std::malloc(pathBytes));
    if (t->path) std::memcpy(t->path, path, pathBytes);
    t->capacity = capacity;
    t->buffer = capacity ? static_cast<unsigned char*>(std::malloc(capacity)) : nullptr;
    if (!t->path || (capacity && !t->buffer)) {
        std::free(t->path);
        std::free(t->buffer);
        delete t;
        return false;
    }
    MemoryManager_trace = t;
    return true;
}

void Trace_Close()
{
    TraceFile* t = MemoryManager_trace;
    if (!t) return;
    // Writes out what is still buffered; records not yet flushed would otherwise be lost with the
    // buffer.
    if (t->used) MemoryManager_TraceFlush(*t, nullptr, 0);
    std::free(t->path);
    std::free(t->buffer);
    delete t;
    MemoryManager_trace = nullptr;
}

void Trace_WriteEvent(const char* format, ...)
{
    TraceFile* t = MemoryManager_trace;
    if (!t || !format) return;
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    // Measures the stored text instead of using n, because vsnprintf returns the untruncated
    // length. Longer events are cut to 511 characters.
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    unsigned char record[8 + sizeof text];
    std::memcpy(record, "EVNT", 4);
    // The length goes out lowest byte first whatever the machine's byte order: 300 becomes 2C 01
    // 00 00. The text follows without its terminating zero.
    for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<unsigned char>(length >> (8 * i));
    std::memcpy(record + 8, text, length);
    const size_t bytes = 8 + length;
    if (t->capacity == 0) {
        MemoryManager_TraceFlush(*t, record, bytes);
        return;
    }
    // Flushes early enough that the buffer never fills completely: with capacity 100 and 60 used,
    // a 40-byte record flushes first and is then buffered. A record too large for the buffer also
    // passes through here, so older records reach the file before it.
    if (t->used + bytes >= t->capacity) MemoryManager_TraceFlush(*t, nullptr, 0);
    if (bytes >= t->capacity) {
        MemoryManager_TraceFlush(*t, record, bytes);  // larger than the whole buffer: write it through
        return;
    }
    std::memcpy(t->buffer + t->used, record, bytes);
    t->used += bytes;
}
