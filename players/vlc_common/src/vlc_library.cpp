// Opening libvlc and asking it about itself; which files to open is the system's
// (ostra/vlc_files.h).
#include "vlc_locator.h"

#include "ostra/dynamic_library.h"
#include "ostra/vlc_files.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The first of `names` that exists in `directory`, or an empty string.
QString findInDirectory(const QString& directory, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const QString path = QDir(directory).filePath(QString::fromStdString(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void* open(const std::string& path, QString& error, Ostra::SymbolScope scope)
{
    std::string reason;
    void* library = Ostra::openLibrary(path, reason, scope);
    if (!library)
        error = QString::fromLocal8Bit(reason.c_str());
    return library;
}

} // namespace

void* openLibVlc(const QString& directory, QString& error, VlcGeneration generation)
{
    const Ostra::VlcLibraryNames& files = Ostra::vlcLibraryNames();
    const std::vector<std::string>& names =
        generation == VlcGeneration::Vlc4 ? files.libVlc4 : files.libVlc3;
    if (directory.isEmpty()) {
        for (const std::string& name : names) {
            if (void* library = open(name, error, Ostra::SymbolScope::Local))
                return library;
        }
        return nullptr;
    }
    const QString libVlc = findInDirectory(directory, names);
    if (libVlc.isEmpty()) {
        error = QStringLiteral("no libvlc in ") + directory;
        return nullptr;
    }
    // libvlc finds its core by its plain name, so the folder's own core must be there first.
    const QString core = findInDirectory(directory, files.core);
    if (!core.isEmpty() &&
        !open(core.toLocal8Bit().toStdString(), error, Ostra::SymbolScope::Global))
        return nullptr;
    return open(libVlc.toLocal8Bit().toStdString(), error, Ostra::SymbolScope::Local);
}

void closeLibVlc(void* library)
{
    Ostra::closeLibrary(library);
}

VlcVersion libVlcVersion(void* library)
{
    using GetVersion = const char* (*)();
    const auto getVersion =
        reinterpret_cast<GetVersion>(Ostra::librarySymbol(library, "libvlc_get_version"));
    if (!getVersion) {
        qCritical("Failed to resolve libvlc_get_version");
        return VlcVersion();
    }
    return parseVlcVersion(getVersion(), sizeof(void*) == 8 ? 1 : 0);
}

QString libVlcCorePath(void* library)
{
    if (!library)
        return QString();
    // The core is already loaded as libvlc's dependency; look it up without loading anything.
    for (const std::string& name : Ostra::vlcLibraryNames().core) {
        void* core = Ostra::loadedLibrary(name);
        if (!core)
            continue;
        const std::string path = Ostra::libraryFilePath(core);
        Ostra::closeLibrary(core);
        if (!path.empty())
            return QString::fromLocal8Bit(path.c_str());
    }
    return QString();
}

void* libVlcSymbol(void* library, const char* name)
{
    return Ostra::librarySymbol(library, name);
}
