/*
 * POSIX versions of the file operations: size through fstat, durable writes through fflush then
 * fsync, and a rename followed by a sync of the target's directory. Copying and hard-linking fail
 * rather than replace an existing target, and large buffers can be advised toward huge pages.
 */
#include "sdk/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SDK {

std::int64_t openFileSize(std::FILE* file)
{
    struct stat info
    {
    };
    if (fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool syncFileToDisk(std::FILE* file)
{
    // fflush first hands the stdio buffer to the kernel, which fsync alone would not see; fsync is
    // skipped when the flush fails.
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
    // O_EXCL makes this fail when to already exists, so nothing is overwritten; the new file takes
    // the source's permission bits.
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
        // These errors mean no in-kernel copy here; the fallback reads on from the offset
        // copy_file_range has already advanced.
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
    // close can report deferred write errors; on any failure the partial target is unlinked.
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
    // With 2 MiB pages, a buffer at 0x100000 of 0x500000 bytes gives begin 0x200000 and end
    // 0x600000, so two pages are advised.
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
    const std::size_t slash = to.find_last_of('/');
    // "a/b" syncs "a", "/b" syncs "/", and a bare name syncs the current directory.
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return true;
}

} // namespace SDK
