/*
 * Writes one named log file per LogFile into a known folder, with timestamped, level-lettered
 * lines, a level read from the registry, rotation into numbered backups and suppression of lines
 * that repeat too often within a time window. The process has at most one shared LogFile, g_log,
 * guarded by g_logMutex; the free log functions forward to it and drop their text while none
 * exists. Writing takes g_logMutex first, then m_repeatsMutex for the repeat counts and m_mutex
 * for the file, never the other way round.
 */
#include "ostra/log.h"

#include "log_platform.h"
#include "ostra/clock.h"
#include "ostra/registry.h"
#include "ostra/version.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace __Ostra_Private {

std::string executableVersion()
{
    return Ostra::frameworkVersion();
}

} // namespace __Ostra_Private

namespace Ostra {

using namespace __Ostra_Private;
namespace fs = std::filesystem;

namespace {

// Starts at 1; the user's value is read first and the machine's only when that read fails, and
// anything above 3 becomes 3 (7 gives 3).
int levelFromRegistry(const std::string& name)
{
    const std::string key = "Software\\Arvenko\\" + name;
    std::uint32_t level = 1;
    if (!Registry::readDWord(RegistryRoot::CurrentUser, key, "LogLevel", level))
        Registry::readDWord(RegistryRoot::LocalMachine, key, "LogLevel", level);
    return level > 3 ? 3 : static_cast<int>(level);
}

const char* letter(LogLevel level)
{
    switch (level) {
    case LogLevel::Always:
        return "A";
    case LogLevel::Error:
        return "E";
    case LogLevel::Warning:
        return "W";
    case LogLevel::Debug:
        return "D";
    }
    // Reached only by a value outside the enumerators.
    return "E";
}

// The first pass uses a copy so that the arguments can be walked a second time: a 600-character
// result gives length 600, too big for the 512 buffer, so a 601-byte vector is filled. A negative
// length (a formatting error) gives an empty string.
std::string format(const char* formatText, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, formatText, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), formatText, arguments);
    return std::string(large.data(), static_cast<std::size_t>(length));
}

// What makes two lines repeats of each other: their format, or for a bare "%s" the text
// without its numbers (process ids, lengths, times).
std::string repeatKey(const char* formatText, const std::string& text)
{
    if (std::string_view(formatText) != "%s")
        return formatText;
    std::string key;
    // Only the first 200 characters count, and digits are dropped: "pid 123 took 45 ms" gives "pid
    // took  ms".
    for (const char c : text.substr(0, 200))
        if (!std::isdigit(static_cast<unsigned char>(c)))
            key += c;
    return key;
}

// When this many keys are held and a new one arrives, every count is cleared, left-out ones
// included.
constexpr std::size_t kMaxRepeatKeys = 1024;

} // namespace

std::string LogFile::folderPath(LogFolder folder)
{
    return knownFolder(folder) + "/Arvenko/Logs";
}

// "app" with suffix "2" gives app_2.log. A file already above the limit is rotated away first,
// unless logging is off (level 0) or the file is truncated anyway. Header lines go through write
// at Always, which opens the file; otherwise it is opened here.
LogFile::LogFile(const std::string& name, const LogOptions& options) : m_options(options)
{
    const std::string folder = folderPath(options.folder);
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    m_path = folder + "/" + name + (options.suffix.empty() ? "" : "_" + options.suffix) + ".log";
    m_level = levelFromRegistry(name);

    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(m_path, sizeError);
    if (m_level > 0 && !options.truncate && !sizeError && size > kLogRotateAboveBytes)
        rotate();
    if (options.headerMode == 1 || options.headerMode == 2) {
        write(LogLevel::Always, "=============== LOG CREATED ===============");
        write(LogLevel::Always, "PID: %lu", processId());
        if (options.headerMode == 2)
            write(LogLevel::Always, "EXE Version: %s", executableVersion().c_str());
    } else {
        std::lock_guard<std::mutex> lock(m_mutex);
        open();
    }
}

LogFile::~LogFile()
{
    // Reports what each key still has held back before the closing line.
    for (const auto& [key, repeats] : m_repeats)
        writeLeftOut(LogLevel::Always, repeats.leftOut, key);
    if (m_options.headerMode == 1 || m_options.headerMode == 2)
        write(LogLevel::Always, "============== LOG DESTROYED ==============");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
}

bool LogFile::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void LogFile::rotate()
{
    // NAME.log -> .bak -> .ba2 -> ... -> .ba5; the oldest generation is dropped.
    auto generation = [this](int index) {
        return m_path + (index == 1 ? std::string(".bak") : ".ba" + std::to_string(index));
    };
    std::error_code ignored;
    // Oldest first, so that each rename goes to a name just freed; a missing generation is skipped
    // silently.
    fs::remove(generation(kLogGenerations), ignored);
    for (int index = kLogGenerations - 1; index >= 1; --index)
        fs::rename(generation(index), generation(index + 1), ignored);
    fs::rename(m_path, generation(1), ignored);
}

// The caller holds m_mutex. The byte count starts from the size on disk, so a file that is
// appended to counts its old lines towards rotation.
bool LogFile::open()
{
    if (!m_file) {
        m_file = openShared(m_path, m_options.truncate);
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(m_path, sizeError);
        m_bytes = sizeError ? 0 : size;
    }
    return m_file != nullptr;
}

// Each key has its own window of kLogRepeatLines lines; further lines inside the window are only
// counted. The first line after the window ends starts a new one, is admitted, and hands back the
// previous window's count through leftOut so that it is reported before the line itself.
bool LogFile::admit(const std::string& key, std::uint64_t& leftOut)
{
    const std::uint64_t nowMs = now();
    std::lock_guard<std::mutex> lock(m_repeatsMutex);
    if (m_repeats.size() >= kMaxRepeatKeys && m_repeats.find(key) == m_repeats.end())
        m_repeats.clear(); // many different lines: nothing repeats enough to hold them back
    Repeats& repeats = m_repeats[key];
    leftOut = 0;
    if (repeats.lines == 0 || nowMs - repeats.windowStartMs >= kLogRepeatWindowMs) {
        leftOut = repeats.leftOut;
        repeats = Repeats{nowMs, 0, 0};
    }
    if (repeats.lines < kLogRepeatLines) {
        ++repeats.lines;
        return true;
    }
    ++repeats.leftOut;
    return false;
}

void LogFile::writeLeftOut(LogLevel level, std::uint64_t leftOut, const std::string& what)
{
    if (leftOut > 0)
        writeText(level,
                  "Log: " + std::to_string(leftOut) + " more lines like \"" + what + "\" left out");
}

// Always passes every level; any other level passes only when m_level is at least its value.
void LogFile::writeText(LogLevel level, const std::string& text)
{
    if (level != LogLevel::Always && m_level < static_cast<int>(level))
        return;
    const LocalTime t = localTimeNow();
    // One line per message: callers may end theirs with a line feed already.
    const std::size_t length = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!open())
        return; // dropped; the next line tries to open the file again
    const int written = std::fprintf(m_file, "%04i:%02i:%02i_%02i:%02i:%02i:%03i %s: %.*s\n",
                                     t.year, t.month, t.day, t.hour, t.minute, t.second,
                                     t.millisecond, letter(level), int(length), text.c_str());
    std::fflush(m_file);
    m_bytes += written > 0 ? std::uint64_t(written) : 0;
    // A program that runs for weeks (or is flooded) rotates as it goes, not only at start-up.
    if (m_level > 0 && m_bytes > kLogRotateAboveBytes) {
        std::fclose(m_file);
        m_file = nullptr;
        rotate();
    }
}

void LogFile::writeV(LogLevel level, const char* formatText, va_list arguments)
{
    // Checked before formatting, so filtered lines cost no formatting; Always lines also skip the
    // repeat counting.
    if (level != LogLevel::Always && m_level < static_cast<int>(level))
        return;
    const std::string text = format(formatText, arguments);
    const std::string key = repeatKey(formatText, text);
    std::uint64_t leftOut = 0;
    const bool admitted = level == LogLevel::Always || admit(key, leftOut);
    writeLeftOut(level, leftOut, key);
    if (admitted)
        writeText(level, text);
}

void LogFile::write(LogLevel level, const char* formatText, ...)
{
    va_list arguments;
    va_start(arguments, formatText);
    writeV(level, formatText, arguments);
    va_end(arguments);
}

void LogFile::writeErrorCode(int code, std::uint32_t extra)
{
    if (extra != 0)
        write(LogLevel::Error, "GEC:%d, X:%u", code, extra);
    else
        write(LogLevel::Error, "GEC:%d", code);
}

// The process's log --------------------------------------------------------------------------

namespace {
// Held across each write as well, so destroyLog cannot free the log while a line is being written.
std::mutex g_logMutex;
std::unique_ptr<LogFile> g_log;

void writeToProcessLogV(LogLevel level, const char* formatText, va_list arguments)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log)
        g_log->writeV(level, formatText, arguments);
}
} // namespace

// Only the first call creates the log; later calls return it and ignore their name and options.
LogFile& createLog(const std::string& name, const LogOptions& options)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_log)
        g_log = std::make_unique<LogFile>(name, options);
    return *g_log;
}

void destroyLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.reset();
}

bool hasLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log != nullptr;
}

void logText(LogLevel level, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log)
        g_log->writeText(level, text);
}

// Usable only inside a variadic function whose last named parameter is formatText.
#define OSTRA_LOG_FORWARD(level)                                                                   \
    va_list arguments;                                                                             \
    va_start(arguments, formatText);                                                               \
    writeToProcessLogV(level, formatText, arguments);                                              \
    va_end(arguments)

void logWrite(LogLevel level, const char* formatText, ...)
{
    OSTRA_LOG_FORWARD(level);
}
void logError(const char* formatText, ...)
{
    OSTRA_LOG_FORWARD(LogLevel::Error);
}
void logWarning(const char* formatText, ...)
{
    OSTRA_LOG_FORWARD(LogLevel::Warning);
}
void logDebug(const char* formatText, ...)
{
    OSTRA_LOG_FORWARD(LogLevel::Debug);
}

void logErrorCode(int code, std::uint32_t extra)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log)
        g_log->writeErrorCode(code, extra);
}

} // namespace Ostra
