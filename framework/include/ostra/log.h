#pragma once
// The program's plain-text log file: one line per message with a local time stamp and a level
// letter, a level per program from the registry ("Software\\Arvenko\\NAME" "LogLevel"), and
// size-based rotation with five kept generations. No Qt: the VLC plug-in links it; the Qt
// message handler lives in framework_qt.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#if defined(__MINGW32__)
// MinGW's C99 printf (the toolchain sets __USE_MINGW_ANSI_STDIO), not the system's older one.
#define OSTRA_PRINTF(formatIndex, firstArg)                                                        \
    __attribute__((format(gnu_printf, formatIndex, firstArg)))
#elif defined(__GNUC__)
#define OSTRA_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define OSTRA_PRINTF(formatIndex, firstArg)
#endif

namespace Ostra {

// The letter written after the time stamp; a line is written when the log's level is at least
// the message's (Always lines are written at every level).
enum class LogLevel
{
    Always = 0,
    Error = 1,
    Warning = 2,
    Debug = 3
};

enum class LogFolder
{
    LocalAppData = 0,
    CommonAppData = 1,
    Documents = 2
};

struct LogOptions
{
    int encoding = 0;      // files are UTF-8 text whatever the value (Windows: 1 meant UTF-16)
    std::string suffix;    // non-empty: the file is NAME_SUFFIX.log
    bool truncate = false; // start a new file instead of appending
    int headerMode = 1;    // 0 none, 1 header and footer, 2 also the program version
    LogFolder folder = LogFolder::LocalAppData;
};

constexpr std::uint64_t kLogRotateAboveBytes = 10485760; // 10 MiB; one byte more rotates
constexpr int kLogGenerations = 5;                       // .bak, .ba2 ... .ba5
// A line that repeats (the same format, or for a bare "%s" the same text but for its numbers)
// is written at most kLogRepeatLines times in kLogRepeatWindowMs; the lines left out are counted
// in one line before the next one that is written, or as the log closes.
constexpr int kLogRepeatLines = 50;
constexpr std::uint64_t kLogRepeatWindowMs = 10000;

class LogFile
{
public:
    LogFile(const std::string& name, const LogOptions& options = LogOptions());
    ~LogFile(); // footer, close
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    int level() const { return m_level; }
    // Overrides the level read from the registry (a plug-in that always logs in full).
    void setLevel(int level) { m_level = level < 0 ? 0 : level > 3 ? 3 : level; }
    const std::string& path() const { return m_path; }
    bool isOpen() const;

    // The file rotates as at start-up once a line takes it above kLogRotateAboveBytes.
    void write(LogLevel level, const char* format, ...) OSTRA_PRINTF(3, 4);
    void writeV(LogLevel level, const char* format, va_list arguments);
    void writeText(LogLevel level, const std::string& text);
    // "GEC:code" or, with a non-zero extra value, "GEC:code, X:extra" at error level.
    void writeErrorCode(int code, std::uint32_t extra = 0);

    // The folder logs go to: the folder kind's base, then "Arvenko/Logs".
    static std::string folderPath(LogFolder folder);

private:
    struct Repeats
    {
        std::uint64_t windowStartMs = 0;
        int lines = 0;
        std::uint64_t leftOut = 0;
    };

    bool open();
    void rotate();
    // Whether a line of key may be written now; the count of its lines left out before goes to
    // leftOut (0: none to report).
    bool admit(const std::string& key, std::uint64_t& leftOut);
    void writeLeftOut(LogLevel level, std::uint64_t leftOut, const std::string& what);

    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::uint64_t m_bytes = 0; // in the open file
    std::mutex m_repeatsMutex;
    std::map<std::string, Repeats> m_repeats;
    std::atomic<int> m_level{1};
    LogOptions m_options;
    std::string m_path;
};

// The process's log, shared by every user in the process. createLog makes it on the first
// request and returns the existing one afterwards.
LogFile& createLog(const std::string& name, const LogOptions& options = LogOptions());
void destroyLog();
bool hasLog();

// Lines for the process's log; dropped when there is none.
void logWrite(LogLevel level, const char* format, ...) OSTRA_PRINTF(2, 3);
void logText(LogLevel level, const std::string& text);
void logError(const char* format, ...) OSTRA_PRINTF(1, 2);
void logWarning(const char* format, ...) OSTRA_PRINTF(1, 2);
void logDebug(const char* format, ...) OSTRA_PRINTF(1, 2);
void logErrorCode(int code, std::uint32_t extra = 0);

} // namespace Ostra
