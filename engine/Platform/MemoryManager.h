#pragma once

#include <cstddef>
#include <cstdint>

// The process-wide allocator. Every call carries its allocation site.
namespace MemoryManager
{
void* Alloc(size_t size, const char* file, int line, bool clear);
void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
void Free(void* ptr);
void* ReAlloc(void* ptr, size_t size, const char* file, int line);
template <typename T>
void SetLength(T*& ptr, size_t size, const char* file, int line)
{
    ptr = static_cast<T*>(ReAlloc(ptr, size, file, line));
}
bool IsAllocated(const void* ptr);
void DumpTotal();
void Init();
void NewFrame();
void PushTag(const char* name);
void PopTag();
}  // namespace MemoryManager

// Called with (text, flag) when an allocation fails; set by the runner at start-up.
using MemoryFailureFn = void (*)(const char* text, int flag);
extern MemoryFailureFn MemoryFailureCallback;
