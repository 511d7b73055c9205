#include "ostra/user_folders.h"

#include "log_platform.h"

namespace Ostra {

std::string userCacheFolder()
{
    // The same folder the logs go below: %LOCALAPPDATA% when set, else the known folder.
    return __Ostra_Private::knownFolder(LogFolder::LocalAppData);
}

} // namespace Ostra
