#pragma once
// Recovery copies of unsaved motion paths, in the user's data folder (never beside the author's
// file). A copy is two files named by the editing session: "<id>.sph", the motion path in the
// native format, and "<id>.json", the note of what it belongs to (the motion path file, or none
// yet, and the video). Both are replaced whole or not at all, the note first: a note without
// its copy is a first copy that never arrived, while a copy always has the note of its session.
#include "sdk/track_storage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct RecoveryNote
{
    QString originalFile; // the motion path file the work belongs to, empty when none yet
    QString videoFile;    // the video it was made for, empty in motion-only mode
};

struct RecoveryCopy
{
    QString id;
    RecoveryNote note;
    QDateTime writtenAt;         // when the copy was last written (the file's time)
    std::int64_t durationMs = 0; // of the motion path in the copy
};

class RecoveryStore
{
public:
    // The folder of the copies: $XDG_DATA_HOME/Arvenko/Recovery (the system's user data folder).
    static QString defaultFolder();

    explicit RecoveryStore(QString folder = defaultFolder());

    const QString& folder() const { return m_folder; }
    // A name for a new session's copy, unique on this machine.
    static QString newId();
    QString copyPath(const QString& id) const;

    // Writes the note, then the copy (`body`: the motion path in the native format). False with
    // the reason in error; the earlier copy of the session then stays as it was.
    bool write(const QString& id, const RecoveryNote& note, const char* body,
               std::int64_t bodyBytes, QString& error) const;
    // Removes the copy and its note (and a half-written file beside them).
    void remove(const QString& id) const;

    struct Listing
    {
        std::vector<RecoveryCopy> copies; // oldest first
        QStringList damaged;              // file names of copies that cannot be read
    };
    // Every copy in the folder, each read in full to see that it can be restored. A damaged copy
    // is renamed with ".damaged" (kept for the author, never offered again) and listed as such; a
    // note whose copy never arrived is removed.
    Listing list() const;

private:
    QString m_folder;
};

// The native motion path file format written into memory: the cheap part of a recovery copy,
// taken while the storage is locked; the file is written from the buffer elsewhere.
class MotionPathImage
{
public:
    // The most bytes the storage's image can take (an upper bound: every sample counted as 4).
    static std::int64_t capacityFor(const SDK::ITrackStorage& storage);
    // Makes room for `bytes` and touches every page, so that taking the image later costs no
    // page faults. Meant for a worker thread while nobody else uses the image.
    void reserve(std::int64_t bytes);
    std::int64_t capacity() const { return std::int64_t(m_buffer.size()); }
    // Serialises the storage into the buffer; false when it does not fit (or fails).
    bool take(const SDK::ITrackStorage& storage);
    const char* data() const { return m_buffer.data(); }
    std::int64_t size() const { return m_size; }

private:
    std::vector<char> m_buffer;
    std::int64_t m_size = 0;
};
