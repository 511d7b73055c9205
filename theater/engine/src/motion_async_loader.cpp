#include "rivelle/motion_async_loader.h"

#include "funscript_motion_path.h"
#include "ostra/async_task_runner.h"
#include "ostra/log.h"
#include "sdk/motion_path_file.h"
#include "sdk/track_storage.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>

namespace {

// A motion path file of that extension exists at path. A movie name without a suffix keeps its
// name as the candidate: that is the movie itself, never its motion path.
bool isMotionPathFile(const QString& path, const char* extension)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.suffix() == QLatin1String(extension) && info.isFile();
}

} // namespace

MotionAsyncLoader::MotionAsyncLoader(SDK::ITrackStorage& storage, QObject* parent)
    : QObject(parent), m_storage(storage), m_runner(std::make_unique<Ostra::AsyncTaskRunner>())
{
}

MotionAsyncLoader::~MotionAsyncLoader() = default;

QString MotionAsyncLoader::candidatePath(const QString& fileUri, const QString& extension)
{
    return SDK::motionPathFileName(fileUri, extension);
}

bool MotionAsyncLoader::lengthMatches(quint32 sampleCount, quint32 intervalMs, qint64 mediaLengthMs)
{
    // 64 bits throughout: a long path's sample count times its interval exceeds 32 bits.
    const quint64 pathLengthMs = quint64(sampleCount) * quint64(intervalMs);
    const quint64 tolerance = quint64(kLengthToleranceMs);
    if (mediaLengthMs < 0) // distance = path length + |media length|, computed without overflow
        return pathLengthMs <= tolerance &&
               quint64(-(mediaLengthMs + 1)) + 1 <= tolerance - pathLengthMs;
    const quint64 media = quint64(mediaLengthMs);
    return (pathLengthMs > media ? pathLengthMs - media : media - pathLengthMs) <= tolerance;
}

void MotionAsyncLoader::onLoadMotionRequest(QString fileUri, qint64 mediaLength)
{
    request(fileUri, mediaLength, false);
}

void MotionAsyncLoader::onMediaPathTooLong(QString cutUri, qint64 mediaLength)
{
    request(cutUri, mediaLength, true);
}

void MotionAsyncLoader::request(const QString& fileUri, qint64 mediaLength, bool pathTooLong)
{
    emit aboutToLoad(fileUri);
    if (mediaLength != kKeepMediaLength)
        m_mediaLengthMs = mediaLength;
    const qint64 lengthMs = m_mediaLengthMs;

    QString path = candidatePath(fileUri, QString::fromLatin1(SDK::NativeMotionPathExtension));
    // A cut path might name some other file that happens to exist: it is never looked up.
    const bool found =
        !pathTooLong &&
        (isMotionPathFile(path, SDK::NativeMotionPathExtension) ||
         isMotionPathFile(
             path = candidatePath(fileUri, QString::fromLatin1(SDK::LegacyMotionPathExtension)),
             SDK::LegacyMotionPathExtension));
    // Without a motion path file of its own, a movie rides the funscripts beside it.
    const QString funscript = found || pathTooLong ? QString() : findFunscriptSet(fileUri);
    if (!funscript.isEmpty())
        path = funscript;
    SDK::ITrackStorage& storage = m_storage;

    // Everything that touches the storage runs on the runner's thread, one request after the
    // other: a result is judged on the data its own request loaded, and a later request's data
    // is never cleared by an earlier one's verdict.
    auto task = [&storage, path, found, funscript, pathTooLong, lengthMs]() -> int {
        if (!found && funscript.isEmpty()) {
            SDK::clearTrackStorage(storage);
            return pathTooLong ? PathTooLong : NotFound;
        }
        const bool loaded = found ? SDK::loadMotionPathFile(path, storage)
                                  : loadFunscriptSet(funscript, storage, lengthMs);
        if (!loaded) {
            SDK::clearTrackStorage(storage);
            return LoadFailed;
        }
        const quint32 sampleCount = storage.sampleCount();
        const quint32 intervalMs = storage.interval();
        // A funscript set has no length of its own to check: it was sized for the movie when
        // the movie's length was believable, and rides its own length otherwise.
        if (!found || lengthMatches(sampleCount, intervalMs, lengthMs))
            return Loaded;
        Ostra::logError("%s",
                        QStringLiteral("TrackDataSize: %1, Sampling Interval: %2, MediaLength: %3")
                            .arg(sampleCount)
                            .arg(intervalMs)
                            .arg(lengthMs)
                            .toUtf8()
                            .constData());
        SDK::clearTrackStorage(storage);
        return LengthMismatch;
    };
    auto result = std::make_shared<std::atomic<int>>(NoResult);
    m_runner->run(
        [task, result] {
            *result = task();
            return true;
        },
        nullptr,
        [this, result, path, fileUri](bool) {
            emit finished(FinishResult(result->load()), QDir::toNativeSeparators(path));
            // An earlier request's result re-enabled the driver while a later load
            // still runs: hold it off again until that one finishes.
            if (m_runner->isBusy())
                emit aboutToLoad(fileUri);
        });
}
