// The plug-in's rules without mpv: what each property and event of mpv publishes.
#include "media/media_uri.h"
#include "mpv_follower.h"

#include "ostra/shared_memory.h"
#include "peer_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

class MpvFollowerTest : public ::testing::Test
{
protected:
    void TearDown() override { Ostra::CoreSharedMemory::removeNamed(m_name); }

    // The latest record written since the last look, or nothing.
    std::optional<MediaData> written()
    {
        MediaData record;
        if (m_reader.waitAndRead(record, nullptr, 20) != Ostra::WaitResult::DataRead)
            return std::nullopt;
        return record;
    }
    // Starts a file the way mpv reports it: start, path, length, time, restart.
    void play(const std::string& path, double durationS)
    {
        m_follower.onStartFile();
        m_follower.onPath(path);
        m_follower.onDuration(durationS);
        m_follower.onTime(0.0);
        m_follower.onPlaybackRestart();
    }

    std::string m_name = TestSupport::uniqueBlockName("mpv_plugin_follower");
    MediaPublisher m_publisher{m_name, 77, "mpv"};
    Ostra::SharedMemory<MediaData> m_reader{m_name, Ostra::OpenRead};
    MpvFollower m_follower{m_publisher, "/home/rider/films"};
};

TEST_F(MpvFollowerTest, PlaybackStatesFromOpeningToClosing)
{
    m_publisher.announce();
    ASSERT_TRUE(written());
    EXPECT_EQ(mediaText(m_publisher.record().playerName), "mpv");

    const struct
    {
        const char* step;
        std::function<void(MpvFollower&)> apply;
        std::uint8_t state;
        std::int64_t timeUs;
        float rate;
        bool sends = true; // false: the record stays as it was and nothing goes out
    } steps[] = {
        {"start", [](MpvFollower& f) { f.onStartFile(); }, PlayerOpening, 0, 1.0f},
        {"time before the restart", [](MpvFollower& f) { f.onTime(0.04); }, PlayerOpening, 40000,
         1.0f},
        {"restart", [](MpvFollower& f) { f.onPlaybackRestart(); }, PlayerPlaying, 40000, 1.0f},
        {"time", [](MpvFollower& f) { f.onTime(2.5); }, PlayerPlaying, 2500000, 1.0f},
        {"pause", [](MpvFollower& f) { f.onPause(true); }, PlayerPaused, 2500000, 1.0f},
        {"resume", [](MpvFollower& f) { f.onPause(false); }, PlayerPlaying, 2500000, 1.0f},
        // mpv's clock stands still through a seek: so does the record.
        {"seek", [](MpvFollower& f) { f.onSeek(); }, PlayerPaused, 2500000, 1.0f},
        {"seek target", [](MpvFollower& f) { f.onTime(6.0); }, PlayerPaused, 6000000, 1.0f},
        {"restart after the seek", [](MpvFollower& f) { f.onPlaybackRestart(); }, PlayerPlaying,
         6000000, 1.0f},
        {"speed", [](MpvFollower& f) { f.onSpeed(1.5); }, PlayerPlaying, 6000000, 1.5f},
        {"normal speed", [](MpvFollower& f) { f.onSpeed(1.0); }, PlayerPlaying, 6000000, 1.0f},
        // A seek while paused stays paused, and so does its restart.
        {"pause again", [](MpvFollower& f) { f.onPause(true); }, PlayerPaused, 6000000, 1.0f},
        {"seek while paused", [](MpvFollower& f) { f.onSeek(); }, PlayerPaused, 6000000, 1.0f,
         false},
        {"restart while paused", [](MpvFollower& f) { f.onPlaybackRestart(); }, PlayerPaused,
         6000000, 1.0f},
        // Unpausing in the middle of a seek waits for the restart.
        {"seek again", [](MpvFollower& f) { f.onSeek(); }, PlayerPaused, 6000000, 1.0f, false},
        {"resume while seeking", [](MpvFollower& f) { f.onPause(false); }, PlayerPaused, 6000000,
         1.0f, false},
        {"restart", [](MpvFollower& f) { f.onPlaybackRestart(); }, PlayerPlaying, 6000000, 1.0f},
        {"stop", [](MpvFollower& f) { f.onEndFile(MpvEndReason::Stop); }, PlayerStopped, 6000000,
         1.0f},
        {"shutdown", [](MpvFollower& f) { f.onShutdown(); }, PlayerPluginClosing, 6000000, 1.0f},
    };
    for (const auto& s : steps) {
        s.apply(m_follower);
        const std::optional<MediaData> sent = written();
        ASSERT_EQ(sent.has_value(), s.sends) << s.step;
        const MediaData record = sent ? *sent : m_publisher.record();
        EXPECT_EQ(record.state, s.state) << s.step;
        EXPECT_EQ(+record.time, s.timeUs) << s.step;
        EXPECT_EQ(+record.rate, s.rate) << s.step;
        EXPECT_EQ(+record.processId, 77u) << s.step;
    }
    // After the goodbye nothing more goes out.
    m_follower.onTime(7.0);
    EXPECT_FALSE(written());
}

TEST_F(MpvFollowerTest, EndReasons)
{
    const struct
    {
        MpvEndReason reason;
        std::optional<std::uint8_t> state; // nothing published for a redirect
    } cases[] = {
        {MpvEndReason::Eof, PlayerEnd},         {MpvEndReason::Stop, PlayerStopped},
        {MpvEndReason::Quit, PlayerStopped},    {MpvEndReason::Error, PlayerError},
        {MpvEndReason::Redirect, std::nullopt},
    };
    for (const auto& c : cases) {
        play("film.mp4", 10.0);
        written();
        m_follower.onEndFile(c.reason);
        const std::optional<MediaData> record = written();
        ASSERT_EQ(record.has_value(), c.state.has_value()) << int(c.reason);
        if (record) {
            EXPECT_EQ(record->state, *c.state) << int(c.reason);
        }
    }
    // Pausing a file that has ended publishes no playing state.
    m_follower.onEndFile(MpvEndReason::Eof);
    written();
    m_follower.onPause(true);
    m_follower.onPause(false);
    EXPECT_FALSE(written());
}

// Rivelle looks the motion path up when a URI first comes with a length: the next movie's URI
// must never go out with the last movie's length, nor with its time.
TEST_F(MpvFollowerTest, NextFileNeverCarriesTheLastFilesLengthOrTime)
{
    play("first.mp4", 120.0);
    m_follower.onTime(100.0);
    m_follower.onEndFile(MpvEndReason::Eof);
    written();

    m_follower.onStartFile();
    MediaData record = m_publisher.record();
    EXPECT_EQ(+record.duration, 0);
    EXPECT_EQ(+record.time, 0);
    EXPECT_EQ(record.state, PlayerOpening);
    written();

    m_follower.onPath("sub dir/second.mp4"); // kept for the next record, nothing sent
    EXPECT_FALSE(written());
    m_follower.onDuration(120.0); // the same length as the first
    const std::optional<MediaData> withLength = written();
    ASSERT_TRUE(withLength);
    EXPECT_EQ(mediaText(withLength->uri), "file:///home/rider/films/sub%20dir/second.mp4");
    EXPECT_EQ(mediaText(withLength->name), "second.mp4");
    EXPECT_EQ(+withLength->duration, 120000);
}

// The sound is the clock when there is one: the frame time runs up to a frame ahead of it.
TEST_F(MpvFollowerTest, TheSoundIsTheClockWhileThereIsOne)
{
    play("film.mp4", 10.0);
    m_follower.onTime(1.0);
    EXPECT_EQ(+m_publisher.record().time, 1000000); // no sound heard yet
    m_follower.onAudioTime(0.96);
    EXPECT_EQ(+m_publisher.record().time, 960000);
    m_follower.onTime(1.04);
    EXPECT_EQ(+m_publisher.record().time, 960000);
    m_follower.onAudioTime(1.0);
    EXPECT_EQ(+m_publisher.record().time, 1000000);
    m_follower.onAudioTimeGone(); // the sound track was switched off
    m_follower.onTime(1.08);
    EXPECT_EQ(+m_publisher.record().time, 1080000);

    // A new file without sound goes by its frames from the start.
    m_follower.onAudioTime(2.0);
    play("silent.mp4", 10.0);
    m_follower.onTime(0.5);
    EXPECT_EQ(+m_publisher.record().time, 500000);
}

TEST_F(MpvFollowerTest, BrokenNumbersDoNotReachTheRecord)
{
    play("film.mp4", 10.0);
    m_follower.onTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(+m_publisher.record().time, 0);
    m_follower.onTime(1e300);
    EXPECT_EQ(+m_publisher.record().time, 0);
    m_follower.onDuration(std::numeric_limits<double>::infinity());
    EXPECT_EQ(+m_publisher.record().duration, 0);
    m_follower.onSpeed(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(+m_publisher.record().rate, 0.0f); // Rivelle holds the seat at any rate but 1
}

TEST(MediaUriTest, PathsBecomeFileUris)
{
    const struct
    {
        const char* path;
        const char* workingDirectory;
        const char* uri;
        const char* name;
    } cases[] = {
        {"/m/film.mp4", "/w", "file:///m/film.mp4", "film.mp4"},
        {"film.mp4", "/w/", "file:///w/film.mp4", "film.mp4"},
        {"a b/film 1.mp4", "/w", "file:///w/a%20b/film%201.mp4", "film 1.mp4"},
        {"/m/100%#?.mp4", "/w", "file:///m/100%25%23%3F.mp4", "100%#?.mp4"},
        {"/\xD0\x9F.mkv", "/w", "file:///%D0%9F.mkv", "\xD0\x9F.mkv"},
        {"https://host/v.mp4?x=1", "/w", "https://host/v.mp4?x=1", "v.mp4?x=1"},
        {"c:/film.mp4", "/w", "file:///w/c%3A/film.mp4", "film.mp4"}, // no "://": a path
        {"1http://x", "/w", "file:///w/1http%3A//x", "x"},            // not a scheme
        {"", "/w", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mediaUri(c.path, c.workingDirectory), c.uri) << c.path;
        EXPECT_EQ(mediaName(c.path), c.name) << c.path;
    }
}

} // namespace
