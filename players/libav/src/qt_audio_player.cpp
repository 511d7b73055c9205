/*
 * Feeds decoded sound to a QAudioOutput, in step with the playback clock. The output pulls through
 * QtAudioPlayerDevice::readData, which asks the aligner for a correction and then drops, silences,
 * stretches or copies sound from the ready ring, returning emptied buffers to the free ring and
 * counting the bytes handed over. QtAudioPlayer owns the output and device on its thread and
 * applies requests recorded from any thread; the handed count and the sound server's latency
 * reports give how much sound still waits unheard.
 */
#include "qt_audio_player.h"

#include "playback_clock.h"
#include "sound_stretch.h"

#include <QAudioDeviceInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

constexpr int Channels = 2;
// Interleaved stereo 32-bit float, 8 bytes per frame.
constexpr qint64 FrameBytes = Channels * static_cast<qint64>(sizeof(float));

} // namespace

QtAudioPlayerDevice::QtAudioPlayerDevice(FrameRing<AudioBuffer>& ready,
                                         FrameRing<AudioBuffer>& freeBuffers,
                                         const PlaybackClock* clock, int sampleRate,
                                         std::function<double()> queuedMs,
                                         std::atomic<std::int64_t>& handedBytes)
    : m_ready(ready), m_free(freeBuffers), m_clock(clock), m_sampleRate(sampleRate),
      m_queuedMs(std::move(queuedMs)), m_handedBytes(handedBytes), m_aligner(sampleRate)
{
}

void QtAudioPlayerDevice::releaseCurrent()
{
    // When the free ring takes no more, the buffer is deleted instead.
    if (m_current && !m_free.push(m_current))
        delete m_current;
    m_current = nullptr;
    m_remaining = 0;
}

void QtAudioPlayerDevice::dropCurrent()
{
    releaseCurrent();
    m_aligner.reset();
}

qint64 QtAudioPlayerDevice::take(char* data, qint64 bytes)
{
    qint64 copied = 0;
    while (copied < bytes) {
        if (!m_current) {
            if (m_ready.isInterrupted())
                break;
            m_current = m_ready.pop();
            if (!m_current)
                break;
            m_remaining = m_current->usedBytes;
        }
        const qint64 count = std::min(bytes - copied, m_remaining);
        if (count > 0) {
            // A null destination only advances through the sound, which is how skip drops it.
            if (data)
                std::memcpy(data + copied,
                            m_current->data.data() + (m_current->usedBytes - m_remaining),
                            static_cast<std::size_t>(count));
            copied += count;
            m_remaining -= count;
        }
        if (m_remaining == 0)
            releaseCurrent();
    }
    return copied;
}

void QtAudioPlayerDevice::skip(qint64 bytes)
{
    take(nullptr, bytes);
}

bool QtAudioPlayerDevice::nextMediaMs(double& mediaMs) const
{
    // At 48000 Hz a millisecond is 8 * 48 = 384 bytes, so 3840 bytes already read from a buffer
    // starting at 2000 ms gives 2010 ms.
    const double bytesPerMs = static_cast<double>(FrameBytes) * m_sampleRate / 1000.0;
    if (m_current) {
        mediaMs = static_cast<double>(m_current->startMs) +
                  static_cast<double>(m_current->usedBytes - m_remaining) / bytesPerMs;
        return true;
    }
    if (m_ready.isInterrupted())
        return false;
    const AudioBuffer* next = m_ready.front();
    if (!next)
        return false;
    mediaMs = static_cast<double>(next->startMs);
    return true;
}

SoundCorrection QtAudioPlayerDevice::correction(qint64 outputFrames)
{
    double mediaMs = 0;
    if (!m_clock || !m_clock->isRunning()) {
        // A stopped or missing clock has nothing to follow, so the aligner forgets its state and
        // no correction is made.
        m_aligner.reset();
        return {};
    }
    if (!nextMediaMs(mediaMs))
        return {};
    // What is handed over now is heard once the sound queued before it has played.
    const double heardMs = mediaMs - (m_queuedMs ? m_queuedMs() : 0.0);
    // The difference is the heard sound's lead over the clock in milliseconds, positive when
    // ahead.
    return m_aligner.correct(heardMs - static_cast<double>(m_clock->now()), outputFrames);
}

qint64 QtAudioPlayerDevice::readData(char* data, qint64 maxSize)
{
    // The sound branches below never fill a trailing partial frame of maxSize.
    const qint64 frames = maxSize / FrameBytes;
    const SoundCorrection fix = correction(frames);
    qint64 copied = 0;
    if (fix.dropFrames > 0)
        skip(fix.dropFrames * FrameBytes);
    if (fix.silenceFrames > 0) {
        // Silence takes the place of sound, at most one request's worth; the sound itself stays
        // queued.
        copied = std::min<qint64>(fix.silenceFrames, frames) * FrameBytes;
        std::memset(data, 0, static_cast<std::size_t>(copied));
    } else if (fix.stretchFrames != 0) {
        // stretchFrames may be either sign: with 512 output frames and +8, 520 frames are taken
        // and squeezed into 512, and with -8, 504 are stretched out to 512.
        const qint64 wanted = frames + fix.stretchFrames;
        m_stretchInput.resize(static_cast<std::size_t>(wanted * Channels));
        const qint64 got =
            take(reinterpret_cast<char*>(m_stretchInput.data()), wanted * FrameBytes) / FrameBytes;
        if (got == wanted || got >= frames) {
            stretchSound(m_stretchInput.data(), got, reinterpret_cast<float*>(data), frames,
                         Channels);
            copied = frames * FrameBytes;
        } else {
            // When there is too little sound to stretch, what arrived is handed over as it is,
            // short.
            copied = got * FrameBytes;
            std::memcpy(data, m_stretchInput.data(), static_cast<std::size_t>(copied));
        }
    } else {
        copied = take(data, frames * FrameBytes);
    }
    if (copied <= 0) {
        // Silence rather than running dry when the decoder falls behind.
        std::memset(data, 0, static_cast<std::size_t>(maxSize));
        copied = maxSize;
    }
    // Silence counts too, as it is handed to the output and queued there like sound.
    m_handedBytes += copied;
    return copied;
}

qint64 QtAudioPlayerDevice::writeData(const char*, qint64)
{
    return 0;
}

QtAudioPlayer::QtAudioPlayer(const AudioOutputFormat& format, FrameRing<AudioBuffer>& ready,
                             FrameRing<AudioBuffer>& freeBuffers, const PlaybackClock* clock)
    : m_format(format), m_ready(ready), m_free(freeBuffers), m_clock(clock)
{
    setUpOutput();
    // Latency reports are only gathered when there is both an output and a clock to align with.
    if (m_output && m_clock)
        m_serverLatency = SoundServerLatency::start([this] { return handedMs(); });
}

QtAudioPlayer::~QtAudioPlayer()
{
    // The latency reporter is destroyed first, before the output and device it measured are
    // released.
    m_serverLatency.reset();
    releaseOutput();
}

void QtAudioPlayer::releaseOutput()
{
    // The output is stopped before the device it reads from is deleted, and the device's current
    // buffer goes back to the free ring.
    if (m_output)
        m_output->stop();
    delete m_output;
    m_output = nullptr;
    if (m_device)
        m_device->dropCurrent();
    delete m_device;
    m_device = nullptr;
}

double QtAudioPlayer::handedMs() const
{
    return static_cast<double>(m_handedBytes.load()) / FrameBytes * 1000.0 / m_format.sampleRate;
}

double QtAudioPlayer::queuedMs() const
{
    if (!m_output)
        return 0;
    // The server's figure, carried forward to now: less what has been heard since, plus what
    // was handed over since.
    SoundServerLatency::Report report;
    const double nowMs = steadyNowMs();
    // A report counts only if made after the last change to the output and less than 500 ms old.
    // Queued 80 at 1000 ms with 5000 ms handed, and now 1020 with 5010 handed, gives 80 - 20 + 10
    // = 70.
    if (m_serverLatency && m_serverLatency->latest(report) && report.atMs > m_changedAtMs &&
        nowMs - report.atMs < 500)
        return std::max(0.0,
                        report.queuedMs - (nowMs - report.atMs) + handedMs() - report.handedMs);
    // Otherwise Qt's own buffer fill is used: its size less what is free, never negative.
    const int queuedBytes = std::max(0, m_output->bufferSize() - m_output->bytesFree());
    return static_cast<double>(queuedBytes) / FrameBytes * 1000.0 / m_format.sampleRate;
}

void QtAudioPlayer::setUpOutput()
{
    QAudioFormat format;
    format.setSampleRate(m_format.sampleRate);
    format.setChannelCount(Channels);
    format.setSampleSize(32);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::Float);

    QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    // A default device with this name is replaced by the first output device listed, when there is
    // one.
    if (device.deviceName() == QLatin1String("Default Output Device")) {
        const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
        if (!devices.isEmpty())
            device = devices.first();
    }
    if (device.isNull() || !device.isFormatSupported(format)) {
        qWarning("Raw audio format not supported by backend, cannot play audio.");
        m_outputWorks = false;
        return;
    }
    // Any earlier output and device are released only once a new output can be made, and the
    // remembered volume carries over.
    releaseOutput();
    m_output = new QAudioOutput(device, format);
    m_output->setVolume(m_volume);
    m_outputWorks = true;
    // An output that cannot be opened (or dies while playing) stops with an error: from then on
    // nothing takes the sound, and the player must not wait for it.
    QObject::connect(m_output, &QAudioOutput::stateChanged, this, [this](QAudio::State state) {
        if (state != QAudio::StoppedState || !m_output)
            return;
        const QAudio::Error error = m_output->error();
        if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError) {
            if (m_outputWorks)
                qWarning("The sound output failed (error %d): playing without sound.",
                         static_cast<int>(error));
            m_outputWorks = false;
        }
    });
    m_device = new QtAudioPlayerDevice(
        m_ready, m_free, m_clock, m_format.sampleRate, [this] { return queuedMs(); },
        m_handedBytes);
    // Unbuffered: QIODevice's own read-ahead would keep sound that a flush must drop.
    m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void QtAudioPlayer::request(const std::function<void(Requests&)>& change)
{
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        change(m_requests);
    }
    if (QThread::currentThread() == thread())
        applyRequests();
    else
        QMetaObject::invokeMethod(
            this, [this] { applyRequests(); }, Qt::QueuedConnection);
}

void QtAudioPlayer::applyRequests()
{
    Requests wanted;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        wanted = m_requests;
        // The one-shot requests are cleared once taken, while playing and volume stay as the
        // standing wish.
        m_requests.flush = false;
        m_requests.restart = false;
        m_requests.volumeChanged = false;
    }
    if (wanted.volumeChanged) {
        // Kept even with no output, so setUpOutput applies it to the next one.
        m_volume = wanted.volume;
        if (m_output)
            m_output->setVolume(wanted.volume);
    }
    if (!m_output)
        return;
    const QAudio::State before = m_output->state();
    if (wanted.restart || wanted.flush)
        m_changedAtMs = steadyNowMs();
    if (wanted.restart) {
        m_output->reset();
        m_output->stop();
        // setUpOutput releases the old output and device and builds new ones; the new, stopped
        // output then starts below only if playing is wanted.
        setUpOutput();
        if (!m_output)
            return;
    }
    if (wanted.flush) {
        m_output->reset();
        // Both the sound already in the output and the rest of the buffer being read are dropped.
        m_device->dropCurrent();
    }
    const QAudio::State state = m_output->state();
    // Brings the output to the wanted state from whatever state it is in: suspended resumes,
    // stopped starts pulling from the device, and active or idle suspends when paused.
    if (wanted.playing) {
        if (state == QAudio::SuspendedState)
            m_output->resume();
        else if (state == QAudio::StoppedState)
            m_output->start(m_device);
    } else if (state == QAudio::ActiveState || state == QAudio::IdleState) {
        m_output->suspend();
    }
    if (m_output->state() != before)
        m_changedAtMs = steadyNowMs();
}

void QtAudioPlayer::play()
{
    request([](Requests& requests) { requests.playing = true; });
}

// A fresh output, stopped until the next play.
void QtAudioPlayer::restart()
{
    request([](Requests& requests) {
        requests.restart = true;
        requests.playing = false;
    });
}

void QtAudioPlayer::pause()
{
    request([](Requests& requests) { requests.playing = false; });
}

void QtAudioPlayer::flush()
{
    request([](Requests& requests) { requests.flush = true; });
}

void QtAudioPlayer::setVolume(float volume)
{
    request([volume](Requests& requests) {
        requests.volumeChanged = true;
        requests.volume = volume;
    });
}

float QtAudioPlayer::volume()
{
    return m_output ? static_cast<float>(m_output->volume()) : 0.0f;
}
