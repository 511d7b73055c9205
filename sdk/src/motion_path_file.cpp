#include "sdk/motion_path_file.h"

#include "legacy_motion_path_reader.h"
#include "ostra/file_ops.h"
#include "sdk/native_device.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <new>

namespace SDK {
namespace {

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Writes the native format; with durable set, the data is on disk before this returns true.
bool writeNative(const std::string& path, const ITrackStorage& storage, bool durable)
{
    NativeODevice device(path);
    if (!device.writeUInt32(0) || !storage.serialize(device))
        return false;
    if (durable && !device.flushToDisk())
        return false;
    return device.close(); // buffered data can still fail to reach the file here
}

// The backup name for path: path + ".bak", or a numbered name where an old backup cannot be
// removed.
QString backupNameFor(const QString& path)
{
    QString backup = path + QStringLiteral(".bak");
    if (!QFile::exists(backup) || QFile::remove(backup))
        return backup;
    qDebug().noquote() << "Failed to remove existing backup file: " + backup;
    const int dot = backup.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return backup;
    const QString stem = backup.left(dot);
    const QString rest = backup.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral("(%1)").arg(n) + rest;
        if (!QFile::exists(candidate))
            return candidate;
    }
}

enum class BackupKind
{
    Copy,
    LinkIfPossible
};

void makeBackup(const QString& path, BackupKind kind)
{
    // Only a regular file has a version worth keeping: a second name for a FIFO is a FIFO.
    if (!QFileInfo(path).isFile())
        return;
    const std::string from = localPath(path);
    const std::string to = localPath(backupNameFor(path));
    // Neither overwrites: a name that is still taken means no backup.
    if (kind == BackupKind::LinkIfPossible && Ostra::linkFileNoOverwrite(from, to))
        return;
    Ostra::copyFileNoOverwrite(from, to);
}

} // namespace

bool loadMotionPathFile(const QString& path, ITrackStorage& storage, QString* error,
                        const CancelFlag* cancel)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return fail(QStringLiteral("not a .sph or .mph file"));
    clearTrackStorage(storage);
    const bool native = suffix == QLatin1String(NativeMotionPathExtension);
    if (!native && suffix != QLatin1String(LegacyMotionPathExtension))
        return fail(QStringLiteral("not a .sph or .mph file"));
    std::string reason;
    std::FILE* file = Ostra::openRegularFile(localPath(path), reason);
    if (!file)
        return fail(QString::fromLocal8Bit(reason.c_str()));
    try {
        bool ok = false;
        if (native) {
            NativeIDevice device(file);
            device.setCancelFlag(cancel);
            ok = readNativeMotionPath(storage, device);
        } else {
            QFile device;
            if (!device.open(file, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                std::fclose(file);
                return fail(device.errorString());
            }
            ok = readLegacyMotionPath(storage, device);
        }
        if (!ok && isCancelled(cancel)) {
            clearTrackStorage(storage);
            return fail(QStringLiteral("cancelled"));
        }
        return ok || fail(QStringLiteral("malformed, or longer than a motion path may be"));
    } catch (const std::bad_alloc&) {
        // Too large for this machine's memory: a failed load, with nothing half-loaded left.
        clearTrackStorage(storage);
        return fail(QStringLiteral("out of memory"));
    }
}

bool readNativeMotionPath(ITrackStorage& storage, const std::string& path)
{
    NativeIDevice device(path);
    return readNativeMotionPath(storage, device);
}

bool readNativeMotionPath(ITrackStorage& storage, IIDevice& device)
{
    std::uint32_t version = 0;
    if (!device.readUInt32(version))
        return false;
    return storage.deserialize(device, version);
}

bool writeNativeMotionPath(const std::string& path, const ITrackStorage& storage)
{
    return writeNative(path, storage, false);
}

bool isNativeMotionPathFile(const QString& path)
{
    return QFileInfo(path).suffix() == QLatin1String(NativeMotionPathExtension);
}

bool saveMotionPathFile(const QString& path, ITrackStorage& storage, QString* error)
{
    // The loaders read a file by its suffix: native bytes under any other name would never load
    // again (an ".mph" is read as the older format, a ".funscript" beside a movie as its script).
    if (!isNativeMotionPathFile(path)) {
        if (error)
            *error = QStringLiteral("motion paths are saved under .%1 names only")
                         .arg(QLatin1String(NativeMotionPathExtension));
        return false;
    }
    // Through a link, the file it names is saved (and backed up); the link stays.
    const QString target =
        QFile::decodeName(QByteArray::fromStdString(Ostra::linkTarget(localPath(path))));
    // The old file is only ever replaced by a rename, never rewritten, so a second name for it
    // is as good a backup as a copy, and costs nothing.
    makeBackup(target, BackupKind::LinkIfPossible);
    std::string reason;
    const bool saved = Ostra::saveFileSafely(
        localPath(target),
        [&storage](std::FILE* file) {
            NativeODevice device(file);
            return device.writeUInt32(0) && storage.serialize(device) && device.close();
        },
        reason);
    if (!saved) {
        if (error)
            *error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    storage.clearModified();
    return true;
}

void makeBackupCopy(const QString& path)
{
    makeBackup(QFile::decodeName(QByteArray::fromStdString(Ostra::linkTarget(localPath(path)))),
               BackupKind::Copy);
}

QString motionPathFileName(const QString& location, const QString& suffix)
{
    static const QRegularExpression scheme(QStringLiteral("^(\\w+:/{2,})"));
    QString result = location;
    const QRegularExpressionMatch match = scheme.match(result);
    if (match.hasMatch()) {
        result.remove(0, match.capturedLength(1));
        // "file:///C:/x" names C:/x, but "file:///home/x" names /home/x: an absolute path
        // without a drive keeps its root.
        static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
        if (match.captured(1).endsWith(QLatin1String(":///")) && !drive.match(result).hasMatch())
            result.prepend(QLatin1Char('/'));
    }
    // Only a dot in the file name itself starts a suffix; a dot in a folder name does not.
    const int dot = result.lastIndexOf(QLatin1Char('.'));
    const int separator =
        std::max(result.lastIndexOf(QLatin1Char('/')), result.lastIndexOf(QLatin1Char('\\')));
    if (dot > separator)
        result = result.left(dot + 1) + suffix;
    return QUrl::fromPercentEncoding(result.toUtf8());
}

void clearTrackStorage(ITrackStorage& storage)
{
    for (int id : storage.trackIds())
        storage.removeTrack(id);
    for (int id : storage.snapshotIds())
        storage.dropSnapshot(id);
    storage.setSampleCount(0);
    storage.clearModified();
    storage.setInterval(10);
}

} // namespace SDK
