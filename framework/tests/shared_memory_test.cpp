#include "ostra/local_event.h"
#include "ostra/log.h"
#include "ostra/shared_memory.h"

#include "log_fixture.h"
#include "peer_process.h"
#include "test_record.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Ostra::SharedMemory;
using Ostra::WaitResult;
using TestSupport::PeerProcess;

class SharedMemoryTest : public ::testing::Test
{
protected:
    void TearDown() override { Ostra::CoreSharedMemory::removeNamed(m_name); }

    PeerProcess peer(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{arguments.front(), m_name};
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        return PeerProcess(SHM_PEER_PATH, all);
    }

    const std::string m_name = TestSupport::uniqueBlockName("ostra_shm_test");
};

TEST_F(SharedMemoryTest, NewBlockReadsAsZeroAndCarriesOneRecord)
{
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead);
    TestRecord record = TestRecord::of(99);
    ASSERT_TRUE(reader.read(record, nullptr, 50));
    EXPECT_EQ(record.value, 0u);
    EXPECT_EQ(record.pattern[6], 0u);

    ASSERT_TRUE(writer.write(TestRecord::of(42), 50));
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 1000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 42u);
    EXPECT_TRUE(record.consistent());
}

TEST_F(SharedMemoryTest, EveryoneMayOpenTheObjectsWhateverTheUmask)
{
    const mode_t previous = umask(077);
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    umask(previous);
    ASSERT_TRUE(writer.ensureOpen());
    for (const std::string suffix : {"", "_Guard", "_Signal"}) {
        struct stat info;
        ASSERT_EQ(
            stat(("/dev/shm/" + Ostra::sharedMemoryNamespace() + m_name + suffix).c_str(), &info),
            0)
            << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0666u) << suffix;
    }
    struct stat block;
    stat(("/dev/shm/" + Ostra::sharedMemoryNamespace() + m_name).c_str(), &block);
    EXPECT_EQ(block.st_size, off_t(sizeof(TestRecord)));
}

// /dev/shm is one for the whole machine: each user's blocks carry a namespace of their own, and
// a program joins another namespace only when told to.
TEST_F(SharedMemoryTest, BlocksOfDifferentNamespacesStayApart)
{
    const std::string own = Ostra::sharedMemoryNamespace();
    EXPECT_EQ(own, "u" + std::to_string(getuid()) + ".");
    SharedMemory<TestRecord> mine(m_name, Ostra::CreateOrOpen);
    ASSERT_TRUE(mine.write(TestRecord::of(5), 50));
    EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + own + m_name));
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + m_name));

    const std::string variable = Ostra::kSharedMemoryNamespaceVariable;
    const struct
    {
        std::string setting;
        std::string seen; // WaitResult and value
    } cases[] = {
        {variable + "=other.", "4 0"}, // another namespace: the block is not there
        {variable + "=" + own, "1 5"}, // joined on purpose
        // Refused: the peer keeps its own namespace, ours; the block is there, its signal taken.
        {variable + "=../" + own, "3 0"},
    };
    for (const auto& c : cases) {
        PeerProcess reader("/usr/bin/env", {c.setting, SHM_PEER_PATH, "read", m_name, "200"});
        EXPECT_EQ(reader.readLine(), c.seen) << c.setting;
        EXPECT_EQ(reader.wait(), 0);
    }
}

TEST_F(SharedMemoryTest, AnotherUsersPlayerDoesNotReachThisUsersBlocks)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the peer as a second user";
    // The peer runs as VLC's user, started the way the tests start VLC but told to keep to its
    // own namespace. Its folder may not be open to that user: run a copy.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (m_name + "_peer");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(SHM_PEER_PATH, folder / "shm_peer");
    std::filesystem::permissions(folder, std::filesystem::perms::all &
                                             ~std::filesystem::perms::others_write &
                                             ~std::filesystem::perms::group_write);
    const auto asOtherUser = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"env", "-u", Ostra::kSharedMemoryNamespaceVariable,
                                     (folder / "shm_peer").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return PeerProcess(VLC_RUNNER, all);
    };
    std::string other;
    {
        PeerProcess peer = asOtherUser({"namespace", "-"});
        other = peer.readLine();
        ASSERT_EQ(peer.wait(), 0);
    }
    ASSERT_NE(other, Ostra::sharedMemoryNamespace());
    ASSERT_FALSE(other.empty());

    SharedMemory<TestRecord> mine(m_name, Ostra::CreateOrOpen);
    ASSERT_TRUE(mine.write(TestRecord::of(5), 50));
    {
        PeerProcess writer = asOtherUser({"write", m_name, "7"});
        EXPECT_EQ(writer.wait(), 0);
        PeerProcess reader = asOtherUser({"read", m_name + "_only_mine", "100"});
        EXPECT_EQ(reader.readLine(), "4 0");
        EXPECT_EQ(reader.wait(), 0);
    }
    TestRecord record{};
    ASSERT_TRUE(mine.peek(record, 50));
    EXPECT_EQ(record.value, 5u); // the other user's write went to a block of its own
    struct stat info;
    ASSERT_EQ(stat(("/dev/shm/" + other + m_name).c_str(), &info), 0);
    EXPECT_NE(info.st_uid, getuid());

    for (const std::string suffix : {"", "_Guard", "_Signal"})
        std::filesystem::remove("/dev/shm/" + other + m_name + suffix);
    std::filesystem::remove_all(folder);
}

TEST_F(SharedMemoryTest, ReaderStartedBeforeTheWriterConnectsWithoutBeingRebuilt)
{
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead);
    TestRecord record = TestRecord::of(5);
    EXPECT_EQ(reader.waitAndRead(record, nullptr, 10), WaitResult::NotOpen);
    EXPECT_FALSE(reader.read(record, nullptr, 10));
    EXPECT_EQ(record.value, 5u);

    PeerProcess writer = peer({"write", "7"});
    ASSERT_EQ(writer.wait(), 0);
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 5000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 7u);
    EXPECT_TRUE(record.consistent());
}

TEST_F(SharedMemoryTest, ReaderBlockedInAnotherProcessWakesOnAWrite)
{
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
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
    ASSERT_EQ(writer.wait(), 0);
    TestRecord record{};
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 5000), WaitResult::DataRead);
    EXPECT_EQ(record.value, 2u);
    EXPECT_EQ(reader.waitAndRead(record, nullptr, 20), WaitResult::TimedOut);
}

TEST_F(SharedMemoryTest, PeekCopiesTheRecordAndLeavesItsSignalToTheReader)
{
    SharedMemory<TestRecord> observer(m_name, Ostra::OpenRead);
    TestRecord record = TestRecord::of(8);
    EXPECT_FALSE(observer.peek(record, 10)); // nothing there yet
    EXPECT_EQ(record.value, 8u);

    SharedMemory<TestRecord> reader(m_name, Ostra::CreateOrOpen);
    PeerProcess writer = peer({"write", "4"});
    ASSERT_EQ(writer.wait(), 0);
    ASSERT_TRUE(observer.peek(record, 50));
    EXPECT_EQ(record.value, 4u);
    EXPECT_TRUE(record.consistent());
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
    auto waiting = std::async(std::launch::async, [&] {
        return reader.waitAndRead(record, &stop, Ostra::kInfiniteTimeout);
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    stop.set();
    EXPECT_EQ(waiting.get(), WaitResult::Stopped);
    EXPECT_EQ(record.value, 3u);
    // The stop was consumed: the next wait times out normally.
    EXPECT_EQ(reader.waitAndRead(record, &stop, 10), WaitResult::TimedOut);
}

TEST_F(SharedMemoryTest, GuardHeldByAnotherProcessTimesOutAndChangesNothing)
{
    SharedMemory<TestRecord> memory(m_name, Ostra::CreateOrOpen);
    ASSERT_TRUE(memory.write(TestRecord::of(1), 50));
    PeerProcess holder = peer({"hold"});
    ASSERT_EQ(holder.readLine(), "held");

    EXPECT_FALSE(memory.write(TestRecord::of(2), 50));
    TestRecord record{};
    EXPECT_FALSE(memory.read(record, nullptr, 50));
    // A stop that fires while the guard is busy ends the read too.
    Ostra::LocalEvent stop;
    stop.set();
    EXPECT_FALSE(memory.read(record, stop.handle(), Ostra::kInfiniteTimeout));

    holder.closeInput();
    ASSERT_EQ(holder.wait(), 0);
    ASSERT_TRUE(memory.read(record, nullptr, 50));
    EXPECT_EQ(record.value, 1u);
}

TEST_F(SharedMemoryTest, WaitingReaderHonoursAStopWhileAnotherProcessHoldsTheGuard)
{
    SharedMemory<TestRecord> memory(m_name, Ostra::CreateOrOpen);
    ASSERT_TRUE(memory.write(TestRecord::of(1), 50)); // signalled: the reader goes for the guard
    PeerProcess holder = peer({"hold"});
    ASSERT_EQ(holder.readLine(), "held");

    TestRecord record{};
    EXPECT_EQ(memory.waitAndRead(record, nullptr, 30), WaitResult::TimedOut);
    Ostra::LocalEvent stop;
    auto waiting = std::async(std::launch::async, [&] {
        return memory.waitAndRead(record, &stop, Ostra::kInfiniteTimeout);
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    stop.set();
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
    TestSupport::TemporaryLogHome home;
    home.setLevel("shm_test", 2);
    Ostra::createLog("shm_test");

    SharedMemory<TestRecord> memory(m_name, Ostra::CreateOrOpen);
    PeerProcess holder = peer({"hold"});
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_FALSE(memory.write(TestRecord::of(1), 50));
    holder.kill(SIGKILL);
    holder.wait();

    EXPECT_TRUE(memory.write(TestRecord::of(2), 50));
    EXPECT_TRUE(memory.write(TestRecord::of(3), 50)); // consistent again, not just once
    TestRecord record{};
    ASSERT_TRUE(memory.read(record, nullptr, 50));
    EXPECT_EQ(record.value, 3u);

    Ostra::destroyLog();
    const std::string log = home.contents(home.logPath("shm_test"));
    EXPECT_NE(log.find(" W: SharedMemory: guard /" + m_name +
                       "_Guard was held by a process that "
                       "died; recovered"),
              std::string::npos)
        << log;
}

TEST_F(SharedMemoryTest, MisuseIsRefusedRatherThanCrashing)
{
    EXPECT_THROW(Ostra::BaseSharedMemory(m_name, 7, 8), std::runtime_error);

    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead);
    EXPECT_FALSE(reader.write(TestRecord::of(1), 50)); // its view is read-only
    char tooLarge[sizeof(TestRecord) + 1] = {};
    EXPECT_FALSE(writer.write(tooLarge, sizeof tooLarge, 50));
    EXPECT_FALSE(writer.read(tooLarge, sizeof tooLarge, nullptr, 50));

    // A block of the same name but smaller than the record stays closed.
    Ostra::BaseSharedMemory small(m_name + "_small", Ostra::CreateOrOpen, 8);
    ASSERT_TRUE(small.ensureOpen());
    SharedMemory<TestRecord> larger(m_name + "_small", Ostra::OpenWrite);
    EXPECT_FALSE(larger.ensureOpen());
    TestRecord record{};
    EXPECT_EQ(larger.waitAndRead(record, nullptr, 10), WaitResult::NotOpen);
    Ostra::CoreSharedMemory::removeNamed(m_name + "_small");
}

TEST_F(SharedMemoryTest, BlockWithoutGuardOrSignalStillCarriesRecords)
{
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen, false, false);
    SharedMemory<TestRecord> reader(m_name, Ostra::OpenRead, false, false);
    EXPECT_EQ(reader.handle(), nullptr);
    ASSERT_TRUE(writer.write(TestRecord::of(8), 0));
    TestRecord record{};
    ASSERT_EQ(reader.waitAndRead(record, nullptr, 0), WaitResult::DataRead);
    EXPECT_EQ(record.value, 8u);
}

} // namespace
