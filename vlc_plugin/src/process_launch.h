#pragma once
// The calling process's id, and starting a program detached from it: in its own session, with
// its own working directory, never waited for. The host process (VLC) keeps no child behind.
#include <cstdint>
#include <string>

std::uint32_t currentProcessId();

// The file name of a program called baseName ("Rivelle" here, "Rivelle.exe" on Windows).
std::string programFileName(const std::string& baseName);

// 0 when the program was started, otherwise the system's error code (file missing, not
// executable, ...).
int launchDetached(const std::string& program, const std::string& workingDirectory);
