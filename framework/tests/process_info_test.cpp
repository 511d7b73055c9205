#include "ostra/clock.h"
#include "ostra/process_info.h"
#include "ostra/shared_memory.h"

#include "peer_process.h"

#include <gtest/gtest.h>

namespace {

// A writer is believed while its process runs and started before the record; an id whose
// process has ended (or that no process ever had) is not.
TEST(ProcessInfo, WritersThatRunAndWritersThatAreGone)
{
    const std::uint32_t self = Ostra::currentProcessId();
    std::uint64_t startMs = 0;
    ASSERT_TRUE(Ostra::processStartMs(self, startMs));
    EXPECT_LE(startMs, Ostra::now());
    EXPECT_GT(startMs + 600000, Ostra::now()) << "this test started within ten minutes";

    const std::uint64_t beforePeerMs = Ostra::now();
    const std::string guardName = TestSupport::uniqueBlockName("process_info");
    TestSupport::PeerProcess running(SHM_PEER_PATH, {"hold", guardName});
    ASSERT_EQ(running.readLine(), "held");
    std::uint64_t peerStartMs = 0;
    ASSERT_TRUE(Ostra::processStartMs(std::uint32_t(running.pid()), peerStartMs));
    // Linux counts the start in clock ticks of 10 ms; Windows in 100 ns units.
    EXPECT_GE(peerStartMs + 20, beforePeerMs);
    EXPECT_LE(peerStartMs, Ostra::now());

    TestSupport::PeerProcess ended(SHM_PEER_PATH, {"namespace", "-"});
    ASSERT_EQ(ended.wait(), 0);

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
        {"a running peer", std::uint32_t(running.pid()), nowMs, true},
        {"a peer that has exited", std::uint32_t(ended.pid()), nowMs, false},
        {"no process id", 0, nowMs, false},
        {"an id beyond any process", 0xFFFFFFF0u, nowMs, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ostra::writerAlive(c.pid, c.timestampMs), c.alive) << c.name;
        EXPECT_EQ(Ostra::processAlive(c.pid), c.alive || c.pid == self) << c.name;
    }
    running.closeInput();
    EXPECT_EQ(running.wait(), 0);
    Ostra::CoreSharedMemory::removeNamed(guardName);
}

} // namespace

// The processor time of a process grows while it computes (here: this one), and there is none
// of a process that is not there.
TEST(ProcessInfo, ProcessorTimeOfAProcess)
{
    const std::uint32_t self = Ostra::currentProcessId();
    std::uint64_t beforeMs = 0;
    ASSERT_TRUE(Ostra::processCpuMs(self, beforeMs));
    std::uint64_t afterMs = beforeMs;
    volatile std::uint64_t sink = 0;
    const std::uint64_t deadlineMs = Ostra::now() + 20000;
    while (afterMs < beforeMs + 100 && Ostra::now() < deadlineMs) {
        for (int i = 0; i < 1000000; ++i)
            sink = sink + std::uint64_t(i);
        ASSERT_TRUE(Ostra::processCpuMs(self, afterMs));
    }
    EXPECT_GE(afterMs, beforeMs + 100) << "no processor time counted while computing";

    std::uint64_t noneMs = 0;
    EXPECT_FALSE(Ostra::processCpuMs(0, noneMs));
    EXPECT_FALSE(Ostra::processCpuMs(0xFFFFFFF0u, noneMs));
}
