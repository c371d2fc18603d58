#pragma once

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

    bool Lock();
    void Unlock();

private:
    void* m_impl;  // owned; the layer's recursive mutex
};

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

    // priority: 0 below normal, 1 normal, 2 time critical, other values leave it as created.
    bool Start(ThreadProc proc, void* user, const char* name, int priority);
    void Join();
    void RequestQuit();
    bool QuitRequested();

    void* m_userData = nullptr;
    ThreadProc m_proc = nullptr;
    uint32_t m_lastError = 0;
    volatile bool m_running = false;
    bool m_quitRequested = false;
    Mutex* m_termMutex = nullptr;

private:
    void* m_handle = nullptr;  // owned; the layer's thread handle
};
