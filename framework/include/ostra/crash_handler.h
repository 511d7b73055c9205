#pragma once
// Crash reports: on a fatal failure the process writes one report file, starts its program
// again with a restart argument (which shows the user where the report is) and exits with
// code 1. No Qt; the paths are prepared at installation so the failure path allocates nothing.
#include <string>

namespace Ostra {

// The digit at the end of a report's name tells what went wrong.
enum class CrashKind
{
    PureVirtualCall = 0, // also an unhandled C++ exception (std::terminate)
    FatalSignal = 1,     // invalid memory access, bus error, arithmetic fault, illegal instruction
    InvalidParameter = 2,
    Abort = 3,
    Interrupt = 4,
    Termination = 5,
};
constexpr int CrashKindCount = 6;

// folder + "/" + baseName + "_<kind>.dmp"
std::string crashReportPath(const std::string& folder, const std::string& baseName, CrashKind kind);

// Installs the handlers for the whole process (a second call replaces the settings). The
// reports folder is created when missing, at installation and again at the crash.
// An empty programPath writes the report without starting the program again.
bool installCrashHandlers(const std::string& reportsFolder, const std::string& baseName,
                          const std::string& programPath, const std::string& restartArgument);

// Gives the calling thread its own stack for the crash handlers, so that a stack overflow on it
// still ends in a report (the main thread has one from installCrashHandlers). Every thread the
// framework starts calls it first; it lasts as long as the thread.
void installThreadCrashStack();

} // namespace Ostra
