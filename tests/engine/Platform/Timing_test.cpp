#include "Platform/Timing.h"

#include "os/Clock.h"
#include "os/Process.h"
#include "os/Window.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
        {9000, 10, -1},  // below the margin: spin only
        {10999, 10, 0},  // truncates to no timer
        {11000, 10, 1},         {16667, 10, 6},
        {5000, 20, -15},  // a margin larger than the wait: spin only
        {3000000, 0, 3000},     {16667, -1, 16},
        {16667, INT32_MIN, 16},  // a negative margin counts as 0, adding nothing
        {16667, 5000, -983},     // a margin counts as at most a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(Timing_TimerMilliseconds(c.us, c.margin), c.ms);
    }
}

// Outside test timers the spin after the system timer covers how late it has been seen to
// wake, not the whole margin: the 99th percentile of the last waits' lateness and 200 us more,
// at most the margin; before anything is measured, the whole margin.
TEST(TimingSleep, TheSpinCoversTheTimersLatenessWithinTheMargin)
{
    std::vector<int64_t> punctual(128, 150000);
    std::vector<int64_t> oneSlice = punctual, twoSlices = punctual;
    oneSlice[40] = 5000000;  // a busy machine's rare delay
    twoSlices[10] = twoSlices[90] = 5000000;
    struct Case
    {
        const char* name;
        std::vector<int64_t> late;
        int64_t lateness;
    };
    const Case cases[] = {
        {"no waits yet", {}, 0},
        {"a punctual timer", punctual, 150000},
        {"one in 128 a time slice late is left out", oneSlice, 150000},
        {"two are not", twoSlices, 5000000},
        {"the first measurements: the latest of few", {60000, 90000, 70000}, 90000},
        {"only the last 128 count", std::vector<int64_t>(300, 40000), 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Timing_WakeLatenessOf(c.late.data(), int(c.late.size())), c.lateness);
    }
    EXPECT_EQ(Timing_SpinFor(-1, 10), 10000) << "not measured: the whole margin";
    EXPECT_EQ(Timing_SpinFor(150000, 10), 350);
    EXPECT_EQ(Timing_SpinFor(0, 10), 200);
    EXPECT_EQ(Timing_SpinFor(5000000, 3), 3000) << "never more than the margin";
    EXPECT_EQ(Timing_SpinFor(150000, 0), 0) << "no margin, no spin";
    EXPECT_EQ(Timing_SpinFor(150000, -4), 0);
}

namespace {
// A clock that moves only when it is read (by kTimingTestStep, the cost of one look in the
// spin) and when the timer waits. Readings may come from any thread.
constexpr int64_t kTimingTestStep = 700;
std::atomic<int64_t> g_timingTestNow{0};
std::atomic<int64_t> g_timingTestJumpAfterTimer{0};  // added to the clock when the timer ends
std::vector<int64_t> g_timingTestTimer;              // the milliseconds each timer wait was given

int64_t TimingTest_Clock()
{
    return g_timingTestNow.fetch_add(kTimingTestStep);
}
void TimingTest_Timer(int64_t ms)
{
    g_timingTestTimer.push_back(ms);
    g_timingTestNow += ms * 1000 + g_timingTestJumpAfterTimer.load();
}

class TimingTestClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_timingTestNow = 5000000;
        g_timingTestJumpAfterTimer = 0;
        g_timingTestTimer.clear();
        SleepMargin = 10;
        Timing_SetTestClock(TimingTest_Clock, TimingTest_Timer);
    }
    void TearDown() override
    {
        Timing_SetTestClock(nullptr, nullptr);
        Timing_SetMessagePump(nullptr);
        SleepMargin = 10;
    }
};

std::atomic<int> g_timingTestPumped{0};
void TimingTest_CountPump()
{
    ++g_timingTestPumped;
}
}  // namespace

TEST_F(TimingTestClock, WaitsAtLeastTheIntervalAndReturnsTheReadingThatEndedIt)
{
    struct Case
    {
        const char* name;
        int64_t us;
        int64_t waited;   // the interval after the cap
        int64_t timerMs;  // -1: no timer wait
    };
    const Case cases[] = {
        {"shorter than the margin: the spin alone", 500, 500, -1},
        {"a frame at 60: the timer takes all but the margin", 16667, 16667, 6},
        {"a long wait", 25000, 25000, 15},
        {"longer than three seconds is capped", 5000000, 3000000, 2990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_timingTestTimer.clear();
        const int64_t start = g_timingTestNow.load();  // the wait's own first reading
        const int64_t end = Timing_SleepMicroseconds(c.us);
        EXPECT_GE(end - start, c.waited);
        EXPECT_LT(end - start, c.waited + kTimingTestStep)
            << "the spin stops at the first reading past the end";
        EXPECT_EQ(end, g_timingTestNow.load() - kTimingTestStep) << "returns the last reading";
        if (c.timerMs < 0)
            EXPECT_TRUE(g_timingTestTimer.empty());
        else
            EXPECT_EQ(g_timingTestTimer, std::vector<int64_t>{c.timerMs});
    }
}

TEST_F(TimingTestClock, AClockThatStepsBackEndsTheWait)
{
    // Ten seconds back while the timer waits: waiting on for the old end would hang the frame.
    g_timingTestJumpAfterTimer = -10000000;
    const int64_t start = g_timingTestNow.load();
    const int64_t end = Timing_SleepMicroseconds(25000);
    EXPECT_LT(end, start);
    EXPECT_EQ(g_timingTestNow.load(), end + kTimingTestStep) << "one reading after the timer";
}

TEST_F(TimingTestClock, OnlyTheMainThreadPumpsMessagesWhileItSpins)
{
    Timing_SetMessagePump(TimingTest_CountPump);
    g_timingTestPumped = 0;
    std::thread([] { Timing_SleepMicroseconds(3000); }).join();
    EXPECT_EQ(g_timingTestPumped, 0);
    Timing_SleepMicroseconds(3000);
    // One pump before each look at the clock: 3000 us at 700 a look.
    EXPECT_EQ(g_timingTestPumped, 5);
}

namespace {
int64_t TimingTest_SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

TEST(TimingClock, TheRealClocksMeasureWhatTheMonotonicClockMeasures)
{
    // The monotonic clock is the system's, in nanoseconds: the standard library's steady clock
    // reads the same one.
    const int64_t before = TimingTest_SteadyNanoseconds();
    const int64_t mono = Clock_MonotonicNanoseconds();
    EXPECT_LE(before, mono);
    EXPECT_LE(mono, TimingTest_SteadyNanoseconds());
    // Over a fixed piece of work (no wait), the microsecond clock and the fast clock measure the
    // time the monotonic readings around and inside them measure. (The fast clock's first
    // reading measures its rate, and is taken first.)
    Timing_FastMicroseconds();
    const int64_t outerStart = Clock_MonotonicNanoseconds();
    const int64_t nowStart = Timing_NowMicroseconds();
    const int64_t innerStart = Clock_MonotonicNanoseconds();
    const int64_t fastStart = Timing_FastMicroseconds();
    volatile uint64_t work = 0;
    for (int i = 0; i < 2000000; ++i) work = work + uint64_t(i);
    const int64_t fastEnd = Timing_FastMicroseconds();
    const int64_t innerEnd = Clock_MonotonicNanoseconds();
    const int64_t nowEnd = Timing_NowMicroseconds();
    const int64_t outerEnd = Clock_MonotonicNanoseconds();
    const int64_t inner = (innerEnd - innerStart) / 1000;
    ASSERT_GT(inner, 0);
    EXPECT_GE(nowEnd - nowStart, inner - 1);
    EXPECT_LE(nowEnd - nowStart, (outerEnd - outerStart) / 1000 + 1);
    EXPECT_NEAR(double(fastEnd - fastStart), double(inner), double(inner) / 20 + 20);
}

TEST_F(TimingTestClock, TheFastClockReadsTheTestClock)
{
    // The test clock steps by kTimingTestStep on each reading.
    EXPECT_EQ(Timing_FastMicroseconds(), 5000000);
    g_timingTestNow += 17;
    EXPECT_EQ(Timing_FastMicroseconds(), 5000017 + kTimingTestStep);
}

TEST_F(TimingTestClock, AWorkersThreadSleepLeavesTheTestClockAndTimer)
{
    // Off the main thread the sleep is the system's: it neither reads nor moves the test clock,
    // and the test timer is not given it (which would record even a wait of nothing).
    const int64_t before = g_timingTestNow.load();
    std::thread([] { Thread_Sleep(0); }).join();
    EXPECT_EQ(g_timingTestNow.load(), before);
    EXPECT_TRUE(g_timingTestTimer.empty());
}

TEST(TimingVirtualClock, OnlyTheMainThreadsReadingsMoveIt)
{
    // The test runs' clock (ZV_TEST_VIRTUAL_TIME=1): a main-thread reading moves it by a
    // microsecond, a worker's readings leave it as it is, and the main thread's timer moves it
    // by the whole wait.
    Process_SetEnv("ZV_TEST_VIRTUAL_TIME", "1");
    Timing_Init();
    const int64_t first = Timing_NowMicroseconds();
    EXPECT_EQ(Timing_NowMicroseconds(), first + 1);
    int64_t seen[3] = {0, 0, 0};
    std::thread([&] {
        seen[0] = Timing_NowMicroseconds();
        seen[1] = Timing_FastMicroseconds();
        seen[2] = Timing_NowMicroseconds();
    }).join();
    EXPECT_EQ(seen[0], first + 2);
    EXPECT_EQ(seen[1], first + 2);
    EXPECT_EQ(seen[2], first + 2);
    EXPECT_EQ(Timing_NowMicroseconds(), first + 2);
    Thread_Sleep(5);
    EXPECT_EQ(Timing_NowMicroseconds(), first + 3 + 5000);
    Timing_SetTestClock(nullptr, nullptr);
    Process_SetEnv("ZV_TEST_VIRTUAL_TIME", "");
}

TEST_F(TimingTestClock, APostedQuitEndsTheMainThreadsWaitButNotAWorkers)
{
    // A quit posted (as a signal handler does) before the main thread's wait: the three-second
    // wait ends at its first look, neither the system timer nor the spin runs, and so does a
    // long sleep. The clock is the test's; the system timer would be the real one.
    Timing_SetTestClock(TimingTest_Clock, nullptr);
    Window_PostQuit();
    const int64_t start = g_timingTestNow.load();
    EXPECT_LE(Timing_SleepMicroseconds(3000000) - start, 4 * kTimingTestStep);
    Thread_Sleep(3000);
    EXPECT_LE(g_timingTestNow.load() - start, 5 * kTimingTestStep);

    // A worker's wait is not cut short by it: its timer gets the whole timer part.
    Timing_SetTestClock(TimingTest_Clock, TimingTest_Timer);
    std::thread([] { Timing_SleepMicroseconds(300000); }).join();
    EXPECT_EQ(g_timingTestTimer, (std::vector<int64_t>{290}));
    EXPECT_TRUE(Window_TakePostedQuit());
}
