#include "process_launch.h"

#include "ostra/process_info.h"
#include "ostra/wide_text.h"

#include <windows.h>

std::uint32_t currentProcessId()
{
    return Ostra::currentProcessId();
}

std::string programFileName(const std::string& baseName)
{
    return baseName + ".exe";
}

int launchDetached(const std::string& program, const std::string& workingDirectory)
{
    const std::wstring path = Ostra::wideFromUtf8(program);
    const std::wstring folder = Ostra::wideFromUtf8(workingDirectory);
    std::wstring commandLine = L"\"" + path + L"\""; // CreateProcessW may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // Its own process group, no console of the host's, no handles of the host's: the program
    // outlives VLC and VLC never waits for it.
    if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return int(GetLastError());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
