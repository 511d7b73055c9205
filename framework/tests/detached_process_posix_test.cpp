// Linux: the program runs in its own session with its parent gone (a double fork), a bare name
// is found in PATH, and the system's reasons for a failed start come back as errno values.
#include "ostra/detached_process.h"
#include "started_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

// Each test gets a fresh folder made by mkdtemp under /tmp, and the folder is removed with all its
// contents afterwards.
class DetachedProcessPosixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/detached_process_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Writes a shell script and sets its permissions exactly. owner_all makes it runnable; owner
    // read and write alone leave it not executable, which the EACCES case needs.
    void writeScript(const fs::path& path, const std::string& body, fs::perms permissions)
    {
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, permissions);
    }

    fs::path m_folder;
};

// The script cuts /proc/PID/stat after the ") " that closes the command name, so $1 is the state,
// $2 the parent id and $4 the session id. It writes its folder, parent and session as three lines
// to started.tmp, then renames the file so the reader never sees a half-written report.
TEST_F(DetachedProcessPosixTest, RunsInItsOwnSessionWithoutTheCallerAsParent)
{
    // Reports its parent and its session where it runs, then exits.
    writeScript(m_folder / "program",
                "set -- $(cat /proc/$$/stat | sed 's/^.*) //')\n"
                "{ pwd; echo \"$2\"; echo \"$4\"; } > started.tmp && mv started.tmp started.txt\n",
                fs::perms::owner_all);

    ASSERT_EQ(Ostra::launchDetached((m_folder / "program").string(), {}, m_folder.string()), 0);
    const auto report = TestSupport::waitForStartedReport(m_folder);
    ASSERT_EQ(report.size(), 3u) << "the program did not start";
    // After the double fork, the program's parent is some process other than this test.
    EXPECT_NE(std::stol(report[1]), static_cast<long>(getpid()))
        << "the host must not be its parent";
    // A session id different from the test's shows the program called setsid, or an equivalent, in
    // the child.
    EXPECT_NE(std::stol(report[2]), static_cast<long>(getsid(0))) << "it needs its own session";
}

TEST_F(DetachedProcessPosixTest, FindsABareNameInThePath)
{
    fs::create_directories(m_folder / "bin");
    writeScript(m_folder / "bin" / "arvenko-probe",
                "echo \"$1\" > started.tmp && mv started.tmp started.txt\n", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // PATH is process-wide, so it is saved and restored around the two calls. An unset PATH is
    // restored as empty.
    const std::string saved = oldPath ? oldPath : "";
    // The missing "/nonexistent" entry comes first, so the search must skip it and go on to the
    // next entry.
    setenv("PATH", ("/nonexistent:" + (m_folder / "bin").string() + ":" + saved).c_str(), 1);
    const int started = Ostra::launchDetached("arvenko-probe", {"found"}, m_folder.string());
    const int missing = Ostra::launchDetached("arvenko-no-such-probe", {}, m_folder.string());
    setenv("PATH", saved.c_str(), 1);

    ASSERT_EQ(started, 0);
    EXPECT_EQ(TestSupport::waitForStartedReport(m_folder), std::vector<std::string>{"found"});
    // A name found in no PATH entry is reported as ENOENT.
    EXPECT_EQ(missing, ENOENT);
}

TEST_F(DetachedProcessPosixTest, ReportsTheSystemsReason)
{
    writeScript(m_folder / "not executable", "", fs::perms::owner_read | fs::perms::owner_write);
    writeScript(m_folder / "program", "", fs::perms::owner_all);
    // The cases: a program in a missing folder gives ENOENT, a file without execute permission
    // gives EACCES, and a missing working folder also gives ENOENT. Each failure comes back as the
    // errno value.
    const struct
    {
        fs::path program;
        fs::path folder;
        int error;
    } cases[] = {
        {m_folder / "nowhere" / "program", m_folder, ENOENT},
        {m_folder / "not executable", m_folder, EACCES},
        {m_folder / "program", m_folder / "no folder", ENOENT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ostra::launchDetached(c.program.string(), {}, c.folder.string()), c.error)
            << c.program << " in " << c.folder;
}
