#pragma once
// Finds the motion path file that belongs to a movie (without one, the funscript set beside it),
// loads it into the track storage on a background thread and checks that its length matches the
// movie.
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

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
    ~MotionAsyncLoader() override; // waits for a running load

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
    // Each request ends in exactly one finished(); a request during a load waits for it.
    void onLoadMotionRequest(QString fileUri, qint64 mediaLength);
    // A movie whose location the player had to cut: nothing can be looked up, the storage is
    // cleared and the request ends in PathTooLong.
    void onMediaPathTooLong(QString cutUri, qint64 mediaLength);

private:
    void request(const QString& fileUri, qint64 mediaLength, bool pathTooLong);
    void onLoadFinished(bool loaded, const QString& path);
    void clearStorage();

    SDK::ITrackStorage& m_storage;
    qint64 m_mediaLengthMs = 0;
    std::unique_ptr<Ostra::AsyncTaskRunner> m_runner;
};

Q_DECLARE_METATYPE(MotionAsyncLoader::FinishResult)
