// Windows: handles opened by CreateFileW and handed to the C runtime, renames by MoveFileExW and
// ReplaceFileW (which keeps the replaced file's security and attributes).
#include "ostra/file_ops.h"

#include "ostra/wide_text.h"

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace Ostra {

namespace {

std::string lastErrorText()
{
    return windowsErrorText(GetLastError());
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Hands an open handle to the C runtime as a stream; the handle is closed on failure.
std::FILE* streamFromHandle(HANDLE handle, int flags, const char* mode)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (!file)
        _close(fd);
    return file;
}

} // namespace

std::int64_t openFileSize(std::FILE* file)
{
    return _filelengthi64(_fileno(file));
}

bool fileSizeAndTime(const std::string& path, std::uint64_t& sizeBytes, std::int64_t& modifiedMs)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &info))
        return false;
    sizeBytes = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // FILETIME counts 100 ns steps since 1601.
    const std::uint64_t ticks = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    constexpr std::int64_t From1601To1970Ms = 11644473600000ll;
    modifiedMs = static_cast<std::int64_t>(ticks / 10000) - From1601To1970Ms;
    return true;
}

bool syncFileToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool copyFileNoOverwrite(const std::string& from, const std::string& to)
{
    return CopyFileW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(), TRUE) != 0;
}

bool linkFileNoOverwrite(const std::string& from, const std::string& to)
{
    return CreateHardLinkW(wideFromUtf8(to).c_str(), wideFromUtf8(from).c_str(), nullptr) != 0;
}

void adviseLargeBuffer(void*, std::size_t)
{
    // Large pages need a privilege ordinary users lack: nothing to advise.
}

bool replaceFile(const std::string& from, const std::string& to)
{
    return MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string linkTarget(const std::string& path)
{
    // Links are rare here and a dangling one cannot be resolved by the system: the path itself.
    return path;
}

std::FILE* openRegularFile(const std::string& path, std::string& error)
{
    const std::wstring wide = wideFromUtf8(path);
    if (isFolder(wide)) {
        error = "not a regular file";
        return nullptr;
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastErrorText();
        return nullptr;
    }
    // A pipe or a device is no file to read a document from.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        error = "not a regular file";
        return nullptr;
    }
    std::FILE* file = streamFromHandle(handle, _O_RDONLY, "rb");
    if (!file)
        error = "cannot open " + path;
    return file;
}

bool saveFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                    std::string& error)
{
    const std::string target = linkTarget(path);
    const std::wstring wideTarget = wideFromUtf8(target);
    const std::wstring temporary = wideFromUtf8(target + ".tmp");
    if (isFolder(wideTarget)) {
        error = "not a regular file";
        return false;
    }
    const bool exists = GetFileAttributesW(wideTarget.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Whatever holds the temporary name is left over from an interrupted save: it goes.
    if (!DeleteFileW(temporary.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = lastErrorText();
        return false;
    }
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastErrorText();
        return false;
    }
    std::FILE* file = streamFromHandle(handle, _O_WRONLY, "wb");
    if (!file) {
        error = "cannot write " + target + ".tmp";
        DeleteFileW(temporary.c_str());
        return false;
    }
    bool ok = write(file) && !std::ferror(file) && syncFileToDisk(file);
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        error = "write failed";
        DeleteFileW(temporary.c_str());
        return false;
    }
    // Only a file that is completely on disk replaces the old one, in one step; the old one's
    // security and attributes stay.
    const bool replaced =
        exists ? ReplaceFileW(wideTarget.c_str(), temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
               : MoveFileExW(temporary.c_str(), wideTarget.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced) {
        error = lastErrorText();
        DeleteFileW(temporary.c_str());
    }
    return replaced;
}

} // namespace Ostra
