#include "Platform/Mutex.h"

#include "Platform/Timing.h"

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
        MutexLock inner(c->lock);
        ++c->value;
    }
    return 0;
}

std::atomic<int> g_mutexTestRounds{0};
uint32_t MutexTest_LoopUntilQuit(Thread* t)
{
    while (!t->QuitRequested()) {
        ++g_mutexTestRounds;
        Thread_Sleep(1);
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
        g_mutexTestRounds = 0;
        ASSERT_TRUE(t.Start(MutexTest_LoopUntilQuit, nullptr, "looper", 1));
        EXPECT_TRUE(t.m_running);
        EXPECT_FALSE(t.Start(MutexTest_LoopUntilQuit, nullptr, "again", 1))
            << "one thread per wrapper at a time";
        while (g_mutexTestRounds < 3) Thread_Sleep(1);
        t.Stop();
        EXPECT_FALSE(t.m_running);
        EXPECT_TRUE(t.QuitRequested());
    }
}

TEST(Thread, DestroyingAStartedThreadJoinsIt)
{
    std::atomic<bool> finished{false};
    {
        Thread t;
        ASSERT_TRUE(t.Start(
            [](Thread* self) -> uint32_t {
                Thread_Sleep(20);
                static_cast<std::atomic<bool>*>(self->m_userData)->store(true);
                return 0;
            },
            &finished, "sleeper", 1));
    }
    EXPECT_TRUE(finished);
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
    for (Mutex* m : seen) EXPECT_EQ(m, seen[0]);
    EXPECT_EQ(slot.load(), seen[0]);
    delete slot.load();
}
