#pragma once

#include <cstddef>
#include <cstdint>

// Threads and recursive mutexes. Plain functions, no virtual calls: the engine locks on hot
// paths. The system types are hidden in opaque storage sized for them.

// A recursive mutex. Zero-initialised storage is not a valid mutex: call OsMutex_Init first.
struct TOsMutex
{
    alignas(8) unsigned char storage[48];
};

// Any thread. Never fails on this system (a failure to initialise ends the process).
void OsMutex_Init(TOsMutex& m);
// Any thread; the mutex must be unlocked and no longer used.
void OsMutex_Destroy(TOsMutex& m);
// Blocks until the calling thread holds the mutex; a holder may lock it again.
void OsMutex_Lock(TOsMutex& m);
// Does not block; true when the calling thread now holds the mutex.
bool OsMutex_TryLock(TOsMutex& m);
// The holder releases one level of its locking.
void OsMutex_Unlock(TOsMutex& m);

// A condition variable that waits with a TOsMutex. Zero-initialised storage is not valid:
// call OsCondition_Init first. Wakes may come without a notify: wait in a loop on a predicate.
struct TOsCondition
{
    alignas(8) unsigned char storage[48];
};

// Any thread. Never fails on this system (a failure to initialise ends the process).
void OsCondition_Init(TOsCondition& c);
// Any thread; no thread may be waiting on it any more.
void OsCondition_Destroy(TOsCondition& c);
// The caller holds m exactly once (a recursive hold would never be released). Blocks until
// notified, releasing m meanwhile; returns holding m again.
void OsCondition_Wait(TOsCondition& c, TOsMutex& m);
// As OsCondition_Wait, but gives up at the deadline, a reading of Clock_MonotonicNanoseconds:
// false when it has passed (at once for a deadline already gone), true when woken before.
bool OsCondition_WaitUntil(TOsCondition& c, TOsMutex& m, int64_t deadlineNs);
// Any thread, with or without m held; does not block. Wakes every waiting thread.
void OsCondition_NotifyAll(TOsCondition& c);

struct TOsThread
{
    alignas(8) unsigned char storage[8];
};

enum class TOsThreadPriority {
    BelowNormal,
    Normal,
    TimeCritical,  // real-time scheduling; falls back to normal without a word when not permitted
    Unchanged,
};

using OsThreadEntry = void (*)(void* arg);

// Starts a thread at once that runs entry(arg) at the given priority. Any thread. Returns false
// with the system's error code in error when the thread could not be created.
bool OsThread_Create(TOsThread& out, OsThreadEntry entry, void* arg, TOsThreadPriority priority,
                     uint32_t& error);
// Blocks until the thread has returned from its entry; then the handle is spent.
void OsThread_Join(TOsThread& t);
// Blocks the calling thread for the given milliseconds.
void OsThread_SleepMs(uint32_t milliseconds);
// A number that tells threads apart while they live; never 0. Any thread, does not block.
uint64_t OsThread_CurrentId();
// Whether the caller is the main thread: the thread that ran the process's static
// initialisation, unless OsThread_MarkMainThread named another.
bool OsThread_IsMainThread();
// Records the calling thread as the main thread.
void OsThread_MarkMainThread();
// With on, asks the system to wake the calling thread close to the times it sleeps until: the
// least timer slack, and the shortest time slice, so that on a busy processor its wake
// preempts what runs there instead of waiting for that to use up a whole slice. Off gives the
// thread the system's own slice again (the slack stays least), so that it is not preempted
// sooner than others while it works. Its share of the processor stays as it is and no
// privilege is needed; where the system offers neither, nothing changes.
void OsThread_SetPromptWakes(bool on);
