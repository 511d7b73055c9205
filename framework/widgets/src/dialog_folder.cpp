#include "ostra/dialog_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Ostra {

QString dialogFolder(const QString& lastUsedFolder)
{
    // A relative name would be read against the working folder: not a folder the user chose.
    if (!lastUsedFolder.isEmpty() && QDir::isAbsolutePath(lastUsedFolder) &&
        QFileInfo(lastUsedFolder).isDir())
        return lastUsedFolder;
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return videos;
    return QDir::homePath();
}

} // namespace Ostra
