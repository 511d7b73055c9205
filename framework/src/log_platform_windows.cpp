#include "log_platform.h"

#include "ostra/wide_text.h"

#include <cstdlib>

#include <share.h>
#include <windows.h>

#include <shlobj.h>

namespace __Ostra_Private {
namespace {

// The variable (if any) when it holds a path (as %LOCALAPPDATA% and %PROGRAMDATA% do), else the
// known folder: tests and relocated profiles point a program elsewhere through the environment.
std::string folderOf(const wchar_t* variable, const KNOWNFOLDERID& known)
{
    if (const wchar_t* value = variable ? _wgetenv(variable) : nullptr; value && *value)
        return Ostra::utf8FromWide(value);
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(known, KF_FLAG_CREATE, nullptr, &path)))
        folder = Ostra::utf8FromWide(path);
    CoTaskMemFree(path);
    if (folder.empty()) {
        wchar_t temporary[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
        folder = Ostra::utf8FromWide(std::wstring(temporary, length));
    }
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

LocalTime localTimeNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

unsigned long processId()
{
    return GetCurrentProcessId();
}

std::string knownFolder(Ostra::LogFolder folder)
{
    switch (folder) {
    case Ostra::LogFolder::CommonAppData:
        return folderOf(L"PROGRAMDATA", FOLDERID_ProgramData);
    case Ostra::LogFolder::Documents:
        return folderOf(nullptr, FOLDERID_Documents);
    case Ostra::LogFolder::LocalAppData:
        break;
    }
    return folderOf(L"LOCALAPPDATA", FOLDERID_LocalAppData);
}

std::FILE* openShared(const std::string& path, bool truncate)
{
    // No sharing restrictions: other processes may read and write the file while it is open.
    // Binary, so the lines end in a line feed as on every platform; not inherited ("N").
    return _wfsopen(Ostra::wideFromUtf8(path).c_str(), truncate ? L"wbN" : L"abN", _SH_DENYNO);
}

} // namespace __Ostra_Private
