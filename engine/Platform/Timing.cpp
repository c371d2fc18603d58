#include "Platform/Timing.h"

#include <chrono>
#include <thread>

int32_t SleepMargin = 10;

namespace {
std::chrono::steady_clock::time_point Timing_start = std::chrono::steady_clock::now();
Timing_PumpFn Timing_pump = nullptr;
}  // namespace

void Timing_Init() { Timing_start = std::chrono::steady_clock::now(); }

int64_t Timing_NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 Timing_start)
        .count();
}

int64_t Timing_SleepMicroseconds(int64_t us)
{
    if (us <= 0) return 0;
    if (us > 3000000) us = 3000000;
    const int64_t start = Timing_NowMicroseconds();
    const int64_t ms = (us - int64_t(SleepMargin) * 1000) / 1000;
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    int64_t now;
    do {
        if (Timing_pump) Timing_pump();
        now = Timing_NowMicroseconds();
        if (now < start) break;
    } while (now < start + us);
    return now;
}

int64_t Timing_Sleep(int64_t us) { return Timing_SleepMicroseconds(us); }
void Thread_Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
void Timing_SetMessagePump(Timing_PumpFn pump) { Timing_pump = pump; }
