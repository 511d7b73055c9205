// Feeds arbitrary bytes to the CSV reader of "import-csv", split into two pieces where the first
// byte says, as reads from a pipe split it.
#include "samples_csv.h"

#include "sdk/track_storage_bare.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = data[0] % (text.size() + 1);
    SamplesCsvReader reader;
    if (reader.feed(text.substr(0, split)) && reader.feed(text.substr(split)) && reader.finish()) {
        auto storage = SDK::createBareTrackStorage();
        reader.apply(*storage);
    }
    return 0;
}
