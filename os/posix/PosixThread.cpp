#include "os/Thread.h"

#include "os/Clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(pthread_mutex_t) <= sizeof(TOsMutex::storage), "TOsMutex storage too small");
static_assert(alignof(pthread_mutex_t) <= alignof(TOsMutex), "TOsMutex storage misaligned");
static_assert(sizeof(pthread_t) <= sizeof(TOsThread::storage), "TOsThread storage too small");
static_assert(sizeof(pthread_cond_t) <= sizeof(TOsCondition::storage), "TOsCondition storage too small");
static_assert(alignof(pthread_cond_t) <= alignof(TOsCondition), "TOsCondition storage misaligned");

namespace {

pthread_mutex_t* PosixThread_Mutex(TOsMutex& m)
{
    return reinterpret_cast<pthread_mutex_t*>(m.storage);
}
pthread_cond_t* PosixThread_Condition(TOsCondition& c)
{
    return reinterpret_cast<pthread_cond_t*>(c.storage);
}
pthread_t* PosixThread_Handle(TOsThread& t)
{
    return reinterpret_cast<pthread_t*>(t.storage);
}

pthread_t PosixThread_main = pthread_self();  // the thread that runs static initialisation

// The time slice OsThread_SetPromptWakes asks for: the shortest the system grants.
constexpr uint64_t kPosixThread_PromptSliceNs = 100000;

struct TPosixThreadStart
{
    OsThreadEntry entry;
    void* arg;
    TOsThreadPriority priority;
};

// Applied by the new thread to itself, so that a per-thread nice value touches only it.
void PosixThread_ApplyPriority(TOsThreadPriority priority)
{
    switch (priority) {
        case TOsThreadPriority::BelowNormal: {
            const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
            errno = 0;
            const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
            if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), now + 1);
            break;
        }
        case TOsThreadPriority::TimeCritical: {
            sched_param param{};
            param.sched_priority = sched_get_priority_max(SCHED_FIFO);
            // Most users may not raise themselves to real time: then the thread keeps the default.
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
            break;
        }
        case TOsThreadPriority::Normal:
        case TOsThreadPriority::Unchanged:
            break;
    }
}

// Each thread gets a signal stack of its own, so that the crash hooks can report a stack overflow
// on any thread, not only on the main one.
constexpr size_t kPosixThreadSignalStack = 64 * 1024;

void* PosixThread_Trampoline(void* raw)
{
    TPosixThreadStart start = *static_cast<TPosixThreadStart*>(raw);
    std::free(raw);
    // A runtime that already gave the thread a signal stack (a sanitizer) keeps its own.
    stack_t current{};
    const bool hasOne = sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
    void* altStack = hasOne ? nullptr : std::malloc(kPosixThreadSignalStack);
    if (altStack) {
        stack_t ss{};
        ss.ss_sp = altStack;
        ss.ss_size = kPosixThreadSignalStack;
        if (sigaltstack(&ss, nullptr) != 0) {
            std::free(altStack);
            altStack = nullptr;
        }
    }
    PosixThread_ApplyPriority(start.priority);
    start.entry(start.arg);
    if (altStack) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(altStack);
    }
    return nullptr;
}

}  // namespace

void OsMutex_Init(TOsMutex& m)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(PosixThread_Mutex(m), &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "pthread_mutex_init failed (%d)\n", rc);
        std::abort();
    }
}

void OsMutex_Destroy(TOsMutex& m)
{
    pthread_mutex_destroy(PosixThread_Mutex(m));
}
void OsMutex_Lock(TOsMutex& m)
{
    pthread_mutex_lock(PosixThread_Mutex(m));
}
bool OsMutex_TryLock(TOsMutex& m)
{
    return pthread_mutex_trylock(PosixThread_Mutex(m)) == 0;
}
void OsMutex_Unlock(TOsMutex& m)
{
    pthread_mutex_unlock(PosixThread_Mutex(m));
}

void OsCondition_Init(TOsCondition& c)
{
    // Deadlines are readings of the monotonic clock, so a wall-clock step cannot stretch a wait.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int rc = pthread_cond_init(PosixThread_Condition(c), &attr);
    pthread_condattr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "pthread_cond_init failed (%d)\n", rc);
        std::abort();
    }
}

void OsCondition_Destroy(TOsCondition& c)
{
    pthread_cond_destroy(PosixThread_Condition(c));
}

void OsCondition_Wait(TOsCondition& c, TOsMutex& m)
{
    pthread_cond_wait(PosixThread_Condition(c), PosixThread_Mutex(m));
}

bool OsCondition_WaitUntil(TOsCondition& c, TOsMutex& m, int64_t deadlineNs)
{
    if (deadlineNs <= Clock_MonotonicNanoseconds()) return false;
    const timespec deadline{static_cast<time_t>(deadlineNs / 1000000000LL),
                            static_cast<long>(deadlineNs % 1000000000LL)};
    return pthread_cond_timedwait(PosixThread_Condition(c), PosixThread_Mutex(m), &deadline) != ETIMEDOUT;
}

void OsCondition_NotifyAll(TOsCondition& c)
{
    pthread_cond_broadcast(PosixThread_Condition(c));
}

bool OsThread_Create(TOsThread& out, OsThreadEntry entry, void* arg, TOsThreadPriority priority,
                     uint32_t& error)
{
    auto* start = static_cast<TPosixThreadStart*>(std::malloc(sizeof(TPosixThreadStart)));
    if (!start) {
        error = ENOMEM;
        return false;
    }
    *start = {entry, arg, priority};
    const int rc = pthread_create(PosixThread_Handle(out), nullptr, PosixThread_Trampoline, start);
    if (rc != 0) {
        std::free(start);
        error = static_cast<uint32_t>(rc);
        return false;
    }
    error = 0;
    return true;
}

void OsThread_Join(TOsThread& t)
{
    pthread_join(*PosixThread_Handle(t), nullptr);
}

void OsThread_SleepMs(uint32_t milliseconds)
{
    timespec want{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec left{};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &want, &left) == EINTR) want = left;
}

uint64_t OsThread_CurrentId()
{
    // Asked once a thread: the id does not change while the thread lives, and no code of ours
    // runs in a forked child (processes are spawned).
    static thread_local const uint64_t id = static_cast<uint64_t>(syscall(SYS_gettid));
    return id;
}

bool OsThread_IsMainThread()
{
    return pthread_equal(pthread_self(), PosixThread_main) != 0;
}

void OsThread_MarkMainThread()
{
    PosixThread_main = pthread_self();
}

void OsThread_SetPromptWakes(bool on)
{
#if defined(__linux__)
    static thread_local bool slackSet = false;
    if (on && !slackSet) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        slackSet = true;
    }
#if defined(SYS_sched_setattr)
    // The first version of the system's scheduling attributes. For the normal policy the
    // runtime is the time slice asked for, 0 the system's own (kernels before slices could be
    // asked for ignore it).
    struct
    {
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
    } attr{};
    static_assert(sizeof attr == 48);
    // Only the normal policy is touched, with the nice value the thread has.
    if (sched_getscheduler(0) != SCHED_OTHER) return;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    if (errno != 0) return;
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = nice;
    attr.runtime = on ? kPosixThread_PromptSliceNs : 0;
    syscall(SYS_sched_setattr, 0, &attr, 0U);
#endif
#else
    (void)on;
#endif
}
