#pragma once

#include <cstdint>

// The monotonic clock and the system timer wait. Any thread; nothing here fails.

// Nanoseconds on a clock that never steps backwards or jumps with the wall clock.
int64_t Clock_MonotonicNanoseconds();
// Blocks the calling thread for at least ns nanoseconds (signals do not cut it short);
// returns at once for ns <= 0.
void Clock_SleepNanoseconds(int64_t ns);
