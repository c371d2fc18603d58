#include "os/Clock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <time.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

int64_t Clock_MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int64_t Clock_ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int64_t Clock_WallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

void Clock_SleepNanoseconds(int64_t ns)
{
    if (ns <= 0) return;
    // An absolute deadline, so that a signal that interrupts the wait does not lengthen it.
    const int64_t until = Clock_MonotonicNanoseconds() + ns;
    timespec deadline{static_cast<time_t>(until / 1000000000LL), static_cast<long>(until % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

namespace {
// The counter's scale: nanoseconds = (ticks - base) * mul >> kClockShift. mul 0: not used.
constexpr int kClockShift = 24;
struct TClockFast
{
    uint64_t base = 0;
    uint64_t mul = 0;
};
TClockFast Clock_fast;
std::once_flag Clock_fastOnce;
std::atomic<bool> Clock_fastReady{false};

#if defined(__x86_64__)
bool Clock_KernelKeepsTimeByTsc()
{
    FILE* f = std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
    if (!f) return false;
    char name[32] = {};
    const bool read = std::fgets(name, sizeof name, f) != nullptr;
    std::fclose(f);
    return read && std::strncmp(name, "tsc", 3) == 0 && (name[3] == '\n' || name[3] == 0);
}

// One paired reading of both clocks, the pair with the shortest gap of three.
void Clock_Pair(uint64_t& ticks, int64_t& ns)
{
    uint64_t bestGap = ~0ull;
    for (int i = 0; i < 3; ++i) {
        const uint64_t before = __rdtsc();
        const int64_t now = Clock_MonotonicNanoseconds();
        const uint64_t after = __rdtsc();
        if (after - before < bestGap) {
            bestGap = after - before;
            ticks = before + (after - before) / 2;
            ns = now;
        }
    }
}
#endif

void Clock_CalibrateFast()
{
#if defined(__x86_64__)
    if (!Clock_KernelKeepsTimeByTsc()) return;
    uint64_t t0 = 0, t1 = 0;
    int64_t n0 = 0, n1 = 0;
    Clock_Pair(t0, n0);
    while (Clock_MonotonicNanoseconds() - n0 < 2000000) {
    }
    Clock_Pair(t1, n1);
    if (t1 <= t0 || n1 <= n0) return;
    // Ticks per nanosecond lie between 0.1 and 10 on every machine this runs on; anything else
    // means the counter cannot be trusted.
    const double nsPerTick = double(n1 - n0) / double(t1 - t0);
    if (!(nsPerTick > 0.1 && nsPerTick < 10)) return;
    Clock_fast.base = t1;
    Clock_fast.mul = uint64_t(nsPerTick * double(1ull << kClockShift));
#endif
}
}  // namespace

int64_t Clock_FastNanoseconds()
{
    if (!Clock_fastReady.load(std::memory_order_acquire)) {
        std::call_once(Clock_fastOnce, Clock_CalibrateFast);
        Clock_fastReady.store(true, std::memory_order_release);
    }
#if defined(__x86_64__)
    if (Clock_fast.mul) {
        // Signed: a reading a hair before the base on another core stays a hair before it.
        const __int128 scaled = __int128(int64_t(__rdtsc() - Clock_fast.base)) * __int128(Clock_fast.mul);
        return int64_t(scaled >> kClockShift);
    }
#endif
    return Clock_MonotonicNanoseconds();
}
