#pragma once
// Points the log folder and the registry at a fresh temporary folder for one test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace TestSupport {

class TemporaryLogHome
{
public:
    TemporaryLogHome()
        : m_dir(std::filesystem::temp_directory_path() /
                ("ostra_log_" + std::to_string(getpid()) + "_" + std::to_string(s_counter++)))
    {
        std::filesystem::create_directories(m_dir);
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
        setenv("ARVENKO_REGISTRY_DIR", m_dir.c_str(), 1);
    }
    ~TemporaryLogHome()
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("ARVENKO_REGISTRY_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void setLevel(const std::string& logName, int level) const
    {
        std::ofstream(m_dir / "registry.ini", std::ios::app)
            << "[Software\\Arvenko\\" << logName << "]\nLogLevel=dword:" << level << "\n";
    }
    std::filesystem::path logPath(const std::string& logName) const
    {
        return m_dir / "Arvenko" / "Logs" / (logName + ".log");
    }
    static std::string contents(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static inline int s_counter = 0;
    std::filesystem::path m_dir;
};

} // namespace TestSupport
