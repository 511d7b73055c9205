/*
 * Ties the player, recorder, platform driver, track storage and effect history together on one
 * thread. Player events are funnelled onto this object's thread in the order raised, then turned
 * into recorder starts and stops and into listener notifications. Loading, importing, saving and
 * creating a motion path rewrite the storage and the remembered file name, and clear the history
 * where the old steps would no longer fit. Shape changes, effects and finished recordings each
 * become one step in the effect manager's history. A recording becomes a step only when a
 * BackupEffect holds copies from before it started and after it stopped.
 */
#include "editor/editor_controller.h"

#include "editor/editor_settings.h"
#include "editor/path_shape_effect.h"
#include "sdk/funscript.h"
#include "sdk/motion_path_file.h"
#include "sdk/shaping_settings.h"
#include "sdk/track_storage_bare.h"

#include <QDebug>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>

EditorController::EditorController(Parts parts, QObject* parent)
    : QObject(parent), m_player(std::move(parts.player)), m_frameRateQuery(parts.frameRateQuery),
      m_recorder(std::move(parts.recorder)), m_platformDriver(std::move(parts.platformDriver)),
      m_storage(std::move(parts.storage)),
      m_routineConfiguration(std::move(parts.routineConfiguration)),
      m_effectManager(std::move(parts.effectManager)),
      m_effectProducer(std::move(parts.effectProducer)),
      m_processorProvider(std::move(parts.processorProvider)), m_playerMode(parts.playerMode)
{
    // The shaping is read from the editor's settings store once, here; a controller made without a
    // platform driver skips it.
    if (m_platformDriver) // off unless the user chose it in the editor's store
        m_platformDriver->setShaping(loadShapingSettings(*EditorSettings::open()));
    m_storage->addListener(this);
    m_recorder->addListener(this);
    m_effectManager->setListener(this);
    // Players may raise events on their own threads; every event is handled here, on this
    // object's thread, in the order raised. An event raised on this thread is handled at once
    // unless earlier ones still wait in the queue.
    m_player->addEventHandler([this](IMediaPlayer2::Event event) {
        // The counter keeps the order: while earlier events still wait in the queue, an event
        // raised on this thread also queues instead of overtaking them. For example, with a
        // TimeChanged from the player's thread still queued, a Paused raised here is queued behind
        // it.
        if (QThread::currentThread() == thread() && m_queuedEvents.load() == 0) {
            handlePlayerEvent(event);
            return;
        }
        ++m_queuedEvents;
        QMetaObject::invokeMethod(
            this,
            [this, event] {
                // Decremented before handling, so an event raised on this thread while this one is
                // handled, with nothing else queued, runs at once.
                --m_queuedEvents;
                handlePlayerEvent(event);
            },
            Qt::QueuedConnection);
    });
}

// The controller stops listening to the recorder first, so it is not called back while the
// controller is being torn down.
EditorController::~EditorController()
{
    m_recorder->removeListener(this);
    m_recorder.reset(); // stops a recording while the storage still exists
    m_player.reset();
    m_backupEffect.reset();
    // The manager's listener is unset before the manager goes, so it no longer points at this
    // controller.
    m_effectManager->setListener(nullptr);
    m_effectManager.reset();
    m_effectProducer.reset();
    m_platformDriver.reset();
    m_storage->removeListener(this);
    // The tracks refer to the configuration and the processors: the storage goes first.
    m_storage.reset();
}

void EditorController::addListener(IEditorControllerListener* listener)
{
    m_listeners.add(listener);
}

void EditorController::removeListener(IEditorControllerListener* listener)
{
    m_listeners.remove(listener);
}

void EditorController::handlePlayerEvent(IMediaPlayer2::Event event)
{
    switch (event) {
    case IMediaPlayer2::Playing:
        onPlaying();
        break;
    case IMediaPlayer2::Paused:
        onPaused();
        break;
    case IMediaPlayer2::Stopped:
        onStopped();
        break;
    case IMediaPlayer2::EndReached:
        onFinished();
        break;
    case IMediaPlayer2::Loaded:
        // Cleared before onLoaded, so any later Error counts as playback failing, not as the load
        // failing.
        m_videoLoading = false;
        onLoaded();
        break;
    case IMediaPlayer2::Error:
        // An error that answers a load fails the load; one after Loaded means the movie stopped
        // playing part-way (a stream found unplayable), which the author must be told of.
        if (m_videoLoading) {
            m_videoLoading = false;
            onVideoLoaded(false);
        } else {
            onPlaybackFailed();
        }
        break;
    case IMediaPlayer2::TimeChanged:
        onTimeChanged(m_player->currentTime());
        break;
    case IMediaPlayer2::LengthChanged:
        // Only sizes a path that is still empty to a length reported after loading; see
        // resizeForLateLength().
        resizeForLateLength();
        break;
    default:
        break;
    }
}

void EditorController::onPlayRequested()
{
    m_listeners.notify([](auto& l) { l.onPlayRequested(); });
}

void EditorController::onPlaying()
{
    onPlayRequested();
    // The flag set by toggleRecord() is cleared first, so a later Playing event does not start a
    // second recording. Time and length are passed to the recorder as int milliseconds.
    if (m_startRecordingOnPlay) {
        m_startRecordingOnPlay = false;
        m_recorder->start(int(m_player->currentTime()), int(m_player->length()));
    }
    m_listeners.notify([](auto& l) { l.onPlaying(); });
}

void EditorController::onPauseRequested()
{
    m_listeners.notify([](auto& l) { l.onPauseRequested(); });
}

void EditorController::onPaused()
{
    onPauseRequested();
    // Pausing ends a recording; listeners hear the request first and then the pause.
    m_recorder->stop();
    m_listeners.notify([](auto& l) { l.onPaused(); });
}

void EditorController::onStopRequested()
{
    m_listeners.notify([](auto& l) { l.onStopRequested(); });
}

void EditorController::onStopped()
{
    onStopRequested();
    m_recorder->stop();
    m_listeners.notify([](auto& l) { l.onStopped(); });
}

void EditorController::onFinished()
{
    // Reaching the end stops a recording without the "requested" notification that pause and stop
    // send.
    m_recorder->stop();
    m_listeners.notify([](auto& l) { l.onFinished(); });
}

void EditorController::onPlaybackFailed()
{
    m_recorder->stop();
    m_listeners.notify([](auto& l) { l.onPlaybackFailed(); });
}

void EditorController::onLoaded()
{
    // Success is reported first; then an empty path may be sized to the video.
    onVideoLoaded(true);
    resizeForLateLength();
}

void EditorController::onTimeChanged(std::int64_t ms)
{
    updatePosition(ms, false);
    m_listeners.notify([ms](auto& l) { l.onTimeChanged(ms); });
    // The recorder is re-anchored on every tick, using the player's time as it is now.
    m_recorder->sync(m_player->currentTime());
}

void EditorController::onVideoLoaded(bool success)
{
    m_listeners.notify([success](auto& l) { l.onVideoLoaded(success); });
}

void EditorController::onTrackStorageLoaded(bool success)
{
    m_listeners.notify([success](auto& l) { l.onTrackStorageLoaded(success); });
}

void EditorController::onTrackStorageWritten(bool success)
{
    m_listeners.notify([success](auto& l) { l.onTrackStorageWritten(success); });
}

// Rounds half up to the nearest sample. For example, 25 ms at 10 ms gives floor(2.5 + 0.5) = 3,
// and 24 ms gives floor(2.9) = 2. An interval of 0 gives 0 instead of dividing by zero.
std::int64_t EditorController::roundedIndex(std::int64_t timeMs, std::uint32_t intervalMs)
{
    if (intervalMs == 0)
        return 0;
    return static_cast<std::int64_t>(std::floor(double(timeMs) / double(intervalMs) + 0.5));
}

// While recording, the recorder's own sample index is the one sent, since it is the sample being
// written; otherwise the index is rounded from the time. Listeners hear of the position whether or
// not it was sent to the platform.
void EditorController::updatePosition(std::int64_t timeMs, bool bySeek)
{
    if (m_forwardToPlatform && m_platformDriver) {
        std::int64_t index = -1;
        if (m_recorder->isRecording())
            index = m_recorder->currentIndex();
        if (index < 0)
            index = roundedIndex(timeMs, m_storage->interval());
        const std::int64_t count = m_storage->sampleCount();
        if (count > 0) {
            // The first step, before the clock runs, counts as the largest step. After that,
            // restart() gives the ms since the last step.
            qint64 stepMs = m_forwardClock.isValid() ? m_forwardClock.restart() : kMaxForwardStepMs;
            if (!m_forwardClock.isValid())
                m_forwardClock.start();
            // A long gap, such as after a pause, holds the shaping and is sent as one largest
            // step, not as one jump.
            if (stepMs > kMaxForwardStepMs) {
                m_platformDriver->holdShaping();
                stepMs = kMaxForwardStepMs;
            }
            // The index is clamped into the path, so a time past its end drives the last sample.
            m_platformDriver->step(int(std::clamp<std::int64_t>(index, 0, count - 1)),
                                   double(stepMs) / 1000.0);
        }
    }
    m_listeners.notify(
        [timeMs, bySeek](auto& l) { l.onPlaybackPositionChanged(double(timeMs), bySeek); });
}

void EditorController::togglePlay()
{
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
}

void EditorController::toggleRecord()
{
    if (!m_recorder->isRecording()) {
        if (!m_recorder->hasDevice())
            return; // nothing could record: the player stays as it is
        // The recording itself starts in onPlaying(), once the player reports that it is playing.
        m_startRecordingOnPlay = true;
        m_player->play();
    } else {
        m_recorder->stop();
    }
}

void EditorController::stop()
{
    m_player->stop();
}

void EditorController::seek(int ms)
{
    // Negative times are sent to the player as 0; listeners get the position as asked, marked as a
    // seek.
    m_player->setCurrentTime(std::uint64_t(std::max(ms, 0)));
    if (m_recorder->isRecording())
        m_recorder->setPosition(ms);
    m_listeners.notify([ms](auto& l) { l.onPlaybackPositionChanged(double(ms), true); });
}

void EditorController::setVolume(int percent)
{
    // Percent becomes the player's fraction: 50 gives 0.5.
    m_player->setVolume(float(percent) / 100.0f);
}

void EditorController::openVideo(const QVariant& source)
{
    // Opening a video empties the undo history. In motion-only mode the source carries the length
    // in ms; otherwise it is the video to load, with length 0.
    m_effectManager->clear();
    const std::int64_t lengthMs = m_playerMode == MotionOnlyPlayerMode ? source.toLongLong() : 0;
    // Set before the load, so an Error that answers it fails the load; see handlePlayerEvent().
    m_videoLoading = true;
    m_player->loadVideo(source.toString(), lengthMs);
}

bool EditorController::loadMotionPath(const QString& path)
{
    if (SDK::isFunscriptFile(QFile::encodeName(path).toStdString()))
        return importFunscripts(path);
    // Read the file into a scratch storage first: a file that cannot be loaded must leave the
    // motion path that is open now, and its file name, as they are.
    bool success = false;
    {
        // The scratch storage lives only inside this block; the file is read twice, once to check
        // it and once into the real storage.
        const auto probe = SDK::createBareTrackStorage();
        success = SDK::loadMotionPathFile(path, *probe);
        // Without a video the path's duration is the timekeeper's: an empty one cannot open.
        if (success && m_playerMode == MotionOnlyPlayerMode && probe->sampleCount() == 0) {
            qWarning().noquote() << "EditorController: an empty motion path has no duration to "
                                    "play without a video:"
                                 << path;
            success = false;
        }
    }
    if (success) {
        m_effectManager->clear();
        // The history and processors are reset only once the file is known to load. If the second
        // read still fails, the file name is cleared.
        m_processorProvider->reset();
        success = SDK::loadMotionPathFile(path, *m_storage);
        m_motionPathFile = success ? path : QString();
        m_importedFrom.clear();
    }
    onTrackStorageLoaded(success);
    return success;
}

bool EditorController::importFunscripts(const QString& path)
{
    // The whole set (film.funscript, film.pitch.funscript, ...) is read before anything changes:
    // a set that cannot be read leaves the open motion path as it is.
    SDK::FunscriptSet set;
    std::string error;
    std::vector<std::string> skipped;
    // Skipped files of the set are only logged; they do not fail the import.
    bool success = SDK::readFunscriptFiles(
        SDK::funscriptSetFiles(QFile::encodeName(path).toStdString(), &skipped), set, error);
    for (const std::string& note : skipped)
        qWarning().noquote() << "EditorController: funscript set:" << QString::fromStdString(note);
    // A new motion path for the open video; the script's own length where there is none
    // (and in motion-only mode, where the timekeeper then takes the path's duration).
    const std::int64_t lengthMs = m_player->length();
    // A video length counts only outside motion-only mode and when at least 1 ms.
    const bool forVideo = m_playerMode != MotionOnlyPlayerMode && lengthMs >= 1;
    const std::uint32_t sampleCount =
        success
            ? SDK::funscriptImportSampleCount(set, m_storage->interval(), forVideo ? lengthMs : 0)
            : 0;
    // A set that times nothing fails like a set that cannot be read, so an empty path never
    // replaces the open one.
    if (success && sampleCount == 0) {
        success = false;
        error = "the funscripts hold no actions to time a motion path by";
    }
    if (!success) {
        qWarning().noquote() << "EditorController: funscript import failed:"
                             << QString::fromStdString(error);
    } else {
        for (const SDK::Funscript& script : set.scripts)
            for (const std::string& repair : script.repairs)
                qWarning().noquote()
                    << "EditorController: funscript repaired:" << QString::fromStdString(repair);
        // The current track ids are kept, so the imported path has the same tracks, recreated
        // empty at the new sample count.
        const std::vector<int> trackTypes = m_storage->trackIds();
        m_effectManager->clear();
        m_processorProvider->reset();
        SDK::clearTrackStorage(*m_storage);
        m_storage->setSampleCount(sampleCount);
        for (int id : trackTypes)
            m_storage->createTrack(id);
        // Actions past the end only warn; the import still succeeds.
        if (!SDK::applyFunscriptSet(set, *m_storage))
            qWarning() << "EditorController: the funscripts run past the video's end; the rest"
                          " is left out";
        // Not saved yet: the user saves it as a motion path of its own.
        m_motionPathFile.clear();
        m_importedFrom = path;
        // Lets go of the history entries set aside while the storage was rebuilt.
        m_effectManager->releaseForgotten();
    }
    onTrackStorageLoaded(success);
    return success;
}

bool EditorController::saveMotionPath(const QString& path)
{
    m_lastSaveError.clear();
    // The reason for a failure stays in m_lastSaveError for the window to show.
    const bool success = SDK::saveMotionPathFile(path, *m_storage, &m_lastSaveError);
    if (!success)
        qWarning().noquote() << "EditorController: saving" << path << "failed:" << m_lastSaveError;
    // Only a successful save clears the modified flag and makes this the path's file.
    if (success) {
        m_storage->clearModified();
        m_motionPathFile = path;
        m_importedFrom.clear();
    }
    onTrackStorageWritten(success);
    return success;
}

void EditorController::adoptRecoveredPath(const QString& originalFile)
{
    m_motionPathFile = originalFile;
    m_importedFrom.clear();
    // Marked modified: the recovered samples are not yet in originalFile.
    m_storage->markModified();
}

// Not undoable: the history is cleared. An empty trackTypes keeps the current track ids, so a new
// path can be made with the same tracks.
void EditorController::newMotionPath(const std::vector<int>& trackTypes, std::uint32_t sampleCount)
{
    m_motionPathFile.clear();
    m_importedFrom.clear();
    m_effectManager->clear();
    m_processorProvider->reset();
    const std::vector<int> previous = m_storage->trackIds();
    for (int id : previous)
        m_storage->removeTrack(id);
    m_storage->setSampleCount(sampleCount);
    for (int id : trackTypes.empty() ? previous : trackTypes)
        m_storage->createTrack(id);
    m_storage->clearModified();
    m_effectManager->releaseForgotten();
}

void EditorController::setTrackTypes(const std::vector<int>& trackTypes)
{
    // Keeps the sample count; only the set of tracks changes.
    reshape({trackTypes, m_storage->sampleCount()});
}

void EditorController::reshape(PathShape shape)
{
    // One undoable step that keeps the samples the change throws away. Undone or redone (on
    // whichever thread runs the history), the clock follows on this one.
    auto effect = std::make_unique<PathShapeEffect>(*m_storage, std::move(shape), [this] {
        QMetaObject::invokeMethod(
            this, [this] { fitClockToPath(); }, Qt::QueuedConnection);
    });
    // A shape that changes nothing adds no empty step to the history.
    if (!effect->changesShape())
        return;
    // Applied once here, then pushed as already done.
    effect->redo();
    m_effectManager->push(std::move(effect));
    m_effectManager->releaseForgotten();
}

void EditorController::resizeMotionPath(std::int64_t ms)
{
    // Only the VLC three and motion-only players take a length set by the author.
    if (m_playerMode != VlcThreePlayerMode && m_playerMode != MotionOnlyPlayerMode)
        return;
    if (ms < 0)
        ms = 0;
    const std::uint32_t interval = m_storage->interval() ? m_storage->interval() : 1;
    // The length is truncated to whole samples: 1005 ms at 10 ms gives 100 samples. An interval of
    // 0 counts as 1.
    reshape({m_storage->trackIds(), std::uint32_t(ms / interval)});
    fitClockToPath();
}

// Reloads the timekeeper with the path's duration. It keeps the time when it still falls inside;
// otherwise it goes to 0. For example, 9000 ms against a new duration of 8000 ms goes to 0.
void EditorController::fitClockToPath()
{
    const std::int64_t ms = duration();
    // In motion-only mode the timekeeping player's length is the path's duration.
    if (m_playerMode != MotionOnlyPlayerMode || m_player->length() == ms)
        return;
    const std::int64_t time = m_player->currentTime();
    m_player->loadVideo(QString(), ms);
    m_player->setCurrentTime(std::uint64_t(time < ms ? time : 0));
}

void EditorController::resizeForLateLength()
{
    if (m_playerMode != VlcThreePlayerMode)
        return;
    const std::int64_t length = m_player->length();
    const std::uint32_t interval = m_storage->interval() ? m_storage->interval() : 1;
    // Only an empty path is sized: 60000 ms at 10 ms gives 60000 / 10 = 6000 samples. A path that
    // already has samples keeps its length.
    if (duration() == 0 && length != 0) // the path follows the video: not a step to undo
        m_storage->setSampleCount(std::uint32_t(length / interval));
}

bool EditorController::addEffect(int index, const std::vector<int>& trackTypes,
                                 const QVariant& parameter, SDK::SampleIndexRange range)
{
    // Runs the effect to its end on this thread, with nobody watching its progress.
    EffectManager::Job job = beginEffect(index, trackTypes, parameter, range);
    if (!job.effect)
        return false;
    EffectProgress unwatched;
    const bool completed = job.run(unwatched);
    return finishEffect(std::move(job), completed);
}

EffectManager::Job EditorController::beginEffect(int index, const std::vector<int>& trackTypes,
                                                 const QVariant& parameter,
                                                 SDK::SampleIndexRange range)
{
    // An unknown index leaves the effect null, with the error set, and that null effect is still
    // handed to begin(); addEffect() then returns false.
    m_lastEffectError.clear();
    std::unique_ptr<BaseEffect> effect =
        m_effectProducer->create(index, trackTypes, parameter, range);
    if (!effect)
        m_lastEffectError = tr("Unknown effect");
    return m_effectManager->begin(EffectAction::Apply, std::move(effect));
}

bool EditorController::finishEffect(EffectManager::Job job, bool completed)
{
    const bool isNew = job.action == EffectAction::Apply;
    // Only a new effect that ran to its end is checked for refusal or an error text; undo and redo
    // jobs need only complete.
    if (isNew && completed) {
        if (const auto* applied = dynamic_cast<const BaseEffect*>(job.effect.get())) {
            if (applied->isRefused())
                m_lastEffectError = tr("The effect cannot be applied to this range");
            else
                m_lastEffectError = applied->errorText();
        }
    }
    m_effectManager->finish(std::move(job), completed);
    // True for a new effect only when it completed with no error; for undo and redo, when it
    // completed.
    return completed && (!isNew || m_lastEffectError.isEmpty());
}

void EditorController::undo()
{
    m_effectManager->undo();
}

void EditorController::redo()
{
    m_effectManager->redo();
}

bool EditorController::motionPathMatchesVideo() const
{
    const std::int64_t length = m_player->length();
    const std::uint32_t interval = m_storage->interval();
    // The sample count must equal the video's length in whole samples: 10005 ms at 10 ms matches
    // 1000 samples.
    return length >= 1 && interval > 0 &&
           std::int64_t(m_storage->sampleCount()) == length / interval;
}

void EditorController::recordingStarting()
{
    // The copy for undo is taken now, before the recording thread can write a sample.
    m_recordingUnderWay = false;
    m_backupEffect = std::make_unique<BackupEffect>(*m_storage);
    m_backupEffect->captureBefore();
    m_listeners.notify([](auto& l) { l.recordingStarting(); });
}

void EditorController::recordingStarted()
{
    m_recordingUnderWay = true;
    m_listeners.notify([](auto& l) { l.recordingStarted(); });
}

void EditorController::recordingError()
{
    m_recorder->stop();
    m_listeners.notify([](auto& l) { l.recordingError(); });
}

void EditorController::recordingStopping()
{
    m_listeners.notify([](auto& l) { l.recordingStopping(); });
}

void EditorController::recordingStopped()
{
    // A step is pushed only for a recording that really started and whose before-copy still
    // exists.
    const bool finished = m_recordingUnderWay && m_backupEffect;
    m_recordingUnderWay = false;
    if (finished) {
        m_backupEffect->captureAfter();
        m_effectManager->push(std::move(m_backupEffect));
    }
    // Drops a backup that did not become a step; pausing only follows a real recording.
    m_backupEffect.reset();
    if (finished)
        m_player->pause();
    m_listeners.notify([](auto& l) { l.recordingStopped(); });
}

void EditorController::syncCorrection(int ms)
{
    m_listeners.notify([ms](auto& l) { l.syncCorrection(ms); });
}

void EditorController::historyChanged(bool canUndo, bool canRedo)
{
    m_listeners.notify([canUndo, canRedo](auto& l) { l.historyChanged(canUndo, canRedo); });
}

void EditorController::snapshotDropped(int snapshotId)
{
    // Under the storage's lock: only take the effects out here, delete them afterwards.
    m_effectManager->forgetSnapshot(snapshotId);
    // With the backup's snapshot gone, recordingStopped() pushes nothing for this recording.
    if (m_backupEffect && m_backupEffect->snapshots().contains(snapshotId))
        m_recordingUnderWay = false; // its copy is gone: the recording cannot become a step
    // Queued onto this object's thread, so the release runs only after this call has returned.
    QMetaObject::invokeMethod(
        this, [this] { m_effectManager->releaseForgotten(); }, Qt::QueuedConnection);
}
