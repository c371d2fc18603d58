#include "Files/Buffer/Buffer_Manager.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Error.h"
#include "Platform/Mutex.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {
constexpr size_t kBufferManager_FirstCapacity = 32;

// nullptr: empty; the reserved mark: taken by a creator still building its buffer.
IBuffer* const kBufferManager_Reserved = reinterpret_cast<IBuffer*>(uintptr_t(1));

// The slots. A table never moves or shrinks: growing makes a larger copy and publishes it,
// so the main thread reads a slot without the lock while another thread allocates one.
struct TBufferManager_Table
{
    explicit TBufferManager_Table(size_t n) : capacity(n), slots(new std::atomic<IBuffer*>[n]) {}
    size_t capacity;
    std::unique_ptr<std::atomic<IBuffer*>[]> slots;  // value-initialised: every slot empty
};
std::atomic<TBufferManager_Table*> Buffer_table{nullptr};
// Made on first use and never destroyed: buffers still held at exit stay reachable, and so
// do the tables a larger one replaced (a reader may still be looking at one).
std::vector<TBufferManager_Table*>& Buffer_retired = *new std::vector<TBufferManager_Table*>();
std::atomic<Mutex*> Buffer_allocLock{nullptr};

Mutex& BufferManager_Lock()
{
    return *Mutex_CreateOnce(Buffer_allocLock, "Buffer_Alloc");
}

// The slot of an index in the current table, or null outside it.
std::atomic<IBuffer*>* BufferManager_Slot(int32_t index)
{
    const TBufferManager_Table* table = Buffer_table.load(std::memory_order_acquire);
    if (!table || index < 0 || size_t(index) >= table->capacity) return nullptr;
    return &table->slots[size_t(index)];
}

IBuffer* BufferManager_Held(int32_t index)
{
    const std::atomic<IBuffer*>* slot = BufferManager_Slot(index);
    IBuffer* buffer = slot ? slot->load(std::memory_order_acquire) : nullptr;
    return buffer == kBufferManager_Reserved ? nullptr : buffer;
}

// Under the lock: a table of at least one empty slot more, published.
TBufferManager_Table* BufferManager_Grow(TBufferManager_Table* old)
{
    auto* table = new TBufferManager_Table(old ? old->capacity * 2 : kBufferManager_FirstCapacity);
    if (old) {
        for (size_t i = 0; i < old->capacity; ++i)
            table->slots[i].store(old->slots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        Buffer_retired.push_back(old);
    }
    Buffer_table.store(table, std::memory_order_release);
    return table;
}

void BufferManager_Store(int32_t index, IBuffer* buffer)
{
    MutexLock lock(BufferManager_Lock());
    Buffer_table.load(std::memory_order_relaxed)
        ->slots[size_t(index)]
        .store(buffer, std::memory_order_release);
}

int32_t BufferManager_Place(std::unique_ptr<IBuffer> buffer)
{
    const int32_t index = Buffer_AllocSlot();
    BufferManager_Store(index, buffer.release());
    return index;
}

size_t BufferManager_Capacity()
{
    const TBufferManager_Table* table = Buffer_table.load(std::memory_order_acquire);
    return table ? table->capacity : 0;
}
}  // namespace

int32_t Buffer_AllocSlot()
{
    MutexLock lock(BufferManager_Lock());
    TBufferManager_Table* table = Buffer_table.load(std::memory_order_relaxed);
    const size_t old = table ? table->capacity : 0;
    for (size_t i = 0; i < old; ++i) {
        if (!table->slots[i].load(std::memory_order_relaxed)) {
            table->slots[i].store(kBufferManager_Reserved, std::memory_order_release);
            return int32_t(i);
        }
    }
    table = BufferManager_Grow(table);
    table->slots[old].store(kBufferManager_Reserved, std::memory_order_release);
    return int32_t(old);
}

int32_t Buffer_Create(int32_t size, int kind, int32_t alignment)
{
    std::unique_ptr<IBuffer> buffer;
    switch (kind) {
        case BUFFER_FAST:
            buffer = std::make_unique<Buffer_Fast>(size, kind, alignment);
            break;
        case BUFFER_FIXED:
        case BUFFER_GROW:
        case BUFFER_WRAP:
        case BUFFER_VBUFFER:
            buffer = std::make_unique<Buffer_Standard>(size, kind, alignment);
            break;
        default:
            Runtime_Error(
                "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                "buffer_fast, buffer_vbuffer");
            return -1;
    }
    if (buffer->Size() != size) return -1;  // more than a buffer can hold
    return BufferManager_Place(std::move(buffer));
}

int32_t Buffer_CreateFromData(void* data, int32_t size, bool owns)
{
    auto buffer = std::make_unique<Buffer_Standard>(data, size, BUFFER_FIXED, 1, owns);
    buffer->MarkUsed(size);
    return BufferManager_Place(std::move(buffer));
}

IBuffer* Buffer_Get(int32_t index)
{
    return BufferManager_Held(index);
}

void Buffer_Free(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return;
    BufferManager_Store(index, nullptr);
    delete buffer;
}

void Buffer_FreeAll()
{
    for (size_t i = 0; i < BufferManager_Capacity(); ++i) Buffer_Free(int32_t(i));
}

int32_t Buffer_Count()
{
    int32_t n = 0;
    for (size_t i = 0, capacity = BufferManager_Capacity(); i < capacity; ++i)
        n += BufferManager_Held(int32_t(i)) ? 1 : 0;
    return n;
}

int Buffer_WriteValue(int32_t index, int type, const RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteValue(type, value);
}

int Buffer_WriteBytes(int32_t index, const void* data, int32_t count)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->WriteRaw(BUFFER_U8, data, count);
}
