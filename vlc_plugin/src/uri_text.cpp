#include "uri_text.h"

#include "media/media_data.h"

#include <vector>

namespace {

// The byte of a "%XX" escape at uri[at], or -1 when there is none.
int escapedByte(std::string_view uri, std::size_t at)
{
    if (at + 2 >= uri.size() || uri[at] != '%')
        return -1;
    const int high = Ostra::hexDigitValue(uri[at + 1]);
    const int low = Ostra::hexDigitValue(uri[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Length of the valid UTF-8 character starting at bytes[at] (2 to 4), or 0. Overlong forms,
// surrogates and code points beyond U+10FFFF are not valid.
std::size_t utf8Length(const std::vector<unsigned char>& bytes, std::size_t at)
{
    const unsigned char lead = bytes[at];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = bytes[at + i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string unescapeNonAscii(std::string_view uri)
{
    std::string result;
    result.reserve(uri.size());
    std::size_t at = 0;
    while (at < uri.size()) {
        // A run of escaped non-ASCII bytes: decode the valid characters in it.
        std::vector<unsigned char> run;
        std::size_t end = at;
        for (int byte; (byte = escapedByte(uri, end)) >= 0x80; end += 3)
            run.push_back(static_cast<unsigned char>(byte));
        if (run.empty()) {
            result += uri[at++];
            continue;
        }
        for (std::size_t i = 0; i < run.size();) {
            const std::size_t length = utf8Length(run, i);
            if (length == 0) {
                result.append(uri.substr(at + 3 * i, 3)); // keep the escape as VLC wrote it
                ++i;
                continue;
            }
            result.append(reinterpret_cast<const char*>(run.data() + i), length);
            i += length;
        }
        at = end;
    }
    return result;
}

std::string publishedUri(std::string_view uri)
{
    if (uri.size() < kMediaDataTextSize)
        return std::string(uri);
    return unescapeNonAscii(uri);
}
