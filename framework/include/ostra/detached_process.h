#pragma once
// Starting a program detached from the calling process: in its own session (process group on
// Windows), never waited for. The caller keeps no child behind, so a host such as VLC or a
// program that is about to exit can start one safely.
#include <string>
#include <vector>

namespace Ostra {

// The file name of a program called baseName ("Rivelle" here, "Rivelle.exe" on Windows).
std::string programFileName(const std::string& baseName);

// Starts program with arguments in workingDirectory (empty: the caller's). A program named
// without a folder is looked up in the search path. 0 when the program was started, otherwise
// the system's error code (file missing, not executable, ...).
int launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingDirectory);

} // namespace Ostra
