/*
 * Checks that zero and negative waits return 0, not a clock reading.
 */
#include "Platform/Timing.h"

#include <gtest/gtest.h>

TEST(TimingSleep, ZeroAndNegativeReturnAtOnce)
{
    EXPECT_EQ(Timing_SleepMicroseconds(0), 0);
    EXPECT_EQ(Timing_SleepMicroseconds(-5), 0);
}
