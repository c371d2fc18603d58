#pragma once

#include <cstdint>

// Milliseconds the frame wait leaves for its final spin (default 10). Every source (the
// command line, "options.ini", the data file) sets it through Timing_ClampSleepMargin.
extern int32_t SleepMargin;
constexpr int32_t kMaxSleepMargin = 1000;  // the main loop never waits longer than a second
// A sleep margin from any source: 0 when not positive, at most kMaxSleepMargin.
int32_t Timing_ClampSleepMargin(int64_t ms);

// Takes the clock's start reading; called once by start-up, on the main thread. Test runs
// with ZV_TEST_VIRTUAL_TIME=1 get a clock that moves a microsecond per reading and by the
// whole wait when the system timer would wait, so no wait takes real time. Other runs measure
// how late the system timer wakes (eight waits of a millisecond).
void Timing_Init();
// The spin a wait keeps after the system timer with that margin (milliseconds): the whole
// margin before the timer's lateness is measured and with a test timer, else the lateness of
// nearly all recent main-thread waits (the 99th percentile of the last 128) and 200 us more,
// never more than the margin.
int64_t Timing_SpinMicroseconds(int32_t margin);
// The two steps of that choice. The lateness (nanoseconds) the spin covers, of the lateness of
// count waits (at most 128 count): their 99th percentile, so that a wake a busy machine delays
// by a whole time slice now and then does not set it; 0 for none.
int64_t Timing_WakeLatenessOf(const int64_t* lateNs, int count);
// The spin (microseconds) for that lateness (-1: not known) and a margin (milliseconds).
int64_t Timing_SpinFor(int64_t lateNs, int32_t margin);
// Microseconds since Timing_Init; any thread.
int64_t Timing_NowMicroseconds();
// Waits us microseconds (at most 3 s): the system timer, then a spin that pumps window
// messages when called on the main thread. The spin lasts the sleep margin with a test timer
// (the timer taking whole milliseconds), and otherwise only as long as the system timer has
// been seen to wake late (Timing_SpinMicroseconds). On the main thread a posted quit (a signal,
// a closed window) ends the wait early. Returns the last clock reading, or 0 at once for
// us <= 0. Any thread.
int64_t Timing_SleepMicroseconds(int64_t us);
int64_t Timing_Sleep(int64_t us);
// The whole milliseconds a wait of us (already capped) hands to the system timer with the
// given margin (clamped as above, so never more than the wait); 0 or less means no timer,
// only the spin.
int64_t Timing_TimerMilliseconds(int64_t us, int32_t margin);
// Blocks for the given milliseconds (the test timer's wait when one is set); on the main
// thread a posted quit ends it early.
void Thread_Sleep(uint32_t milliseconds);

// The message pump the spin calls on the main thread; set by the runner at start-up.
using Timing_PumpFn = void (*)();
void Timing_SetMessagePump(Timing_PumpFn pump);
// The pump set there (it pumps only on the main thread), or null before start-up.
Timing_PumpFn Timing_GetMessagePump();

// Microseconds on a clock that is cheaper to read than Timing_NowMicroseconds but measures the
// same time (the test clock when one is set): for timing short sections. Only differences between
// two readings mean anything. Any thread.
int64_t Timing_FastMicroseconds();

// Test seam: the clock (microseconds, as Timing_NowMicroseconds answers) and the system timer
// (milliseconds) that the clock reading, the waits and Thread_Sleep use; null restores the real ones. Any
// thread may read the clock, so the functions must be safe to call from any thread.
using Timing_ClockFn = int64_t (*)();
using Timing_TimerFn = void (*)(int64_t milliseconds);
void Timing_SetTestClock(Timing_ClockFn clock, Timing_TimerFn timer);
