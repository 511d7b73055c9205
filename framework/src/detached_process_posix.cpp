#include "ostra/detached_process.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Ostra {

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

// The file a program name stands for: a name with a folder as it is, a bare name the first
// executable of that name in PATH. Done before fork, where searching is not allowed.
std::string resolveProgram(const std::string& program)
{
    if (program.empty() || program.find('/') != std::string::npos)
        return program;
    const char* searchPath = std::getenv("PATH");
    const std::string folders = searchPath ? searchPath : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

} // namespace

std::string programFileName(const std::string& baseName)
{
    return baseName;
}

int launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingDirectory)
{
    const std::string file = resolveProgram(program);
    if (file.empty())
        return ENOENT;
    // Everything the children need is prepared before fork: after it only async-signal-safe
    // calls are allowed (the host may run many threads).
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const char* path = file.c_str();
    const char* folder = workingDirectory.empty() ? nullptr : workingDirectory.c_str();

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
            if (folder && chdir(folder) != 0) {
                reportError(errorPipe[1], errno);
                _exit(127);
            }
            execve(path, argv.data(), environ);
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

} // namespace Ostra
