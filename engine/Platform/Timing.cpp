#include "Platform/Timing.h"

#include "os/Clock.h"
#include "os/Process.h"
#include "os/Thread.h"

#include <atomic>

int32_t SleepMargin = 10;

namespace {
constexpr int64_t kTimingMaxWait = 3000000;  // microseconds
// The clock runs from process start until Timing_Init takes a fresh reading.
std::atomic<int64_t> Timing_startNs{Clock_MonotonicNanoseconds()};
std::atomic<Timing_PumpFn> Timing_pump{nullptr};
std::atomic<Timing_ClockFn> Timing_testClock{nullptr};
std::atomic<Timing_TimerFn> Timing_testTimer{nullptr};

// Test runs (ZV_TEST_VIRTUAL_TIME=1): a clock that moves by a microsecond each time it is read
// and by the whole wait when the timer waits, so frames last exactly as long as they are paced.
std::atomic<int64_t> Timing_virtualNow{0};
int64_t Timing_VirtualClock()
{
    return Timing_virtualNow.fetch_add(1);
}
void Timing_VirtualTimer(int64_t milliseconds)
{
    Timing_virtualNow.fetch_add(milliseconds * 1000);
}
}  // namespace

void Timing_Init()
{
    Timing_startNs.store(Clock_MonotonicNanoseconds());
    OsThread_MarkMainThread();
    if (Process_GetEnv("ZV_TEST_VIRTUAL_TIME") == "1")
        Timing_SetTestClock(Timing_VirtualClock, Timing_VirtualTimer);
}

int64_t Timing_NowMicroseconds()
{
    if (const Timing_ClockFn clock = Timing_testClock.load()) return clock();
    return (Clock_MonotonicNanoseconds() - Timing_startNs.load()) / 1000;
}

int64_t Timing_TimerMilliseconds(int64_t us, int32_t margin)
{
    return (us - int64_t(margin) * 1000) / 1000;
}

int64_t Timing_SleepMicroseconds(int64_t us)
{
    if (us <= 0) return 0;
    if (us > kTimingMaxWait) us = kTimingMaxWait;
    const int64_t start = Timing_NowMicroseconds();
    const int64_t ms = Timing_TimerMilliseconds(us, SleepMargin);
    if (ms > 0) {
        if (const Timing_TimerFn timer = Timing_testTimer.load())
            timer(ms);
        else
            Clock_SleepNanoseconds(ms * 1000000);
    }
    // Only the main thread owns the window, so only it pumps while it spins.
    const Timing_PumpFn pump = OsThread_IsMainThread() ? Timing_pump.load() : nullptr;
    int64_t now;
    do {
        if (pump) pump();
        now = Timing_NowMicroseconds();
        if (now < start) break;
    } while (now < start + us);
    return now;
}

int64_t Timing_Sleep(int64_t us)
{
    return Timing_SleepMicroseconds(us);
}

void Thread_Sleep(uint32_t milliseconds)
{
    if (const Timing_TimerFn timer = Timing_testTimer.load())
        timer(int64_t(milliseconds));
    else
        OsThread_SleepMs(milliseconds);
}

void Timing_SetMessagePump(Timing_PumpFn pump)
{
    Timing_pump.store(pump);
}

void Timing_SetTestClock(Timing_ClockFn clock, Timing_TimerFn timer)
{
    Timing_testClock.store(clock);
    Timing_testTimer.store(timer);
}
