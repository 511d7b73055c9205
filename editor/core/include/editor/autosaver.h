#pragma once
// Keeps a recovery copy of the open motion path while it has unsaved changes: every interval
// it takes the path's image under the storage's lock (a memory copy into a buffer prepared in
// advance, the only part on the calling thread) and writes the copy on a worker thread. A path
// that did not change since the last copy is not copied again.
#include "editor/recovery_store.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

class Autosaver : public QObject
{
    Q_OBJECT
public:
    // `describe` gives the note of the copy at the moment it is taken; `mayCopy` false postpones
    // a copy (an operation is changing the path) for a second.
    Autosaver(SDK::ITrackStorage& storage, RecoveryStore store,
              std::function<RecoveryNote()> describe, std::function<bool()> mayCopy,
              QObject* parent = nullptr);
    ~Autosaver() override; // waits for the copy being written, and a removal asked for

    // 0 turns autosaving off (an existing copy stays until discarded).
    void setIntervalSeconds(int seconds);
    int intervalSeconds() const { return m_intervalSeconds; }

    // Takes a copy now when the path is modified and changed since the last one.
    void copyNow();
    // The session's copy is no longer needed (saved, or the changes were dropped): removed.
    void discard();
    // A restored copy becomes this session's copy, current at the storage's present revision.
    void adopt(const QString& id);

    const RecoveryStore& store() const { return m_store; }
    QString sessionId() const { return m_id; }
    // How long the last copy held the calling thread, in nanoseconds (for the benchmark).
    qint64 lastCopyNs() const { return m_lastCopyNs; }

signals:
    // A copy reached the disk (or failed to): emitted on the owner's thread.
    void copyWritten(bool success);

private:
    void onWritten(bool success, const QString& error);
    void schedule(int delayMs);

    SDK::ITrackStorage& m_storage;
    RecoveryStore m_store;
    std::function<RecoveryNote()> m_describe;
    std::function<bool()> m_mayCopy;
    QString m_id = RecoveryStore::newId();
    int m_intervalSeconds = 0;
    QTimer m_timer;
    QTimer m_retry;
    // The image is the worker's while a write runs (m_writing), the owner's otherwise.
    std::shared_ptr<MotionPathImage> m_image = std::make_shared<MotionPathImage>();
    bool m_writing = false;
    bool m_preparing = false;
    bool m_haveCopy = false;
    std::uint64_t m_copiedRevision = 0;
    qint64 m_lastCopyNs = 0;
    QThreadPool m_worker; // one thread: writes and removals in the order asked for
};
