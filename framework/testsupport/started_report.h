#pragma once
// What launch_probe (framework/tests) notes when it is started: the folder it runs in, then its
// arguments, one a line.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// The lines of started.txt in folder once the probe has written it (empty after five seconds).
inline std::vector<std::string> waitForStartedReport(const std::filesystem::path& folder)
{
    const std::filesystem::path report = folder / "started.txt";
    for (int i = 0; i < 500 && !std::filesystem::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace TestSupport
