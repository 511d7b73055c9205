// The plug-in's logic without VLC: state rules, the publisher's record, starting Rivelle.
#include "input_state.h"
#include "media_publisher.h"
#include "uri_text.h"

#include "log_fixture.h"
#include "ostra/clock.h"
#include "ostra/log.h"
#include "peer_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

// A failed read gives Unknown whatever the state. State 4 splits on how near the time is to the
// length: End when within kEndMarginUs of it or when the length is 0, Stopped otherwise. States
// outside 0 to 5 publish nothing.
TEST(InputStateTest, VlcStatesMapToPlayerStates)
{
    const InputEnd stoppedEarly{2000000, 10000000};
    // This time is 210,000 µs short of the 10,000,000 µs length yet expected as End, so
    // kEndMarginUs is at least 210,000.
    const InputEnd ranToEnd{9790000, 10000000};
    const InputEnd unknownLength{2000000, 0};
    struct Case
    {
        bool readOk;
        std::int64_t vlcState;
        InputEnd end;
        std::optional<PlayerState> expected;
    } cases[] = {
        {true, 0, {}, PlayerUnknown},
        {true, 1, {}, PlayerOpening},
        {true, 2, {}, PlayerPlaying},
        {true, 3, {}, PlayerPaused},
        {true, 4, ranToEnd, PlayerEnd},
        {true, 4, stoppedEarly, PlayerStopped},
        {true, 4, unknownLength, PlayerEnd},
        {true, 4, {10000000 - kEndMarginUs, 10000000}, PlayerEnd},
        {true, 4, {10000000 - kEndMarginUs - 1, 10000000}, PlayerStopped},
        {true, 5, {}, PlayerError},
        {false, 2, {}, PlayerUnknown},
        {true, 6, {}, std::nullopt},
        {true, -1, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(publishedState(c.readOk, c.vlcState, c.end), c.expected)
            << "state " << c.vlcState << " read " << c.readOk << " at " << c.end.timeUs;
}

// Every test gets its own block name, and TearDown removes the block, so no record outlives its
// test.
class MediaPublisherTest : public ::testing::Test
{
protected:
    void TearDown() override { Ostra::CoreSharedMemory::removeNamed(m_name); }

    // The record in the block once it has been written since the last read.
    MediaData nextRecord()
    {
        MediaData record;
        EXPECT_EQ(m_reader.waitAndRead(record, nullptr, 2000), Ostra::WaitResult::DataRead);
        return record;
    }
    bool nothingWritten()
    {
        MediaData record;
        // A 100 ms wait without data counts as nothing written.
        return m_reader.waitAndRead(record, nullptr, 100) == Ostra::WaitResult::TimedOut;
    }

    std::string m_name = TestSupport::uniqueBlockName("vlc_plugin_publisher");
    // 4242 is the process id the publisher stamps on every record, checked after announce and
    // after close.
    MediaPublisher m_publisher{m_name, 4242};
    // The reader is declared after the publisher, so it opens a block the publisher has already
    // created.
    Ostra::SharedMemory<MediaData> m_reader{m_name, Ostra::OpenRead};
};

TEST_F(MediaPublisherTest, PublishesWholeRecordsFromAnnounceToClose)
{
    m_publisher.announce();
    MediaData record = nextRecord();
    EXPECT_EQ(record.state, PlayerPluginLoading);
    EXPECT_EQ(+record.processId, 4242u); // unary plus: a copy, gtest cannot bind packed fields
    EXPECT_EQ(mediaText(record.playerName), "VLC");
    EXPECT_EQ(+record.rate, 1.0f);
    EXPECT_GT(+record.timestamp, 0);

    // An item alone is kept for the next publication; missing texts become empty.
    m_publisher.setItem(12345678, "Film", nullptr);
    EXPECT_TRUE(nothingWritten());
    m_publisher.publishTime(1500000);
    record = nextRecord();
    // setItem takes microseconds and the record holds milliseconds: 12,345,678 µs becomes 12,345
    // ms, truncated.
    EXPECT_EQ(+record.duration, 12345);
    EXPECT_EQ(mediaText(record.name), "Film");
    EXPECT_EQ(mediaText(record.uri), "");
    EXPECT_EQ(+record.time, 1500000);
    // No state has been published since announce, so the loading state is carried over.
    EXPECT_EQ(record.state, PlayerPluginLoading);

    m_publisher.publishState(PlayerPaused);
    m_publisher.publishRate(0.5f);
    record = nextRecord(); // two writes without a read leave the latest, complete record
    EXPECT_EQ(record.state, PlayerPaused);
    EXPECT_EQ(+record.rate, 0.5f);
    EXPECT_EQ(+record.time, 1500000);

    m_publisher.close();
    record = nextRecord();
    EXPECT_EQ(record.state, PlayerPluginClosing);
    EXPECT_EQ(+record.processId, 4242u);

    // A late event after the goodbye must not bring the source back.
    m_publisher.publishState(PlayerPlaying);
    m_publisher.publishTime(2000000);
    EXPECT_TRUE(nothingWritten());
    // record() still shows the closing record, so the ignored calls changed nothing in memory
    // either.
    EXPECT_EQ(m_publisher.record().state, PlayerPluginClosing);
}

TEST_F(MediaPublisherTest, BackToBackRecordsGetStrictlyIncreasingStamps)
{
    // Many records within a few milliseconds: a reader must never see two share a stamp.
    std::int64_t previous = 0;
    for (int i = 0; i < 50; ++i) {
        m_publisher.publishState(i % 2 ? PlayerPaused : PlayerPlaying);
        const std::int64_t stamp = m_publisher.record().timestamp;
        EXPECT_GT(stamp, previous) << i;
        previous = stamp;
    }
    // Stamps may run ahead of the clock to stay distinct, and 50 records are allowed at most one
    // millisecond each beyond it.
    EXPECT_LE(previous, std::int64_t(Ostra::now()) + 50) << "stamps stay close to the clock";
}

TEST_F(MediaPublisherTest, LongTextsAreCutAtACharacterBoundary)
{
    std::string name;
    // 200 two-byte characters give 400 bytes.
    while (name.size() < 400)
        name += "\xC3\xA9"; // é
    m_publisher.setItem(0, name.c_str(), "file:///film.mkv");
    // The expected 258 bytes is an even count, so the cut falls after a whole é and never between
    // its two bytes.
    EXPECT_EQ(mediaText(m_publisher.record().name), name.substr(0, 258));
}

// Only %XX runs that decode to a complete, well-formed non-ASCII UTF-8 sequence are replaced.
// Escaped ASCII, bad continuation, truncated, overlong, surrogate, above-U+10FFFF and malformed
// escapes stay as written. In "%FF%D0%9F%80" only the valid middle pair is decoded.
TEST(UriTextTest, UnescapesOnlyValidNonAsciiCharacters)
{
    const struct
    {
        const char* uri;
        const char* unescaped;
    } cases[] = {
        {"file:///a%20b/%D0%9F%D1%80.mp4", "file:///a%20b/\xD0\x9F\xD1\x80.mp4"},
        {"file:///%d0%9f", "file:///\xD0\x9F"},             // lower-case hex
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},               // four bytes
        {"%25D0%9F/%2F", "%25D0%9F/%2F"},                   // escaped ASCII stays escaped
        {"%C3%28 %E2%82 %C0%AF", "%C3%28 %E2%82 %C0%AF"},   // bad, short, overlong
        {"%ED%A0%80%F4%90%80%80", "%ED%A0%80%F4%90%80%80"}, // surrogate, past U+10FFFF
        {"%FF%D0%9F%80", "%FF\xD0\x9F%80"},                 // valid part of a run
        {"end%", "end%"},
        {"end%D", "end%D"},
        {"%GG%D0", "%GG%D0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescapeNonAscii(c.uri), c.unescaped) << c.uri;
}

TEST_F(MediaPublisherTest, LongUrisAreUnescapedAndOtherwiseCutMarkedAndLogged)
{
    // The log goes to a temporary home so its contents can be read back below.
    TestSupport::TemporaryLogHome home;
    Ostra::createLog("uri_test");
    std::string cyrillicFolder;
    for (int i = 0; i < 40; ++i)
        cyrillicFolder += "%D0%9F";
    // Fits as VLC gives it: published unchanged.
    const std::string shortUri = "file:///m/%D0%9F%20x/film.mp4";
    // 250 escaped bytes too many, 130 raw bytes fit.
    const std::string escaped = "file:///media/" + cyrillicFolder + "/film.mp4";
    // A plain ASCII URI cannot be shortened by unescaping, so it is cut to 255 bytes and marked.
    const std::string longUri = "file:///media/" + std::string(300, 'a') + "/film.mp4";
    for (const auto& [uri, published, cut] : {std::tuple{shortUri, shortUri, false},
                                              std::tuple{escaped, unescapeNonAscii(escaped), false},
                                              std::tuple{longUri, longUri.substr(0, 255), true}}) {
        m_publisher.setItem(0, "film.mp4", uri.c_str());
        // The repeated item must not log a second time; the check after the loop holds that.
        m_publisher.setItem(0, "film.mp4", uri.c_str()); // VLC repeats items
        const MediaData record = m_publisher.record();
        EXPECT_EQ(mediaText(record.uri), published);
        EXPECT_EQ(mediaTextWasCut(record.uri), cut);
    }
    // The log is closed before its file is read.
    Ostra::destroyLog();
    const std::string log = home.contents(home.logPath("uri_test"));
    const std::size_t logged = log.find("Uri too long for the playback record");
    ASSERT_NE(logged, std::string::npos) << log;
    // The search resumes just past the first hit, so any second message, including a shorter one,
    // fails the test.
    EXPECT_EQ(log.find("Uri too long", logged + 1), std::string::npos) << "logged twice: " << log;
}
