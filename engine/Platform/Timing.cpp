#include "Platform/Timing.h"

#include "os/Clock.h"
#include "os/Process.h"
#include "os/Thread.h"
#include "os/Window.h"

#include <algorithm>
#include <atomic>

int32_t SleepMargin = 10;

namespace {
constexpr int64_t kTimingMaxWait = 3000000;  // microseconds
// The clock runs from process start until Timing_Init takes a fresh reading.
std::atomic<int64_t> Timing_startNs{Clock_MonotonicNanoseconds()};
std::atomic<Timing_PumpFn> Timing_pump{nullptr};
std::atomic<Timing_ClockFn> Timing_testClock{nullptr};
std::atomic<Timing_TimerFn> Timing_testTimer{nullptr};

// Test runs (ZV_TEST_VIRTUAL_TIME=1): a clock that moves by a microsecond each time the main
// thread reads it and by the whole wait when the timer waits, so frames last exactly as long as
// they are paced. Other threads read it without moving it: how often they look depends on the
// machine, and must not change the time the game sees.
std::atomic<int64_t> Timing_virtualNow{0};
int64_t Timing_VirtualClock()
{
    return OsThread_IsMainThread() ? Timing_virtualNow.fetch_add(1) : Timing_virtualNow.load();
}
void Timing_VirtualTimer(int64_t milliseconds)
{
    Timing_virtualNow.fetch_add(milliseconds * 1000);
}

// The timer waits in slices this long on the main thread, so that a quit posted by a signal
// that arrives just before a slice starts is still seen soon.
constexpr int64_t kTimingSliceNs = 50000000;

// How late the system timer wakes: the spin after it needs to be only this long (never more
// than the sleep margin) for the wait to end on time, where spinning the whole margin would
// keep a core busy most of every frame. Measured at start and kept by the main thread's real
// waits: the 99th percentile of the lateness of the last 128 (about two seconds of frames), so
// that one wake a busy machine delays by a whole time slice does not set it for long.
// -1 until measured (and with a test timer, which never wakes late): the whole margin.
std::atomic<int64_t> Timing_wakeLateNs{-1};
constexpr int kTimingWakeWindow = 128;
constexpr int kTimingWakeSamples = 8;
constexpr int64_t kTimingWakeSampleNs = 1000000;
// The spin covers the lateness and this much more.
constexpr int64_t kTimingSpinGuardNs = 200000;

// The main thread's last waits (its own: the frame wait is what must stay even).
struct TTimingWakes
{
    int64_t lateNs[kTimingWakeWindow] = {};
    int count = 0, next = 0;
};
TTimingWakes Timing_wakes;

void Timing_NoteWake(int64_t lateNs)
{
    TTimingWakes& w = Timing_wakes;
    w.lateNs[w.next] = lateNs < 0 ? 0 : lateNs;
    w.next = (w.next + 1) % kTimingWakeWindow;
    if (w.count < kTimingWakeWindow) ++w.count;
    Timing_wakeLateNs.store(Timing_WakeLatenessOf(w.lateNs, w.count), std::memory_order_relaxed);
}

// The main thread's timer waits, measured or not, ask for prompt wakes (see below).
void Timing_MeasureWake()
{
    for (int i = 0; i < kTimingWakeSamples; ++i) {
        OsThread_SetPromptWakes(true);
        const int64_t start = Clock_MonotonicNanoseconds();
        Clock_SleepNanoseconds(kTimingWakeSampleNs);
        const int64_t woke = Clock_MonotonicNanoseconds();
        OsThread_SetPromptWakes(false);
        Timing_NoteWake(woke - start - kTimingWakeSampleNs);
    }
}

// The system-timer part of a wait. On the main thread it gives up (false) once a quit is
// posted: the frame wait must not outlast a request to end the game.
bool Timing_TimerWait(int64_t ns)
{
    if (const Timing_TimerFn timer = Timing_testTimer.load()) {
        timer(ns / 1000000);
        return true;
    }
    if (!OsThread_IsMainThread()) {
        Clock_SleepNanoseconds(ns);
        return true;
    }
    const int64_t until = Clock_MonotonicNanoseconds() + ns;
    for (;;) {
        if (Window_QuitPending()) return false;
        const int64_t left = until - Clock_MonotonicNanoseconds();
        if (left <= 0) return true;
        Clock_SleepNanoseconds(std::min(left, kTimingSliceNs));
    }
}
}  // namespace

int32_t Timing_ClampSleepMargin(int64_t ms)
{
    return ms <= 0 ? 0 : int32_t(std::min<int64_t>(ms, kMaxSleepMargin));
}

void Timing_Init()
{
    Timing_startNs.store(Clock_MonotonicNanoseconds());
    OsThread_MarkMainThread();
    if (Process_GetEnv("ZV_TEST_VIRTUAL_TIME") == "1")
        Timing_SetTestClock(Timing_VirtualClock, Timing_VirtualTimer);
    else if (Timing_wakeLateNs.load() < 0)
        Timing_MeasureWake();
}

int64_t Timing_WakeLatenessOf(const int64_t* lateNs, int count)
{
    if (count <= 0) return 0;
    int64_t sorted[kTimingWakeWindow];
    count = std::min(count, kTimingWakeWindow);
    std::copy(lateNs, lateNs + count, sorted);
    const int rank = count - 1 - count / 100;
    std::nth_element(sorted, sorted + rank, sorted + count);
    return sorted[rank];
}

int64_t Timing_SpinFor(int64_t lateNs, int32_t margin)
{
    const int64_t whole = int64_t(Timing_ClampSleepMargin(margin)) * 1000;
    if (lateNs < 0) return whole;
    return std::min(whole, (lateNs + kTimingSpinGuardNs) / 1000);
}

int64_t Timing_SpinMicroseconds(int32_t margin)
{
    return Timing_SpinFor(Timing_testTimer.load() ? -1 : Timing_wakeLateNs.load(std::memory_order_relaxed),
                          margin);
}

int64_t Timing_NowMicroseconds()
{
    if (const Timing_ClockFn clock = Timing_testClock.load()) return clock();
    return (Clock_MonotonicNanoseconds() - Timing_startNs.load()) / 1000;
}

int64_t Timing_FastMicroseconds()
{
    if (const Timing_ClockFn clock = Timing_testClock.load(std::memory_order_relaxed)) return clock();
    return Clock_FastNanoseconds() / 1000;
}

int64_t Timing_TimerMilliseconds(int64_t us, int32_t margin)
{
    // Clamped here too: a negative margin would add to the wait instead of taking from it.
    return (us - int64_t(Timing_ClampSleepMargin(margin)) * 1000) / 1000;
}

int64_t Timing_SleepMicroseconds(int64_t us)
{
    if (us <= 0) return 0;
    if (us > kTimingMaxWait) us = kTimingMaxWait;
    const int64_t start = Timing_NowMicroseconds();
    if (Timing_wakeLateNs.load(std::memory_order_relaxed) < 0 || Timing_testTimer.load()) {
        // Whole milliseconds on the timer, the margin left to the spin.
        const int64_t ms = Timing_TimerMilliseconds(us, SleepMargin);
        if (ms > 0 && !Timing_TimerWait(ms * 1000000)) return Timing_NowMicroseconds();
    } else if (const int64_t timed = us - Timing_SpinMicroseconds(SleepMargin); timed > 0) {
        const bool mainThread = OsThread_IsMainThread();
        // The spin that follows lasts as long as the wakes are late: on a busy machine a prompt
        // wake keeps it short. Only the wait itself asks for one, not the frame's work after it.
        if (mainThread) OsThread_SetPromptWakes(true);
        const int64_t from = Clock_MonotonicNanoseconds();
        const bool waited = Timing_TimerWait(timed * 1000);
        const int64_t woke = Clock_MonotonicNanoseconds();
        if (mainThread) OsThread_SetPromptWakes(false);
        if (!waited) return Timing_NowMicroseconds();
        if (mainThread) Timing_NoteWake(woke - from - timed * 1000);
    }
    // Only the main thread owns the window, so only it pumps while it spins.
    const bool onMain = OsThread_IsMainThread();
    const Timing_PumpFn pump = onMain ? Timing_pump.load() : nullptr;
    int64_t now;
    do {
        // Left for the caller's own pump, which ends the run.
        if (onMain && Window_QuitPending()) return Timing_NowMicroseconds();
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
    // Only the main thread's waits move a test clock. A worker's sleep paces real work (the Ogg
    // decoder sleeps between passes): handed to the test timer it would not sleep at all, but
    // spin and push the frame clock on by its every pass.
    if (OsThread_IsMainThread())
        Timing_TimerWait(int64_t(milliseconds) * 1000000);
    else
        OsThread_SleepMs(milliseconds);
}

void Timing_SetMessagePump(Timing_PumpFn pump)
{
    Timing_pump.store(pump);
}

Timing_PumpFn Timing_GetMessagePump()
{
    return Timing_pump.load();
}

void Timing_SetTestClock(Timing_ClockFn clock, Timing_TimerFn timer)
{
    Timing_testClock.store(clock);
    Timing_testTimer.store(timer);
}
