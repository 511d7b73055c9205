#include "waveform_builder.h"

#include "waveform/cache_format.h"
#include "waveform/soundtrack_reader.h"

#include <ostra/log.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

struct WaveformBuilder::Job
{
    QString moviePath;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
};

struct WaveformBuilder::Outcome
{
    State state = State::Error;
    QString error;
    std::shared_ptr<const Waveform::Envelope> envelope;
    qint64 elapsedMs = 0;
    bool fromCache = false;
};

namespace {

Waveform::CacheKey keyFor(const QString& moviePath)
{
    const QFileInfo info(moviePath);
    Waveform::CacheKey key;
    key.path = info.absoluteFilePath().toStdString();
    key.sizeBytes = static_cast<std::uint64_t>(info.size());
    key.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return key;
}

bool readCache(const QString& file, const Waveform::CacheKey& key, Waveform::CacheEntry& entry)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    std::string why;
    if (Waveform::decodeCache(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()), key, entry, why)) {
        in.close();
        // Its modification time is when it was last used: the trimming keeps it longest.
        QFile touched(file);
        if (touched.open(QIODevice::ReadWrite))
            touched.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        return true;
    }
    Ostra::logWarning("Waveform: the cache file %s is not used (%s); rebuilding", qPrintable(file),
                      why.c_str());
    return false;
}

void writeCache(const QString& folder, const QString& file, const Waveform::CacheKey& key,
                const Waveform::CacheEntry& entry)
{
    const std::vector<std::uint8_t> bytes = Waveform::encodeCache(key, entry);
    QSaveFile out(file);
    if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !out.commit())
        Ostra::logWarning("Waveform: cannot write the cache file %s", qPrintable(file));
}

// Removes the cache files used longest ago until the folder holds at most `limitBytes`; the
// newest (the one just written) always stays.
void trimCache(const QString& folder, qint64 limitBytes)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.wave")}, QDir::Files, QDir::Time);
    qint64 total = files.isEmpty() ? 0 : files.front().size();
    for (int i = 1; i < files.size(); ++i) { // newest first
        const QFileInfo& file = files[i];
        total += file.size();
        if (total > limitBytes && !QFile::remove(file.absoluteFilePath()))
            Ostra::logWarning("Waveform: cannot remove the cache file %s",
                              qPrintable(file.absoluteFilePath()));
    }
}

} // namespace

WaveformBuilder::WaveformBuilder(QString cacheFolder, QObject* parent, qint64 cacheLimitBytes)
    : QObject(parent), m_cacheFolder(std::move(cacheFolder)), m_cacheLimitBytes(cacheLimitBytes)
{
}

WaveformBuilder::~WaveformBuilder()
{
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
    if (m_job)
        m_job->cancel = true;
    m_job.reset();
    reapThreads();
    m_envelope.reset();
    m_error.clear();
    m_percent = 0;
    if (moviePath.isEmpty()) {
        m_state = State::None;
        emit changed();
        return;
    }
    m_state = State::Building;
    m_job = std::make_shared<Job>();
    m_job->moviePath = moviePath;
    m_threads.emplace_back(
        m_job, std::thread(&WaveformBuilder::run, m_job, m_cacheFolder, m_cacheLimitBytes, this));
    emit changed();
}

void WaveformBuilder::reapThreads()
{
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
    const Waveform::CacheKey key = keyFor(job->moviePath);
    const QString cacheFile =
        QDir(cacheFolder).filePath(QString::fromStdString(Waveform::cacheFileName(key)));
    Waveform::CacheEntry entry;
    if (!QFileInfo::exists(job->moviePath)) {
        outcome->error = tr("file not found");
    } else if (readCache(cacheFile, key, entry)) {
        outcome->fromCache = true;
        outcome->state = entry.kind == Waveform::CacheKind::Sound ? State::Sound : State::NoSound;
        outcome->envelope = std::make_shared<Waveform::Envelope>(std::move(entry.envelope));
    } else {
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
        if (result.status == Status::Cancelled) {
            job->done = true;
            return;
        }
        if (result.status == Status::Error) {
            outcome->error = QString::fromStdString(result.error);
            Ostra::logWarning("Waveform: cannot read the sound of %s: %s",
                              qPrintable(job->moviePath), result.error.c_str());
        } else {
            entry.kind = result.status == Status::Sound ? Waveform::CacheKind::Sound
                                                        : Waveform::CacheKind::NoSound;
            entry.envelope = std::move(result.envelope);
            writeCache(cacheFolder, cacheFile, key, entry);
            trimCache(cacheFolder, cacheLimitBytes);
            outcome->state = result.status == Status::Sound ? State::Sound : State::NoSound;
            outcome->envelope = std::make_shared<Waveform::Envelope>(std::move(entry.envelope));
        }
    }
    outcome->elapsedMs = timer.elapsed();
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
    reapThreads();
    emit changed();
}
