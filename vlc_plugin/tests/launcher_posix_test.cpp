// Linux: Rivelle is started in its own session, its parent gone (a double fork), and the system's
// reasons for a failed start come back as errno values.
#include "rivelle_launcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

class RivelleLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the six trailing X's in place with a unique suffix, so the pattern must
        // be a writable array that ends in exactly those characters.
        char pattern[] = "/tmp/vlc_plugin_launch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // The last argument, 1, overwrites any value the variable already has, so a value
        // inherited from the shell cannot point the launcher elsewhere.
        setenv("ARVENKO_REGISTRY_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ARVENKO_REGISTRY_DIR");
        // The variable is unset first, so a removed folder is never left named in the environment.
        fs::remove_all(m_folder);
    }
    void setInstallationPath(const std::string& path)
    {
        // The stream truncates the file, so each call replaces the whole INI and only the last
        // path set counts.
        std::ofstream(m_folder / "registry.ini")
            << "[SOFTWARE\\Arvenko\\Rivelle]\nInstallationPath=" << path << "\n";
    }

    fs::path m_folder;
};

TEST_F(RivelleLauncherTest, StartsRivelleDetachedInItsFolder)
{
    const fs::path installation = m_folder / "Rivelle install";
    fs::create_directories(installation);
    {
        // Reports where it runs, its parent and its session, then exits.
        std::ofstream script(installation / "Rivelle");
        // After sed strips everything up to the ")" that ends the command name, $1 is the state,
        // $2 the parent id, $3 the process group and $4 the session. The report is written to
        // started.tmp and then renamed, so the poll below never reads a half-written file.
        script
            << "#!/bin/sh\nset -- $(cat /proc/$$/stat | sed 's/^.*) //')\n"
               "{ pwd; echo \"$2\"; echo \"$4\"; } > started.tmp && mv started.tmp started.txt\n";
    }
    // Without the execute bit the start would fail with EACCES, as the second test shows.
    fs::permissions(installation / "Rivelle", fs::perms::owner_all);
    setInstallationPath(installation.string() + "/");

    ASSERT_EQ(launchRivelle(), 0);
    const fs::path report = installation / "started.txt";
    // The launch returns before the detached child has run, so the test polls up to 200 times at
    // 10 ms, about two seconds.
    for (int i = 0; i < 200 && !fs::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(report);
    std::string folder, parent, session;
    std::getline(in, folder);
    std::getline(in, parent);
    std::getline(in, session);
    EXPECT_EQ(folder, installation.string());
    EXPECT_NE(std::stol(parent), static_cast<long>(getpid())) << "the host must not be its parent";
    EXPECT_NE(std::stol(session), static_cast<long>(getsid(0))) << "it needs its own session";
}

TEST_F(RivelleLauncherTest, ReportsAMissingPathOrProgram)
{
    // The missing value gives -1, which no errno value can be, so callers can tell it from a
    // system failure.
    EXPECT_EQ(launchRivelle(), -1); // no registry value
    setInstallationPath((m_folder / "nowhere").string());
    EXPECT_EQ(launchRivelle(), ENOENT);
    fs::create_directories(m_folder / "noexec");
    // The file is created without execute permission, so starting it fails with EACCES rather than
    // ENOENT.
    std::ofstream(m_folder / "noexec" / "Rivelle") << "#!/bin/sh\n";
    setInstallationPath((m_folder / "noexec").string());
    EXPECT_EQ(launchRivelle(), EACCES);
}
