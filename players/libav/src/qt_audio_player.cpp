#include "qt_audio_player.h"

#include <QAudioDeviceInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

QtAudioPlayerDevice::QtAudioPlayerDevice(FrameRing<AudioBuffer>& ready,
                                         FrameRing<AudioBuffer>& freeBuffers)
    : m_ready(ready), m_free(freeBuffers)
{
}

void QtAudioPlayerDevice::dropCurrent()
{
    if (m_current && !m_free.push(m_current))
        delete m_current;
    m_current = nullptr;
    m_remaining = 0;
}

qint64 QtAudioPlayerDevice::readData(char* data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize) {
        if (!m_current) {
            if (m_ready.isInterrupted())
                break;
            m_current = m_ready.pop();
            if (!m_current)
                break;
            m_remaining = m_current->usedBytes;
        }
        const qint64 count = std::min(maxSize - copied, m_remaining);
        if (count > 0) {
            std::memcpy(data + copied,
                        m_current->data.data() + (m_current->usedBytes - m_remaining),
                        static_cast<std::size_t>(count));
            copied += count;
            m_remaining -= count;
        }
        if (m_remaining == 0)
            dropCurrent();
    }
    if (copied > 0)
        return copied;
    // Silence rather than running dry when the decoder falls behind.
    std::memset(data, 0, static_cast<std::size_t>(maxSize));
    return maxSize;
}

qint64 QtAudioPlayerDevice::writeData(const char*, qint64)
{
    return 0;
}

QtAudioPlayer::QtAudioPlayer(const AudioOutputFormat& format, FrameRing<AudioBuffer>& ready,
                             FrameRing<AudioBuffer>& freeBuffers)
    : m_format(format), m_ready(ready), m_free(freeBuffers)
{
    setUpOutput();
}

QtAudioPlayer::~QtAudioPlayer()
{
    releaseOutput();
}

void QtAudioPlayer::releaseOutput()
{
    if (m_output)
        m_output->stop();
    delete m_output;
    m_output = nullptr;
    if (m_device)
        m_device->dropCurrent();
    delete m_device;
    m_device = nullptr;
}

void QtAudioPlayer::setUpOutput()
{
    QAudioFormat format;
    format.setSampleRate(m_format.sampleRate);
    format.setChannelCount(2);
    format.setSampleSize(32);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::Float);

    QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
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
    m_device = new QtAudioPlayerDevice(m_ready, m_free);
    // Unbuffered: QIODevice's own read-ahead would keep sound that a flush must drop.
    m_device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void QtAudioPlayer::onOwnerThread(std::function<void()> action)
{
    if (QThread::currentThread() == thread())
        action();
    else
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void QtAudioPlayer::play()
{
    onOwnerThread([this] {
        if (!m_output)
            return;
        if (m_output->state() == QAudio::SuspendedState)
            m_output->resume();
        else if (m_output->state() == QAudio::StoppedState)
            m_output->start(m_device);
    });
}

void QtAudioPlayer::restart()
{
    onOwnerThread([this] {
        if (!m_output)
            return;
        m_output->reset();
        m_output->stop();
        setUpOutput();
    });
}

void QtAudioPlayer::pause()
{
    onOwnerThread([this] {
        if (m_output)
            m_output->suspend();
    });
}

void QtAudioPlayer::flush()
{
    onOwnerThread([this] {
        if (!m_output)
            return;
        m_output->reset();
        m_device->dropCurrent();
    });
}

void QtAudioPlayer::setVolume(float volume)
{
    onOwnerThread([this, volume] {
        if (!m_output)
            return;
        m_volume = volume;
        m_output->setVolume(volume);
    });
}

float QtAudioPlayer::volume()
{
    return m_output ? static_cast<float>(m_output->volume()) : 0.0f;
}
