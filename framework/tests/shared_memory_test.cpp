/*
 * Tests SharedMemory<TestRecord> in this process and, through peer(), in a second process whose
 * arguments pick a command of the shm_peer program. They cover a new block reading as zeros, a
 * reader opened before any writer, and the signal that a write raises and a waitAndRead lowers
 * while peek leaves it alone. They also cover stop events, a guard held by another process or
 * abandoned when it is killed, refused misuse, and blocks without guard or signal. Each test names
 * its block after the fixture's m_name. A peer running serve or hold keeps going until the test
 * closes its input.
 */
#include "ostra/local_event.h"
#include "ostra/log.h"
#include "ostra/shared_memory.h"

#include "log_fixture.h"
#include "shared_memory_fixture.h"

#include <future>
#include <stdexcept>
#include <vector>

namespace {

using Ostra::SharedMemory;
using Ostra::WaitResult;
using TestSupport::PeerProcess;

TEST_F(SharedMemoryTest, NewBlockReadsAsZeroAndCarriesOneRecord)
{
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead);
    TestRecord record = TestRecord::of(99);
    // A fresh block reads back as all zeros, overwriting the 99 the record started with; read
    // needs no prior write.
    ASSERT_TRUE(reader.read(record, nullptr, 50));
    EXPECT_EQ(record.value, 0u);
    EXPECT_EQ(record.pattern[6], 0u);

    ASSERT_TRUE(writer.write(TestRecord::of(42), 50));
    // The write just made raised the signal, so waitAndRead returns DataRead without using up its
    // 1000 ms.
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 1000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 42u);
    // consistent() checks every pattern word against ~value, so a torn copy would fail here.
    EXPECT_TRUE(record.consistent());
}

// An OpenRead reader made before the block exists reports NotOpen and leaves the record at 5, then
// connects on a later call once the peer has created the block.
TEST_F(SharedMemoryTest, ReaderStartedBeforeTheWriterConnectsWithoutBeingRebuilt)
{
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead);
    TestRecord record = TestRecord::of(5);
    EXPECT_EQ(reader.waitAndRead(record, nullptr, 10), WaitResult::NotOpen);
    EXPECT_FALSE(reader.read(record, nullptr, 10));
    EXPECT_EQ(record.value, 5u);

    // serve writes 7, prints "written" and keeps the block open until its input closes, so the
    // block still exists when the reader connects.
    PeerProcess writer = peer({"serve", "7"});
    ASSERT_EQ(writer.readLine(), "written");
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 5000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 7u);
    EXPECT_TRUE(record.consistent());
    // Closing the peer's input ends its wait, so it exits with 0.
    writer.closeInput();
    EXPECT_EQ(writer.wait(), 0);
}

TEST_F(SharedMemoryTest, ReaderBlockedInAnotherProcessWakesOnAWrite)
{
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    // The peer opens the block read-only, waits up to 20000 ms, then prints the WaitResult as a
    // number followed by the value.
    PeerProcess reader = peer({"read", "20000"});
    // The peer may not be waiting yet: the signal stays raised until it reads, so either way
    // it gets this record.
    ASSERT_TRUE(writer.write(TestRecord::of(11), 50));
    EXPECT_EQ(reader.readLine(), "1 11"); // DataRead
    EXPECT_EQ(reader.wait(), 0);
}

TEST_F(SharedMemoryTest, TwoWritesLeaveOneRaisedSignalAndTheLatestRecord)
{
    SharedMemory<TestRecord> reader(m_name, Ostra::CreateOrOpen);
    PeerProcess writer = peer({"write", "1", "2"});
    // Waiting for the peer to exit ensures both writes are done before the first read.
    ASSERT_EQ(writer.wait(), 0);
    TestRecord record{};
    // Two writes before any read leave one raised signal, so this read gets 2, the latest record,
    // and the next wait finds nothing and times out after 20 ms.
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 5000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 2u);
    EXPECT_EQ(reader.waitAndRead(record, nullptr, 20), WaitResult::TimedOut);
}

TEST_F(SharedMemoryTest, PeekCopiesTheRecordAndLeavesItsSignalToTheReader)
{
    SharedMemory<TestRecord> observer(m_name, Ostra::OpenRead);
    TestRecord record = TestRecord::of(8);
    EXPECT_FALSE(observer.peek(record, 10)); // nothing there yet
    // A failed peek leaves the record at 8.
    EXPECT_EQ(record.value, 8u);

    SharedMemory<TestRecord> reader(m_name, Ostra::CreateOrOpen);
    PeerProcess writer = peer({"write", "4"});
    ASSERT_EQ(writer.wait(), 0);
    ASSERT_TRUE(observer.peek(record, 50));
    EXPECT_EQ(record.value, 4u);
    EXPECT_TRUE(record.consistent());
    // A second peek still succeeds, so peek neither lowered the signal nor removed the record.
    ASSERT_TRUE(observer.peek(record, 50));
    // The reader still gets the record, and its read is what lowers the signal.
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 1000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 4u);
    EXPECT_EQ(reader.waitAndRead(record, nullptr, 20), WaitResult::TimedOut);
}

TEST_F(SharedMemoryTest, StopEventEndsABlockedWaitWithoutCopying)
{
    SharedMemory<TestRecord> reader(m_name, Ostra::CreateOrOpen);
    Ostra::LocalEvent stop;
    TestRecord record = TestRecord::of(3);
    // The wait runs on another thread with no timeout, so only the stop event can end it.
    auto waiting = std::async(std::launch::async, [&] {
        return reader.waitAndRead(record, &stop, Ostra::kInfiniteTimeout);
    });
    // The future is still pending after 20 ms, which shows the wait is blocked rather than
    // returning early.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    stop.set();
    EXPECT_EQ(waiting.get(), WaitResult::Stopped);
    // The record is still 3, so the stop ended the wait before anything was copied.
    EXPECT_EQ(record.value, 3u);
    // The stop was consumed: the next wait times out normally.
    EXPECT_EQ(reader.waitAndRead(record, &stop, 10), WaitResult::TimedOut);
}

TEST_F(SharedMemoryTest, GuardHeldByAnotherProcessTimesOutAndChangesNothing)
{
    SharedMemory<TestRecord> memory(m_name, Ostra::CreateOrOpen);
    ASSERT_TRUE(memory.write(TestRecord::of(1), 50));
    // hold takes the block's guard, prints "held" and keeps the guard until its input closes.
    PeerProcess holder = peer({"hold"});
    ASSERT_EQ(holder.readLine(), "held");

    // While the guard is held, write and read give up after 50 ms and change nothing.
    EXPECT_FALSE(memory.write(TestRecord::of(2), 50));
    TestRecord record{};
    EXPECT_FALSE(memory.read(record, nullptr, 50));
    // A stop that fires while the guard is busy ends the read too.
    Ostra::LocalEvent stop;
    // The stop is set before the read starts, so even a wait with no timeout returns false; read
    // takes the stop's handle, not the LocalEvent itself.
    stop.set();
    EXPECT_FALSE(memory.read(record, stop.handle(), Ostra::kInfiniteTimeout));

    holder.closeInput();
    ASSERT_EQ(holder.wait(), 0);
    ASSERT_TRUE(memory.read(record, nullptr, 50));
    // Reading 1 shows that the refused write of 2 never reached the block.
    EXPECT_EQ(record.value, 1u);
}

TEST_F(SharedMemoryTest, WaitingReaderHonoursAStopWhileAnotherProcessHoldsTheGuard)
{
    SharedMemory<TestRecord> memory(m_name, Ostra::CreateOrOpen);
    ASSERT_TRUE(memory.write(TestRecord::of(1), 50)); // signalled: the reader goes for the guard
    PeerProcess holder = peer({"hold"});
    ASSERT_EQ(holder.readLine(), "held");

    TestRecord record{};
    // The signal is raised but the guard is held, so waitAndRead times out after 30 ms.
    EXPECT_EQ(memory.waitAndRead(record, nullptr, 30), WaitResult::TimedOut);
    Ostra::LocalEvent stop;
    auto waiting = std::async(std::launch::async, [&] {
        return memory.waitAndRead(record, &stop, Ostra::kInfiniteTimeout);
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    stop.set();
    // The result is sampled for up to 2 s while the holder still has the guard. A reader that only
    // finishes once the guard is free is therefore reported as not prompt instead of passing.
    const bool prompt = waiting.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    holder.closeInput(); // lets a reader that missed the stop finish
    EXPECT_TRUE(prompt) << "the stop was not honoured while the guard was held";
    EXPECT_EQ(waiting.get(), WaitResult::Stopped);
    ASSERT_EQ(holder.wait(), 0);

    // Neither the time-out nor the stop took the record away.
    ASSERT_EQ(memory.waitAndRead(record, &stop, 1000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 1u);
}

TEST_F(SharedMemoryTest, PeerKilledWhileHoldingTheGuardBlocksNobody)
{
    // A temporary log home with shm_test at level 2 captures the warning that the recovery writes.
    TestSupport::TemporaryLogHome home;
    home.setLevel("shm_test", 2);
    Ostra::createLog("shm_test");

    SharedMemory<TestRecord> memory(m_name, Ostra::CreateOrOpen);
    PeerProcess holder = peer({"hold"});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_FALSE(memory.write(TestRecord::of(1), 50));
    // Killing the peer leaves the guard abandoned while it is still held.
    holder.killNow();
    holder.wait();

    // The next lock finds the guard abandoned, recovers it and writes; the second write shows the
    // guard keeps working afterwards.
    EXPECT_TRUE(memory.write(TestRecord::of(2), 50));
    EXPECT_TRUE(memory.write(TestRecord::of(3), 50)); // consistent again, not just once
    TestRecord record{};
    ASSERT_TRUE(memory.read(record, nullptr, 50));
    EXPECT_EQ(record.value, 3u);

    Ostra::destroyLog();
    const std::string log = home.contents(home.logPath("shm_test"));
    // The warning names the guard as a slash, the block name and "_Guard".
    EXPECT_NE(log.find(" W: SharedMemory: guard /" + m_name +
                       "_Guard was held by a process that "
                       "died; recovered"),
              std::string::npos)
        << log;
}

TEST_F(SharedMemoryTest, MisuseIsRefusedRatherThanCrashing)
{
    // Passing 7 where the open mode goes must throw std::runtime_error instead of building an
    // object.
    EXPECT_THROW(Ostra::BaseSharedMemory(m_name, 7, 8), std::runtime_error);

    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead);
    EXPECT_FALSE(reader.write(TestRecord::of(1), 50)); // its view is read-only
    char tooLarge[sizeof(TestRecord) + 1] = {};
    // A buffer one byte larger than the record the block was made for is refused by both write and
    // read.
    EXPECT_FALSE(writer.write(tooLarge, sizeof tooLarge, 50));
    EXPECT_FALSE(writer.read(tooLarge, sizeof tooLarge, nullptr, 50));

    // A block of the same name but smaller than the record stays closed. (Windows counts the
    // size of a block in whole pages: the record here is larger than a page.)
    Ostra::BaseSharedMemory small(m_name + "_small", Ostra::CreateOrOpen, 8);
    ASSERT_TRUE(small.ensureOpen());
    constexpr std::uint32_t kLargerBytes = 8192;
    Ostra::BaseSharedMemory larger(m_name + "_small", Ostra::OpenWrite, kLargerBytes);
    EXPECT_FALSE(larger.ensureOpen());
    std::vector<char> record(kLargerBytes);
    // The buffer is as large as the opener asks, so only the block being too small can make this
    // NotOpen.
    EXPECT_EQ(larger.waitAndRead(record.data(), kLargerBytes, nullptr, 10), WaitResult::NotOpen);
    Ostra::CoreSharedMemory::removeNamed(m_name + "_small");
}

TEST_F(SharedMemoryTest, BlockWithoutGuardOrSignalStillCarriesRecords)
{
    // The two false arguments build the block without guard and signal. The reader's handle() is
    // then null, yet a write and a waitAndRead with zero timeouts still move the record.
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen, false, false);
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead, false, false);
    EXPECT_EQ(reader.handle(), nullptr);
    ASSERT_TRUE(writer.write(TestRecord::of(8), 0));
    TestRecord record{};
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 0), WaitResult::DataRead);
    EXPECT_EQ(record.value, 8u);
}

} // namespace
