// Windows crash handling: an unhandled-exception filter and the C run-time's own failure
// handlers write one report (a minidump when dbghelp.dll is there, a few lines of text
// otherwise), start the program again with the restart argument and end the process with code 1.
// Paths are prepared at installation; the failure path only calls the system.
#include "ostra/crash_handler.h"

#include "ostra/wide_text.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <windows.h>

#include <dbghelp.h>

namespace Ostra {
namespace {

// Room for the handler to run when the crash is a stack overflow.
constexpr ULONG kStackGuaranteeBytes = 64 * 1024;

using WriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                PMINIDUMP_CALLBACK_INFORMATION);

// Built on the heap at installation. The failure path only reads these strings through c_str() and
// never builds new ones.
struct CrashSettings
{
    std::wstring reports[CrashKindCount];
    std::wstring folder;
    std::wstring parentFolder;
    std::wstring commandLine; // empty: no restart
    std::wstring program;
    // Null when dbghelp.dll or MiniDumpWriteDump is missing. writeReport then falls back to text.
    WriteDump writeDump = nullptr;
};

// Null until installation. A failure before then terminates the process with code 1 without
// writing a report.
CrashSettings* g_settings = nullptr;
std::atomic<bool> g_crashing{false};

void writeText(HANDLE file, const char* text)
{
    DWORD written = 0;
    WriteFile(file, text, DWORD(std::strlen(text)), &written, nullptr);
}

// Always writes 16 digits with leading zeros. For example, 0xC0000005 becomes
// "0x00000000c0000005".
void writeHex(HANDLE file, unsigned long long value)
{
    char digits[19] = "0x";
    for (int i = 0; i < 16; ++i)
        digits[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
    digits[18] = '\0';
    writeText(file, digits);
}

// CREATE_ALWAYS replaces an earlier report of the same kind. Share mode 0 keeps other openers out
// while it is written.
void writeReport(CrashKind kind, EXCEPTION_POINTERS* exception)
{
    CreateDirectoryW(g_settings->parentFolder.c_str(), nullptr);
    CreateDirectoryW(g_settings->folder.c_str(), nullptr);
    HANDLE file = CreateFileW(g_settings->reports[int(kind)].c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    bool dumped = false;
    if (g_settings->writeDump) {
        // FALSE means the exception pointers belong to this process.
        MINIDUMP_EXCEPTION_INFORMATION information{GetCurrentThreadId(), exception, FALSE};
        dumped =
            g_settings->writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                  exception ? &information : nullptr, nullptr, nullptr);
    }
    if (!dumped) {
        writeText(file, "Crash report\r\nKind: ");
        // The kind is written as a single digit, '0' plus its value.
        const char kindText[2] = {char('0' + int(kind)), '\0'};
        writeText(file, kindText);
        if (exception && exception->ExceptionRecord) {
            writeText(file, "\r\nException: ");
            writeHex(file, exception->ExceptionRecord->ExceptionCode);
            writeText(file, "\r\nAddress: ");
            writeHex(file, reinterpret_cast<unsigned long long>(
                               exception->ExceptionRecord->ExceptionAddress));
        }
        writeText(file, "\r\n");
    }
    CloseHandle(file);
}

// Writes the report, optionally starts a detached copy of the program, and terminates with code 1.
// The empty loop keeps [[noreturn]] true, because TerminateProcess itself is not declared
// noreturn.
[[noreturn]] void onFatalFailure(CrashKind kind, EXCEPTION_POINTERS* exception)
{
    // A failure while handling one must not write a second report.
    if (g_crashing.exchange(true) || !g_settings)
        TerminateProcess(GetCurrentProcess(), 1);
    writeReport(kind, exception);
    if (!g_settings->commandLine.empty()) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        std::wstring commandLine = g_settings->commandLine; // CreateProcessW may write into it
        if (CreateProcessW(g_settings->program.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                           CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS, nullptr, nullptr, &startup,
                           &started)) {
            // Closing both handles means this process never waits on the restarted one.
            CloseHandle(started.hThread);
            CloseHandle(started.hProcess);
        }
    }
    TerminateProcess(GetCurrentProcess(), 1);
    for (;;) {
    }
}

// Never returns, so the filter's LONG result is never produced.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception)
{
    onFatalFailure(CrashKind::FatalSignal, exception);
}

void onPureVirtualCall()
{
    onFatalFailure(CrashKind::PureVirtualCall, nullptr);
}

// Uses the same kind as a pure virtual call, as on Linux.
void onTerminate()
{
    onFatalFailure(CrashKind::PureVirtualCall, nullptr);
}

void onInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t)
{
    onFatalFailure(CrashKind::InvalidParameter, nullptr);
}

void onAbort(int)
{
    onFatalFailure(CrashKind::Abort, nullptr);
}

// The quotes keep a path with spaces as one argument. Quotes inside the text are not escaped.
std::wstring quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

} // namespace

// Reserves stack for the calling thread only, so the handler still has room after a stack
// overflow.
void installThreadCrashStack()
{
    ULONG guarantee = kStackGuaranteeBytes;
    SetThreadStackGuarantee(&guarantee);
}

// Always returns true. The new settings are complete before they replace g_settings.
bool installCrashHandlers(const std::string& reportsFolder, const std::string& baseName,
                          const std::string& programPath, const std::string& restartArgument)
{
    auto* settings = new CrashSettings;
    settings->folder = wideFromUtf8(reportsFolder);
    // Accepts both separators. For example, "C:\\a\\crashes" gives "C:\\a".
    const std::size_t slash = reportsFolder.find_last_of("/\\");
    settings->parentFolder =
        wideFromUtf8(slash == std::string::npos ? reportsFolder : reportsFolder.substr(0, slash));
    for (int kind = 0; kind < CrashKindCount; ++kind)
        settings->reports[kind] =
            wideFromUtf8(crashReportPath(reportsFolder, baseName, static_cast<CrashKind>(kind)));
    if (!programPath.empty()) {
        settings->program = wideFromUtf8(programPath);
        // For example, program C:\\app.exe with argument --restarted gives "\"C:\\app.exe\"
        // --restarted". The argument is added unquoted.
        settings->commandLine = quoted(settings->program) + L" " + wideFromUtf8(restartArgument);
    }
    // Loaded now: the failure path must not load libraries.
    if (HMODULE help = LoadLibraryW(L"dbghelp.dll"))
        settings->writeDump = reinterpret_cast<WriteDump>(
            reinterpret_cast<void*>(GetProcAddress(help, "MiniDumpWriteDump")));
    CreateDirectoryW(settings->parentFolder.c_str(), nullptr);
    CreateDirectoryW(settings->folder.c_str(), nullptr);
    delete g_settings; // a second call replaces the settings
    g_settings = settings;

    // Covers the installing thread; other threads call installThreadCrashStack themselves.
    installThreadCrashStack();
    SetUnhandledExceptionFilter(onUnhandledException);
    _set_purecall_handler(onPureVirtualCall);
    _set_invalid_parameter_handler(onInvalidParameter);
    // abort() raises SIGABRT, so this handler reports aborts as well.
    std::signal(SIGABRT, onAbort);
    std::set_terminate(onTerminate);
    return true;
}

} // namespace Ostra
