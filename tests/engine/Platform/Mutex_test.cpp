/*
 * Tests the lock and thread wrappers with real threads: a lock nests for its holder and shuts
 * others out, and a Thread can be stopped, started again or destroyed while its procedure runs.
 * Procedures reach their test's state through m_userData or a shared atomic round counter. Results
 * that threads write without atomics are read only after a join.
 */
#include "Platform/Mutex.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(Mutex, RecursiveForItsHolderAndExclusiveForOthers)
{
    Mutex m("test");
    EXPECT_TRUE(m.Lock());
    EXPECT_TRUE(m.Lock());
    bool otherGot = true;
    // Probed from a second thread, because the holder's own TryLock would simply nest.
    std::thread([&] { otherGot = m.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    m.Unlock();
    std::thread([&] { otherGot = m.TryLock(); }).join();
    EXPECT_FALSE(otherGot) << "still held once";
    m.Unlock();
    std::thread([&] {
        otherGot = m.TryLock();
        if (otherGot) m.Unlock();
    }).join();
    EXPECT_TRUE(otherGot) << "locked twice, unlocked twice: free";
}

namespace {
struct MutexTest_Counter
{
    Mutex lock;
    long value = 0;
};

uint32_t MutexTest_CountProc(Thread* t)
{
    auto* c = static_cast<MutexTest_Counter*>(t->m_userData);
    for (int i = 0; i < 20000; ++i) {
        MutexLock outer(c->lock);
        // Nests in outer; the lock is freed only when outer goes, after the increment.
        MutexLock inner(c->lock);
        ++c->value;
    }
    return 0;
}

std::atomic<int> g_mutexTestRounds{0};
// Counts its rounds until asked to quit.
uint32_t MutexTest_LoopUntilQuit(Thread* t)
{
    while (!t->QuitRequested()) {
        ++g_mutexTestRounds;
        // Wakes the test blocked in wait(), which need not notice a new count without it.
        g_mutexTestRounds.notify_all();
        std::this_thread::yield();
    }
    return 0;
}
}  // namespace

TEST(Thread, WorkersUnderOneMutexLoseNoUpdates)
{
    MutexTest_Counter counter;
    Thread threads[4];
    for (int i = 0; i < 4; ++i) {
        // Every priority, including one that is not in the table, starts the thread.
        const int priority[] = {0, 1, 2, 7};
        ASSERT_TRUE(threads[i].Start(MutexTest_CountProc, &counter, "counter", priority[i]));
        EXPECT_EQ(threads[i].m_lastError, 0u);
    }
    for (auto& t : threads) t.Join();
    EXPECT_EQ(counter.value, 4 * 20000);
    for (auto& t : threads) EXPECT_FALSE(t.m_running);
}

TEST(Thread, QuitRequestStopsTheProcedureAndTheThreadCanRunAgain)
{
    Thread t;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Cleared before each start, so the second run cannot pass on the first run's rounds.
        g_mutexTestRounds = 0;
        ASSERT_TRUE(t.Start(MutexTest_LoopUntilQuit, nullptr, "looper", 1));
        EXPECT_TRUE(t.m_running);
        EXPECT_FALSE(t.Start(MutexTest_LoopUntilQuit, nullptr, "again", 1))
            << "one thread per wrapper at a time";
        // wait(seen) returns once the count differs from seen, perhaps at 1, so it is reloaded
        // until it reaches 3.
        for (int seen = g_mutexTestRounds.load(); seen < 3; seen = g_mutexTestRounds.load())
            g_mutexTestRounds.wait(seen);
        t.Stop();
        EXPECT_FALSE(t.m_running);
        // The request outlasts Stop, so the next Start must clear it: otherwise the loop would
        // count no rounds and the wait above would never end.
        EXPECT_TRUE(t.QuitRequested());
    }
}

TEST(Thread, DestroyingAStartedThreadJoinsIt)
{
    // The procedure is still running when its wrapper goes: it waits for the go, then works on.
    struct Run
    {
        std::atomic<bool> go{false}, finished{false};
    } run;
    {
        Thread t;
        ASSERT_TRUE(t.Start(
            [](Thread* self) -> uint32_t {
                auto* r = static_cast<Run*>(self->m_userData);
                r->go.wait(false);
                for (int i = 0; i < 1000; ++i) std::this_thread::yield();
                r->finished.store(true);
                return 0;
            },
            &run, "late finisher", 1));
        // Must come before t's scope closes, or the joining destructor would wait on a procedure
        // still waiting for go.
        run.go = true;
        run.go.notify_all();
    }
    EXPECT_TRUE(run.finished);
}

TEST(Mutex, CreateOnceGivesRacingFirstUsersOneLock)
{
    std::atomic<Mutex*> slot{nullptr};
    Mutex* seen[8] = {};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            seen[i] = Mutex_CreateOnce(slot, "Shared");
        });
    go = true;
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    // Threads that lose the race must get the winner's pointer too.
    for (Mutex* m : seen) EXPECT_EQ(m, seen[0]);
    EXPECT_EQ(slot.load(), seen[0]);
    delete slot.load();
}
