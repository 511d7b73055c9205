// What only the Linux backend has: objects that are files in /dev/shm, their modes and the
// per-user namespace prefix (docs/shared-memory.md). Windows keeps the objects in the logon
// session's namespace by itself and guards them with a security descriptor.
#include "ostra/shared_memory.h"

#include "shared_memory_fixture.h"

#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Ostra::SharedMemory;
using TestSupport::PeerProcess;

mode_t modeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string objectPath(const std::string& prefix, const std::string& name)
{
    return "/dev/shm/" + prefix + name;
}

const std::vector<std::string> kSuffixes{"", "_Guard", "_Signal"};

// A namespace of the test's own that still belongs to this user ("u<uid>." first), so that the
// real position block name can be used without meeting a running Rivelle's.
class SharedMemoryAccessTest : public SharedMemoryTest
{
protected:
    void TearDown() override
    {
        for (const std::string& name : {m_name, std::string(Ostra::kBlockReadableByOthers)})
            for (const std::string& suffix : kSuffixes)
                std::filesystem::remove(objectPath(m_namespace, name + suffix));
        std::filesystem::remove_all(m_folder);
        SharedMemoryTest::TearDown();
    }

    std::string variable(const char* name, const std::string& value) const
    {
        return std::string(name) + "=" + value;
    }

    // shm_peer in the test's namespace, as this user, with extra environment settings.
    PeerProcess peerIn(const std::vector<std::string>& settings,
                       const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{variable(Ostra::kSharedMemoryNamespaceVariable, m_namespace)};
        all.insert(all.end(), settings.begin(), settings.end());
        all.push_back(SHM_PEER_PATH);
        all.insert(all.end(), arguments.begin(), arguments.end());
        return PeerProcess("/usr/bin/env", all);
    }

    // shm_peer as VLC's user (a real second user), started the way the tests start VLC. Its
    // folder may not be open to that user: it runs a copy.
    PeerProcess asOtherUser(const std::vector<std::string>& settings,
                            const std::vector<std::string>& arguments)
    {
        const std::filesystem::path copy = m_folder / "shm_peer";
        if (!std::filesystem::exists(copy)) {
            std::filesystem::create_directories(m_folder);
            std::filesystem::copy_file(SHM_PEER_PATH, copy);
            std::filesystem::permissions(m_folder, std::filesystem::perms::all &
                                                       ~std::filesystem::perms::others_write &
                                                       ~std::filesystem::perms::group_write);
        }
        std::vector<std::string> all{"env"};
        all.insert(all.end(), settings.begin(), settings.end());
        all.push_back(copy.string());
        all.insert(all.end(), arguments.begin(), arguments.end());
        return PeerProcess(VLC_RUNNER, all);
    }

    const std::string m_namespace = "u" + std::to_string(geteuid()) + "." + m_name + ".";
    const std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() / (m_name + "_peer");
};

// Playback records move the seat: their block, guard and signal are the owner's alone, whatever
// the umask. The position block is for a platform manager of any user to read, and such a
// reader writes to the guard and the signal. A shared group gets the owner's access, nobody else
// more.
TEST_F(SharedMemoryAccessTest, ObjectsGetTheLeastModeTheirUsersNeed)
{
    const mode_t previous = umask(0);
    SharedMemory<TestRecord> writer(m_name, Ostra::CreateOrOpen);
    const bool opened = writer.ensureOpen();
    umask(previous);
    ASSERT_TRUE(opened);
    for (const std::string& suffix : kSuffixes)
        EXPECT_EQ(modeOf(objectPath(Ostra::sharedMemoryNamespace(), m_name + suffix)), 0600u)
            << suffix;

    const struct group* shared = getgrnam("nogroup");
    ASSERT_NE(shared, nullptr);
    const std::string position = Ostra::kBlockReadableByOthers;
    const std::string group = variable(Ostra::kSharedMemoryGroupVariable, "nogroup");
    const struct
    {
        std::vector<std::string> settings;
        std::string name;
        mode_t block;
        mode_t guardAndSignal;
        gid_t owningGroup;
    } cases[] = {
        {{}, position, 0644, 0666, getegid()},
        {{group}, m_name, 0660, 0660, shared->gr_gid},
        {{group}, position, 0664, 0666, shared->gr_gid},
    };
    for (const auto& c : cases) {
        PeerProcess writerPeer = peerIn(c.settings, {"write", c.name, "5"});
        ASSERT_EQ(writerPeer.wait(), 0) << c.name;
        for (const std::string& suffix : kSuffixes) {
            const std::string path = objectPath(m_namespace, c.name + suffix);
            EXPECT_EQ(modeOf(path), suffix.empty() ? c.block : c.guardAndSignal) << path;
            struct stat info;
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_gid, c.owningGroup) << path;
        }
        for (const std::string& suffix : kSuffixes)
            std::filesystem::remove(objectPath(m_namespace, c.name + suffix));
    }
}

// An older build left every object open to everyone: its owner narrows it; another user's is
// refused (its owner could write records this process would follow), unless it belongs to the
// shared group and is no wider than that group's mode.
TEST_F(SharedMemoryAccessTest, WideOrForeignObjectsAreNarrowedOrRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to leave objects of another user";
    const struct passwd* stranger = getpwnam("nobody");
    const struct group* shared = getgrnam("nogroup");
    ASSERT_TRUE(stranger && shared);
    const std::string group = variable(Ostra::kSharedMemoryGroupVariable, "nogroup");
    const struct
    {
        std::vector<std::string> settings;
        uid_t owner;
        gid_t owningGroup;
        mode_t mode;
        int exitCode; // of a writer: 0 used, 1 refused
        mode_t modeAfter;
    } cases[] = {
        {{}, geteuid(), getegid(), 0666, 0, 0600},
        {{}, stranger->pw_uid, getegid(), 0666, 1, 0666},
        {{}, stranger->pw_uid, getegid(), 0600, 1, 0600},
        {{group}, stranger->pw_uid, shared->gr_gid, 0660, 0, 0660},
        {{group}, stranger->pw_uid, shared->gr_gid, 0666, 1, 0666},
    };
    const std::string path = objectPath(m_namespace, m_name);
    for (const auto& c : cases) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, sizeof(TestRecord)), 0);
        ASSERT_EQ(fchown(fd, c.owner, c.owningGroup), 0);
        ASSERT_EQ(fchmod(fd, c.mode), 0);
        close(fd);
        PeerProcess writer = peerIn(c.settings, {"write", m_name, "5"});
        EXPECT_EQ(writer.wait(), c.exitCode) << std::oct << c.mode << " of " << c.owner;
        EXPECT_EQ(modeOf(path), c.modeAfter) << std::oct << c.mode << " of " << c.owner;
        for (const std::string& suffix : kSuffixes)
            std::filesystem::remove(objectPath(m_namespace, m_name + suffix));
    }
}

// A second user of the machine (VLC's, joined to this user's namespace) can neither write a
// playback record nor a position record, with the framework or without it, and still reads the
// positions as a platform manager does.
TEST_F(SharedMemoryAccessTest, AnotherUserReadsPositionsAndWritesNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the peer as a second user";
    const std::string position = Ostra::kBlockReadableByOthers;
    for (const auto& [name, value] : {std::pair{m_name, "5"}, std::pair{position, "6"}}) {
        PeerProcess writer = peerIn({}, {"write", name, value});
        ASSERT_EQ(writer.wait(), 0);
    }
    const std::string inOurs = variable(Ostra::kSharedMemoryNamespaceVariable, m_namespace);
    const struct
    {
        std::vector<std::string> arguments;
        std::string seen; // its output, or its exit code
    } cases[] = {
        {{"poke", m_name}, "denied"},       {{"poke", position}, "denied"},
        {{"write", m_name, "7"}, "exit 1"}, {{"write", position, "8"}, "exit 1"},
        {{"read", m_name, "100"}, "4 0"},   {{"read", position, "1000"}, "1 6"},
    };
    for (const auto& c : cases) {
        PeerProcess other = asOtherUser({inOurs}, c.arguments);
        const std::string line = other.readLine(2000);
        const int exitCode = other.wait();
        EXPECT_EQ(line.empty() ? "exit " + std::to_string(exitCode) : line, c.seen)
            << c.arguments[0] << " " << c.arguments[1];
    }
    // The playback record is untouched and still waits for its reader.
    PeerProcess reader = peerIn({}, {"read", m_name, "100"});
    EXPECT_EQ(reader.readLine(), "1 5");
    EXPECT_EQ(reader.wait(), 0);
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

TEST_F(SharedMemoryAccessTest, AnotherUsersPlayerDoesNotReachThisUsersBlocks)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the peer as a second user";
    // The peer runs as VLC's user, started the way the tests start VLC but told to keep to its
    // own namespace.
    const auto asOtherUser = [&](const std::vector<std::string>& arguments) {
        return SharedMemoryAccessTest::asOtherUser({"-u", Ostra::kSharedMemoryNamespaceVariable},
                                                   arguments);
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

    for (const std::string& suffix : kSuffixes)
        std::filesystem::remove("/dev/shm/" + other + m_name + suffix);
}

} // namespace
