#pragma once

#include <atomic>
#include <cstdint>

// A recursive lock. The owning thread may lock it again; it must unlock as often as it
// locked. The name is for the reader of the code only and is not kept.
class Mutex
{
public:
    explicit Mutex(const char* name = nullptr);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until held; always true.
    bool Lock();
    // Does not block; true when the caller now holds the lock.
    bool TryLock();
    void Unlock();

private:
    void* m_impl;  // owned, from the system heap; the OS layer's recursive mutex
};

// A process-wide lock made on first use: whichever thread comes first creates it, and two
// first uses that meet on different threads still share one lock. Never destroyed.
Mutex* Mutex_CreateOnce(std::atomic<Mutex*>& slot, const char* name);

// Holds a Mutex for the length of a scope.
class MutexLock
{
public:
    explicit MutexLock(Mutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~MutexLock() { m_mutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

class Thread;
using ThreadProc = uint32_t (*)(Thread* thread);

// A named worker thread that runs one procedure. The owner asks it to stop through the
// quit request (under the term mutex) and then joins it.
class Thread
{
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // priority: 0 below normal, 1 normal, 2 time critical (normal when the system does not
    // permit it), other values leave it as created. The name is for the reader only. False, with
    // the system's code in m_lastError, when the thread could not start or one is already held.
    bool Start(ThreadProc proc, void* user, const char* name, int priority);
    // Waits without limit for the procedure to return; nothing happens when none was started.
    void Join();
    // Sets the quit request under the term mutex; the procedure reads it with QuitRequested.
    void RequestQuit();
    bool QuitRequested();
    // The owner's usual stop: RequestQuit, then Join.
    void Stop();

    void* m_userData = nullptr;
    ThreadProc m_proc = nullptr;
    uint32_t m_lastError = 0;
    // Set by Start, cleared when the procedure returns; read by other threads.
    std::atomic<bool> m_running{false};
    bool m_quitRequested = false;
    Mutex* m_termMutex = nullptr;

private:
    void* m_handle = nullptr;  // owned; the layer's thread handle
};
