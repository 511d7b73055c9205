/*
 * Parses libvlc's version text into a VlcVersion, holds the fixed list of accepted versions, and
 * formats a version for display. parseVlcVersion reads dotted parts through readPart, then checks
 * what follows them; isSupportedVlcVersion tries the fixed list before the rule for 64-bit 3.0.18
 * and later.
 */
#include "vlc_version.h"

#include <cctype>

namespace {

// One dotted part: digits, at most 65535. Advances `text` past it.
bool readPart(const char*& text, std::uint16_t& part)
{
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    std::uint32_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        value = value * 10 + static_cast<std::uint32_t>(*text - '0');
        // Checked after each digit, so a long digit run cannot overflow the 32-bit value; "65536"
        // fails at its last digit.
        if (value > 0xFFFF)
            return false;
        ++text;
    }
    part = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

VlcVersion parseVlcVersion(const char* text, std::uint32_t is64Bit)
{
    VlcVersion version;
    version.is64Bit = is64Bit;
    std::uint16_t* parts[] = {&version.major, &version.minor, &version.patch, &version.revision};
    int count = 0;
    while (text && count < 4 && readPart(text, *parts[count])) {
        ++count;
        // A part not followed by a dot ends the number, e.g. "3.0.20 Vetinari" stops at the blank
        // after three parts.
        if (*text != '.')
            break;
        ++text;
    }
    const bool ends = text && (*text == '\0' || *text == ' ' || *text == '-' || *text == '~');
    if (count < 3 || !ends)
        return VlcVersion();
    return version;
}

const std::vector<VlcVersion>& listedVlcVersions()
{
    static const std::vector<VlcVersion> listed = {
        {2, 2, 8, 0, 0},
        {3, 0, 18, 0, 1},
        {3, 0, 20, 0, 1},
    };
    return listed;
}

bool isSupportedVlcVersion(const VlcVersion& version)
{
    for (const VlcVersion& entry : listedVlcVersions()) {
        if (entry == version)
            return true;
    }
    // E.g. 3.0.21 64-bit passes here, while 3.0.21 32-bit does not.
    return version.is64Bit == 1 && version.major == 3 && version.minor == 0 && version.patch >= 18;
}

QString vlcVersionText(const VlcVersion& version)
{
    // Only three parts are shown; the revision is dropped.
    return QStringLiteral("%1.%2.%3 (x%4)")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.patch)
        .arg(version.is64Bit ? 64 : 86);
}
