#pragma once

#include <cstddef>
#include <cstdint>

// The process-wide allocator. Every call carries its allocation site. Small requests come
// from cell pools (CBucket); the rest from the system heap behind a MemBlockHeader. Any thread.
namespace MemoryManager {
// Null for size 0, and (after telling MemoryFailureCallback) for sizes too large for the
// block header. A heap that is exhausted ends the process through OutOfMemoryHandler.
void* Alloc(size_t size, const char* file, int line, bool clear);
// alignment: a power of two. Null for size 0 or a bad alignment.
void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
void Free(void* ptr);
// Never shrinks: a block that already holds size bytes comes back unchanged. A grown block
// reads zero past the old contents; on failure null is returned and ptr is left as it was.
void* ReAlloc(void* ptr, size_t size, const char* file, int line);
template <typename T>
void SetLength(T*& ptr, size_t size, const char* file, int line)
{
    ptr = static_cast<T*>(ReAlloc(ptr, size, file, line));
}
// True for a live heap block (or aligned block) of this allocator; false for null, pool cells
// and memory it did not hand out. Reads nothing outside blocks it owns.
bool IsAllocated(const void* ptr);
void DumpTotal();
void Init();
void NewFrame();
void PushTag(const char* name);
void PopTag();

// Sums of the live heap blocks (pool cells are not counted).
int64_t TotalHeapBytes();
int64_t HeapBlockCount();
}  // namespace MemoryManager

// Called with (text, flag) when an allocation fails; set by the runner at start-up.
using MemoryFailureFn = void (*)(const char* text, int flag);
extern MemoryFailureFn MemoryFailureCallback;

// The 32 bytes before every heap block.
struct MemBlockHeader
{
    uint32_t zero;
    uint32_t size;  // requested bytes
    uint32_t guard1;
    uint32_t guard2;
    uint32_t unused[4];
};
inline constexpr uint32_t kMemGuard1 = 0xDEADC0DE;
inline constexpr uint32_t kMemGuard2 = 0xBAADB00B;
inline constexpr uint32_t kMemAlignedMarker = 0x1234ABCD;
inline constexpr uint32_t kMemAlignedOffsetFlag = 0x80000000;
static_assert(sizeof(MemBlockHeader) == 32, "heap block header is 32 bytes");

// Ends the process: a message box unless headless, "Out of Memory allocating %zu bytes\n" (the
// size asked for) on standard output, exit code -1. Installed for failed object and heap
// allocations before any global constructor runs.
[[noreturn]] void OutOfMemoryHandler(size_t size);
// Where that line goes: 1, standard output (the default), or 2, standard error (a tool whose
// standard output holds nothing but its results). Any thread.
void OutOfMemory_SetReportStream(int fd);

// A pool of equal cells, carved from pages of the system heap that are never given back
// while the pool lives. A registered pool enters its pages in the allocator's page table,
// so that MemoryManager::Free finds it; an unregistered one is called by its owner directly,
// from one thread, and frees its pages when it is destroyed.
class CBucketBase
{
public:
    constexpr CBucketBase(size_t cellSize, size_t poolSize, bool registered)
        : m_cellSize(cellSize), m_poolSize(poolSize), m_registered(registered)
    {
    }
    virtual ~CBucketBase();
    CBucketBase(const CBucketBase&) = delete;
    CBucketBase& operator=(const CBucketBase&) = delete;

    // Forgets the pages and the free list (the pages stay where they are) and zeroes the counts.
    virtual void Init();
    // Every free cell must lie in one of the pool's pages; one that does not stops the process.
    virtual void Validate();
    virtual size_t CellSize() const { return m_cellSize; }
    // Takes a cell back. An unregistered pool answers false, changing nothing, for a pointer
    // outside its pages.
    virtual bool Free(void* cell);

    // A cell (the whole cell zeroed with clear); adds a page when none is free.
    void* Alloc(bool clear);
    // Whether p lies in the cell area of one of this pool's pages.
    bool Owns(const void* p) const;
    int32_t InUse() const { return m_inUse; }
    int32_t FreeCount() const { return m_freeCount; }
    size_t PoolSize() const { return m_poolSize; }

    // Cells of a page: poolSize / cellSize - 1; the page itself is poolSize + cellSize + 8 bytes.
    size_t CellsPerPage() const { return m_poolSize / m_cellSize - 1; }
    size_t PageBytes() const { return m_poolSize + m_cellSize + 8; }

private:
    void AddPage();

    void* m_pages = nullptr;     // newest page; word 0 of a page links to the older one
    void* m_freeList = nullptr;  // word 0 of a free cell links to the next free cell
    int32_t m_inUse = 0;
    int32_t m_freeCount = 0;
    size_t m_cellSize;
    size_t m_poolSize;
    bool m_registered;
};

template <size_t TCellSize, size_t TPoolSize, bool TRegistered>
class CBucket : public CBucketBase
{
    static_assert(TCellSize >= sizeof(void*) && (TCellSize & (TCellSize - 1)) == 0,
                  "cells are powers of two that hold a link");
    static_assert(TPoolSize / TCellSize >= 2, "a page holds at least one cell");

public:
    constexpr CBucket() : CBucketBase(TCellSize, TPoolSize, TRegistered) {}
};

// The registered pools' pages as (first byte, last byte) pairs in ascending order, each with
// the pool that owns it. Lookups compare addresses only.
class CBucketPageTable
{
public:
    constexpr CBucketPageTable() = default;
    ~CBucketPageTable();
    CBucketPageTable(const CBucketPageTable&) = delete;
    CBucketPageTable& operator=(const CBucketPageTable&) = delete;

    // Keeps the table sorted wherever the new page lies. False when the table cannot grow.
    bool Insert(uintptr_t first, uintptr_t last, CBucketBase* owner);
    // The owner of the page that holds ptr strictly after its first byte, or null.
    CBucketBase* Find(uintptr_t ptr) const;
    int Count() const { return m_count; }
    uintptr_t FirstByte(int i) const { return m_pages[i].first; }

private:
    struct TPage
    {
        uintptr_t first, last;
        CBucketBase* owner;
    };
    TPage* m_pages = nullptr;  // system heap
    int m_count = 0;
    int m_capacity = 0;
};

// Appends an "EVNT" record to the trace sink when one is open; otherwise does nothing.
void Trace_WriteEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens the trace sink at path; capacity 0 writes every record through at once. Any earlier
// sink is flushed and closed.
bool Trace_Open(const char* path, size_t capacity);
void Trace_Close();
