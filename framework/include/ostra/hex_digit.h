#pragma once
// The value of one hexadecimal digit, for the readers of text formats (URIs, JSON, format strings).
// No Qt.

namespace Ostra {

// 0..15, or -1 for a character that is no hexadecimal digit.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace Ostra
