// Any path mpv may report (with the working directory after the first NUL byte): a local path
// becomes a "file://" URI of plain characters and escapes that decodes to the absolute path, a
// path with a scheme stays as it is, and the name is the path's last segment.
#include "media/media_uri.h"

#include "uri_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string path = input.substr(0, split);
    const std::string folder = split == std::string::npos ? "/w" : input.substr(split + 1);

    const std::string uri = mediaUri(path, folder);
    const std::string name = mediaName(path);
    if (name.find('/') != std::string::npos || path.find(name) == std::string::npos)
        std::abort();
    if (path.empty()) {
        if (!uri.empty())
            std::abort();
        return 0;
    }
    if (uri == path)
        return 0; // a scheme: taken as it is
    if (uri.compare(0, 7, "file://") != 0)
        std::abort();
    std::string decoded;
    for (std::size_t i = 7; i < uri.size(); ++i) {
        if (plain(uri[i])) {
            decoded += uri[i];
            continue;
        }
        if (uri[i] != '%' || i + 2 >= uri.size() || Ostra::hexDigitValue(uri[i + 1]) < 0 ||
            Ostra::hexDigitValue(uri[i + 2]) < 0)
            std::abort();
        decoded += static_cast<char>(Ostra::hexDigitValue(uri[i + 1]) * 16 +
                                     Ostra::hexDigitValue(uri[i + 2]));
        i += 2;
    }
    std::string absolute = path;
    if (path.front() != '/')
        absolute = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + path;
    if (decoded != absolute)
        std::abort();
    return 0;
}
