#pragma once
// The centre of the editor: owns the player, the recorder, the platform output, the motion path
// and its effects, turns player events into recording and notifications, and offers the windows
// one flat set of operations.
#include "editor/editor_controller_listener.h"
#include "editor/effect_manager.h"
#include "editor/effect_producer.h"
#include "editor/input_processors.h"
#include "editor/listener_list.h"
#include "editor/path_shape_effect.h"
#include "editor/player_modes.h"
#include "editor/recorder.h"
#include "editor/routine_configuration.h"

#include "players/imedia_player2.h"
#include "sdk/platform_driver.h"
#include "sdk/track_storage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <vector>

class EditorController : public QObject,
                         public IRecorderListener,
                         public IEffectManagerListener,
                         public SDK::ITrackStorage::IStorageChangeListener
{
    Q_OBJECT
public:
    // Everything the controller owns from construction on.
    struct Parts
    {
        std::unique_ptr<IMediaPlayer2> player;
        // The player module's frame-rate query; null when it has none.
        PlayerFrameRateFunction frameRateQuery = nullptr;
        std::unique_ptr<IRecorder> recorder;
        std::unique_ptr<SDK::IPlatformDriver> platformDriver;
        std::unique_ptr<SDK::ITrackStorage> storage;
        std::unique_ptr<TrackRoutineConfiguration> routineConfiguration;
        std::unique_ptr<EffectManager> effectManager;
        std::unique_ptr<EffectProducer> effectProducer;
        std::unique_ptr<MovementTrackInputProcessorProvider> processorProvider;
        int playerMode = -1;
    };

    explicit EditorController(Parts parts, QObject* parent = nullptr);
    ~EditorController() override;

    void addListener(IEditorControllerListener* listener);
    void removeListener(IEditorControllerListener* listener);

    void togglePlay();
    void toggleRecord(); // refused without a recording device
    void stop();
    void seek(int ms);
    void setVolume(int percent);
    void setForwardToPlatform(bool on) { m_forwardToPlatform = on; }
    bool forwardToPlatform() const { return m_forwardToPlatform; }
    void openVideo(const QVariant& source);
    // A ".funscript" file is imported with the other axes of its set into a new motion path for
    // the open video; the result is unsaved and has no file yet.
    bool loadMotionPath(const QString& path);
    bool saveMotionPath(const QString& path);
    // The motion path just loaded is a recovery copy of unsaved work on originalFile (empty:
    // never saved): it takes that file name, so Save goes there, and counts as unsaved.
    void adoptRecoveredPath(const QString& originalFile);
    void newMotionPath(const std::vector<int>& trackTypes, std::uint32_t sampleCount);
    // Both are one undoable step; the samples they remove come back with undo.
    void setTrackTypes(const std::vector<int>& trackTypes);
    void resizeMotionPath(std::int64_t ms);
    // False when the index is unknown, the effect was refused or its formula failed somewhere;
    // lastEffectError() tells why.
    bool addEffect(int index, const std::vector<int>& trackTypes, const QVariant& parameter,
                   SDK::SampleIndexRange range);
    void undo();
    void redo();
    // A step made elsewhere (a point edit): applied here and now, then undoable.
    void addStep(std::unique_ptr<IEffect> step) { m_effectManager->push(std::move(step)); }
    // The same in halves (see EffectManager::Job): begin here, run the job on any thread while
    // nothing else changes the motion path, finish here. A job without effect has nothing to do
    // (for an unknown index lastEffectError() says so).
    EffectManager::Job beginEffect(int index, const std::vector<int>& trackTypes,
                                   const QVariant& parameter, SDK::SampleIndexRange range);
    EffectManager::Job beginUndo() { return m_effectManager->begin(EffectAction::Undo); }
    EffectManager::Job beginRedo() { return m_effectManager->begin(EffectAction::Redo); }
    // As addEffect() for a new effect; false also when the step was cancelled (no error then).
    bool finishEffect(EffectManager::Job job, bool completed);

    const QMap<int, QString>& effectNames() const { return m_effectProducer->names(); }
    QString lastEffectError() const { return m_lastEffectError; }
    // Why the last saveMotionPath failed, as the system said it.
    QString lastSaveError() const { return m_lastSaveError; }
    bool canUndo() const { return m_effectManager->canUndo(); }
    bool canRedo() const { return m_effectManager->canRedo(); }
    bool isPlaying() const { return m_player->isPlaying(); }
    bool isRecording() const { return m_recorder->isRecording(); }
    std::int64_t length() const { return m_player->length(); }
    std::int64_t currentTime() const { return m_player->currentTime(); }
    QString videoFile() const { return m_player->videoFile(); }
    // The movie's frames per second as the player tells it; 0 when unknown.
    double frameRateHz() const { return reportedFrameRate(m_frameRateQuery, m_player.get()); }
    std::uint32_t sampleCount() const { return m_storage->sampleCount(); }
    std::uint32_t interval() const { return m_storage->interval(); }
    std::int64_t duration() const { return std::int64_t(sampleCount()) * interval(); }
    std::vector<int> trackIds() const { return m_storage->trackIds(); }
    bool isModified() const { return m_storage->isModified(); }
    QString motionPathFile() const { return m_motionPathFile; }
    // The funscript the open, not yet saved, motion path was imported from; empty otherwise.
    QString importedFrom() const { return m_importedFrom; }
    bool motionPathMatchesVideo() const;
    int playerMode() const { return m_playerMode; }

    IMediaPlayer2& player() { return *m_player; }
    IRecorder& recorder() { return *m_recorder; }
    SDK::ITrackStorage& storage() { return *m_storage; }
    TrackRoutineConfiguration& routineConfiguration() { return *m_routineConfiguration; }
    MovementTrackInputProcessorProvider& processorProvider() { return *m_processorProvider; }

    // The sample index sent for a playback time when not recording: nearest, halves up.
    static std::int64_t roundedIndex(std::int64_t timeMs, std::uint32_t intervalMs);

    // IRecorderListener
    void recordingStarting() override;
    void recordingStarted() override;
    void recordingError() override;
    void recordingStopping() override;
    void recordingStopped() override;
    void syncCorrection(int ms) override;
    // IEffectManagerListener
    void historyChanged(bool canUndo, bool canRedo) override;
    // IStorageChangeListener (called under the storage's lock)
    void trackAdded(int) override {}
    void trackRemoved(int) override {}
    void sampleCountChanged(std::uint32_t) override {}
    void snapshotDropped(int snapshotId) override;

public slots:
    void onPlayRequested();
    void onPlaying();
    void onPauseRequested();
    void onPaused();
    void onStopRequested();
    void onStopped();
    void onFinished();
    void onPlaybackFailed();
    void onLoaded();
    void onTimeChanged(std::int64_t ms);
    void onVideoLoaded(bool success);
    void onTrackStorageLoaded(bool success);
    void onTrackStorageWritten(bool success);

private:
    void handlePlayerEvent(IMediaPlayer2::Event event);
    void updatePosition(std::int64_t timeMs, bool bySeek);
    void resizeForLateLength();
    void reshape(PathShape shape);
    void fitClockToPath();
    bool importFunscripts(const QString& path);

    std::unique_ptr<IMediaPlayer2> m_player;
    PlayerFrameRateFunction m_frameRateQuery;
    std::unique_ptr<IRecorder> m_recorder;
    std::unique_ptr<SDK::IPlatformDriver> m_platformDriver;
    std::unique_ptr<SDK::ITrackStorage> m_storage;
    std::unique_ptr<TrackRoutineConfiguration> m_routineConfiguration;
    std::unique_ptr<BackupEffect> m_backupEffect;
    std::unique_ptr<EffectManager> m_effectManager;
    std::unique_ptr<EffectProducer> m_effectProducer;
    std::unique_ptr<MovementTrackInputProcessorProvider> m_processorProvider;
    ListenerList<IEditorControllerListener> m_listeners;
    int m_playerMode;
    bool m_startRecordingOnPlay = false;
    bool m_videoLoading = false; // a loadVideo not yet answered by Loaded or Error
    bool m_forwardToPlatform = true;
    // Time between two forwarded positions, for the shaping stage; a longer gap than
    // kMaxForwardStepMs means the seat stood still.
    QElapsedTimer m_forwardClock;
    static constexpr qint64 kMaxForwardStepMs = 100;
    bool m_recordingUnderWay = false;
    QString m_motionPathFile;
    QString m_importedFrom;
    QString m_lastSaveError;
    QString m_lastEffectError;
    std::atomic<int> m_queuedEvents{0};
};
