/*
 * Reports the bytes now allocated, from the address sanitizer when it is built in and otherwise
 * from the C library's mallinfo2.
 */
#include "support/Test_Heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_HEAP_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_HEAP_SANITIZER 1
#endif
#endif

#ifdef TEST_HEAP_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

size_t Test_HeapInUse()
{
#ifdef TEST_HEAP_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
