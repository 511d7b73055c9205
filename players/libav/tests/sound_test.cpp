// The sound as it reaches the private PulseAudio server's null sink, recorded from its monitor:
// the clip's tone at its frequency and level, the volume, and silence of the old position after
// a seek. The numbered clip plays 440 Hz for 5 s, then 1760 Hz.
#include "plexa_test_host.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace {

using player_test::runFor;
using player_test::runUntil;

constexpr int SampleRate = 44100;

// Records the sink's monitor as mono float samples for as long as it lives.
class SinkRecorder
{
public:
    SinkRecorder()
    {
        player_test::application(); // the process's output arrives through the event loop
        m_parec.start(QStringLiteral("parec"),
                      {"-d", "arvenko_null.monitor", "--format=float32le", "--rate=44100",
                       "--channels=1", "--raw", "--latency-msec=10"});
        m_started = m_parec.waitForStarted(5000);
    }
    ~SinkRecorder()
    {
        m_parec.kill();
        m_parec.waitForFinished(5000);
    }
    bool started() const { return m_started; }

    // Everything recorded so far; the returned count marks "now" in the recording.
    std::size_t collect()
    {
        const QByteArray bytes = m_parec.readAllStandardOutput();
        m_pending.append(bytes);
        const int whole = m_pending.size() / 4 * 4;
        const auto* values = reinterpret_cast<const float*>(m_pending.constData());
        m_samples.insert(m_samples.end(), values, values + whole / 4);
        m_pending.remove(0, whole);
        return m_samples.size();
    }
    // Lets the event loop run for durationMs, then collects.
    std::size_t runAndCollect(int durationMs)
    {
        runFor(durationMs);
        return collect();
    }

    // Amplitude of the frequency's sine component over samples [from, from + count).
    double amplitude(double frequency, std::size_t from, std::size_t count) const
    {
        double real = 0;
        double imaginary = 0;
        for (std::size_t i = 0; i < count && from + i < m_samples.size(); ++i) {
            const double phase = 2 * M_PI * frequency * static_cast<double>(i) / SampleRate;
            real += m_samples[from + i] * std::cos(phase);
            imaginary += m_samples[from + i] * std::sin(phase);
        }
        return 2 * std::sqrt(real * real + imaginary * imaginary) / static_cast<double>(count);
    }

private:
    QProcess m_parec;
    bool m_started = false;
    QByteArray m_pending;
    std::vector<float> m_samples;
};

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

// 50 ms windows hold whole cycles of both tones.
constexpr std::size_t Window = SampleRate / 20;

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

    // The clip's tone is 0.5 in one channel, 0.354 in each of the two it is spread over.
    const double full440 = m_recorder.amplitude(440, beforeChange - 10 * Window, 10 * Window);
    EXPECT_NEAR(full440, 0.354, 0.05);
    EXPECT_LT(m_recorder.amplitude(1760, beforeChange - 10 * Window, 10 * Window), full440 / 50);
    const double quarter440 = m_recorder.amplitude(440, end - 10 * Window, 10 * Window);
    const double decibels = 20 * std::log10(quarter440 / full440);
    EXPECT_NEAR(decibels, -12.0, 1.0) << quarter440 << " against " << full440;
}

// What sounded in each 50 ms window of the recording: 'o' the old position's 440 Hz, 'n' the
// new position's 1760 Hz, 'b' both, '.' silence.
std::string soundMap(const SinkRecorder& recorder, std::size_t end)
{
    std::string map;
    for (std::size_t from = 0; from + Window <= end; from += Window) {
        const bool old440 = recorder.amplitude(440, from, Window) > 0.01;
        const bool new1760 = recorder.amplitude(1760, from, Window) > 0.01;
        map += old440 ? (new1760 ? 'b' : 'o') : (new1760 ? 'n' : '.');
    }
    return map;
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

} // namespace
