#pragma once
// Drives the platform from the playback records of the current player: while the movie plays
// at normal speed a sender thread extrapolates the player's time every 10 ms and sends the
// matching sample of the track storage.
#include "engine_interfaces.h"
#include "ostra/clock.h"
#include "ostra/local_event.h"
#include "sdk/platform_driver.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SeatRing;
namespace SDK {
class ITrackStorage;
}

class RvPlatformDriver : public IRvPlatformDriver
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kSendPeriodUs = 10000;
    static constexpr std::uint32_t kMinWaitUs = 200; // between two passes of the sender
    // Between two steps of different senders, and between a step and the record sent once more
    // as following ends: a flood of records that restarts the sender again and again gets the
    // seat at most 200 positions a second.
    static constexpr std::uint64_t kMinStepSpacingUs = 5000;
    // A playing record further in than this (about 24 days) is not believed.
    static constexpr std::int64_t kMaxPlayTimeUs = std::int64_t(0x7FFFFFFF) * 1000;

    // Every record that reaches the block goes into seatRing too, when one is given.
    RvPlatformDriver(SDK::ITrackStorage& storage, const std::string& telemetryBlockName,
                     SeatRing* seatRing = nullptr, QObject* parent = nullptr);
    // Over a platform driver of the caller's (the tests watch what reaches the seat).
    RvPlatformDriver(SDK::ITrackStorage& storage, std::unique_ptr<SDK::IPlatformDriver> platform,
                     QObject* parent = nullptr);
    ~RvPlatformDriver() override; // stops the sender

    // Only a playing record at exactly normal speed with a believable time keeps the sender going.
    static bool isPlayingAtNormalSpeed(const MediaData& record);
    // The sample nearest to playback time timeMs plus offsetMs; false when there is none.
    // msToTurn (if given) receives how long that sample stays the nearest one.
    static bool sampleIndexAt(double timeMs, double offsetMs, std::uint32_t intervalMs, int& index,
                              double* msToTurn = nullptr);
    // The local monotonic moment (us) at which record was published: its own stamp (same clock
    // on both sides), or nowUs when the stamp cannot be from this clock or is stale.
    static std::uint64_t publishedAtUs(const MediaData& record, std::uint64_t nowUs);
    static constexpr std::uint64_t kMaxRecordAgeUs = 10000000;

    bool isSending() const { return m_senderRunning; }
    void setShaping(const SDK::ShapingSettings& settings) override;
    // Only over the position block the driver opened itself; ignored over a caller's driver.
    void setRigOutputs(std::unique_ptr<SDK::RigOutputs> outputs) override;
    void setAxisAdjustments(const SDK::AxisAdjustments& adjustments) override;
    void setParked(bool parked) override;
    bool moveByHand(const SDK::TelemetryRecord& target) override;
    void releaseHand() override;
    // A seat held by hand or parked and standing still is looked at again this often.
    static constexpr std::uint32_t kHoldPollMs = 20;
    // No step for this long: the seat stands, whatever speed the last step gave it.
    static constexpr std::uint64_t kStandstillAfterUs = 100000;
    // Quitting while the seat returns to rest or brakes lets it get there, for at most this long.
    static constexpr std::uint64_t kRestAtExitMaxMs = 5000;
    // A stopped or ended movie (not a pause, not another speed) sends the seat to rest when the
    // user asks for it.
    static bool isStopped(const MediaData& record);

public slots:
    void onDataChanged(MediaData data) override;
    bool isAvailable() const override { return true; }
    double timeOffset() const override { return m_timeOffsetMs; }
    void setTimeOffset(double timeOffsetMs) override;
    void onTimeout() override;
    void enableDriver() override;
    void disableDriver() override;
    // The followed player closed or died: the sender stops, and the next player's first
    // playing record starts it again.
    void onSourceEnded() override;

private slots:
    void onDriverStarted();
    void onDriverStopped();

private:
    void accept(const MediaData& data);
    void restMissingTracks();
    enum class SenderMode
    {
        FollowPath,
        ReturnToRest,
        Brake,  // a moving seat that nothing leads any more comes to a standstill
        Manual, // parked or moved by hand: towards the manual target, held there
    };
    void startSender(SenderMode mode);
    void joinSender();
    // Ends following the path: a moving seat brakes under the limits, a standing one gets the
    // record once more.
    void stopFollowing();
    bool isReturningToRest() const;
    bool isSettling() const; // returning to rest or braking
    void returnToRestIfAsked();
    // Hands the latest shaping choice and axis trim to the platform driver; only on the thread
    // that uses it.
    void applyPendingShaping();
    // The pending choices, taken under m_baseMutex, handed over outside it.
    struct PendingChoices
    {
        bool shapingChanged = false;
        SDK::ShapingSettings shaping;
        bool adjustmentsChanged = false;
        SDK::AxisAdjustments adjustments;
    };
    PendingChoices takePendingChoices(); // with m_baseMutex held
    void applyChoices(const PendingChoices& choices);
    void senderLoop(SenderMode mode);
    void manualLoop(Ostra::Stopwatch& clock);
    bool isManual() const { return m_parked || m_byHand; }
    // A new place for the manual sender; hold tells whether it stays there once arrived.
    void setManualTarget(const SDK::TelemetryRecord& target, bool hold);
    void startManual();
    // Whatever a record asked while the seat was parked or moved by hand is taken up again.
    void endManualFor(const MediaData& record);
    // The time a step covers: since the last step of any sender, at most a period.
    double stepElapsedS();
    // The record as it stands once more; within kMinStepSpacingUs of the last position sent it
    // goes when that time is up (one for any number of requests), unless a sender took over.
    void sendOnceMore();
    // Waits until kMinStepSpacingUs have passed since the last step; false when stopped meanwhile.
    bool waitForStepSpacing(Ostra::Stopwatch& clock);

    static constexpr std::uint64_t kNoBase = ~std::uint64_t(0);

    SDK::ITrackStorage& m_storage;
    std::unique_ptr<SDK::IPlatformDriver> m_platform; // used by the sender, or once it is joined
    SDK::RigOutputSender* m_rigOutputs = nullptr;     // in m_platform, when the driver made it
    MediaData m_last;                                 // the last record acted on
    MediaData m_latest; // the latest record of the source, also while disabled
    std::atomic<double> m_timeOffsetMs{0.0};
    bool m_enabled = true;
    std::atomic<bool> m_senderRunning{false};
    std::atomic<bool> m_senderActive{false}; // the sender's loop has not ended yet
    std::atomic<SenderMode> m_senderMode{SenderMode::FollowPath}; // also read as it is destroyed
    SDK::ShapingSettings m_shaping;                               // the driver thread's copy
    // The local monotonic moment (us) of the last step; written by the sender, read by the
    // driver's thread once the sender is joined. 0: none yet.
    std::atomic<std::uint64_t> m_lastStepUs{0};
    std::atomic<std::uint64_t> m_lastOutUs{0}; // the same for any position sent, step or not
    bool m_sendOnceMorePending = false;
    bool m_parked = false; // the driver's thread only
    bool m_byHand = false; // the driver's thread only
    QTimer* m_sendOnceMoreTimer = nullptr;

    // The player's time (us) at the local monotonic moment baseStampUs; written by the driver's
    // thread, read by the sender.
    std::mutex m_baseMutex;
    std::uint64_t m_baseTimeUs = kNoBase;
    std::uint64_t m_baseStampUs = 0;
    SDK::ShapingSettings m_pendingShaping; // also under m_baseMutex
    bool m_shapingChanged = false;
    SDK::AxisAdjustments m_pendingAdjustments; // also under m_baseMutex
    bool m_adjustmentsChanged = false;
    SDK::TelemetryRecord m_manualTarget{}; // also under m_baseMutex
    bool m_manualChanged = false;
    bool m_manualHold = false;
    bool m_manualRunning = false;   // the manual sender takes up a new target itself
    Ostra::LocalEvent m_baseSet;    // wakes the sender for its first pass
    Ostra::LocalEvent m_stopSender; // ends the sender's wait at once
    std::thread m_sender;
};
