#pragma once
// The installed VLC's version and the versions this module works with.
#include <QString>

#include <cstdint>
#include <vector>

struct VlcVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;
    std::uint16_t revision = 0;
    std::uint32_t is64Bit = 1; // 1: 64-bit installation, 0: 32-bit

    bool operator==(const VlcVersion& other) const
    {
        return major == other.major && minor == other.minor && patch == other.patch &&
               revision == other.revision && is64Bit == other.is64Bit;
    }
    // 0.0.0.0 (64-bit) stands for "no VLC found".
    bool isNotFound() const { return *this == VlcVersion(); }
};

// Reads "3.0.20 Vetinari", "3.0.18", "2.2.8.0": the leading dotted numbers (three or four; a
// missing revision is 0). Anything else, or a part above 65535, gives 0.0.0.0.
VlcVersion parseVlcVersion(const char* text, std::uint32_t is64Bit);

// The fixed list: 2.2.8.0 32-bit, 3.0.18.0 and 3.0.20.0 64-bit.
const std::vector<VlcVersion>& listedVlcVersions();

// The fixed list (2.2.8.0 32-bit, 3.0.18.0 and 3.0.20.0 64-bit), and any later 64-bit 3.0.x
// release from 3.0.18 on, which is what Linux distributions ship.
bool isSupportedVlcVersion(const VlcVersion& version);

// "3.0.18 (x64)", "2.2.8 (x86)".
QString vlcVersionText(const VlcVersion& version);
