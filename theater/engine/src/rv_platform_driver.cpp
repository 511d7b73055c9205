#include "rv_platform_driver.h"

#include "ostra/clock.h"
#include "ostra/crash_handler.h"
#include "ostra/log.h"
#include "sdk/telemetry_sender.h"
#include "sdk/track_ids.h"
#include "sdk/track_storage.h"
#include "seat_tap_sender.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::unique_ptr<SDK::ITelemetrySender> blockSender(const std::string& blockName, SeatRing* ring)
{
    auto sender = std::make_unique<SDK::TelemetrySender>(blockName);
    if (!ring)
        return sender;
    return std::make_unique<SeatTapSender>(std::move(sender), *ring);
}

} // namespace

RvPlatformDriver::RvPlatformDriver(SDK::ITrackStorage& storage,
                                   const std::string& telemetryBlockName, SeatRing* seatRing,
                                   QObject* parent)
    : RvPlatformDriver(storage, std::unique_ptr<SDK::IPlatformDriver>(), parent)
{
    // The rig outputs get each record the block took, queued for their own writer thread.
    auto sender = std::make_unique<SDK::RigOutputSender>(blockSender(telemetryBlockName, seatRing));
    m_rigOutputs = sender.get();
    m_platform = std::make_unique<SDK::PlatformDriver>(storage, std::move(sender));
}

RvPlatformDriver::RvPlatformDriver(SDK::ITrackStorage& storage,
                                   std::unique_ptr<SDK::IPlatformDriver> platform, QObject* parent)
    : IRvPlatformDriver(parent), m_storage(storage), m_platform(std::move(platform))
{
    connect(this, &RvPlatformDriver::driverStarted, this, &RvPlatformDriver::onDriverStarted,
            Qt::DirectConnection);
    connect(this, &RvPlatformDriver::driverStopped, this, &RvPlatformDriver::onDriverStopped,
            Qt::DirectConnection);
    // One timer of the driver's own for the delayed last position: it goes with the driver, also
    // when the driver's thread ends before it fires.
    m_sendOnceMoreTimer = new QTimer(this);
    m_sendOnceMoreTimer->setSingleShot(true);
    connect(m_sendOnceMoreTimer, &QTimer::timeout, this, [this] {
        m_sendOnceMorePending = false;
        if (m_senderActive) // a sender took over: its steps go out
            return;
        m_lastOutUs = Ostra::now(true);
        m_platform->send();
    });
}

RvPlatformDriver::~RvPlatformDriver()
{
    // Rivelle quits as the last player closes: a seat on its way to rest (or to a standstill)
    // gets there first; one parked or moved by hand is let go to rest.
    if (isManual())
        setManualTarget(SDK::TelemetryRecord{}, false);
    if (m_senderMode != SenderMode::FollowPath) {
        Ostra::Stopwatch waited;
        while (m_senderActive && waited.elapsedMs() < kRestAtExitMaxMs)
            waited.sleep(5);
    }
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

bool RvPlatformDriver::isStopped(const MediaData& record)
{
    return record.state == PlayerStopped || record.state == PlayerEnd;
}

bool RvPlatformDriver::sampleIndexAt(double timeMs, double offsetMs, std::uint32_t intervalMs,
                                     int& index, double* msToTurn)
{
    if (intervalMs == 0)
        return false; // nothing loaded
    // The nearest sample, not the one before: truncating runs up to a whole interval late.
    const double position = (timeMs + offsetMs) / double(intervalMs);
    const double sample = std::floor(position + 0.5);
    // Outside the int range (or NaN) no track has a sample there.
    if (!(sample >= double(std::numeric_limits<int>::min()) &&
          sample <= double(std::numeric_limits<int>::max())))
        return false;
    index = int(sample);
    if (msToTurn)
        *msToTurn = (sample + 0.5 - position) * double(intervalMs);
    return true;
}

std::uint64_t RvPlatformDriver::publishedAtUs(const MediaData& record, std::uint64_t nowUs)
{
    if (record.timestamp <= 0)
        return nowUs;
    // A stamp is a whole millisecond: the record left somewhere within it.
    const std::uint64_t stampUs = std::uint64_t(record.timestamp) * 1000 + 500;
    if (stampUs > nowUs + 1000 || nowUs - std::min(stampUs, nowUs) > kMaxRecordAgeUs)
        return nowUs;
    return std::min(stampUs, nowUs);
}

void RvPlatformDriver::onDataChanged(MediaData data)
{
    m_latest = data;
    if (m_parked) // taken up when the seat is un-parked
        return;
    // Only the very same record again is a repeat: a player publishes several records within
    // one millisecond, and a pause among them must not be lost.
    if (!m_enabled || std::memcmp(&data, &m_last, sizeof data) == 0)
        return;
    accept(data);
}

void RvPlatformDriver::accept(const MediaData& data)
{
    if (m_byHand && isPlayingAtNormalSpeed(data)) {
        // The movie takes over from the hand; the tracks its path lacks go to rest.
        Ostra::logDebug("PlatformDriver: a movie plays: moving by hand ends");
        m_byHand = false;
        joinSender();
        restMissingTracks();
    }
    if (isPlayingAtNormalSpeed(data)) {
        if (!isPlayingAtNormalSpeed(m_last))
            emit driverStarted();
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            // Based where the player published it, so neither the trip here nor a motion path
            // load in between puts the seat behind the movie.
            m_baseStampUs = publishedAtUs(data, Ostra::now(true));
            m_baseTimeUs = std::uint64_t(data.time);
        }
        m_baseSet.set();
        emit driverInProgress();
    } else {
        emit driverStopped();
        if (isStopped(data))
            returnToRestIfAsked();
    }
    m_last = data;
}

void RvPlatformDriver::setShaping(const SDK::ShapingSettings& settings)
{
    m_shaping = settings;
    {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        m_pendingShaping = settings;
        m_shapingChanged = true;
    }
    if (!m_sender.joinable())
        applyPendingShaping();
}

void RvPlatformDriver::setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs)
{
    if (m_rigOutputs)
        m_rigOutputs->setOutputs(std::move(outputs));
}

void RvPlatformDriver::setAxisAdjustments(const SDK::AxisAdjustments& adjustments)
{
    {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        m_pendingAdjustments = adjustments;
        m_adjustmentsChanged = true;
    }
    if (!m_sender.joinable())
        applyPendingShaping();
}

RvPlatformDriver::PendingChoices RvPlatformDriver::takePendingChoices()
{
    PendingChoices choices;
    if ((choices.shapingChanged = m_shapingChanged))
        choices.shaping = m_pendingShaping;
    if ((choices.adjustmentsChanged = m_adjustmentsChanged))
        choices.adjustments = m_pendingAdjustments;
    m_shapingChanged = false;
    m_adjustmentsChanged = false;
    return choices;
}

void RvPlatformDriver::applyChoices(const PendingChoices& choices)
{
    if (choices.shapingChanged)
        m_platform->setShaping(choices.shaping);
    if (choices.adjustmentsChanged)
        m_platform->setAxisAdjustments(choices.adjustments);
}

void RvPlatformDriver::applyPendingShaping()
{
    PendingChoices choices;
    {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        choices = takePendingChoices();
    }
    applyChoices(choices);
}

void RvPlatformDriver::returnToRestIfAsked()
{
    if (isManual())
        return;
    if (m_shaping.enabled && m_shaping.returnToRest && !isReturningToRest())
        startSender(SenderMode::ReturnToRest);
}

void RvPlatformDriver::onDriverStarted()
{
    joinSender(); // before the base goes: a sender still following reads it
    {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        m_baseTimeUs = kNoBase;
    }
    m_baseSet.reset();
    startSender(SenderMode::FollowPath);
}

bool RvPlatformDriver::isReturningToRest() const
{
    return m_senderMode == SenderMode::ReturnToRest && m_senderActive;
}

bool RvPlatformDriver::isSettling() const
{
    return m_senderMode != SenderMode::FollowPath && m_senderActive;
}

void RvPlatformDriver::startSender(SenderMode mode)
{
    joinSender();
    applyPendingShaping();
    // A sender taking over from one that stepped just now goes on from the seat's real speed;
    // only a seat that nothing has moved for a while starts from standstill.
    if (Ostra::now(true) - m_lastStepUs > kStandstillAfterUs)
        m_platform->holdShaping();
    m_stopSender.reset();
    m_senderMode = mode;
    if (mode == SenderMode::Manual) {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        m_manualRunning = true;
    }
    m_senderRunning = true;
    m_senderActive = true;
    m_sender = std::thread(&RvPlatformDriver::senderLoop, this, mode);
}

void RvPlatformDriver::joinSender()
{
    m_senderRunning = false;
    m_stopSender.set();
    if (m_sender.joinable())
        m_sender.join();
    m_senderMode = SenderMode::FollowPath;
}

void RvPlatformDriver::onDriverStopped()
{
    if (!isManual() && !isSettling()) // a seat on its way to rest or to a standstill keeps going
        stopFollowing();
}

void RvPlatformDriver::stopFollowing()
{
    joinSender();
    applyPendingShaping();
    // Stopped dead, a moving seat would break its acceleration limit.
    if (m_platform->isMoving())
        startSender(SenderMode::Brake);
    else
        sendOnceMore();
}

void RvPlatformDriver::sendOnceMore()
{
    const std::uint64_t sinceUs = Ostra::now(true) - m_lastOutUs;
    if (sinceUs >= kMinStepSpacingUs) {
        m_lastOutUs = Ostra::now(true);
        m_platform->send();
        return;
    }
    if (m_sendOnceMorePending)
        return;
    m_sendOnceMorePending = true;
    const int waitMs = int((kMinStepSpacingUs - sinceUs + 999) / 1000);
    // Started on the timer's own thread (at once when that is this one).
    QMetaObject::invokeMethod(m_sendOnceMoreTimer,
                              [timer = m_sendOnceMoreTimer, waitMs] { timer->start(waitMs); });
}

bool RvPlatformDriver::waitForStepSpacing(Ostra::Stopwatch& clock)
{
    const std::uint64_t sinceUs = Ostra::now(true) - m_lastOutUs;
    if (sinceUs >= kMinStepSpacingUs)
        return true;
    return clock.sleepUntilUs(clock.elapsedUs() + (kMinStepSpacingUs - sinceUs), &m_stopSender);
}

double RvPlatformDriver::stepElapsedS()
{
    const std::uint64_t nowUs = Ostra::now(true);
    const std::uint64_t lastUs = m_lastStepUs.exchange(nowUs);
    m_lastOutUs = nowUs;
    const std::uint64_t us =
        lastUs == 0 ? kSendPeriodUs
                    : std::min<std::uint64_t>(nowUs - std::min(lastUs, nowUs), kSendPeriodUs);
    return double(us) / 1e6;
}

void RvPlatformDriver::senderLoop(SenderMode mode)
{
    Ostra::installThreadCrashStack();
    Ostra::TimerResolutionGuard timerResolution;
    Ostra::Stopwatch clock;
    // The time a step of the shaping stage covers is the time since the step before, whichever
    // sender made it (a late pass does not let the seat jump: never more than a period).
    if (mode == SenderMode::Manual) {
        manualLoop(clock);
        m_senderActive = false;
        return;
    }
    if (mode != SenderMode::FollowPath) {
        while (m_senderRunning && waitForStepSpacing(clock)) {
            applyPendingShaping();
            const std::uint64_t passUs = clock.elapsedUs();
            const double elapsedS = stepElapsedS();
            const bool there = mode == SenderMode::ReturnToRest ? m_platform->stepToRest(elapsedS)
                                                                : m_platform->brake(elapsedS);
            if (there || !clock.sleepUntilUs(passUs + kSendPeriodUs, &m_stopSender))
                break;
        }
        m_senderActive = false;
        return;
    }
    // The first pass goes out as soon as the record that started the sender has set the base.
    while (m_senderRunning) {
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            if (m_baseTimeUs != kNoBase)
                break;
        }
        clock.sleep(1, &m_baseSet);
    }
    if (!waitForStepSpacing(clock)) {
        m_senderActive = false;
        return;
    }
    while (m_senderRunning) {
        std::uint64_t waitUs = kSendPeriodUs;
        double timeMs = 0;
        PendingChoices choices; // a new choice, taken under the lock the pass holds anyway
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            timeMs = double(m_baseTimeUs + (Ostra::now(true) - m_baseStampUs)) / 1000.0;
            choices = takePendingChoices();
        }
        applyChoices(choices);
        const std::uint64_t passUs = clock.elapsedUs();
        int index = 0;
        double msToTurn = 0;
        if (sampleIndexAt(timeMs, m_timeOffsetMs, m_storage.interval(), index, &msToTurn)) {
            m_platform->step(index, stepElapsedS());
            // Wake when the next sample becomes the nearest, but at least every period.
            waitUs = std::clamp<std::uint64_t>(std::uint64_t(std::ceil(msToTurn * 1000.0)),
                                               kMinWaitUs, kSendPeriodUs);
        } else if (m_platform->isMoving()) {
            m_platform->brake(stepElapsedS()); // no sample to lead the seat: it comes to a stop
        }
        if (!clock.sleepUntilUs(passUs + waitUs, &m_stopSender))
            break;
    }
    m_senderActive = false;
}

void RvPlatformDriver::manualLoop(Ostra::Stopwatch& clock)
{
    bool done = false;
    while (!done && m_senderRunning && waitForStepSpacing(clock)) {
        applyPendingShaping();
        SDK::TelemetryRecord target;
        {
            std::lock_guard<std::mutex> lock(m_baseMutex);
            target = m_manualTarget;
            m_manualChanged = false;
        }
        const std::uint64_t passUs = clock.elapsedUs();
        if (!m_platform->stepTo(target, stepElapsedS())) {
            if (!clock.sleepUntilUs(passUs + kSendPeriodUs, &m_stopSender))
                break;
            continue;
        }
        // There: nothing more goes out until another place is asked; a seat that is let go
        // is done. The decision is taken under the lock the asking side takes too.
        done = true;
        while (m_senderRunning) {
            {
                std::lock_guard<std::mutex> lock(m_baseMutex);
                if (m_manualChanged) {
                    done = false;
                    break;
                }
                if (!m_manualHold) {
                    m_manualRunning = false;
                    break;
                }
            }
            if (!clock.sleep(kHoldPollMs, &m_stopSender))
                break;
        }
        if (!done && Ostra::now(true) - m_lastStepUs > kStandstillAfterUs)
            m_platform->holdShaping(); // it stood: the next ramp starts from standstill
    }
    std::lock_guard<std::mutex> lock(m_baseMutex);
    m_manualRunning = false;
}

void RvPlatformDriver::setManualTarget(const SDK::TelemetryRecord& target, bool hold)
{
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(m_baseMutex);
        m_manualTarget = target;
        m_manualHold = hold;
        m_manualChanged = true;
        running = m_manualRunning;
    }
    if (!running)
        startSender(SenderMode::Manual);
}

void RvPlatformDriver::setParked(bool parked)
{
    if (parked == m_parked)
        return;
    m_parked = parked;
    if (parked) {
        Ostra::logDebug("PlatformDriver: seat parked");
        m_byHand = false;
        const bool wasFollowing = isPlayingAtNormalSpeed(m_last);
        m_last = MediaData(); // the record playing now starts the movie again once un-parked
        setManualTarget(SDK::TelemetryRecord{}, true);
        if (wasFollowing)
            emit driverStopped();
        return;
    }
    Ostra::logDebug("PlatformDriver: seat un-parked");
    endManualFor(m_latest);
}

void RvPlatformDriver::endManualFor(const MediaData& record)
{
    if (m_enabled && isPlayingAtNormalSpeed(record)) {
        accept(record); // followed from where the seat stands
        return;
    }
    setManualTarget(SDK::TelemetryRecord{}, false);
}

bool RvPlatformDriver::moveByHand(const SDK::TelemetryRecord& target)
{
    if (m_parked || isPlayingAtNormalSpeed(m_last))
        return false;
    if (!m_byHand)
        Ostra::logDebug("PlatformDriver: the seat is moved by hand");
    m_byHand = true;
    setManualTarget(target, true);
    return true;
}

void RvPlatformDriver::releaseHand()
{
    if (!m_byHand)
        return;
    Ostra::logDebug("PlatformDriver: the hand lets go: back to rest");
    m_byHand = false;
    setManualTarget(SDK::TelemetryRecord{}, false);
}

void RvPlatformDriver::setTimeOffset(double timeOffsetMs)
{
    if (!std::isfinite(timeOffsetMs) || timeOffsetMs == m_timeOffsetMs)
        return;
    m_timeOffsetMs = timeOffsetMs;
    emit timeOffsetChanged(timeOffsetMs);
}

void RvPlatformDriver::onTimeout()
{
    Ostra::logDebug("PlatformDriver: Timeout received");
}

void RvPlatformDriver::enableDriver()
{
    m_enabled = true;
    // The tracks are put to rest on this thread: a seat still braking or on its way to rest
    // pauses for that moment and goes on from the speed it has.
    const SenderMode settling = isSettling() ? m_senderMode.load() : SenderMode::FollowPath;
    joinSender();
    if (!isManual()) // a hand's or a park's place is kept; the movie's tracks rest when it plays
        restMissingTracks();
    // A load stopped the driver; if the movie plays on meanwhile, follow it now rather than at
    // its next record, which may be a good part of a second away.
    if (!m_parked && isPlayingAtNormalSpeed(m_latest))
        accept(m_latest);
    else if (settling != SenderMode::FollowPath)
        startSender(settling);
}

void RvPlatformDriver::restMissingTracks()
{
    // A motion path without some tracks must not leave the previous movie's values in them.
    std::vector<int> missing;
    for (int id = SDK::FirstMovementTrack; id <= SDK::Triggers; ++id)
        if (!m_storage.hasTrack(id))
            missing.push_back(id);
    if (m_platform->rest(missing))
        m_platform->send();
}

void RvPlatformDriver::disableDriver()
{
    m_enabled = false;
    // A load follows: the path is no longer followed, but a moving seat brakes (or goes on to
    // rest) under the limits meanwhile; neither touches the track storage.
    emit driverStopped();
    m_last = MediaData();
}

void RvPlatformDriver::onSourceEnded()
{
    emit driverStopped();
    returnToRestIfAsked();
    m_last = MediaData();
}
