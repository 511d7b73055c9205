// Linux: zombies, reaped children and the /proc/<pid>/stat lines process_info reads.
#include "ostra/clock.h"
#include "ostra/process_info.h"
#include "proc_stat.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that exits at once; reaped or left a zombie.
pid_t exitedChild(bool reap)
{
    // In the child fork returns 0, and _exit(0) ends it at once without running the atexit
    // handlers or stdio flushes it inherited from the test process.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    if (reap) {
        // waitpid collects the exit status, so the id stops naming any process unless the system
        // later reuses it.
        waitpid(pid, nullptr, 0);
    } else {
        // Wait until it has exited without reaping it.
        siginfo_t info{};
        // WEXITED with WNOWAIT blocks until the child has exited but leaves it waitable, so it
        // stays a zombie; the waitpid at the end of the test reaps it.
        waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    }
    return pid;
}

TEST(ProcessInfo, RunningExitedAndReusedIds)
{
    const std::uint32_t self = std::uint32_t(getpid());
    std::uint64_t startMs = 0;
    // The two bounds below check the reported start against the clock: it is not in the future,
    // and for a fresh test run it lies less than 600000 ms in the past.
    ASSERT_TRUE(Ostra::processStartMs(self, startMs));
    EXPECT_LE(startMs, Ostra::now());
    EXPECT_GT(startMs + 600000, Ostra::now()) << "this test started within ten minutes";

    const pid_t zombie = exitedChild(false);
    const pid_t reaped = exitedChild(true);
    const std::int64_t nowMs = std::int64_t(Ostra::now());
    // Each case pairs a process id with the time a record claims it was written and says whether
    // writerAlive should believe that writer.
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
        // Only this process counts as running here: the zombie still holds its id in the process
        // table, yet processAlive is expected to say false for it, as for the reaped id, 0 and the
        // out-of-range id.
        EXPECT_EQ(Ostra::processAlive(c.pid), c.pid == self) << c.name;
    }
    // Reaps the zombie left by exitedChild(false).
    waitpid(zombie, nullptr, 0);
}

TEST(ProcessInfo, StatLinesWithAnyCommandName)
{
    // Fields 4 to 24 of a stat line; utime and stime (fields 14 and 15) are 1 and 2, so the plain
    // cases expect cpuTicks 3, and field 22 gives the start time 123456.
    const std::string tail = " 1 7 7 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 123456 1000 10";
    const struct
    {
        const char* name;
        std::string line;
        bool parsed;
        char state;
        unsigned long long cpuTicks;
    } cases[] = {
        {"plain", "7 (vlc) S" + tail, true, 'S', 3},
        {"name with spaces and parentheses", "7 (a) b) R c) Z" + tail, true, 'Z', 3},
        {"large processor times",
         "7 (vlc) R 1 7 7 0 -1 1 1 0 0 0 4000000000 5000000000 0 0 20 0 1 0 123456", true, 'R',
         9000000000},
        {"cut before the start time", "7 (vlc) S 1 7 7 0", false, 0, 0},
        {"no command name", "7 vlc S" + tail, false, 0, 0},
        {"ends at the name", "7 (vlc)", false, 0, 0},
        {"start time beyond 64 bits",
         "7 (vlc) S 1 7 7 0 -1 1 1 0 0 0 1 2 0 0 20 0 1 0 99999999999999999999999", false, 0, 0},
        {"processor time no number", "7 (vlc) S 1 7 7 0 -1 1 1 0 0 0 x 2 0 0 20 0 1 0 123456",
         false, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh ProcStat per case keeps fields from one case from showing up in the next.
        __Ostra_Private::ProcStat stat;
        EXPECT_EQ(__Ostra_Private::parseProcStat(c.line, stat), c.parsed) << c.name;
        if (c.parsed) {
            EXPECT_EQ(stat.state, c.state) << c.name;
            EXPECT_EQ(stat.cpuTicks, c.cpuTicks) << c.name;
            EXPECT_EQ(stat.startTicks, 123456u) << c.name;
        }
    }
}

} // namespace
