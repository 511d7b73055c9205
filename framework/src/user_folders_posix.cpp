/*
 * Finds the user's cache folder on POSIX systems. An absolute XDG_CACHE_HOME is used as it is.
 * Otherwise the result is ".cache" below the home folder, which comes from HOME, then the password
 * database, then "/tmp".
 */
#include "ostra/user_folders.h"

#include "xdg_folders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace __Ostra_Private {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/tmp";
}

std::string xdgFolder(const char* variable, const char* defaultBelowHome)
{
    // Only a value starting with '/' counts, so an empty or relative value such as "cache" falls
    // back to the default below home.
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    return homeFolder() + defaultBelowHome;
}

} // namespace __Ostra_Private

namespace Ostra {

std::string userCacheFolder()
{
    return __Ostra_Private::xdgFolder("XDG_CACHE_HOME", "/.cache");
}

} // namespace Ostra
