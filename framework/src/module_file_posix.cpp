#include "ostra/module_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostra {

ModuleFile::Status ModuleFile::openRegular(std::int64_t& sizeBytes)
{
    // A FIFO would block the open itself until a writer came, so the open never waits and
    // anything but a regular file is refused.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_systemError = errno;
        return m_systemError == ENOENT ? Status::Missing : Status::Failed;
    }
    m_handle = fd;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        m_systemError = errno;
        return Status::Failed;
    }
    if (!S_ISREG(info.st_mode))
        return Status::NotRegular;
    sizeBytes = static_cast<std::int64_t>(info.st_size);
    return Status::Ok;
}

std::int64_t ModuleFile::readAt(std::uint8_t* into, std::size_t bytes, std::size_t offset)
{
    for (;;) {
        const ssize_t n =
            ::pread(static_cast<int>(m_handle), into, bytes, static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            m_systemError = errno;
            return -1;
        }
    }
}

void ModuleFile::close()
{
    if (m_handle != InvalidHandle)
        ::close(static_cast<int>(m_handle));
    m_handle = InvalidHandle;
}

std::string ModuleFile::loadPath() const
{
    // The loader opens the file this process already holds open.
    return isOpen() ? "/proc/self/fd/" + std::to_string(m_handle) : std::string();
}

} // namespace Ostra
