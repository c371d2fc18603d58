#include "os/Thread.h"

#include "os/Clock.h"

#include <gtest/gtest.h>

namespace {
// A ping-pong between the test and one worker: each side waits for the other's step under
// the lock, so nothing depends on how long either takes.
struct TThreadTestPingPong
{
    TOsMutex lock;
    TOsCondition changed;
    int step = 0;
    bool workerTimedOut = false;
};

void ThreadTest_Worker(void* raw)
{
    auto& p = *static_cast<TThreadTestPingPong*>(raw);
    OsMutex_Lock(p.lock);
    while (p.step != 1) OsCondition_Wait(p.changed, p.lock);
    p.step = 2;
    OsCondition_NotifyAll(p.changed);
    // A far deadline: a notify must end the wait long before it.
    const int64_t until = Clock_MonotonicNanoseconds() + 600 * 1000000000LL;
    while (p.step != 3)
        if (!OsCondition_WaitUntil(p.changed, p.lock, until)) {
            p.workerTimedOut = true;
            break;
        }
    OsMutex_Unlock(p.lock);
}
}  // namespace

TEST(OsCondition, NotifyWakesWaitersAndAPassedDeadlineReturnsAtOnce)
{
    TThreadTestPingPong p;
    OsMutex_Init(p.lock);
    OsCondition_Init(p.changed);

    OsMutex_Lock(p.lock);
    EXPECT_FALSE(OsCondition_WaitUntil(p.changed, p.lock, Clock_MonotonicNanoseconds() - 1));
    EXPECT_FALSE(OsCondition_WaitUntil(p.changed, p.lock, 0));
    OsMutex_Unlock(p.lock);

    TOsThread worker;
    uint32_t error = 0;
    ASSERT_TRUE(OsThread_Create(worker, ThreadTest_Worker, &p, TOsThreadPriority::Normal, error)) << error;
    OsMutex_Lock(p.lock);
    p.step = 1;
    OsCondition_NotifyAll(p.changed);
    while (p.step != 2) OsCondition_Wait(p.changed, p.lock);
    p.step = 3;
    OsMutex_Unlock(p.lock);
    OsCondition_NotifyAll(p.changed);  // notified after the lock is released
    OsThread_Join(worker);
    EXPECT_FALSE(p.workerTimedOut);

    OsCondition_Destroy(p.changed);
    OsMutex_Destroy(p.lock);
}
