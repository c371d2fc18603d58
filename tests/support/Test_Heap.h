#pragma once

#include <cstddef>

// The bytes the process holds from the allocator now (the sanitizer's own count in a sanitizer
// build, where freed blocks wait in quarantine), for tests that check a loop stays flat.
size_t Test_HeapInUse();
