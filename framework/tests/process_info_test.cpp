#include "ostra/clock.h"
#include "ostra/process_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that exits at once; reaped or left a zombie.
pid_t exitedChild(bool reap)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    if (reap) {
        waitpid(pid, nullptr, 0);
    } else {
        // Wait until it has exited without reaping it.
        siginfo_t info{};
        waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    }
    return pid;
}

TEST(ProcessInfo, RunningExitedAndReusedIds)
{
    const std::uint32_t self = std::uint32_t(getpid());
    std::uint64_t startMs = 0;
    ASSERT_TRUE(Ostra::processStartMs(self, startMs));
    EXPECT_LE(startMs, Ostra::now());
    EXPECT_GT(startMs + 600000, Ostra::now()) << "this test started within ten minutes";

    const pid_t zombie = exitedChild(false);
    const pid_t reaped = exitedChild(true);
    const std::int64_t nowMs = std::int64_t(Ostra::now());
    const struct
    {
        const char* name;
        std::uint32_t pid;
        std::int64_t timestampMs;
        bool alive;
    } cases[] = {
        {"this process, a record written now", self, nowMs, true},
        {"this process, a record written before it started", self, std::int64_t(startMs) - 1000,
         false},
        {"exited, not yet reaped", std::uint32_t(zombie), nowMs, false},
        {"exited and reaped", std::uint32_t(reaped), nowMs, false},
        {"no process id", 0, nowMs, false},
        {"an id beyond any process", 0xFFFFFFF0u, nowMs, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ostra::writerAlive(c.pid, c.timestampMs), c.alive) << c.name;
        EXPECT_EQ(Ostra::processAlive(c.pid), c.pid == self) << c.name;
    }
    waitpid(zombie, nullptr, 0);
}

} // namespace
