#pragma once
// The sound as it reaches the private PulseAudio server's null sink (scripts/with-pulse),
// recorded from its monitor, and what it held in each 50 ms window.
#include "player_test_host.h"

#include <QByteArray>
#include <QProcess>

#include <cmath>
#include <string>
#include <vector>

namespace player_test {

constexpr int SampleRate = 44100;

// Records the sink's monitor as mono float samples for as long as it lives.
class SinkRecorder
{
public:
    SinkRecorder()
    {
        application(); // the process's output arrives through the event loop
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

// 50 ms windows hold whole cycles of both tones.
constexpr std::size_t Window = SampleRate / 20;

// What sounded in each 50 ms window of the recording: 'o' the old position's 440 Hz, 'n' the
// new position's 1760 Hz, 'b' both, '.' silence.
inline std::string soundMap(const SinkRecorder& recorder, std::size_t end)
{
    std::string map;
    for (std::size_t from = 0; from + Window <= end; from += Window) {
        const bool old440 = recorder.amplitude(440, from, Window) > 0.01;
        const bool new1760 = recorder.amplitude(1760, from, Window) > 0.01;
        map += old440 ? (new1760 ? 'b' : 'o') : (new1760 ? 'n' : '.');
    }
    return map;
}

} // namespace player_test
