// What only the Linux backend has: objects that are files in /dev/shm, their modes and the
// per-user namespace prefix (docs/shared-memory.md). Windows keeps the objects in the logon
// session's namespace by itself and guards them with a security descriptor.
#include "ostra/shared_memory.h"

#include "shared_memory_fixture.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Ostra::SharedMemory;
using TestSupport::PeerProcess;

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

} // namespace
