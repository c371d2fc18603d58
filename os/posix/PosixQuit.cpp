// The posted quit request. It lives here, below every window backend, because a signal
// handler sets it and each backend's pump takes it.
#include "os/Window.h"

#include <atomic>

namespace {
// Written by signal handlers: lock-free, and nothing else is touched there.
std::atomic<int> PosixQuit_posted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the quit flag must be usable from a signal handler");
}  // namespace

void Window_PostQuit()
{
    PosixQuit_posted.store(1);
}

bool Window_TakePostedQuit()
{
    return PosixQuit_posted.exchange(0) != 0;
}

bool Window_QuitPending()
{
    return PosixQuit_posted.load() != 0;
}
