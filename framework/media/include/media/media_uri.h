#pragma once
// The movie's URI as the playback record carries it, for players that name local files by a path
// (mpv, relative ones too; the sound follower): Rivelle expects a URI from which it can find the
// motion path beside the movie.
#include <string>
#include <string_view>

// "file://" and the absolute path with every byte outside RFC 3986's unreserved characters and
// "/" percent-encoded, as VLC writes it; a relative path is taken from workingDirectory.
// Anything that already names a scheme ("https://...") is returned unchanged.
std::string mediaUri(std::string_view path, std::string_view workingDirectory);

// The last path segment: what mpv shows as the file name.
std::string mediaName(std::string_view path);
