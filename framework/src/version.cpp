#include "ostra/version.h"

namespace Ostra {

const char* frameworkVersion()
{
    return "0.1.0";
}

} // namespace Ostra
