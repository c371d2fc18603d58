#include "Platform/Timing.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

// Waits are checked against a lower bound and a generous upper one: machines under load are
// slow, never early.
constexpr int64_t kTimingTestSlack = 500000;

TEST(TimingSleep, ZeroAndNegativeReturnAtOnce)
{
    EXPECT_EQ(Timing_SleepMicroseconds(0), 0);
    EXPECT_EQ(Timing_SleepMicroseconds(-5), 0);
    EXPECT_EQ(Timing_Sleep(-1000000), 0);
}

TEST(TimingSleep, TimerPartLeavesTheMarginToTheSpin)
{
    struct Case
    {
        int64_t us;
        int32_t margin;
        int64_t ms;
    };
    const Case cases[] = {
        {9000, 10, -1},                                       // below the margin: spin only
        {10999, 10, 0},                                       // truncates to no timer
        {11000, 10, 1},     {16667, 10, 6}, {5000, 20, -15},  // a margin larger than the wait: spin only
        {3000000, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(Timing_TimerMilliseconds(c.us, c.margin), c.ms);
    }
}

TEST(TimingSleep, WaitsAtLeastTheIntervalAndReturnsTheClock)
{
    for (int64_t us : {500, 9000, 25000}) {
        SCOPED_TRACE(us);
        const int64_t start = Timing_NowMicroseconds();
        const int64_t end = Timing_SleepMicroseconds(us);
        const int64_t after = Timing_NowMicroseconds();
        EXPECT_GE(end - start, us);
        EXPECT_LE(end, after);
        EXPECT_LT(after - start, us + kTimingTestSlack);
    }
}

TEST(TimingSleep, LongWaitsAreCappedAtThreeSeconds)
{
    const int64_t start = Timing_NowMicroseconds();
    Timing_SleepMicroseconds(5000000);
    const int64_t took = Timing_NowMicroseconds() - start;
    EXPECT_GE(took, 3000000);
    EXPECT_LT(took, 3000000 + kTimingTestSlack);
}

namespace {
std::atomic<int> g_timingTestPumped{0};
void TimingTest_CountPump()
{
    ++g_timingTestPumped;
}
}  // namespace

TEST(TimingSleep, OnlyTheMainThreadPumpsMessagesWhileItSpins)
{
    Timing_SetMessagePump(TimingTest_CountPump);
    g_timingTestPumped = 0;
    std::thread([] { Timing_SleepMicroseconds(3000); }).join();
    EXPECT_EQ(g_timingTestPumped, 0);
    Timing_SleepMicroseconds(3000);
    EXPECT_GT(g_timingTestPumped, 0);
    Timing_SetMessagePump(nullptr);
}

TEST(TimingClock, ThreadSleepAndTheClockAgree)
{
    const int64_t start = Timing_NowMicroseconds();
    Thread_Sleep(15);
    const int64_t took = Timing_NowMicroseconds() - start;
    EXPECT_GE(took, 15000);
    EXPECT_LT(took, 15000 + kTimingTestSlack);
}
