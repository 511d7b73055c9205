/*
 * Runs one worker thread for each opened movie. open cancels and drops the current Job, then
 * starts run on a new thread with a fresh Job and records the job and thread as a pair. run reads
 * the cache folder or decodes the soundtrack, then posts its Outcome to the GUI thread as a queued
 * call to finish. finish applies the Outcome only if its job is still m_job. reapThreads joins
 * threads whose job is done; the destructor cancels and joins every thread still recorded.
 */
#include "waveform_builder.h"

#include "waveform/cache_format.h"
#include "waveform/soundtrack_reader.h"

#include <ostra/cache_folder.h>
#include <ostra/log.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QStandardPaths>

// Shared between the GUI thread and one worker. The worker reads moviePath and polls cancel, and
// it sets done as its last step, so a thread whose job is done can be joined without a long wait.
struct WaveformBuilder::Job
{
    QString moviePath;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
};

// Filled on the worker and handed to finish through a shared_ptr. state stays Error unless a cache
// read or a decode succeeds.
struct WaveformBuilder::Outcome
{
    State state = State::Error;
    QString error;
    std::shared_ptr<const Waveform::Envelope> envelope;
    qint64 elapsedMs = 0;
    bool fromCache = false;
};

namespace {

// Succeeds only when the file can be read and decodes against this exact key; a hit also touches
// the file so it counts as recently used. A failure that leaves why empty is not logged; any other
// failure is logged before rebuilding.
bool readCache(const Ostra::CacheFolder& cache, const Waveform::CacheKey& key,
               Waveform::CacheEntry& entry)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (cache.read(key, bytes, why) &&
        Waveform::decodeCache(bytes.data(), bytes.size(), key, entry, why)) {
        cache.touch(key);
        return true;
    }
    if (!why.empty())
        Ostra::logWarning("Waveform: the cache file %s is not used (%s); rebuilding",
                          cache.filePath(key).c_str(), why.c_str());
    return false;
}

// A failed write is only logged; the caller still shows the envelope it decoded.
void writeCache(const Ostra::CacheFolder& cache, const Waveform::CacheKey& key,
                const Waveform::CacheEntry& entry)
{
    std::string why;
    if (!cache.write(key, Waveform::encodeCache(key, entry), why))
        Ostra::logWarning("Waveform: cannot write the cache file %s (%s)",
                          cache.filePath(key).c_str(), why.c_str());
}

} // namespace

WaveformBuilder::WaveformBuilder(QString cacheFolder, QObject* parent, qint64 cacheLimitBytes)
    : QObject(parent), m_cacheFolder(std::move(cacheFolder)), m_cacheLimitBytes(cacheLimitBytes)
{
}

WaveformBuilder::~WaveformBuilder()
{
    // Cancelling lets a running decode stop early instead of running to its end. Joining makes
    // sure no worker still uses `this` once the members are destroyed.
    for (auto& [job, thread] : m_threads) {
        job->cancel = true;
        thread.join();
    }
}

QString WaveformBuilder::defaultCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("waveforms"));
}

void WaveformBuilder::open(const QString& moviePath)
{
    // The old job is cancelled and released before reaping, so its late results fail finish's job
    // check. Its thread stays in m_threads until done is set.
    if (m_job)
        m_job->cancel = true;
    m_job.reset();
    reapThreads();
    m_envelope.reset();
    m_error.clear();
    m_percent = 0;
    // An empty path ends in None at once, with no thread started.
    if (moviePath.isEmpty()) {
        m_state = State::None;
        emit changed();
        return;
    }
    m_state = State::Building;
    m_job = std::make_shared<Job>();
    m_job->moviePath = moviePath;
    // The thread gets copies of the job pointer, folder and limit, so it never reads the builder's
    // members.
    m_threads.emplace_back(
        m_job, std::thread(&WaveformBuilder::run, m_job, m_cacheFolder, m_cacheLimitBytes, this));
    emit changed();
}

void WaveformBuilder::reapThreads()
{
    // Only threads whose job is done are joined, so this never blocks on a running decode.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->first->done) {
            it->second.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

// The worker: the cache when it holds this very movie, otherwise the decoder (and then the
// cache is written). Reaches the builder only through queued calls, which the builder's
// destructor outlives by joining first.
void WaveformBuilder::run(std::shared_ptr<Job> job, QString cacheFolder, qint64 cacheLimitBytes,
                          WaveformBuilder* self)
{
    QElapsedTimer timer;
    timer.start();
    auto outcome = std::make_shared<Outcome>();
    Waveform::CacheKey key;
    const Ostra::CacheFolder cache(cacheFolder.toStdString(), Waveform::CacheFileFormat,
                                   static_cast<std::uint64_t>(cacheLimitBytes));
    Waveform::CacheEntry entry;
    // No key means the movie file could not be found, and the outcome stays Error.
    if (!Ostra::cacheKeyOf(job->moviePath.toStdString(), key)) {
        outcome->error = tr("file not found");
    } else if (readCache(cache, key, entry)) {
        outcome->fromCache = true;
        outcome->state = entry.kind == Waveform::CacheKind::Sound ? State::Sound : State::NoSound;
        outcome->envelope = std::make_shared<Waveform::Envelope>(std::move(entry.envelope));
    } else {
        // Runs on the worker thread. Each report is posted to the GUI thread and applied only
        // while this job is current and still building, so percentages from a dropped job are
        // ignored.
        const auto progress = [self, job](int percent) {
            QMetaObject::invokeMethod(
                self,
                [self, job, percent] {
                    if (job == self->m_job && self->m_state == State::Building) {
                        self->m_percent = percent;
                        emit self->changed();
                    }
                },
                Qt::QueuedConnection);
        };
        Waveform::SoundtrackResult result =
            Waveform::readSoundtrack(job->moviePath.toStdString(), progress, job->cancel);
        using Status = Waveform::SoundtrackResult::Status;
        // A cancelled decode posts nothing, because its job was replaced or the builder is being
        // destroyed.
        if (result.status == Status::Cancelled) {
            job->done = true;
            return;
        }
        if (result.status == Status::Error) {
            outcome->error = QString::fromStdString(result.error);
            Ostra::logWarning("Waveform: cannot read the sound of %s: %s",
                              qPrintable(job->moviePath), result.error.c_str());
        } else {
            // Results with sound and without sound are both cached, so a silent movie is not
            // decoded again.
            entry.kind = result.status == Status::Sound ? Waveform::CacheKind::Sound
                                                        : Waveform::CacheKind::NoSound;
            entry.envelope = std::move(result.envelope);
            // The cache is written before the envelope is moved out of entry.
            writeCache(cache, key, entry);
            outcome->state = result.status == Status::Sound ? State::Sound : State::NoSound;
            outcome->envelope = std::make_shared<Waveform::Envelope>(std::move(entry.envelope));
        }
    }
    outcome->elapsedMs = timer.elapsed();
    // Posted before done is set, so the outcome is already queued when reapThreads is allowed to
    // join this thread.
    QMetaObject::invokeMethod(
        self, [self, job, outcome] { self->finish(job, outcome); }, Qt::QueuedConnection);
    job->done = true;
}

void WaveformBuilder::finish(const std::shared_ptr<Job>& job,
                             const std::shared_ptr<Outcome>& outcome)
{
    if (job != m_job)
        return; // a movie opened since
    m_state = outcome->state;
    m_error = outcome->error;
    m_envelope = outcome->envelope;
    m_readyMs = outcome->elapsedMs;
    m_fromCache = outcome->fromCache;
    m_percent = 100;
    Ostra::logDebug("Waveform: %s ready in %lld ms%s", qPrintable(job->moviePath),
                    static_cast<long long>(m_readyMs), m_fromCache ? " (cache)" : "");
    // Joins whichever workers have finished. This job's own thread may not have set done yet; it
    // is then joined at a later open or finish.
    reapThreads();
    emit changed();
}
