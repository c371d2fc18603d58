/*
 * Wraps the OS layer's mutexes and threads, keeping its types out of the class interfaces behind
 * void pointers to malloc'd memory. Start stores the procedure, clears an old quit request and
 * launches Mutex_Entry, which runs the procedure and then clears m_running. The quit flag is
 * shared between owner and worker under m_termMutex. Nothing here ends a thread by force: Join
 * finishes once the procedure has returned.
 */
#include "Platform/Mutex.h"

#include "os/Thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

TOsMutex& Mutex_Os(void* impl)
{
    return *static_cast<TOsMutex*>(impl);
}

void Mutex_Entry(void* arg)
{
    auto* thread = static_cast<Thread*>(arg);
    thread->m_proc(thread);
    thread->m_running = false;
}

TOsThreadPriority Mutex_ThreadPriority(int priority)
{
    switch (priority) {
        case 0:
            return TOsThreadPriority::BelowNormal;
        case 1:
            return TOsThreadPriority::Normal;
        case 2:
            return TOsThreadPriority::TimeCritical;
        default:
            return TOsThreadPriority::Unchanged;
    }
}

}  // namespace

// The lock lives on the system heap, not the engine allocator: the allocator itself locks one.
Mutex::Mutex(const char*) : m_impl(std::malloc(sizeof(TOsMutex)))
{
    if (!m_impl) {
        std::fputs("Out of memory creating a mutex\n", stderr);
        std::abort();
    }
    new (m_impl) TOsMutex;
    OsMutex_Init(Mutex_Os(m_impl));
}

Mutex::~Mutex()
{
    OsMutex_Destroy(Mutex_Os(m_impl));
    std::free(m_impl);
}

bool Mutex::Lock()
{
    OsMutex_Lock(Mutex_Os(m_impl));
    return true;
}

bool Mutex::TryLock()
{
    return OsMutex_TryLock(Mutex_Os(m_impl));
}

void Mutex::Unlock()
{
    OsMutex_Unlock(Mutex_Os(m_impl));
}

Mutex* Mutex_CreateOnce(std::atomic<Mutex*>& slot, const char* name)
{
    Mutex* m = slot.load(std::memory_order_acquire);
    if (m) return m;
    auto* made = new Mutex(name);
    // When the exchange fails it writes the winner's pointer into m, which is then returned.
    // Acquire and release order let other threads see a fully built lock behind the pointer.
    if (slot.compare_exchange_strong(m, made, std::memory_order_acq_rel)) return made;
    delete made;  // another thread won the race; use its lock
    return m;
}

Thread::Thread() : m_termMutex(new Mutex("TermMutex")) {}

Thread::~Thread()
{
    // Joins without asking for a quit: a procedure that loops until QuitRequested needs Stop
    // first, or this waits forever.
    Join();
    delete m_termMutex;
}

bool Thread::Start(ThreadProc proc, void* user, const char*, int priority)
{
    if (m_handle || !proc) {
        // One thread per wrapper at a time: starting again before the join would lose the first.
        m_lastError = m_handle ? EBUSY : EINVAL;
        return false;
    }
    m_userData = user;
    m_proc = proc;
    {
        MutexLock lock(*m_termMutex);
        m_quitRequested = false;  // a request aimed at an earlier run must not stop this one
    }
    // Set before the thread exists: a short procedure may clear it before OsThread_Create returns,
    // and a later store would leave it true for good.
    m_running = true;
    auto* handle = static_cast<TOsThread*>(std::malloc(sizeof(TOsThread)));
    // The code reported when malloc fails, as OsThread_Create is then not called.
    uint32_t error = ENOMEM;
    if (!handle || !OsThread_Create(*handle, Mutex_Entry, this, Mutex_ThreadPriority(priority), error)) {
        std::free(handle);
        m_lastError = error;
        m_running = false;
        return false;
    }
    m_lastError = 0;
    m_handle = handle;
    return true;
}

void Thread::Join()
{
    auto* handle = static_cast<TOsThread*>(m_handle);
    if (!handle) return;
    OsThread_Join(*handle);
    std::free(handle);
    // Lets Start run again and makes a second Join return at once.
    m_handle = nullptr;
}

void Thread::RequestQuit()
{
    MutexLock lock(*m_termMutex);
    m_quitRequested = true;
}

bool Thread::QuitRequested()
{
    MutexLock lock(*m_termMutex);
    return m_quitRequested;
}

void Thread::Stop()
{
    RequestQuit();
    Join();
}
