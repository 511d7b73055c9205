// The sound as it reaches the private PulseAudio server's null sink, recorded from its monitor:
// the clip's tone at its frequency and level, the volume, and silence of the old position after
// a seek. The numbered clip plays 440 Hz for 5 s, then 1760 Hz.
#include "plexa_test_host.h"
#include "qt_audio_player.h"
#include "sink_recorder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using player_test::runFor;
using player_test::runUntil;
using player_test::SinkRecorder;
using player_test::soundMap;
using player_test::Window;

class PlexaSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_player = plexa_test::createShownPlayer();
        ASSERT_TRUE(m_player);
        m_log.attachTo(*m_player);
        ASSERT_TRUE(m_recorder.started());
        m_player->loadVideo(plexa_test::NumberedClip, 0);
        m_player->setVolume(1.0f);
    }
    // A player being deleted delivers nothing more, even while its sound output winds down.
    void TearDown() override
    {
        const std::size_t delivered = m_log.events.size();
        m_player.reset();
        EXPECT_EQ(m_log.events.size(), delivered);
    }

    SinkRecorder m_recorder;
    std::unique_ptr<IMediaPlayer2> m_player;
    player_test::EventLog m_log;
};

TEST_F(PlexaSound, ToneReachesTheSinkAndVolumeQuarterIsTwelveDecibelsDown)
{
    m_player->play();
    // The monitor hands its recording over with a delay: wait for a second of sound to arrive.
    ASSERT_TRUE(runUntil(
        [&] { return m_recorder.amplitude(440, m_recorder.collect() - Window, Window) > 0.1; }));
    const std::size_t beforeChange = m_recorder.runAndCollect(1000);
    m_player->setVolume(0.25f);
    const std::size_t end = m_recorder.runAndCollect(2000);
    ASSERT_GT(beforeChange, 10 * Window);

    // The clip's tone is 0.5 in one channel, 0.354 in each of the two it is spread over. Measured
    // per 50 ms window: the output follows the clock by stretching the sound a little, which
    // moves the tone's phase over longer stretches.
    const auto level = [&](double frequency, std::size_t to) {
        double sum = 0;
        for (std::size_t window = 1; window <= 10; ++window)
            sum += m_recorder.amplitude(frequency, to - window * Window, Window);
        return sum / 10;
    };
    const double full440 = level(440, beforeChange);
    EXPECT_NEAR(full440, 0.354, 0.05);
    EXPECT_LT(level(1760, beforeChange), full440 / 50);
    const double quarter440 = level(440, end);
    const double decibels = 20 * std::log10(quarter440 / full440);
    EXPECT_NEAR(decibels, -12.0, 1.0) << quarter440 << " against " << full440;
}

// Once the new position sounds, the old one never comes back. Seeking while playing, the old
// sound ends where the new begins (one window may hold both); seeking while paused, nothing of
// the old position is left queued to play when playback resumes.
TEST_F(PlexaSound, AfterASeekTheOldSoundIsGone)
{
    struct
    {
        bool paused;
        // What the recording must look like from the first sound on (the output may start
        // with a drop-out while the stream settles).
        const char* pattern;
    } cases[] = {{false, "^[o.]+[bn]?n+$"}, {true, "^[o.]+\\.n+$"}};
    for (const auto& c : cases) {
        SinkRecorder recorder;
        ASSERT_TRUE(recorder.started());
        m_player->stop();
        m_player->setCurrentTime(0);
        m_player->play();
        ASSERT_TRUE(runUntil(
            [&] { return recorder.amplitude(440, recorder.collect() - Window, Window) > 0.1; }));
        recorder.runAndCollect(500);
        if (c.paused) {
            m_player->pause();
            recorder.runAndCollect(500);
        }
        m_log.events.clear();
        m_player->setCurrentTime(7000);
        const auto returnsTo = c.paused ? IMediaPlayer2::Paused : IMediaPlayer2::Playing;
        ASSERT_TRUE(runUntil([&] { return m_log.contains(returnsTo); }));
        if (c.paused) {
            recorder.runAndCollect(500);
            m_player->play();
        }
        const std::size_t end = recorder.runAndCollect(1500);
        std::string map = soundMap(recorder, end);
        map.erase(0, map.find_first_not_of('.'));
        map.erase(map.find_last_not_of('.') + 1);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.pattern))
                        .match(QString::fromStdString(map))
                        .hasMatch())
            << (c.paused ? "paused" : "playing") << " seek, sound by 50 ms windows: " << map;
    }
}

// Whether the sound server has a stream of ours running (not corked) into the sink.
bool sinkIsFed()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {"list", "sink-inputs"});
    pactl.waitForFinished(5000);
    return pactl.readAllStandardOutput().contains("Corked: no");
}

// The output applies play and pause in the order they were asked for, whichever thread asked:
// a play from the decoder thread (a seek completing) followed by a pause on the owner thread
// leaves the output paused once the queued play has come through.
TEST(PlexaSoundOutput, APlayFromAnotherThreadDoesNotOverrideALaterPause)
{
    player_test::application();
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.started());
    FrameRing<AudioBuffer> ready(120);
    FrameRing<AudioBuffer> freeBuffers(120);
    const AudioOutputFormat format;
    // 2.4 s of the 440 Hz tone in 20 ms buffers.
    for (int i = 0; i < 120; ++i) {
        auto* buffer = new AudioBuffer;
        const int frames = format.sampleRate / 50;
        std::vector<float> samples;
        for (int frame = 0; frame < frames; ++frame) {
            const double t = static_cast<double>(i * frames + frame) / format.sampleRate;
            samples.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t)));
            samples.push_back(samples.back());
        }
        buffer->data.resize(samples.size() * sizeof(float));
        std::memcpy(buffer->data.data(), samples.data(), buffer->data.size());
        buffer->usedBytes = static_cast<std::int32_t>(buffer->data.size());
        buffer->startMs = i * 20;
        ready.push(buffer);
    }
    {
        QtAudioPlayer output(format, ready, freeBuffers);
        ASSERT_TRUE(output.hasOutput());
        output.setVolume(1.0f);
        output.play();
        ASSERT_TRUE(runUntil(
            [&] { return recorder.amplitude(440, recorder.collect() - Window, Window) > 0.1; }));
        ASSERT_TRUE(sinkIsFed());

        std::thread([&] { output.play(); }).join();
        output.pause();
        runFor(300);
        EXPECT_FALSE(sinkIsFed()) << "the sound plays on while paused";
    }
    ready.drainInto(freeBuffers);
    while (AudioBuffer* buffer = freeBuffers.pop())
        delete buffer;
}

} // namespace
