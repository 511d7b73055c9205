#include "media/media_data.h"

#include <cstring>
#include <sstream>

std::string playerStateName(std::uint8_t state)
{
    static const char* const names[] = {
        "PlayerUnknown",       "PlayerInitializing", "PlayerOpening", "PlayerPlaying",
        "PlayerPaused",        "PlayerStopped",      "PlayerEnd",     "PlayerError",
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

namespace {

constexpr char kCutMark[] = "\0CUT"; // with its own terminator: the field's last five bytes
constexpr std::size_t kCutMarkSize = sizeof kCutMark;
constexpr std::size_t kCutMarkAt = kMediaDataTextSize - kCutMarkSize;

// Copies at most maxLength bytes of text, cut at a character boundary; the rest is zero.
bool copyCut(char (&field)[kMediaDataTextSize], std::string_view text, std::size_t maxLength)
{
    std::size_t length = text.size();
    const bool fits = length <= maxLength;
    if (!fits) {
        length = maxLength;
        // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length > 0) // an empty view may have no data pointer at all
        std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, kMediaDataTextSize - length);
    return fits;
}

} // namespace

bool copyMediaText(char (&field)[kMediaDataTextSize], std::string_view text)
{
    return copyCut(field, text, kMediaDataTextSize - 1);
}

bool copyMediaTextMarkingCut(char (&field)[kMediaDataTextSize], std::string_view text)
{
    if (copyMediaText(field, text))
        return true;
    copyCut(field, text, kCutMarkAt);
    std::memcpy(field + kCutMarkAt, kCutMark, kCutMarkSize);
    return false;
}

bool mediaTextWasCut(const char (&field)[kMediaDataTextSize])
{
    return std::memcmp(field + kCutMarkAt, kCutMark, kCutMarkSize) == 0;
}

std::string mediaText(const char (&field)[kMediaDataTextSize])
{
    const void* end = std::memchr(field, '\0', kMediaDataTextSize);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : kMediaDataTextSize;
    return std::string(field, length);
}
