#include "media/media_data.h"

#include <cstring>
#include <sstream>

std::string playerStateName(std::uint8_t state)
{
    static const char* const names[] = {
        "PlayerUnknown", "PlayerInitializing", "PlayerOpening",  "PlayerPlaying",
        "PlayerPaused",  "PlayerStopped",      "PlayerEnd",      "PlayerError",
        "PlayerPluginLoading", "PlayerPluginClosing"};
    if (state < sizeof names / sizeof names[0])
        return names[state];
    return "PlayerState(" + std::to_string(state) + ")";
}

std::string mediaDataText(const MediaData& data)
{
    std::ostringstream text;
    text << "Rate: " << data.rate << ", Duration: " << data.duration
         << ", Current time: " << data.time << ", Status: " << playerStateName(data.state)
         << ", Name: " << mediaText(data.name) << ", Player name: " << mediaText(data.playerName)
         << ", Uri: " << mediaText(data.uri);
    return text.str();
}

bool copyMediaText(char (&field)[kMediaDataTextSize], std::string_view text)
{
    std::size_t length = text.size();
    const bool fits = length < kMediaDataTextSize;
    if (!fits) {
        length = kMediaDataTextSize - 1;
        // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length > 0) // an empty view may have no data pointer at all
        std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, kMediaDataTextSize - length);
    return fits;
}

std::string mediaText(const char (&field)[kMediaDataTextSize])
{
    const void* end = std::memchr(field, '\0', kMediaDataTextSize);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : kMediaDataTextSize;
    return std::string(field, length);
}
