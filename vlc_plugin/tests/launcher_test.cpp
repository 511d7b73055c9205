// Rivelle is started from the folder the machine's registry names, in that folder; without that
// value, or without the program there, the failure is reported.
#include "ostra/detached_process.h"
#include "ostra/registry.h"
#include "rivelle_launcher.h"
#include "started_report.h"
#include "temporary_folder.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

class RivelleLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::setEnvironment("ARVENKO_REGISTRY_DIR", m_folder.string());
        // The key is removed before each test, so a value left by an earlier run cannot change the
        // result.
        TestSupport::removeMachineKey(Ostra::RivelleInstallationKey);
    }
    void TearDown() override
    {
        TestSupport::removeMachineKey(Ostra::RivelleInstallationKey);
        TestSupport::unsetEnvironment("ARVENKO_REGISTRY_DIR");
    }
    void setInstallationPath(const std::string& path)
    {
        TestSupport::setMachineText(m_folder.string(), Ostra::RivelleInstallationKey,
                                    Ostra::RivelleInstallationPathValue, path);
    }

    // m_temporary is declared before m_folder, so it is constructed first and m_folder can read
    // its path.
    TestSupport::TemporaryFolder m_temporary{"vlc_plugin_launch"};
    const fs::path m_folder = m_temporary.path();
};

TEST_F(RivelleLauncherTest, StartsRivelleInItsFolder)
{
    const fs::path installation = m_folder / "Rivelle install";
    fs::create_directories(installation);
    // The probe at LAUNCH_PROBE_PATH writes its working folder into started.txt. This lets the
    // test see where the launcher started it.
    fs::copy_file(LAUNCH_PROBE_PATH, installation / Ostra::programFileName("Rivelle"));
    setInstallationPath(installation.string() + "/"); // the trailing separator is dropped

    ASSERT_EQ(launchRivelle(), 0);
    const auto report = TestSupport::waitForStartedReport(installation);
    ASSERT_FALSE(report.empty()) << "Rivelle did not start";
    // The two are compared as paths rather than strings, so differences in separator spelling do
    // not fail the test.
    EXPECT_EQ(fs::path(report[0]), installation);
}

TEST_F(RivelleLauncherTest, ReportsAMissingPath)
{
    // SetUp removed the key, so no path is set and the launcher reports -1.
    EXPECT_EQ(launchRivelle(), -1);
}

TEST_F(RivelleLauncherTest, ReportsAMissingProgram)
{
    setInstallationPath((m_folder / "nowhere").string());
    // The system code for a missing folder differs by platform: ENOENT on POSIX. The test
    // therefore only checks that it is neither success nor the missing-path value.
    EXPECT_NE(launchRivelle(), 0);
    EXPECT_NE(launchRivelle(), -1);
}
