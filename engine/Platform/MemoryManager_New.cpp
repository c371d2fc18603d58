// Object allocations report the size they asked for. This file stands alone in the library,
// so a program that replaces these operators itself (a benchmark counting allocations) keeps
// its own. Sanitizer builds keep their own allocator, which reports a failure itself.
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZV_MEMORY_MANAGER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_MEMORY_MANAGER_SANITIZED 1
#endif
#endif
#ifndef ZV_MEMORY_MANAGER_SANITIZED
void* operator new(size_t size)
{
    if (void* p = std::malloc(size ? size : 1)) return p;
    OutOfMemoryHandler(size);
}

void* operator new[](size_t size)
{
    if (void* p = std::malloc(size ? size : 1)) return p;
    OutOfMemoryHandler(size);
}
#endif
#undef ZV_MEMORY_MANAGER_SANITIZED
