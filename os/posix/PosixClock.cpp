#include "os/Clock.h"

#include <cerrno>

#include <time.h>

int64_t Clock_MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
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
