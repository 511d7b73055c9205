// Windows: a file that is no program is refused with the system's reason.
#include "ostra/detached_process.h"
#include "ostra/process_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <windows.h>

namespace fs = std::filesystem;

TEST(DetachedProcessWindowsTest, RefusesAFileThatIsNoProgram)
{
    // Naming the folder after the process id keeps test runs side by side apart.
    const fs::path folder = fs::temp_directory_path() /
                            ("detached_process_" + std::to_string(Ostra::currentProcessId()));
    fs::create_directories(folder);
    // A text file with an .exe name is refused by the system. launchDetached returns the Windows
    // error code itself, here ERROR_BAD_EXE_FORMAT.
    std::ofstream(folder / "Rivelle.exe") << "not a program\n";
    EXPECT_EQ(Ostra::launchDetached((folder / "Rivelle.exe").string(), {}, folder.string()),
              ERROR_BAD_EXE_FORMAT);
    fs::remove_all(folder);
}
