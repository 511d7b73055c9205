/*
 * Supplies the POSIX side of the log file's platform needs: local wall-clock time with
 * milliseconds, the process id, a folder for each log location and the opening mode for the file.
 */
#include "log_platform.h"

#include "xdg_folders.h"

#include <ctime>

#include <unistd.h>

namespace __Ostra_Private {

LocalTime localTimeNow()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    // struct tm counts years from 1900 and months from 0, so both are shifted; a tv_nsec of
    // 123456789 gives millisecond 123.
    return {
        local.tm_year + 1900, local.tm_mon + 1,         local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec,         int(ts.tv_nsec / 1000000)};
}

unsigned long processId()
{
    return static_cast<unsigned long>(getpid());
}

std::string knownFolder(Ostra::LogFolder folder)
{
    switch (folder) {
    case Ostra::LogFolder::CommonAppData:
        return "/var/lib";
    case Ostra::LogFolder::Documents:
        return xdgFolder("XDG_DOCUMENTS_DIR", "/Documents");
    case Ostra::LogFolder::LocalAppData:
        break;
    }
    // LocalAppData, and any value the switch does not match, uses XDG_DATA_HOME.
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::FILE* openShared(const std::string& path, bool truncate)
{
    // Text and binary mode are the same here; other processes may read and write the file.
    return std::fopen(path.c_str(), truncate ? "we" : "ae");
}

} // namespace __Ostra_Private
