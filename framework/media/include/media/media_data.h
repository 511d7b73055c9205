#pragma once
// The playback record a media player publishes for Rivelle: 813 packed little-endian bytes in
// the shared memory block kMediaDataBlockName. No Qt here: the VLC plug-in uses it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kMediaDataBlockName = "Arvenko_Control-074f66fd-4ef1-469b-8b43-f02ba9ca19d3";
constexpr std::size_t kMediaDataTextSize = 260; // name, uri, playerName; NUL included

enum PlayerState : std::uint8_t
{
    PlayerUnknown = 0,
    PlayerInitializing = 1,
    PlayerOpening = 2,
    PlayerPlaying = 3,
    PlayerPaused = 4,
    PlayerStopped = 5,
    PlayerEnd = 6,
    PlayerError = 7,
    PlayerPluginLoading = 8, // first record of a source
    PlayerPluginClosing = 9, // last record of a source
};

#pragma pack(push, 1)
struct MediaData
{
    float rate = 1.0f;
    std::int64_t duration = 0; // ms; 0 until the player knows it
    std::int64_t time = 0;     // us
    std::uint8_t state = PlayerUnknown;
    char name[kMediaDataTextSize] = {};
    char uri[kMediaDataTextSize] =
        {}; // a writer that had to cut it marks it (copyMediaTextMarkingCut)
    char playerName[kMediaDataTextSize] = {};
    std::int64_t timestamp =
        0; // writer's monotonic clock (the reader's too), ms; rises with each record
    std::uint32_t processId = 0;
};
#pragma pack(pop)

static_assert(sizeof(MediaData) == 813, "the playback record is 813 packed bytes");
// Written and read by programs of either platform (docs/shared-memory.md), whatever the compiler.
static_assert(offsetof(MediaData, rate) == 0 && offsetof(MediaData, duration) == 4 &&
                  offsetof(MediaData, time) == 12 && offsetof(MediaData, state) == 20 &&
                  offsetof(MediaData, name) == 21 && offsetof(MediaData, uri) == 281 &&
                  offsetof(MediaData, playerName) == 541 && offsetof(MediaData, timestamp) == 801 &&
                  offsetof(MediaData, processId) == 809,
              "the playback record's documented layout");

// "PlayerPlaying" and so on; "PlayerState(N)" for a value outside the table.
std::string playerStateName(std::uint8_t state);

// "Rate: 1, Duration: ..., Current time: ..., Status: ..., Name: ..., Player name: ..., Uri: ...".
std::string mediaDataText(const MediaData& data);

// Copies text into a fixed field, NUL-terminated. Longer text is cut at a UTF-8 character
// boundary, so the field never ends in half a character. Returns false when it was cut.
bool copyMediaText(char (&field)[kMediaDataTextSize], std::string_view text);

// Like copyMediaText, but text that does not fit is cut shorter and the field marked as cut: the
// mark sits after the NUL (the field's last bytes "\0CUT\0"), where readers that stop at the
// NUL never look, and a field cut by a writer without the mark cannot carry it. Returns false
// when it was cut.
bool copyMediaTextMarkingCut(char (&field)[kMediaDataTextSize], std::string_view text);
// True when the writer had to cut the field's text (copyMediaTextMarkingCut).
bool mediaTextWasCut(const char (&field)[kMediaDataTextSize]);

// The text of a field, never reading past its end even when the writer left no NUL.
std::string mediaText(const char (&field)[kMediaDataTextSize]);

// The timestamp for a record published at nowMs after one stamped previousMs. Stamps are whole
// milliseconds and a player publishes several records back to back; strictly increasing stamps
// keep every record distinct from the one before it.
constexpr std::int64_t nextMediaTimestamp(std::int64_t previousMs, std::int64_t nowMs)
{
    return nowMs > previousMs ? nowMs : previousMs + 1;
}
