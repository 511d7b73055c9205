#pragma once

namespace Ostra {

// Version of the framework library, "major.minor.patch".
const char* frameworkVersion();

} // namespace Ostra
