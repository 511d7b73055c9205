#include "rv_platform_driver.h"

#include "ostra/clock.h"
#include "ostra/crash_handler.h"
#include "ostra/log.h"
#include "sdk/telemetry_sender.h"
#include "sdk/track_storage.h"

#include <cmath>
#include <limits>

RvPlatformDriver::RvPlatformDriver(SDK::ITrackStorage& storage, const std::string& telemetryBlockName,
                                   QObject* parent)
    : IRvPlatformDriver(parent),
      m_storage(storage),
      m_platform(std::make_unique<SDK::PlatformDriver>(
          storage, std::make_unique<SDK::TelemetrySender>(telemetryBlockName)))
{
    connect(this, &RvPlatformDriver::driverStarted, this, &RvPlatformDriver::onDriverStarted,
            Qt::DirectConnection);
    connect(this, &RvPlatformDriver::driverStopped, this, &RvPlatformDriver::onDriverStopped,
            Qt::DirectConnection);
}

RvPlatformDriver::~RvPlatformDriver()
{
    m_senderRunning = false;
    m_stopSender.set();
    if (m_sender.joinable())
        m_sender.join();
}

bool RvPlatformDriver::isPlayingAtNormalSpeed(const MediaData& record)
{
    // A NaN rate fails the comparison too.
    return record.state == PlayerPlaying && record.rate == 1.0f && record.time >= 0 &&
           record.time <= kMaxPlayTimeUs;
}

bool RvPlatformDriver::sampleIndexAt(double timeMs, double offsetMs, std::uint32_t intervalMs, int& index)
{
    if (intervalMs == 0)
        return false; // nothing loaded
    const double sample = std::trunc((timeMs + offsetMs) / double(intervalMs));
    // Outside the int range (or NaN) no track has a sample there.
    if (!(sample >= double(std::numeric_limits<int>::min()) && sample <= double(std::numeric_limits<int>::max())))
        return false;
    index = int(sample);
    return true;
}

void RvPlatformDriver::onDataChanged(MediaData data)
{
    if (!m_enabled || data.timestamp == m_last.timestamp)
        return;
    if (isPlayingAtNormalSpeed(data)) {
        if (!isPlayingAtNormalSpeed(m_last))
            emit driverStarted();
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            m_baseStampUs = Ostra::now(true);
            m_baseTimeUs = std::uint64_t(data.time);
        }
        m_baseSet.set();
        emit driverInProgress();
    } else {
        emit driverStopped();
    }
    m_last = data;
}

void RvPlatformDriver::onDriverStarted()
{
    if (m_sender.joinable()) // a start without a stop in between: keep one sender only
        onDriverStopped();
    {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        m_baseTimeUs = kNoBase;
    }
    m_baseSet.reset();
    m_stopSender.reset();
    m_senderRunning = true;
    m_sender = std::thread(&RvPlatformDriver::senderLoop, this);
}

void RvPlatformDriver::onDriverStopped()
{
    m_senderRunning = false;
    m_stopSender.set();
    if (m_sender.joinable())
        m_sender.join();
    m_platform->send();
}

void RvPlatformDriver::senderLoop()
{
    Ostra::installThreadCrashStack();
    Ostra::TimerResolutionGuard timerResolution;
    Ostra::Stopwatch clock;
    // The first pass goes out as soon as the record that started the sender has set the base.
    while (m_senderRunning) {
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            if (m_baseTimeUs != kNoBase)
                break;
        }
        clock.sleep(1, &m_baseSet);
    }
    std::uint64_t deadlineUs = clock.elapsedUs();
    while (m_senderRunning) {
        double timeMs = 0;
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            timeMs = double(m_baseTimeUs + (Ostra::now(true) - m_baseStampUs)) / 1000.0;
        }
        int index = 0;
        if (sampleIndexAt(timeMs, m_timeOffsetMs, m_storage.interval(), index))
            m_platform->update(index);
        deadlineUs += kSendPeriodUs;
        const std::uint64_t nowUs = clock.elapsedUs();
        if (nowUs > deadlineUs + kSendPeriodUs)
            deadlineUs = nowUs; // after a stall, go on from now instead of sending a burst
        if (!clock.sleepUntilUs(deadlineUs, &m_stopSender))
            break;
    }
}

void RvPlatformDriver::setTimeOffset(double timeOffsetMs)
{
    if (!std::isfinite(timeOffsetMs) || timeOffsetMs == m_timeOffsetMs)
        return;
    m_timeOffsetMs = timeOffsetMs;
    emit timeOffsetChanged(timeOffsetMs);
}

void RvPlatformDriver::onTimeout() { Ostra::logDebug("PlatformDriver: Timeout received"); }

void RvPlatformDriver::enableDriver() { m_enabled = true; }

void RvPlatformDriver::disableDriver()
{
    m_enabled = false;
    emit driverStopped();
    onDriverStopped();
    m_last = MediaData();
}

void RvPlatformDriver::onSourceEnded()
{
    emit driverStopped();
    m_last = MediaData();
}
