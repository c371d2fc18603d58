#pragma once

#include <cstdint>

// The engine's own random generator (separate from the C library's).
// An integer in 0 .. |n| - 1: the next 32-bit output modulo |n|; 0 for n = 0.
int32_t Random_Int(int32_t n);
