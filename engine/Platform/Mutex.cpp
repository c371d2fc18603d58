#include "Platform/Mutex.h"

#include <mutex>
#include <thread>

Mutex::Mutex(const char*) : m_impl(new std::recursive_mutex) {}
Mutex::~Mutex() { delete static_cast<std::recursive_mutex*>(m_impl); }
bool Mutex::Lock()
{
    static_cast<std::recursive_mutex*>(m_impl)->lock();
    return true;
}
void Mutex::Unlock() { static_cast<std::recursive_mutex*>(m_impl)->unlock(); }

Thread::Thread() : m_termMutex(new Mutex("TermMutex")) {}
Thread::~Thread()
{
    Join();
    delete m_termMutex;
}

bool Thread::Start(ThreadProc proc, void* user, const char*, int)
{
    m_userData = user;
    m_proc = proc;
    m_running = true;
    m_handle = new std::thread([this] {
        m_proc(this);
        m_running = false;
    });
    return true;
}

void Thread::Join()
{
    auto* t = static_cast<std::thread*>(m_handle);
    if (t) {
        if (t->joinable()) t->join();
        delete t;
        m_handle = nullptr;
    }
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
