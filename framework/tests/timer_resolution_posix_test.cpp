// Linux: the guard works through the calling thread's timer slack.
#include "ostra/clock.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

namespace {

TEST(TimerResolutionGuardTest, LowersTheThreadsTimerSlackAndRestoresIt)
{
    const int before = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    {
        Ostra::TimerResolutionGuard guard(1);
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1000);
    }
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), before);
}

} // namespace
