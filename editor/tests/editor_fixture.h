/*
 * Each test gets the same wiring the program uses. createEditor fills EditorController::Parts,
 * with storage made first because the recorder, effect producer and optional platform driver all
 * take it. It then hands every part to the controller and keeps plain pointers to the
 * configuration and processor provider, which last only as long as that controller. samplesOf and
 * setSamples reach a track's samples only by passing an ITransformation to the storage. waitFor
 * and spin pump the Qt event loop so that queued player events get delivered, and
 * RecordingListener turns controller callbacks into strings whose order tests compare.
 */
#pragma once
// Builds the editor's object graph the way the program does, around a given player: routine
// configuration, processor provider, track storage, recorder, effects and controller.
#include "editor/editor_controller.h"
#include "editor/input_recorder.h"

#include "players/player_module.h"
#include "sdk/routine_dummies.h"
#include "sdk/track_storage_impl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace TestSupport {

// Resolves "Create" from the module at HUSH_MODULE_PATH and discards the error text. If the
// factory cannot be resolved, a null player is returned.
inline std::unique_ptr<IMediaPlayer2> createHushPlayer()
{
    std::string error;
    const PlayerFactoryFunction factory =
        PlayerModule::resolveFactory(HUSH_MODULE_PATH, "Create", error);
    return std::unique_ptr<IMediaPlayer2>(factory ? factory() : nullptr);
}

// The one configuration object is passed for both configuration parameters. The painters are
// dummies for trigger (unsigned char) and movement (int) samples.
inline std::unique_ptr<SDK::ITrackStorage>
createEditorStorage(TrackRoutineConfiguration& configuration,
                    MovementTrackInputProcessorProvider& provider)
{
    return SDK::createTrackStorage(&configuration, &configuration, &provider,
                                   std::make_unique<SDK::TrackPainterFactoryDummy<unsigned char>>(),
                                   std::make_unique<SDK::TrackPainterFactoryDummy<int>>());
}

// Plain pointers into parts that the controller owns; they are valid only while controller is
// alive.
struct EditorGraph
{
    TrackRoutineConfiguration* configuration = nullptr;
    MovementTrackInputProcessorProvider* processors = nullptr;
    std::unique_ptr<EditorController> controller;
};

using DriverFactory = std::function<std::unique_ptr<SDK::IPlatformDriver>(SDK::ITrackStorage&)>;

inline EditorGraph createEditor(std::unique_ptr<IMediaPlayer2> player, int playerMode,
                                const DriverFactory& driverFactory = nullptr)
{
    EditorGraph graph;
    EditorController::Parts parts;
    parts.routineConfiguration = std::make_unique<TrackRoutineConfiguration>();
    parts.processorProvider = std::make_unique<MovementTrackInputProcessorProvider>();
    parts.storage = createEditorStorage(*parts.routineConfiguration, *parts.processorProvider);
    parts.recorder = std::make_unique<InputRecorder>(*parts.storage);
    parts.effectProducer = std::make_unique<EffectProducer>(*parts.storage);
    parts.effectManager = std::make_unique<EffectManager>();
    parts.player = std::move(player);
    // With no factory, no platform driver is set.
    if (driverFactory)
        parts.platformDriver = driverFactory(*parts.storage);
    parts.playerMode = playerMode;
    // Taken before parts is moved, because the unique_ptrs it holds are empty after the move.
    graph.configuration = parts.routineConfiguration.get();
    graph.processors = parts.processorProvider.get();
    graph.controller = std::make_unique<EditorController>(std::move(parts));
    return graph;
}

// Reads or replaces one track's samples (movement or trigger) through the storage's lock.
inline std::vector<int> samplesOf(SDK::ITrackStorage& storage, int track)
{
    // out must be set before the storage applies the transformation. Trigger bytes are widened to
    // int.
    struct Copy : SDK::ITransformation
    {
        std::vector<int>* out = nullptr;
        void transformMovement(std::vector<int>& s) const override { *out = s; }
        void transformTriggers(std::vector<unsigned char>& s) const override
        {
            out->assign(s.begin(), s.end());
        }
    } copy;
    std::vector<int> out;
    copy.out = &out;
    storage.applyTransformation(copy, track);
    return out;
}

inline void setSamples(SDK::ITrackStorage& storage, int track, const std::vector<int>& values)
{
    // Copies only the overlap. Surplus values are ignored, surplus samples keep their old values,
    // and trigger values are cut to unsigned char, so 300 becomes 44.
    struct Set : SDK::ITransformation
    {
        const std::vector<int>* in = nullptr;
        void transformMovement(std::vector<int>& s) const override
        {
            for (std::size_t i = 0; i < s.size() && i < in->size(); ++i)
                s[i] = (*in)[i];
        }
        void transformTriggers(std::vector<unsigned char>& s) const override
        {
            for (std::size_t i = 0; i < s.size() && i < in->size(); ++i)
                s[i] = static_cast<unsigned char>((*in)[i]);
        }
    } set;
    set.in = &values;
    storage.applyTransformation(set, track);
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // A condition already true returns at once. Otherwise events are pumped for up to 5 ms per
    // round with a 1 ms sleep, and timeoutMs is checked only after a failed test.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Pumps events for the whole time whatever happens, as used when waiting on another process.
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Counts what a listener hears, in order.
struct RecordingListener : IEditorControllerListener
{
    // Every callback is appended in arrival order. errors counts only recordingError calls.
    std::vector<std::string> events;
    int errors = 0;
    void recordingStarting() override { events.push_back("starting"); }
    void recordingStarted() override { events.push_back("started"); }
    void recordingError() override
    {
        ++errors;
        events.push_back("error");
    }
    void recordingStopping() override { events.push_back("stopping"); }
    void recordingStopped() override { events.push_back("stopped"); }
    void onPlaying() override { events.push_back("playing"); }
    void onPaused() override { events.push_back("paused"); }
    void onStopped() override { events.push_back("player stopped"); }
    void onFinished() override { events.push_back("finished"); }
    void onVideoLoaded(bool ok) override { events.push_back(ok ? "loaded" : "load failed"); }
    void onPlaybackFailed() override { events.push_back("playback failed"); }
    void onTrackStorageLoaded(bool ok) override
    {
        events.push_back(ok ? "path loaded" : "path failed");
    }
    void onTrackStorageWritten(bool ok) override
    {
        events.push_back(ok ? "written" : "write failed");
    }
};

} // namespace TestSupport
