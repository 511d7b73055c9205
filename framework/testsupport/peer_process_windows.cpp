// Windows: the peer is started with CreateProcessW, pipes on its standard input and output.
#include "peer_process.h"

#include "ostra/wide_text.h"

#include <windows.h>

namespace TestSupport {

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    // Inheritable, so the child can receive its pipe ends; the parent's own ends are made
    // non-inheritable again below.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childInput = nullptr, input = nullptr, output = nullptr, childOutput = nullptr;
    // CreatePipe returns the read end first. childInput is what the peer reads and input is what
    // this process writes. In the second pipe, output is ours to read and childOutput is the
    // peer's.
    if (!CreatePipe(&childInput, &input, &inherited, 0))
        return;
    if (!CreatePipe(&output, &childOutput, &inherited, 0)) {
        CloseHandle(childInput);
        CloseHandle(input);
        return;
    }
    // Without this, the peer would also inherit this process's write end of its input, and
    // closeInput would never end the peer's input.
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine = Ostra::commandLineArgument(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + Ostra::commandLineArgument(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // Each byte becomes one wide character, so this matches the program path only for ASCII text.
    const std::wstring path(program.begin(), program.end());
    // CreateProcessW may modify the command-line buffer, so it gets the string's own writable
    // storage.
    if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &started)) {
        CloseHandle(started.hThread);
        m_process = started.hProcess;
        m_pid = pid_t(started.dwProcessId);
    }
    // The child now holds its own copies. Closing ours lets the pipe break when the peer exits, so
    // PeekNamedPipe fails and the read loops end.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    m_inputHandle = input;
    m_outputHandle = output;
}

PeerProcess::~PeerProcess()
{
    if (m_process && !m_reaped) {
        TerminateProcess(m_process, 1);
        wait();
    }
    closeInput();
    if (m_outputHandle)
        CloseHandle(m_outputHandle);
    if (m_process)
        CloseHandle(m_process);
}

std::string PeerProcess::readLine(int timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            // Drops a trailing carriage return, so a CRLF line reads the same as on POSIX.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        // Anonymous pipes cannot be waited on: look, and sleep a little while they are empty.
        DWORD available = 0;
        if (!m_outputHandle ||
            !PeekNamedPipe(m_outputHandle, nullptr, 0, nullptr, &available, nullptr))
            return std::string(); // closed
        if (available == 0) {
            if (GetTickCount64() >= deadline)
                return std::string();
            Sleep(1);
            continue;
        }
        char chunk[4096];
        DWORD count = 0;
        // Asks only for what PeekNamedPipe reported, at most 4096 bytes, so ReadFile does not
        // block on a pipe that has run dry.
        if (!ReadFile(m_outputHandle, chunk, available < sizeof chunk ? available : sizeof chunk,
                      &count, nullptr) ||
            count == 0)
            return std::string();
        m_buffer.append(chunk, count);
    }
}

std::string PeerProcess::readAll(int timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
    // Here the timeout bounds the whole call rather than each wait; a broken pipe ends the loop
    // sooner.
    while (m_outputHandle && GetTickCount64() < deadline) {
        DWORD available = 0;
        if (!PeekNamedPipe(m_outputHandle, nullptr, 0, nullptr, &available, nullptr))
            break;
        if (available == 0) {
            Sleep(1);
            continue;
        }
        char chunk[4096];
        DWORD count = 0;
        if (!ReadFile(m_outputHandle, chunk, available < sizeof chunk ? available : sizeof chunk,
                      &count, nullptr) ||
            count == 0)
            break;
        m_buffer.append(chunk, count);
    }
    std::string all;
    all.swap(m_buffer);
    return all;
}

void PeerProcess::closeInput()
{
    if (m_inputHandle)
        CloseHandle(m_inputHandle);
    m_inputHandle = nullptr;
}

// The signal number is ignored: every kill ends the process with exit code 1.
void PeerProcess::kill(int)
{
    if (m_process && !m_reaped)
        TerminateProcess(m_process, 1);
}

void PeerProcess::killNow()
{
    kill(0);
}

int PeerProcess::wait()
{
    if (!m_process || m_reaped)
        return -1;
    // Waits with no time limit; m_reaped is set even when the exit code cannot be read afterwards.
    WaitForSingleObject(m_process, INFINITE);
    DWORD code = 0;
    m_reaped = true;
    return GetExitCodeProcess(m_process, &code) ? int(code) : -1;
}

} // namespace TestSupport
