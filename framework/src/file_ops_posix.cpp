#include "ostra/file_ops.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostra {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string systemReason(int error)
{
    return std::strerror(error);
}

} // namespace

std::int64_t openFileSize(std::FILE* file)
{
    struct stat info
    {
    };
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool fileSizeAndTime(const std::string& path, std::uint64_t& sizeBytes, std::int64_t& modifiedMs)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0)
        return false;
    sizeBytes = static_cast<std::uint64_t>(info.st_size);
    modifiedMs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return true;
}

bool syncFileToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool copyFileNoOverwrite(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info
    {
    };
    if (fstat(in, &info) != 0) {
        close(in);
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        // In-kernel copy where the file system can; plain read/write where it cannot.
        const ssize_t copied = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied == 0)
            break;
        if (copied > 0)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            ok = false;
            break;
        }
        char buffer[1 << 16];
        ssize_t got = 0;
        while (ok && (got = read(in, buffer, sizeof buffer)) > 0)
            ok = write(out, buffer, static_cast<std::size_t>(got)) == got;
        ok = ok && got == 0;
        break;
    }
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok)
        unlink(to.c_str());
    return ok;
}

bool linkFileNoOverwrite(const std::string& from, const std::string& to)
{
    return link(from.c_str(), to.c_str()) == 0;
}

void adviseLargeBuffer(void* buffer, std::size_t bytes)
{
    // Only whole huge pages inside the buffer can be backed by them.
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(buffer) + HugePage - 1) & ~(HugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(HugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool replaceFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The new directory entry must reach the disk too, or a power cut can bring back the old one
    // (or none).
    const int fd = open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return true;
}

std::string linkTarget(const std::string& path)
{
    std::string current = path;
    // As many hops as the system itself follows before it gives up with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0)
            return current;
        const std::string next(target, static_cast<std::size_t>(length));
        current = next[0] == '/' ? next : folderOf(current) + '/' + next;
    }
    return current;
}

std::FILE* openRegularFile(const std::string& path, std::string& error)
{
    // Non-blocking, or the open itself waits for a writer on a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemReason(errno);
        return nullptr;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        error = systemReason(errno);
        close(fd);
    }
    return file;
}

bool saveFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                    std::string& error)
{
    const std::string target = linkTarget(path);
    const std::string temporary = target + ".tmp";
    struct stat info
    {
    };
    const bool exists = stat(target.c_str(), &info) == 0;
    // A FIFO, a device or a folder is no file a save may put a regular file in place of.
    if (exists && !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // A new file gets the usual permissions (umask applied); an existing one keeps its own, as
    // a file that may hold a password must not become readable to others.
    const mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    // Whatever holds the temporary name is left over from an interrupted save (or planted): it
    // goes, a link without its target being touched.
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        error = systemReason(errno);
        return false;
    }
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        error = systemReason(errno);
        return false;
    }
    if (exists)
        fchmod(fd, mode);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        error = systemReason(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    errno = 0;
    bool ok = write(file) && !std::ferror(file) && syncFileToDisk(file);
    int reason = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    // Only a file that is completely on disk replaces the old one, in one step.
    if (ok && !replaceFile(temporary, target)) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        error = reason != 0 ? systemReason(reason) : "write failed";
        unlink(temporary.c_str());
    }
    return ok;
}

} // namespace Ostra
