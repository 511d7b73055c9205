/*
 * Starts the peer with posix_spawn, with its stdin and stdout wired to two pipes. The parent keeps
 * m_input to write to the peer and m_output to read from it. readLine and readAll share m_buffer,
 * so bytes read past a line feed stay there for the next call. wait() reaps the process once and
 * sets m_reaped, and after that kill and the destructor leave the pid alone.
 */
#include "peer_process.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    int toChild[2];
    int fromChild[2];
    // With O_CLOEXEC the child gets no pipe ends except the two that dup2 places on descriptors 0
    // and 1, which lose the flag. So the child sees end of input when closeInput closes the
    // parent's write end.
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_input = toChild[1];
    m_output = fromChild[0];
}

PeerProcess::~PeerProcess()
{
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    closeInput();
    if (m_output >= 0)
        ::close(m_output);
}

std::string PeerProcess::readLine(int timeoutMs)
{
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        pollfd entry{m_output, POLLIN, 0};
        if (m_output < 0 || poll(&entry, 1, timeoutMs) <= 0)
            return std::string();
        char chunk[4096];
        const ssize_t count = ::read(m_output, chunk, sizeof chunk);
        if (count <= 0)
            return std::string();
        m_buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

std::string PeerProcess::readAll(int timeoutMs)
{
    for (;;) {
        pollfd entry{m_output, POLLIN, 0};
        if (m_output < 0 || poll(&entry, 1, timeoutMs) <= 0)
            break;
        char chunk[4096];
        const ssize_t count = ::read(m_output, chunk, sizeof chunk);
        if (count <= 0)
            break;
        m_buffer.append(chunk, static_cast<std::size_t>(count));
    }
    std::string all;
    all.swap(m_buffer);
    return all;
}

void PeerProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

void PeerProcess::kill(int signal)
{
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, signal);
}

int PeerProcess::wait()
{
    if (m_pid <= 0 || m_reaped)
        return -1;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    // A peer ended by a signal, as killNow does, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PeerProcess::killNow()
{
    kill(SIGKILL);
}

} // namespace TestSupport
