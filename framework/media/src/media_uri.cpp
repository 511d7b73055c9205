/*
 * Turns a player's file path into the URI the playback record carries, and gives the name a player
 * shows for it. mediaUri returns scheme-bearing text unchanged, makes a relative path absolute
 * against the working directory, and percent-encodes each byte that unreserved rejects; mediaName
 * takes the last path segment.
 */
#include "media/media_uri.h"

namespace {

bool hasScheme(std::string_view path)
{
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then "://"
    const std::size_t colon = path.find("://");
    // A "://" at position 0 has no scheme letters before it, so the text is treated as a path.
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(path[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = path[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

std::string mediaUri(std::string_view path, std::string_view workingDirectory)
{
    if (path.empty())
        return std::string();
    if (hasScheme(path))
        return std::string(path);
    std::string absolute;
    if (path.front() != '/') {
        absolute.assign(workingDirectory);
        if (absolute.empty() || absolute.back() != '/')
            absolute += '/';
    }
    absolute.append(path);
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // At worst each byte becomes three ("%XX").
    uri.reserve(uri.size() + absolute.size() * 3);
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            uri += c;
            continue;
        }
        uri += '%';
        uri += hex[byte >> 4];
        uri += hex[byte & 0x0F];
    }
    return uri;
}

std::string mediaName(std::string_view path)
{
    // Trailing slashes are dropped so "dir/movie/" still yields "movie"; a lone "/" stays but then
    // yields an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
