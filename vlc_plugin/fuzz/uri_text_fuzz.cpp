// Any text VLC may hand over as a URI: unescaping never grows it and never changes the path it
// decodes to, and the record's field always holds a prefix of it, marked exactly when cut.
#include "uri_text.h"

#include "media/media_data.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && Ostra::hexDigitValue(text[i + 1]) >= 0 &&
            Ostra::hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(Ostra::hexDigitValue(text[i + 1]) * 16 +
                                     Ostra::hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string uri(reinterpret_cast<const char*>(data), size);
    const std::string unescaped = unescapeNonAscii(uri);
    if (unescaped.size() > uri.size() || decoded(unescaped) != decoded(uri))
        std::abort();

    const std::string published = publishedUri(uri);
    MediaData record;
    const bool fits = copyMediaTextMarkingCut(record.uri, published);
    const std::string kept = mediaText(record.uri);
    if (fits != (published.size() < kMediaDataTextSize) || mediaTextWasCut(record.uri) == fits ||
        published.compare(0, kept.size(), kept) != 0)
        std::abort();
    return 0;
}
