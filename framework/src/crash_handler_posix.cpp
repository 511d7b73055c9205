// Linux crash handling. Everything the failure path needs is prepared at installation: it runs
// inside a signal handler and so only uses async-signal-safe calls (open, write, read, fork,
// execv, _exit) and backtrace(), whose library is loaded beforehand.
#include "ostra/crash_handler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ostra {
namespace {

// The failure path cannot allocate, so every path lives in a fixed buffer of this size. A longer
// path makes installCrashHandlers return false.
constexpr std::size_t MaxPathBytes = 4096;
constexpr std::size_t MaxFrames = 64;
constexpr std::size_t AlternateStackBytes = 64 * 1024;

// Plain character arrays that are filled once at installation, so the signal handler only reads
// memory that is already there.
struct CrashSettings
{
    // One report path per CrashKind, indexed by the kind's integer value, so each kind overwrites
    // only its own file.
    char reports[CrashKindCount][MaxPathBytes];
    char folder[MaxPathBytes];
    // reportsFolder up to its last '/'. It is created before folder, so the last two levels are
    // restored if they were removed.
    char parentFolder[MaxPathBytes];
    char program[MaxPathBytes];
    char restartArgument[256];
};

CrashSettings g_settings;
// Set by the first failure. Any later failure, on this thread or another, exits at once instead of
// reporting.
std::atomic<bool> g_crashing{false};
// Room to run the handler when the crash is a stack overflow.
alignas(16) char g_alternateStack[AlternateStackBytes];

// Copies the text and its terminator only when both fit. For example, a capacity of 256 holds at
// most 255 characters, and longer text leaves the target untouched.
bool copyText(char* target, std::size_t capacity, const std::string& text)
{
    if (text.size() + 1 > capacity)
        return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

// Loops because write may take fewer bytes than asked. It gives up silently on an error or a
// zero-byte write, since a handler has no way to report it.
void writeText(int fd, const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Builds the digits backwards from the end of a stack buffer, with no allocation. For example, 255
// in base 16 gives "ff", written as "0xff". The do-while loop makes 0 print as "0".
void writeNumber(int fd, unsigned long value, unsigned base)
{
    char digits[32];
    char* end = digits + sizeof(digits) - 1;
    *end = '\0';
    char* cursor = end;
    do {
        *--cursor = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0);
    if (base == 16)
        writeText(fd, "0x");
    writeText(fd, cursor);
}

// Signal 0, which onTerminate passes, falls to "none".
const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "none";
    }
}

// Appends a file's contents until end of file, a read error or a short write. A file that cannot
// be opened is skipped.
void copyFile(const char* path, int target)
{
    const int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(source, buffer, sizeof(buffer))) > 0) {
        if (::write(target, buffer, static_cast<std::size_t>(got)) != got)
            break;
    }
    ::close(source);
}

// Both mkdir calls ignore failures such as EEXIST and only bring back folders removed since
// installation. O_TRUNC replaces an earlier report of the same kind.
void writeReport(CrashKind kind, int signal, const void* address)
{
    ::mkdir(g_settings.parentFolder, 0700);
    ::mkdir(g_settings.folder, 0700);
    const int fd = ::open(g_settings.reports[static_cast<int>(kind)],
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, "Crash report\nKind: ");
    writeNumber(fd, static_cast<unsigned long>(kind), 10);
    writeText(fd, "\nSignal: ");
    writeNumber(fd, static_cast<unsigned long>(signal), 10);
    writeText(fd, " (");
    writeText(fd, signalName(signal));
    writeText(fd, ")\nAddress: ");
    writeNumber(fd, reinterpret_cast<unsigned long>(address), 16);
    writeText(fd, "\nProcess: ");
    writeNumber(fd, static_cast<unsigned long>(::getpid()), 10);
    writeText(fd, "\n\nBacktrace:\n");
    void* frames[MaxFrames];
    // The frames include the handler's own. backtrace_symbols_fd writes straight to the descriptor
    // without allocating.
    const int count = ::backtrace(frames, static_cast<int>(MaxFrames));
    ::backtrace_symbols_fd(frames, count, fd);
    writeText(fd, "\nMemory map:\n");
    // The memory map lets the raw frame addresses be matched to the libraries loaded at the time.
    copyFile("/proc/self/maps", fd);
    ::close(fd);
}

// Forks only when a program path was set. The child gets the program path and restartArgument as
// its only arguments, and exits with 127 if execv fails. The crashing process always exits with 1.
[[noreturn]] void restartAndExit()
{
    if (g_settings.program[0] != '\0' && ::fork() == 0) {
        // The restarted program must not inherit the blocked crash signal, nor our session.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setsid();
        char* arguments[] = {g_settings.program, g_settings.restartArgument, nullptr};
        ::execv(g_settings.program, arguments);
        ::_exit(127);
    }
    ::_exit(1);
}

// exchange returns the earlier value, so only the first caller gets past this check.
[[noreturn]] void onFatalFailure(CrashKind kind, int signal, const void* address)
{
    // A failure while handling one must not write a second report.
    if (g_crashing.exchange(true))
        ::_exit(1);
    writeReport(kind, signal, address);
    restartAndExit();
}

// SIGABRT is reported as Abort and the other four signals as FatalSignal. si_addr carries the
// faulting address.
void onFatalSignal(int signal, siginfo_t* info, void*)
{
    const CrashKind kind = signal == SIGABRT ? CrashKind::Abort : CrashKind::FatalSignal;
    onFatalFailure(kind, signal, info ? info->si_addr : nullptr);
}

// An uncaught exception or other terminate call is filed under the PureVirtualCall kind, with
// signal 0.
void onTerminate()
{
    onFatalFailure(CrashKind::PureVirtualCall, 0, nullptr);
}

// A stack of its own for one thread's crash handler, released when the thread ends.
class ThreadCrashStack
{
public:
    // An alternate signal stack is set per thread, so other threads need one of their own. If mmap
    // or sigaltstack fails, the thread keeps running without one.
    ThreadCrashStack()
    {
        void* stack = ::mmap(nullptr, AlternateStackBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack == MAP_FAILED)
            return;
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = AlternateStackBytes;
        if (::sigaltstack(&alternate, nullptr) == 0)
            m_stack = stack;
        else
            ::munmap(stack, AlternateStackBytes);
    }
    // Disables the alternate stack before unmapping it, so a signal never lands on freed memory.
    ~ThreadCrashStack()
    {
        if (!m_stack)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(m_stack, AlternateStackBytes);
    }
    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

private:
    void* m_stack = nullptr;
};

} // namespace

// thread_local makes the first call on each thread build the stack. Later calls on that thread do
// nothing, and the stack is released when the thread exits.
void installThreadCrashStack()
{
    thread_local ThreadCrashStack stack;
}

// Builds everything in a local copy first, so a path that does not fit returns false and leaves
// the previous settings in place.
bool installCrashHandlers(const std::string& reportsFolder, const std::string& baseName,
                          const std::string& programPath, const std::string& restartArgument)
{
    CrashSettings settings{};
    bool fits =
        copyText(settings.folder, MaxPathBytes, reportsFolder) &&
        copyText(settings.program, MaxPathBytes, programPath) &&
        copyText(settings.restartArgument, sizeof(settings.restartArgument), restartArgument);
    // For example, "/home/u/.app/crashes" gives "/home/u/.app". A folder with no '/' is used as
    // its own parent.
    const std::size_t slash = reportsFolder.find_last_of('/');
    fits = fits &&
           copyText(settings.parentFolder, MaxPathBytes,
                    slash == std::string::npos ? reportsFolder : reportsFolder.substr(0, slash));
    for (int kind = 0; kind < CrashKindCount && fits; ++kind)
        fits = copyText(settings.reports[kind], MaxPathBytes,
                        crashReportPath(reportsFolder, baseName, static_cast<CrashKind>(kind)));
    if (!fits)
        return false;
    g_settings = settings;
    ::mkdir(g_settings.parentFolder, 0700);
    ::mkdir(g_settings.folder, 0700);

    // The first backtrace() loads the unwinder, which must not happen inside a signal handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    // The static buffer serves the installing thread only. Other threads call
    // installThreadCrashStack.
    stack_t alternate{};
    alternate.ss_sp = g_alternateStack;
    alternate.ss_size = sizeof(g_alternateStack);
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack, and SA_SIGINFO supplies the faulting
    // address. The delivered signal stays blocked while the handler runs, which is why
    // restartAndExit clears the mask in the child.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
    // Returns true even when sigaltstack or sigaction fails, because their results are not
    // checked.
    return true;
}

} // namespace Ostra
