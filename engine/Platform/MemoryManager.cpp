#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>

MemoryFailureFn MemoryFailureCallback = nullptr;

namespace MemoryManager
{
void* Alloc(size_t size, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    return clear ? std::calloc(1, size) : std::malloc(size);
}
void* AllocAligned(size_t size, size_t alignment, const char*, int, bool clear)
{
    if (size == 0) return nullptr;
    void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p && clear) std::memset(p, 0, size);
    return p;
}
void Free(void* ptr) { std::free(ptr); }
void* ReAlloc(void* ptr, size_t size, const char*, int) { return ptr || size ? std::realloc(ptr, size) : nullptr; }
bool IsAllocated(const void*) { return false; }
void DumpTotal() {}
void Init() {}
void NewFrame() {}
void PushTag(const char*) {}
void PopTag() {}
}  // namespace MemoryManager
