#pragma once

#include <cstdint>

// The monotonic clock, the calendar clock and the system timer wait. Any thread; nothing here
// fails.

// Nanoseconds on a clock that never steps backwards or jumps with the wall clock.
int64_t Clock_MonotonicNanoseconds();
// Whole seconds since 1970-01-01 00:00 UTC on the system's calendar clock, which may step
// when the clock is set: for dates and seeds, never for measuring time.
int64_t Clock_WallSeconds();
// Blocks the calling thread for at least ns nanoseconds (signals do not cut it short);
// returns at once for ns <= 0.
void Clock_SleepNanoseconds(int64_t ns);
// Nanoseconds on a clock that is cheap to read, for timing short sections: the processor's
// time-stamp counter scaled to the monotonic clock when the kernel itself keeps time by it
// (constant, in step on every core), else the monotonic clock. Only differences between two
// readings mean anything. The first call measures the counter's rate (about 2 ms).
int64_t Clock_FastNanoseconds();
// Nanoseconds of processor time the calling thread has had: it stands still while the thread
// waits or is preempted, so it times work apart from the load of other processes.
int64_t Clock_ThreadCpuNanoseconds();
