#include "process_launch.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Writes all of the error code into the pipe; used between fork and exec, so only system calls.
void reportError(int pipeFd, int error)
{
    const char* bytes = reinterpret_cast<const char*>(&error);
    std::size_t done = 0;
    while (done < sizeof error) {
        const ssize_t written = write(pipeFd, bytes + done, sizeof error - done);
        if (written <= 0 && errno != EINTR)
            return;
        if (written > 0)
            done += static_cast<std::size_t>(written);
    }
}

} // namespace

std::uint32_t currentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

std::string programFileName(const std::string& baseName)
{
    return baseName;
}

int launchDetached(const std::string& program, const std::string& workingDirectory)
{
    // Everything the children need is prepared before fork: after it only async-signal-safe
    // calls are allowed (VLC runs many threads).
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    const char* path = program.c_str();
    const char* folder = workingDirectory.c_str();

    // The exec error travels back through a pipe that closes by itself on a successful exec.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return errno;

    // Fork twice: the middle child exits at once, so the program is adopted by init and the
    // host never has to reap it.
    const pid_t middle = fork();
    if (middle < 0) {
        const int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        return error;
    }
    if (middle == 0) {
        close(errorPipe[0]);
        if (setsid() < 0) {
            reportError(errorPipe[1], errno);
            _exit(1);
        }
        const pid_t child = fork();
        if (child < 0) {
            reportError(errorPipe[1], errno);
            _exit(1);
        }
        if (child == 0) {
            if (chdir(folder) != 0) {
                reportError(errorPipe[1], errno);
                _exit(127);
            }
            execve(path, arguments, environ);
            reportError(errorPipe[1], errno);
            _exit(127);
        }
        _exit(0);
    }

    close(errorPipe[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t received = 0;
    do {
        received = read(errorPipe[0], &error, sizeof error);
    } while (received < 0 && errno == EINTR);
    close(errorPipe[0]);
    return received == static_cast<ssize_t>(sizeof error) ? error : 0;
}
