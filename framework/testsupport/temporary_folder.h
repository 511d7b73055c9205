#pragma once
// A fresh folder of its own under the system's temporary folder for a test, named after the test
// program's process (so parallel programs never share one), removed again at its end.
#include "ostra/process_info.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport {

class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& prefix)
        : m_path(std::filesystem::temp_directory_path() /
                 (prefix + "_" + std::to_string(Ostra::currentProcessId())))
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored); // left by a program that was killed
        std::filesystem::create_directories(m_path);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace TestSupport
