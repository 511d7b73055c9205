#include "ostra/module_file.h"

#include "ostra/wide_text.h"

#include <algorithm>

#include <windows.h>

namespace Ostra {

namespace {

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

ModuleFile::Status ModuleFile::openRegular(std::int64_t& sizeBytes)
{
    const std::wstring path = wideFromUtf8(m_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Status::NotRegular;
    // Shared for reading only: while this handle is open nobody can write, rename or replace
    // the file, so loading it by its path loads these very bytes.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_systemError = int(GetLastError());
        return m_systemError == ERROR_FILE_NOT_FOUND || m_systemError == ERROR_PATH_NOT_FOUND
                   ? Status::Missing
                   : Status::Failed;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return Status::NotRegular;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        m_systemError = int(GetLastError());
        return Status::Failed;
    }
    sizeBytes = size.QuadPart;
    return Status::Ok;
}

std::int64_t ModuleFile::readAt(std::uint8_t* into, std::size_t bytes, std::size_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    DWORD n = 0;
    if (!ReadFile(handleOf(m_handle), into, DWORD(std::min<std::size_t>(bytes, 1u << 30)), &n,
                  &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        m_systemError = int(GetLastError());
        return -1;
    }
    return n;
}

void ModuleFile::close()
{
    if (m_handle != InvalidHandle)
        CloseHandle(handleOf(m_handle));
    m_handle = InvalidHandle;
}

std::string ModuleFile::loadPath() const
{
    // The open handle keeps the file from being replaced: its path names these bytes.
    return isOpen() ? m_path : std::string();
}

} // namespace Ostra
