#include "ostra/detached_process.h"

#include "ostra/wide_text.h"

#include <windows.h>

namespace Ostra {

std::string programFileName(const std::string& baseName)
{
    return baseName + ".exe";
}

int launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingDirectory)
{
    const std::wstring path = wideFromUtf8(program);
    const std::wstring folder = wideFromUtf8(workingDirectory);
    // CreateProcessW may write into the command line.
    std::wstring commandLine = commandLineArgument(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + commandLineArgument(argument);
    // A bare name is looked up in the search path only when no application name is given.
    const bool bareName = path.find_first_of(L"\\/") == std::wstring::npos;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // Its own process group, no console of the host's, no handles of the host's: the program
    // outlives the host and the host never waits for it.
    if (!CreateProcessW(bareName ? nullptr : path.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return int(GetLastError());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

} // namespace Ostra
