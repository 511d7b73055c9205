/*
 * Checks that TimedMutex works with std::unique_lock's timed constructors: a 20 ms try fails while
 * another lock holds it, then succeeds once it is free.
 */
#include "ostra/timed_mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST(TimedMutex, TimedLockGivesUpWhileHeldAndSucceedsOnceFree)
{
    Ostra::TimedMutex mutex;
    std::unique_lock<Ostra::TimedMutex> held(mutex);
    bool gotIt = true;
    std::thread other([&] {
        std::unique_lock<Ostra::TimedMutex> attempt(mutex, std::chrono::milliseconds(20));
        // gotIt starts true, so false proves the thread saw the timed lock fail.
        gotIt = attempt.owns_lock();
    });
    other.join();
    EXPECT_FALSE(gotIt);
    held.unlock();

    std::thread later([&] {
        std::unique_lock<Ostra::TimedMutex> attempt(mutex, std::chrono::steady_clock::now() +
                                                               std::chrono::milliseconds(20));
        gotIt = attempt.owns_lock();
    });
    later.join();
    EXPECT_TRUE(gotIt);
    // A deadline already past still takes a free mutex.
    EXPECT_TRUE(mutex.try_lock_until(std::chrono::steady_clock::time_point{}));
    mutex.unlock();
}
