// Feeds arbitrary bytes to the funscript reader; what it accepts is sampled onto the grid and
// simplified back, as an import followed by an export does.
#include "sdk/funscript.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SDK::Funscript script;
    std::string error;
    if (!SDK::parseFunscript(std::string_view(reinterpret_cast<const char*>(data), size), script,
                             error))
        return 0;
    // A short stretch of the grid: the reader's bounds, not the sample memory, are under test.
    const std::uint32_t count = std::min(SDK::funscriptSampleCount(script.actions, 10), 1u << 16);
    const std::vector<int> samples = SDK::sampleFunscript(script.actions, 10, count);
    SDK::simplifyToFunscript(samples, 10);
    return 0;
}
