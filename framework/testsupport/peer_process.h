#pragma once
// A second process for cross-process tests: started with pipes on its stdin and stdout,
// killed and reaped on destruction if it still runs.
#include <string>
#include <vector>

#include <sys/types.h>

namespace TestSupport {

class PeerProcess
{
public:
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // The next line of its output without the line feed; empty when none came in time.
    std::string readLine(int timeoutMs = 10000);
    // Everything it still writes until it closes its output.
    std::string readAll(int timeoutMs = 10000);
    void closeInput();
    void kill(int signal);
    // Ends it at once, as a crash would (SIGKILL; TerminateProcess on Windows).
    void killNow();
    // Its exit code, or -1 when it did not exit normally.
    int wait();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    void* m_process = nullptr; // Windows: the process and the pipe ends (handles)
    void* m_inputHandle = nullptr;
    void* m_outputHandle = nullptr;
    std::string m_buffer;
    bool m_reaped = false;
};

// A shared memory name no other test run uses (process id and a counter).
std::string uniqueBlockName(const std::string& prefix);

} // namespace TestSupport
