// Windows: Rivelle.exe is started from the folder in the machine's registry, in that folder.
#include "rivelle_launcher.h"

#include "ostra/process_info.h"
#include "ostra/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <windows.h>

namespace fs = std::filesystem;

class RivelleLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps concurrent test runs from sharing or deleting
        // each other's folders.
        m_folder = fs::temp_directory_path() /
                   ("vlc_plugin_launch_" + std::to_string(Ostra::currentProcessId()));
        fs::create_directories(m_folder);
        // The value is cleared first, so one left by an interrupted run cannot satisfy the
        // missing-path check.
        removeInstallationPath();
    }
    void TearDown() override
    {
        removeInstallationPath();
        fs::remove_all(m_folder);
    }
    static std::wstring key()
    {
        const std::string text = Ostra::RivelleInstallationKey;
        // Each char is widened to one wchar_t, which gives the right key only while the key text
        // is ASCII.
        return std::wstring(text.begin(), text.end());
    }
    static void removeInstallationPath()
    {
        // KEY_WOW64_64KEY addresses the 64-bit registry view whatever this test's bitness. The
        // result is ignored because the key is often absent.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key().c_str(), KEY_WOW64_64KEY, 0);
    }
    static void setInstallationPath(const fs::path& path)
    {
        HKEY handle = nullptr;
        // Writing under HKEY_LOCAL_MACHINE needs administrative rights; without them this
        // assertion stops the test.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key().c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        const std::wstring text = path.wstring();
        // REG_SZ takes its size in bytes including the terminating null. For example, a
        // 10-character path gives (10 + 1) * 2 = 22 bytes.
        RegSetValueExW(handle, L"InstallationPath", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }

    fs::path m_folder;
};

TEST_F(RivelleLauncherTest, StartsRivelleInItsFolder)
{
    const fs::path installation = m_folder / "Rivelle install";
    fs::create_directories(installation);
    fs::copy_file(LAUNCH_PROBE_PATH, installation / "Rivelle.exe");
    setInstallationPath(installation);

    ASSERT_EQ(launchRivelle(), 0);
    const fs::path report = installation / "started.txt";
    // The loop polls up to 500 times at 10 ms, about five seconds, because launchRivelle returns
    // before the probe has written its report.
    for (int i = 0; i < 500 && !fs::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(report);
    std::string folder;
    std::getline(in, folder);
    EXPECT_EQ(fs::path(folder), installation);
}

TEST_F(RivelleLauncherTest, ReportsAMissingPathOrProgram)
{
    EXPECT_EQ(launchRivelle(), -1); // no registry value
    setInstallationPath(m_folder / "nowhere");
    // Only failure is checked here, because the exact Windows error for a missing folder is not
    // pinned down.
    EXPECT_NE(launchRivelle(), 0);
    fs::create_directories(m_folder / "noexe");
    // A text file named Rivelle.exe exists but is no program, so Windows refuses it with
    // ERROR_BAD_EXE_FORMAT rather than a not-found code.
    std::ofstream(m_folder / "noexe" / "Rivelle.exe") << "not a program\n";
    setInstallationPath(m_folder / "noexe");
    EXPECT_EQ(launchRivelle(), ERROR_BAD_EXE_FORMAT);
}
