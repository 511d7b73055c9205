/*
 * Builds each crash report's path as folder/baseName_<kind number>.dmp, for example /r/app_2.dmp.
 */
#include "ostra/crash_handler.h"

namespace Ostra {

std::string crashReportPath(const std::string& folder, const std::string& baseName, CrashKind kind)
{
    return folder + "/" + baseName + "_" + std::to_string(static_cast<int>(kind)) + ".dmp";
}

} // namespace Ostra
