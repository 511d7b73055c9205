#include "rivelle/motion_async_loader.h"

#include "funscript_motion_path.h"
#include "ostra/async_task_runner.h"
#include "ostra/log.h"
#include "sdk/motion_path_file.h"
#include "sdk/track_storage.h"

#include <QDir>
#include <QFileInfo>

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

MotionAsyncLoader::~MotionAsyncLoader()
{
    // The runner waits for its thread when it goes: let that be short.
    if (m_cancel)
        m_cancel->store(true);
}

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
    const Request next{fileUri, m_mediaLengthMs, pathTooLong};
    if (!m_cancel) {
        start(next);
        return;
    }
    // A load runs: it is of no use any more. It stops at its next check; this request (or a
    // still newer one) starts when it has, from onFinish below: never waited for here.
    m_cancel->store(true);
    m_next = next;
}

void MotionAsyncLoader::start(const Request& request)
{
    auto cancel = std::make_shared<SDK::CancelFlag>(false);
    m_cancel = cancel;
    auto outcome = std::make_shared<Outcome>();
    SDK::ITrackStorage& storage = m_storage;
    // Everything that touches the storage runs on the runner's thread, one load after the
    // other: the next starts only once this one's result is back here.
    m_runner->run(
        [request, &storage, cancel, outcome] {
            *outcome = load(request, storage, *cancel);
            return true;
        },
        nullptr,
        [this, outcome](bool) {
            m_cancel.reset();
            if (m_next) {
                // Superseded: the result is dropped and the driver stays held off.
                const Request next = *m_next;
                m_next.reset();
                start(next);
                return;
            }
            emit finished(outcome->result, QDir::toNativeSeparators(outcome->path));
        });
}

MotionAsyncLoader::Outcome MotionAsyncLoader::load(const Request& request,
                                                   SDK::ITrackStorage& storage,
                                                   const SDK::CancelFlag& cancel)
{
    const QString& fileUri = request.fileUri;
    const qint64 lengthMs = request.lengthMs;
    Outcome outcome;
    QString& path = outcome.path;
    path = candidatePath(fileUri, QString::fromLatin1(SDK::NativeMotionPathExtension));
    // A cut path might name some other file that happens to exist: it is never looked up.
    const bool found =
        !request.pathTooLong &&
        (isMotionPathFile(path, SDK::NativeMotionPathExtension) ||
         isMotionPathFile(
             path = candidatePath(fileUri, QString::fromLatin1(SDK::LegacyMotionPathExtension)),
             SDK::LegacyMotionPathExtension));
    // Without a motion path file of its own, a movie rides the funscripts beside it.
    const QString funscript = found || request.pathTooLong ? QString() : findFunscriptSet(fileUri);
    if (!funscript.isEmpty())
        path = funscript;

    if (!found && funscript.isEmpty()) {
        SDK::clearTrackStorage(storage);
        outcome.result = request.pathTooLong ? PathTooLong : NotFound;
        return outcome;
    }
    const bool loaded = found ? SDK::loadMotionPathFile(path, storage, nullptr, &cancel)
                              : loadFunscriptSet(funscript, storage, lengthMs, &cancel);
    if (SDK::isCancelled(&cancel)) // whatever came of it is dropped
        return outcome;
    if (!loaded) {
        SDK::clearTrackStorage(storage);
        outcome.result = LoadFailed;
        return outcome;
    }
    const quint32 sampleCount = storage.sampleCount();
    const quint32 intervalMs = storage.interval();
    // A funscript set has no length of its own to check: it was sized for the movie when
    // the movie's length was believable, and rides its own length otherwise.
    if (!found || lengthMatches(sampleCount, intervalMs, lengthMs)) {
        outcome.result = Loaded;
        return outcome;
    }
    Ostra::logError("%s",
                    QStringLiteral("TrackDataSize: %1, Sampling Interval: %2, MediaLength: %3")
                        .arg(sampleCount)
                        .arg(intervalMs)
                        .arg(lengthMs)
                        .toUtf8()
                        .constData());
    SDK::clearTrackStorage(storage);
    outcome.result = LengthMismatch;
    return outcome;
}
