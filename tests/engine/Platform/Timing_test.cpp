#include "Platform/Timing.h"

#include "os/Window.h"

#include <atomic>
#include <climits>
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
        {16667, -1, 16},      {16667, INT32_MIN, 16},  // a negative margin counts as 0, adding nothing
        {16667, 5000, -983},                            // a margin counts as at most a second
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

TEST(TimingSleep, APostedQuitEndsTheMainThreadsWaitButNotAWorkers)
{
    // Posted from another thread, as a signal handler does, while the main thread waits (or
    // just before): the three-second wait and the long thread sleep end early.
    std::thread poster([] { Window_PostQuit(); });
    const int64_t start = Timing_NowMicroseconds();
    EXPECT_LT(Timing_SleepMicroseconds(3000000) - start, 3000000);
    poster.join();
    Thread_Sleep(3000);
    EXPECT_LT(Timing_NowMicroseconds() - start, 3000000);

    int64_t workerTook = 0;
    std::thread([&workerTook] {
        const int64_t begin = Timing_NowMicroseconds();
        Timing_SleepMicroseconds(3000);
        workerTook = Timing_NowMicroseconds() - begin;
    }).join();
    EXPECT_GE(workerTook, 3000);
    EXPECT_TRUE(Window_TakePostedQuit());
}
