/*
 * Measures Ostra::Stopwatch against steady_clock. Sleeps must never end early at any spin margin,
 * absolute deadlines must hold, a stop event must end a sleep and be used up, and the shared
 * stopwatch and Ostra::now must agree with a fresh stopwatch.
 */
#include "ostra/clock.h"
#include "ostra/local_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A clock of its own to measure the stopwatch against.
std::uint64_t nowNs()
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

TEST(StopwatchTest, SleepNeverEndsEarly)
{
    Ostra::Stopwatch stopwatch;
    // Each of the six lengths is tried with three spin margins, zero, the default and 2000 us, so
    // every margin faces the same never-early check.
    for (std::uint32_t ms : {0u, 1u, 2u, 3u, 10u, 25u}) {
        for (std::uint32_t marginUs : {0u, Ostra::Stopwatch::defaultSpinMarginUs(), 2000u}) {
            stopwatch.setSpinMarginUs(marginUs);
            const std::uint64_t start = nowNs();
            EXPECT_TRUE(stopwatch.sleep(ms));
            EXPECT_GE(nowNs() - start, std::uint64_t(ms) * 1000000u)
                << ms << " ms, margin " << marginUs;
        }
    }
}

TEST(StopwatchTest, SleepUntilKeepsAbsoluteDeadlines)
{
    Ostra::Stopwatch stopwatch;
    // Deadlines on the stopwatch's own time line: reached, never early, and a past one returns.
    for (std::uint64_t deadlineUs : {1500u, 3250u, 10000u, 2000u}) {
        EXPECT_TRUE(stopwatch.sleepUntilUs(deadlineUs));
        EXPECT_GE(stopwatch.elapsedUs(), deadlineUs);
    }
    Ostra::LocalEvent stop;
    stop.set();
    // A stop already set ends a 5 s wait at once; elapsed staying below 1 s shows no sleep
    // happened.
    EXPECT_FALSE(stopwatch.sleepUntilUs(stopwatch.elapsedUs() + 5000000, &stop));
    EXPECT_LT(stopwatch.elapsedUs(), 1000000u);
}

TEST(StopwatchTest, StopEventEndsASleepAndIsConsumed)
{
    Ostra::Stopwatch stopwatch;
    Ostra::LocalEvent stop;
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.set();
    });
    EXPECT_FALSE(stopwatch.sleep(60000, &stop));
    setter.join();
    EXPECT_TRUE(stopwatch.sleep(1, &stop)); // auto-reset: the set was used up

    stop.set();
    EXPECT_FALSE(stopwatch.sleep(100, &stop)); // a set before the sleep counts too
    stop.set();
    // reset clears the set before the sleep, so the 1 ms sleep runs to its end.
    stop.reset();
    EXPECT_TRUE(stopwatch.sleep(1, &stop));
}

TEST(StopwatchTest, ClockAndStopwatchAgree)
{
    Ostra::Stopwatch& shared = Ostra::Stopwatch::shared();
    EXPECT_EQ(&shared, &Ostra::Stopwatch::shared());
    const std::uint64_t startMs = Ostra::now();
    const std::uint64_t startUs = Ostra::now(true);
    Ostra::Stopwatch stopwatch;
    stopwatch.sleep(5);
    EXPECT_GE(stopwatch.elapsedMs(), 5u);
    EXPECT_GE(Ostra::now() - startMs, 5u);
    // now(true) counts microseconds, so 5 ms shows up as 5000.
    EXPECT_GE(Ostra::now(true) - startUs, 5000u);
    stopwatch.restart();
    EXPECT_LT(stopwatch.elapsedUs(), 5000u);
}

} // namespace
