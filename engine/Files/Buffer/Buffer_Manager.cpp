#include "Files/Buffer/Buffer_Manager.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Error.h"
#include "Platform/Mutex.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {
constexpr int32_t kBufferManager_FirstCapacity = 32;

// nullptr: empty; the reserved mark: taken by a creator still building its buffer.
IBuffer* const kBufferManager_Reserved = reinterpret_cast<IBuffer*>(uintptr_t(1));
// Made on first use and never destroyed: buffers still held at exit stay reachable.
std::vector<IBuffer*>& Buffer_slots = *new std::vector<IBuffer*>();
std::atomic<Mutex*> Buffer_allocLock{nullptr};

Mutex& BufferManager_Lock()
{
    return *Mutex_CreateOnce(Buffer_allocLock, "Buffer_Alloc");
}

// Under the lock: another thread's allocation may grow the table.
bool BufferManager_Holds(int32_t index)
{
    MutexLock lock(BufferManager_Lock());
    return index >= 0 && size_t(index) < Buffer_slots.size() && Buffer_slots[size_t(index)] &&
           Buffer_slots[size_t(index)] != kBufferManager_Reserved;
}

void BufferManager_Release(int32_t index)
{
    MutexLock lock(BufferManager_Lock());
    Buffer_slots[size_t(index)] = nullptr;
}

int32_t BufferManager_Place(std::unique_ptr<IBuffer> buffer)
{
    const int32_t index = Buffer_AllocSlot();
    MutexLock lock(BufferManager_Lock());
    Buffer_slots[size_t(index)] = buffer.release();
    return index;
}
}  // namespace

int32_t Buffer_AllocSlot()
{
    MutexLock lock(BufferManager_Lock());
    for (size_t i = 0; i < Buffer_slots.size(); ++i) {
        if (!Buffer_slots[i]) {
            Buffer_slots[i] = kBufferManager_Reserved;
            return int32_t(i);
        }
    }
    const size_t old = Buffer_slots.size();
    Buffer_slots.resize(old ? old * 2 : size_t(kBufferManager_FirstCapacity), nullptr);
    Buffer_slots[old] = kBufferManager_Reserved;
    return int32_t(old);
}

int32_t Buffer_Create(int32_t size, int kind, int32_t alignment)
{
    std::unique_ptr<IBuffer> buffer;
    switch (kind) {
        case BUFFER_FAST: buffer = std::make_unique<Buffer_Fast>(size, kind, alignment); break;
        case BUFFER_FIXED:
        case BUFFER_GROW:
        case BUFFER_WRAP:
        case BUFFER_VBUFFER: buffer = std::make_unique<Buffer_Standard>(size, kind, alignment); break;
        default:
            Runtime_Error("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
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
    MutexLock lock(BufferManager_Lock());
    return BufferManager_Holds(index) ? Buffer_slots[size_t(index)] : nullptr;
}

void Buffer_Free(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return;
    BufferManager_Release(index);
    delete buffer;
}

void Buffer_FreeAll()
{
    for (size_t i = 0; i < Buffer_slots.size(); ++i) Buffer_Free(int32_t(i));
}

int32_t Buffer_Count()
{
    int32_t n = 0;
    for (size_t i = 0; i < Buffer_slots.size(); ++i) n += BufferManager_Holds(int32_t(i)) ? 1 : 0;
    return n;
}

int Buffer_WriteValue(int32_t index, int type, const RValue* value)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(type, value);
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
