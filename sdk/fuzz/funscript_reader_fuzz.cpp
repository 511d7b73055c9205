// Feeds arbitrary bytes to the funscript reader; what it accepts (the main actions and those of
// each axis in an "axes" list) is sampled onto the grid and simplified back, as an import followed
// by an export does, and written again in the single-file form.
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
    const auto roundTrip = [](const std::vector<SDK::FunscriptAction>& actions) {
        const std::uint32_t count = std::min(SDK::funscriptSampleCount(actions, 10), 1u << 16);
        return SDK::simplifyToFunscript(SDK::sampleFunscript(actions, 10, count), 10);
    };
    std::vector<SDK::FunscriptAxis> axes;
    for (const SDK::FunscriptAxis& axis : script.axes)
        axes.push_back({axis.id, axis.trackId, roundTrip(axis.actions)});
    SDK::funscriptText(roundTrip(script.actions), axes);
    return 0;
}
