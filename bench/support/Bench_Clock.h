#pragma once

#include "os/Clock.h"

// The processor time the calling thread has had, in seconds. The side-by-side rows time each
// pass with it as well as with the wall clock: on a machine shared with other work a pass
// may be preempted for longer than it runs, which the wall clock counts and this does not.
inline double BenchClock_ThreadSeconds()
{
    return double(Clock_ThreadCpuNanoseconds()) * 1e-9;
}
