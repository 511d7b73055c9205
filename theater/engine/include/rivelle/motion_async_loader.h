#pragma once
// Finds the motion path file that belongs to a movie (without one, the funscript set beside it),
// loads it into the track storage on a background thread and checks that its length matches the
// movie. A newer movie supersedes the load of an older one: that load is cancelled, its result
// dropped, and the newer one starts as soon as it has stopped; the calling thread never waits.
#include "sdk/cancel_flag.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace SDK {
class ITrackStorage;
}
namespace Ostra {
class AsyncTaskRunner;
}

class MotionAsyncLoader : public QObject
{
    Q_OBJECT
public:
    enum FinishResult
    {
        Loaded = 0,         // loaded, and the length matches the movie
        LengthMismatch = 1, // loaded, but more than a second longer or shorter than the movie
        LoadFailed = 2,     // the file (or a funscript of the set) exists but could not be read
        NotFound = 3,       // no motion path file beside the movie
        NoResult = 4,       // nothing loaded yet
        PathTooLong = 5,    // the player could only report part of the movie's path
    };
    Q_ENUM(FinishResult)

    // A loaded path may differ from the movie's length by this much and still match.
    static constexpr qint64 kLengthToleranceMs = 1000;
    // A media length that keeps the stored one (a file picked by hand).
    static constexpr qint64 kKeepMediaLength = -1;

    MotionAsyncLoader(SDK::ITrackStorage& storage, QObject* parent = nullptr);
    ~MotionAsyncLoader() override; // cancels a running load and waits for it to stop

    // The file name for a movie's location with the given extension: a leading scheme
    // ("file:///") removed, the suffix replaced, percent-escapes decoded (UTF-8).
    static QString candidatePath(const QString& fileUri, const QString& extension);
    // True when sampleCount samples of intervalMs match a movie of mediaLengthMs.
    static bool lengthMatches(quint32 sampleCount, quint32 intervalMs, qint64 mediaLengthMs);

    qint64 mediaLength() const { return m_mediaLengthMs; }

signals:
    void aboutToLoad(QString motionFile);
    void finished(MotionAsyncLoader::FinishResult result, QString motionFile);

public slots:
    // Returns at once. The newest request ends in exactly one finished(); one superseded by a
    // newer request before its result came back ends in none (its load is cancelled), so a
    // burst of movie changes loads the last movie's path only.
    void onLoadMotionRequest(QString fileUri, qint64 mediaLength);
    // A movie whose location the player had to cut: nothing can be looked up, the storage is
    // cleared and the request ends in PathTooLong.
    void onMediaPathTooLong(QString cutUri, qint64 mediaLength);

private:
    struct Request
    {
        QString fileUri;
        qint64 lengthMs = 0;
        bool pathTooLong = false;
    };
    struct Outcome
    {
        FinishResult result = NoResult;
        QString path;
    };
    void request(const QString& fileUri, qint64 mediaLength, bool pathTooLong);
    void start(const Request& request);
    // Runs on the runner's thread: finds the movie's motion path and loads it.
    static Outcome load(const Request& request, SDK::ITrackStorage& storage,
                        const SDK::CancelFlag& cancel);

    SDK::ITrackStorage& m_storage;
    qint64 m_mediaLengthMs = 0;
    std::unique_ptr<Ostra::AsyncTaskRunner> m_runner;
    // The running load's cancel flag (null while none runs) and the newest request waiting for
    // it to stop.
    std::shared_ptr<SDK::CancelFlag> m_cancel;
    std::optional<Request> m_next;
};

Q_DECLARE_METATYPE(MotionAsyncLoader::FinishResult)
