/*
 * Keeps crash recovery copies of the motion path in one folder, where each id has a JSON note
 * naming the original and the video file and a copy holding the motion path file. write saves the
 * note first and then the copy, each through saveFileSafely. list gathers ids from both kinds of
 * file and deletes notes whose copy never arrived. It also renames pairs that cannot be read with
 * a damaged suffix and loads each good copy for its duration, oldest first. MotionPathImage
 * serializes a storage into a buffer reserved ahead, sized by capacityFor, so take does not
 * allocate.
 */
#include "editor/recovery_store.h"

#include "ostra/file_ops.h"
#include "sdk/motion_path_file.h"
#include "sdk/track_storage_bare.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace {

const char* const CopySuffix = ".sph";
const char* const NoteSuffix = ".json";
const char* const DamagedSuffix = ".damaged";
// A note is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 MaxNoteBytes = 64 * 1024;

std::string localPath(const QString& path)
{
    // Paths are put in the local 8-bit encoding the file API expects.
    return QFile::encodeName(path).toStdString();
}

bool writeWhole(const QString& path, const char* data, std::int64_t bytes, QString& error)
{
    std::string reason;
    const bool ok = Ostra::saveFileSafely(
        localPath(path),
        [data, bytes](std::FILE* file) {
            // A zero-byte body succeeds without writing, and a short write fails the save.
            return bytes == 0 ||
                   std::fwrite(data, 1, std::size_t(bytes), file) == std::size_t(bytes);
        },
        reason);
    if (!ok)
        error = QString::fromLocal8Bit(reason.c_str());
    return ok;
}

bool readNote(const QString& path, RecoveryNote& note)
{
    QFile file(path);
    // The size is checked before reading so an oversized file is never read whole.
    if (file.size() > MaxNoteBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue original = object.value(QStringLiteral("file"));
    const QJsonValue video = object.value(QStringLiteral("video"));
    // Both fields must be strings, or the note counts as unreadable.
    if (!original.isString() || !video.isString())
        return false;
    note.originalFile = original.toString();
    note.videoFile = video.toString();
    return true;
}

// An IODevice over a buffer of fixed size: writing past its end fails, never grows it.
class BufferDevice : public SDK::IODevice
{
public:
    BufferDevice(char* data, std::int64_t capacity) : m_data(data), m_capacity(capacity) {}
    bool writeUInt32(std::uint32_t value) override
    {
        // The bytes go out low first whatever the host order: 0x01020304 becomes 04 03 02 01.
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        return writeBytes(bytes, 4);
    }
    bool writeBytes(const void* buffer, std::int64_t byteCount) override
    {
        // A write that does not fit, or a negative count, fails without writing anything.
        if (byteCount < 0 || byteCount > m_capacity - m_size)
            return false;
        if (byteCount > 0)
            std::memcpy(m_data + m_size, buffer, std::size_t(byteCount));
        m_size += byteCount;
        return true;
    }
    std::int64_t size() const { return m_size; }

private:
    char* m_data;
    std::int64_t m_capacity;
    std::int64_t m_size = 0;
};

} // namespace

QString RecoveryStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Arvenko/Recovery");
}

RecoveryStore::RecoveryStore(QString folder) : m_folder(std::move(folder)) {}

QString RecoveryStore::newId()
{
    // The id joins the time to the millisecond with the process id, so two running instances do
    // not collide in the same millisecond.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
           QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
}

QString RecoveryStore::copyPath(const QString& id) const
{
    return QDir(m_folder).filePath(id + QLatin1String(CopySuffix));
}

bool RecoveryStore::write(const QString& id, const RecoveryNote& note, const char* body,
                          std::int64_t bodyBytes, QString& error) const
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder)) {
        error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return false;
    }
    QJsonObject object;
    object.insert(QStringLiteral("file"), note.originalFile);
    object.insert(QStringLiteral("video"), note.videoFile);
    const QByteArray text = QJsonDocument(object).toJson();
    const QString notePath = QDir(m_folder).filePath(id + QLatin1String(NoteSuffix));
    // The note goes first, and list deletes a note whose copy is missing.
    return writeWhole(notePath, text.constData(), text.size(), error) &&
           writeWhole(copyPath(id), body, bodyBytes, error);
}

void RecoveryStore::remove(const QString& id) const
{
    const QDir dir(m_folder);
    for (const char* suffix : {CopySuffix, NoteSuffix}) {
        const QString path = dir.filePath(id + QLatin1String(suffix));
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".tmp")); // left by a write that was cut short
    }
}

RecoveryStore::Listing RecoveryStore::list() const
{
    Listing listing;
    const QDir dir(m_folder);
    const QStringList names = dir.entryList({QLatin1String("*") + QLatin1String(NoteSuffix),
                                             QLatin1String("*") + QLatin1String(CopySuffix)},
                                            QDir::Files, QDir::Name);
    QStringList ids;
    for (const QString& name : names) {
        // completeBaseName drops only the last suffix, so the note and copy of one id share it.
        const QString id = QFileInfo(name).completeBaseName();
        if (!ids.contains(id))
            ids.append(id);
    }
    // Renamed files no longer match the listing patterns, so a damaged pair is reported once and
    // then left out.
    const auto setAside = [&](const QString& id, const QString& why) {
        qWarning().noquote() << "Recovery copy" << id << "cannot be restored:" << why;
        listing.damaged.append(id + QLatin1String(CopySuffix));
        for (const char* suffix : {CopySuffix, NoteSuffix}) {
            const QString path = dir.filePath(id + QLatin1String(suffix));
            if (QFile::exists(path))
                QFile::rename(path, path + QLatin1String(DamagedSuffix));
        }
    };
    for (const QString& id : ids) {
        const QString copy = copyPath(id);
        const QString notePath = dir.filePath(id + QLatin1String(NoteSuffix));
        if (!QFile::exists(copy)) {
            QFile::remove(notePath); // its first copy never arrived: nothing was kept yet
            continue;
        }
        RecoveryCopy entry;
        entry.id = id;
        if (!readNote(notePath, entry.note)) {
            setAside(id, QStringLiteral("its note is missing or unreadable"));
            continue;
        }
        QString reason;
        const auto storage = SDK::createBareTrackStorage();
        if (!SDK::loadMotionPathFile(copy, *storage, &reason)) {
            setAside(id, reason);
            continue;
        }
        // Duration is samples times interval: 6000 samples at 10 ms make 60000 ms.
        entry.durationMs = std::int64_t(storage->sampleCount()) * storage->interval();
        entry.writtenAt = QFileInfo(copy).lastModified();
        listing.copies.push_back(entry);
    }
    // Copies are sorted oldest first by modification time.
    std::sort(
        listing.copies.begin(), listing.copies.end(),
        [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.writtenAt < b.writtenAt; });
    return listing;
}

std::int64_t MotionPathImage::capacityFor(const SDK::ITrackStorage& storage)
{
    // Version, interval, count, track count; per track its identifier, count and samples.
    const std::int64_t tracks = std::int64_t(storage.trackIds().size());
    // Two tracks of 1000 samples need 16 + 2 × (8 + 4000) = 8032 bytes.
    return 16 + tracks * (8 + std::int64_t(storage.sampleCount()) * 4);
}

void MotionPathImage::reserve(std::int64_t bytes)
{
    // The buffer only grows; a smaller need keeps the larger buffer.
    if (bytes <= capacity())
        return;
    // Swapping with an empty vector frees the old memory before the larger block is reserved.
    std::vector<char>().swap(m_buffer);
    m_buffer.reserve(std::size_t(bytes));
    Ostra::adviseLargeBuffer(m_buffer.data(), std::size_t(bytes)); // fewer pages to walk in take()
    m_buffer.assign(std::size_t(bytes), 0); // every page written once now, not during take()
    m_size = 0;
}

bool MotionPathImage::take(const SDK::ITrackStorage& storage)
{
    BufferDevice device(m_buffer.data(), capacity());
    // A zero word goes first, then the storage's own serialization; if it does not fit the
    // capacity, take fails and the size becomes 0.
    const bool ok = device.writeUInt32(0) && storage.serialize(device);
    m_size = ok ? device.size() : 0;
    return ok;
}
