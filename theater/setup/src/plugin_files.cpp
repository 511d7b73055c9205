/*
 * Helpers shared by the VLC and mpv set-ups: reading the installation folder from the
 * local-machine registry, comparing two files byte for byte, and replacing a file in one step
 * through Ostra::saveFileSafely.
 */
#include "plugin_files.h"

#include "ostra/file_ops.h"
#include "ostra/registry.h"

#include <QFile>
#include <QtDebug>

#include <cstdio>

QString rivelleInstallationFolder()
{
    std::string folder;
    if (!Ostra::Registry::readText(Ostra::RegistryRoot::LocalMachine, Ostra::RivelleInstallationKey,
                                   Ostra::RivelleInstallationPathValue, folder)) {
        qCritical().noquote() << QStringLiteral("Failed to read plugin path [%1] %2")
                                     .arg(QLatin1String(Ostra::RivelleInstallationKey),
                                          QLatin1String(Ostra::RivelleInstallationPathValue));
        return QString();
    }
    // Surrounding whitespace in the registry value is dropped before it is used as a folder.
    return QString::fromStdString(folder).trimmed();
}

bool sameContent(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    // Differing sizes end the comparison without reading anything; a file that cannot be opened
    // gives false.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 ChunkBytes = 64 * 1024;
    // Both files are read in step, 64 KiB at a time, so memory stays bounded; equal sizes mean b
    // ends together with a.
    while (!a.atEnd()) {
        if (a.read(ChunkBytes) != b.read(ChunkBytes))
            return false;
    }
    return true;
}

bool replaceFileContents(const QString& path, const QByteArray& bytes, std::string& reason)
{
    return Ostra::saveFileSafely(
        QFile::encodeName(path).toStdString(),
        [&bytes](std::FILE* file) {
            // A short write returns false, so the save fails and the old file stays.
            return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) ==
                   std::size_t(bytes.size());
        },
        reason);
}
