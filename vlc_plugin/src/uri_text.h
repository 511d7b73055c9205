#pragma once
// How the plug-in fits a movie's URI into the playback record's 260-byte field. VLC
// percent-encodes every byte of a non-ASCII character (a Cyrillic letter takes six bytes), so a
// path of ordinary length often exceeds the field.
#include "ostra/hex_digit.h"

#include <string>
#include <string_view>

// The URI with every percent-escaped non-ASCII UTF-8 character written as its raw UTF-8 bytes.
// Escapes of ASCII bytes ("%20", "%25") and escaped bytes that are not valid UTF-8 stay as they
// are, so decoding the result once more gives the same path as decoding the original.
std::string unescapeNonAscii(std::string_view uri);

// What goes into the record: the URI as VLC gave it when it fits the field, otherwise with its
// non-ASCII characters unescaped (which may still be too long: the field is then cut).
std::string publishedUri(std::string_view uri);
