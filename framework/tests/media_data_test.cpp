/*
 * Checks the MediaData record exchanged between processes. It covers the record's fixed field
 * offsets and its default bytes, and the text copies that cut only at UTF-8 character boundaries
 * and always end in a terminator. It also covers the cut mark kept after the terminator, reading a
 * field that has no terminator, and the text form of a record. Text fields are 260 bytes, the gap
 * between neighbouring text offsets.
 */
#include "media/media_data.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// The offsets show a record with no padding: a 4-byte rate, 8-byte duration and time, a 1-byte
// state, three 260-byte text fields, then an 8-byte timestamp.
static_assert(offsetof(MediaData, rate) == 0 && offsetof(MediaData, duration) == 4 &&
                  offsetof(MediaData, time) == 12 && offsetof(MediaData, state) == 20 &&
                  offsetof(MediaData, name) == 21 && offsetof(MediaData, uri) == 281 &&
                  offsetof(MediaData, playerName) == 541 && offsetof(MediaData, timestamp) == 801 &&
                  offsetof(MediaData, processId) == 809,
              "field offsets are part of the exchange format");

TEST(MediaDataTest, DefaultRecordIsRateOneAndOtherwiseZero)
{
    const MediaData data;
    unsigned char bytes[sizeof data];
    std::memcpy(bytes, &data, sizeof data);
    const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3F}; // 1.0f, little-endian
    EXPECT_EQ(std::memcmp(bytes, one, 4), 0);
    // Every byte after rate must be zero, any padding included, so the default record is
    // predictable byte for byte.
    for (std::size_t i = 4; i < sizeof bytes; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(MediaDataTest, CopyCutsAtACharacterBoundaryAndAlwaysTerminates)
{
    struct Case
    {
        std::string text;
        std::size_t expectedLength;
        bool fits;
    };
    const std::string euro = "\xE2\x82\xAC"; // 3 bytes
    // A 260-byte field keeps at most 259 bytes plus its terminator, and copyMediaText returns
    // whether the whole text fitted. A 3-byte character after 257 bytes would end at 260, so it is
    // dropped whole and 257 remain. The two-byte character after 258 bytes is dropped in the same
    // way, together with everything after it.
    const Case cases[] = {
        {"", 0, true},
        {std::string(259, 'a'), 259, true},
        {std::string(260, 'a'), 259, false},
        {std::string(257, 'a') + euro, 257, false},             // the euro sign would need 260
        {std::string(256, 'a') + euro, 259, true},              // exactly fits
        {std::string(258, 'a') + "\xC3\xA9" + "z", 258, false}, // two-byte character cut off
    };
    for (const Case& c : cases) {
        MediaData data;
        // Prefilling with 'X' shows the copy clears every byte after the text, not just one
        // terminator.
        std::memset(data.name, 'X', sizeof data.name);
        EXPECT_EQ(copyMediaText(data.name, c.text), c.fits) << c.text.size();
        EXPECT_EQ(mediaText(data.name), c.text.substr(0, c.expectedLength)) << c.text.size();
        for (std::size_t i = c.expectedLength; i < kMediaDataTextSize; ++i)
            ASSERT_EQ(data.name[i], '\0') << c.text.size();
    }
}

TEST(MediaDataTest, CutTextIsMarkedWhereReadersThatStopAtTheTerminatorDoNotLook)
{
    const auto cyrillic = [](std::size_t letters) {
        std::string text;
        for (std::size_t i = 0; i < letters; ++i)
            text += "\xD0\x9F"; // П
        return text;
    };
    struct Case
    {
        std::string text;
        std::string kept;
        bool cut;
    } cases[] = {
        {"file:///films/film.mkv", "file:///films/film.mkv", false},
        {std::string(259, 'a'), std::string(259, 'a'), false}, // the longest text that fits
        {std::string(260, 'a'), std::string(255, 'a'), true},
        {"aa" + cyrillic(150), "aa" + cyrillic(126), true}, // never half a character
    };
    for (const Case& c : cases) {
        MediaData data;
        // The 'z' left-overs must not pass for a cut mark.
        std::memset(data.uri, 'z', sizeof data.uri); // left-overs of an earlier, longer text
        EXPECT_EQ(copyMediaTextMarkingCut(data.uri, c.text), !c.cut) << c.text.size();
        EXPECT_EQ(mediaText(data.uri), c.kept) << c.text.size();
        EXPECT_EQ(mediaTextWasCut(data.uri), c.cut) << c.text.size();
    }
    // A writer that cuts without marking, and one that wrote nothing, leave no mark.
    MediaData plain;
    EXPECT_FALSE(mediaTextWasCut(plain.uri));
    copyMediaText(plain.uri, std::string(400, 'a'));
    EXPECT_FALSE(mediaTextWasCut(plain.uri));
}

TEST(MediaDataTest, ReaderStopsAtTheFieldEndWithoutATerminator)
{
    MediaData data;
    std::memset(data.uri, 'u', sizeof data.uri);
    std::memset(data.playerName, 'p', sizeof data.playerName);
    // With no terminator, mediaText reads exactly the 260 bytes of uri and never runs into
    // playerName's 'p' bytes.
    EXPECT_EQ(mediaText(data.uri), std::string(260, 'u'));
}

TEST(MediaDataTest, TextFormListsTheFieldsInOrder)
{
    MediaData data;
    data.rate = 1.5f;
    data.duration = 7200000;
    data.time = 1234567;
    data.state = PlayerPlaying;
    copyMediaText(data.name, "Film");
    copyMediaText(data.uri, "file:///films/film.mkv");
    copyMediaText(data.playerName, "VLC");
    // The text form lists rate, duration, current time, the state's name, name, player name, then
    // uri.
    EXPECT_EQ(mediaDataText(data), "Rate: 1.5, Duration: 7200000, Current time: 1234567, Status: "
                                   "PlayerPlaying, Name: Film, Player name: VLC, Uri: "
                                   "file:///films/film.mkv");
    EXPECT_EQ(playerStateName(PlayerPluginClosing), "PlayerPluginClosing");
    // An unknown state value is shown as "PlayerState(n)".
    EXPECT_EQ(playerStateName(200), "PlayerState(200)");
}

} // namespace
