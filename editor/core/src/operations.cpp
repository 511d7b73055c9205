/*
 * Runs the editor's file operations: each starts a controller action and reports one success flag
 * to a completion callback, driven by the controller's listener notifications. BaseLoader
 * registers as a listener when built and removes itself on its first report or on destruction.
 * Subclasses keep flags for the step they wait on, so notifications from other actions are
 * ignored. VideoLoader opens a video, then its motion path with the native extension and then the
 * legacy one, and creates an empty motion path matching the video when neither loads.
 */
#include "editor/operations.h"

#include "sdk/motion_path_file.h"

BaseLoader::BaseLoader(const QVariant& source, const std::vector<int>& trackTypes,
                       EditorController& controller, Completion completion)
    : m_source(source), m_trackTypes(trackTypes), m_controller(controller),
      m_completion(std::move(completion))
{
    m_controller.addListener(this);
}

BaseLoader::~BaseLoader()
{
    m_controller.removeListener(this);
    m_completion = nullptr;
}

void BaseLoader::report(bool success)
{
    // Only the first outcome reaches the completion.
    if (m_reported)
        return;
    m_reported = true;
    m_controller.removeListener(this); // nothing after the outcome concerns this operation
    // Calling a local copy keeps the callback alive even if it releases this loader.
    const Completion completion = m_completion;
    if (completion)
        completion(success);
}

void BaseLoader::createMatchingMotionPath()
{
    // A zero interval counts as 10 and a negative length as 0; length 60000 with interval 10 makes
    // 6000 samples.
    const std::uint32_t interval = m_controller.interval() ? m_controller.interval() : 10;
    const std::int64_t length = std::max<std::int64_t>(m_controller.length(), 0);
    m_controller.newMotionPath(m_trackTypes, std::uint32_t(length / interval));
}

void TrackStorageLoader::start()
{
    m_controller.loadMotionPath(m_source.toString());
}

void TrackStorageLoader::onTrackStorageLoaded(bool success)
{
    // A failed load has left the open motion path as it was: the user's work stays.
    report(success);
}

void TrackStorageLoaderMotionOnly::start()
{
    m_controller.loadMotionPath(m_source.toString());
}

void TrackStorageLoaderMotionOnly::onTrackStorageLoaded(bool success)
{
    // Once the video is opening, further storage-loaded notices belong to no step of this
    // operation.
    if (m_openingPlayer)
        return;
    if (!success) {
        report(false); // the open motion path stays
        return;
    }
    m_openingPlayer = true;
    // The player is opened with the loaded path's duration as its source.
    m_controller.openVideo(QVariant::fromValue<qlonglong>(m_controller.duration()));
}

void TrackStorageLoaderMotionOnly::onVideoLoaded(bool success)
{
    if (m_openingPlayer)
        report(success);
}

void TrackStorageSaver::start()
{
    m_controller.saveMotionPath(m_source.toString());
}

void TrackStorageSaver::onTrackStorageWritten(bool success)
{
    report(success);
}

void VideoLoader::start()
{
    m_loadingVideo = true;
    m_controller.stop();
    m_controller.openVideo(m_source);
}

void VideoLoader::onVideoLoaded(bool success)
{
    // Video notices that did not come from this load are ignored.
    if (!m_loadingVideo)
        return;
    m_loadingVideo = false;
    if (!success) {
        report(false);
        return;
    }
    loadMotionPath();
}

void VideoLoader::loadMotionPath()
{
    m_loadingMotionPath = true;
    m_controller.loadMotionPath(SDK::motionPathFileName(m_source.toString(), m_extension));
}

void VideoLoader::onTrackStorageLoaded(bool success)
{
    if (!m_loadingMotionPath)
        return;
    // The legacy extension is tried once; its failure does not retry, since the extension is no
    // longer the native one.
    if (!success && m_extension == QLatin1String(SDK::NativeMotionPathExtension)) {
        m_extension = QLatin1String(SDK::LegacyMotionPathExtension);
        loadMotionPath();
        return;
    }
    m_loadingMotionPath = false;
    if (!success)
        createMatchingMotionPath();
    // Success is reported even when no file loaded, because a matching motion path now exists.
    report(true);
}
