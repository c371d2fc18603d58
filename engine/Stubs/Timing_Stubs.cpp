#include "Files/Debug/Debug_Timing.h"

// TODO(issue 9): the debug overlay's frame bookkeeping records the rate.
float Timing_LastFrameRate()
{
    return 0;
}
