#pragma once
// Builds a movie's waveform envelope on a worker thread, or reads it from the cache folder, and
// tells the GUI thread how far it is. A new movie cancels the build under way; the window never
// waits for a build (only the destructor joins, after cancelling, which the decoder checks
// between packets).
#include "waveform/envelope.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class WaveformBuilder : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        None,     // no movie
        Building, // percent() tells how far
        Sound,
        NoSound,
        Error, // error() says why
    };

    // What the cache folder may hold: about 70 two-hour movies.
    static constexpr qint64 DefaultCacheLimitBytes = 256ll * 1024 * 1024;

    // Envelopes are kept in `cacheFolder` (made when first needed); past `cacheLimitBytes` the
    // files used longest ago go.
    explicit WaveformBuilder(QString cacheFolder, QObject* parent = nullptr,
                             qint64 cacheLimitBytes = DefaultCacheLimitBytes);
    ~WaveformBuilder() override;

    // The user's cache folder for waveforms.
    static QString defaultCacheFolder();

    // Starts on `moviePath`'s soundtrack (empty: none), dropping the one before.
    void open(const QString& moviePath);

    State state() const { return m_state; }
    int percent() const { return m_percent; }
    QString error() const { return m_error; }
    // Valid once state() is Sound.
    const Waveform::Envelope& envelope() const { return *m_envelope; }
    // How long the last finished build or cache read took, and whether it came from the cache.
    qint64 readyMs() const { return m_readyMs; }
    bool fromCache() const { return m_fromCache; }

signals:
    void changed();

private:
    struct Job;
    struct Outcome;
    static void run(std::shared_ptr<Job> job, QString cacheFolder, qint64 cacheLimitBytes,
                    WaveformBuilder* self);
    void finish(const std::shared_ptr<Job>& job, const std::shared_ptr<Outcome>& outcome);
    void reapThreads();

    QString m_cacheFolder;
    qint64 m_cacheLimitBytes;
    std::shared_ptr<Job> m_job;
    std::vector<std::pair<std::shared_ptr<Job>, std::thread>> m_threads;
    State m_state = State::None;
    int m_percent = 0;
    QString m_error;
    std::shared_ptr<const Waveform::Envelope> m_envelope;
    qint64 m_readyMs = 0;
    bool m_fromCache = false;
};
