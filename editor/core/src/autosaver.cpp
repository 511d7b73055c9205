#include "editor/autosaver.h"

#include "ostra/crash_handler.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>

namespace {

// A copy that cannot be taken now (busy, or the path is being changed) is tried again this soon.
constexpr int RetryMs = 1000;
constexpr int MaxIntervalSeconds = 24 * 3600;

} // namespace

Autosaver::Autosaver(SDK::ITrackStorage& storage, RecoveryStore store,
                     std::function<RecoveryNote()> describe, std::function<bool()> mayCopy,
                     QObject* parent)
    : QObject(parent), m_storage(storage), m_store(std::move(store)),
      m_describe(std::move(describe)), m_mayCopy(std::move(mayCopy))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    connect(&m_timer, &QTimer::timeout, this, &Autosaver::copyNow);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Autosaver::copyNow);
}

Autosaver::~Autosaver()
{
    // Nothing the worker was asked to do is dropped, and it posts nothing here afterwards.
    m_worker.waitForDone();
}

void Autosaver::setIntervalSeconds(int seconds)
{
    m_intervalSeconds = std::max(0, std::min(seconds, MaxIntervalSeconds));
    if (m_intervalSeconds == 0) {
        m_timer.stop();
        m_retry.stop();
    } else {
        m_timer.start(m_intervalSeconds * 1000);
    }
}

void Autosaver::copyNow()
{
    if (m_writing || m_preparing) {
        m_retry.start(RetryMs);
        return;
    }
    if (!m_storage.isModified()) {
        if (m_haveCopy)
            discard();
        return;
    }
    const std::uint64_t revision = m_storage.revision();
    if (m_haveCopy && revision == m_copiedRevision)
        return;
    if (m_mayCopy && !m_mayCopy()) {
        m_retry.start(RetryMs);
        return;
    }
    const std::int64_t needed = MotionPathImage::capacityFor(m_storage);
    if (m_image->capacity() < needed) {
        // The buffer is made (and its pages touched) on the worker; the copy follows from there.
        m_preparing = true;
        m_worker.start([this, image = m_image, needed] {
            Ostra::installThreadCrashStack();
            image->reserve(needed);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_preparing = false;
                    copyNow();
                },
                Qt::QueuedConnection);
        });
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const bool taken = m_image->take(m_storage);
    m_lastCopyNs = clock.nsecsElapsed();
    if (!taken) { // the path grew since the buffer was made: a larger one next time
        m_retry.start(RetryMs);
        return;
    }
    m_writing = true;
    m_haveCopy = true;
    m_copiedRevision = revision; // changes made while it was taken are copied next time
    m_worker.start([this, image = m_image, store = m_store, id = m_id,
                    note = m_describe ? m_describe() : RecoveryNote()] {
        Ostra::installThreadCrashStack();
        QString error;
        const bool success = store.write(id, note, image->data(), image->size(), error);
        QMetaObject::invokeMethod(
            this, [this, success, error] { onWritten(success, error); }, Qt::QueuedConnection);
    });
}

void Autosaver::onWritten(bool success, const QString& error)
{
    m_writing = false;
    if (!success) {
        qWarning().noquote() << "Autosaver: the recovery copy could not be written:" << error;
        m_copiedRevision = ~std::uint64_t{0}; // tried again at the next interval
    }
    emit copyWritten(success);
}

void Autosaver::discard()
{
    m_haveCopy = false;
    m_retry.stop();
    // After a write still under way, in the worker's order.
    m_worker.start([store = m_store, id = m_id] { store.remove(id); });
}

void Autosaver::adopt(const QString& id)
{
    if (id != m_id)
        m_worker.start([store = m_store, id = m_id] { store.remove(id); });
    m_id = id;
    m_haveCopy = true;
    m_copiedRevision = m_storage.revision();
}
