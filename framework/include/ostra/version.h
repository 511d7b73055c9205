#pragma once

namespace Ostra {

// The version of everything built here, "major.minor.patch.build" (the build's one version).
const char* frameworkVersion();

} // namespace Ostra
