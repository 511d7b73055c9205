/*
 * Gives each test a fresh folder under the temp directory, named after the process id and a
 * counter. It points the data-home variable and ARVENKO_REGISTRY_DIR at that folder, so log files
 * and registry level settings both land there. Destruction unsets both variables, removes every
 * key written through setLevel, and deletes the folder while ignoring errors. The variables are
 * process-wide, so they follow whichever instance set them last.
 */
#pragma once
// Points the log folder and the registry at a fresh temporary folder for one test.
#include "ostra/process_info.h"
#include "test_environment.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

class TemporaryLogHome
{
public:
    TemporaryLogHome()
        : m_dir(std::filesystem::temp_directory_path() /
                ("ostra_log_" + std::to_string(Ostra::currentProcessId()) + "_" +
                 std::to_string(s_counter++)))
    {
        std::filesystem::create_directories(m_dir);
        setEnvironment(dataHomeVariable(), m_dir.string());
        setEnvironment("ARVENKO_REGISTRY_DIR", m_dir.string());
    }
    ~TemporaryLogHome()
    {
        unsetEnvironment(dataHomeVariable());
        unsetEnvironment("ARVENKO_REGISTRY_DIR");
        for (const std::string& key : m_keys)
            removeUserKey(key);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void setLevel(const std::string& logName, int level)
    {
        const std::string key = "Software\\Arvenko\\" + logName;
        // Writes LogLevel as a DWORD under Software\Arvenko\<name> in the registry kept in this
        // folder, and records the key so the destructor removes it.
        setUserDWord(m_dir.string(), key, "LogLevel", static_cast<unsigned long>(level));
        m_keys.push_back(key);
    }
    std::filesystem::path logPath(const std::string& logName) const
    {
        // The path where LogFile writes a log of that name below the data home:
        // Arvenko/Logs/<name>.log.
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
    std::vector<std::string> m_keys;
};

} // namespace TestSupport
