#pragma once

#include <cstdint>

// The engine's own random generator (WELL512a, 16 words of state), separate from the C
// library's. Main thread only; not locked.

// Seeds the state from s through the linear congruential steps; returns s.
uint32_t Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next();
// [0, x): Random_Next() * 2^-32 * x (x exactly 1 skips the multiplication).
double Random_Real(double x);
// 0..|n|-1; 0 for n = 0.
int32_t Random_Int(int32_t n);
// A 63-bit draw modulo |m|, negated for m < 0; 0 for m = 0.
int64_t Random_Int64(int64_t m);
// The old-version mode swaps the tempering mask; it takes effect from the next output.
void Random_SetOldVersion(bool on);
// The seed randomize uses: the microsecond clock plus the timer's start value, folded; with
// ZV_TEST_SEED=N set, N, N + 1, ... one per call since start.
uint32_t Random_ClockSeed();
