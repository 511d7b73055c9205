/*
 * Reports the framework's version as the text fixed at build time in ARVENKO_VERSION_TEXT.
 */
#include "ostra/version.h"

#include "arvenko_version.h"

namespace Ostra {

const char* frameworkVersion()
{
    return ARVENKO_VERSION_TEXT;
}

} // namespace Ostra
