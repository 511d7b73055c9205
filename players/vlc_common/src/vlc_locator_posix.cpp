#include "vlc_locator.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

#include <iterator>

namespace {

constexpr const char* LibVlcNames[] = {"libvlc.so.5", "libvlc.so"};
constexpr const char* LibVlcCoreNames[] = {"libvlccore.so.9", "libvlccore.so"};
// VLC 4's libvlc has its own soname; a bare "libvlc.so" may be either generation, so it is not
// taken for VLC 4.
constexpr const char* LibVlc4Names[] = {"libvlc.so.12"};

QString lastDlError()
{
    const char* reason = ::dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QString();
}

// The first of `names` that exists in `directory`, or an empty string.
QString findInDirectory(const QString& directory, const char* const* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const QString path = QDir(directory).filePath(QString::fromLatin1(names[i]));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace

void* openLibVlc(const QString& directory, QString& error, VlcGeneration generation)
{
    const bool vlc4 = generation == VlcGeneration::Vlc4;
    const char* const* names = vlc4 ? LibVlc4Names : LibVlcNames;
    const std::size_t nameCount = vlc4 ? std::size(LibVlc4Names) : std::size(LibVlcNames);
    if (directory.isEmpty()) {
        for (std::size_t i = 0; i < nameCount; ++i) {
            const char* name = names[i];
            if (void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))
                return library;
            error = lastDlError();
        }
        return nullptr;
    }
    const QString libVlc = findInDirectory(directory, names, nameCount);
    if (libVlc.isEmpty()) {
        error = QStringLiteral("no libvlc in ") + directory;
        return nullptr;
    }
    // libvlc finds its core by its plain name, so the folder's own core must be there first.
    const QString core = findInDirectory(directory, LibVlcCoreNames, std::size(LibVlcCoreNames));
    if (!core.isEmpty() && !::dlopen(core.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL)) {
        error = lastDlError();
        return nullptr;
    }
    void* library = ::dlopen(libVlc.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        error = lastDlError();
    return library;
}

void closeLibVlc(void* library)
{
    if (library)
        ::dlclose(library);
}

VlcVersion libVlcVersion(void* library)
{
    using GetVersion = const char* (*)();
    const auto getVersion =
        reinterpret_cast<GetVersion>(library ? ::dlsym(library, "libvlc_get_version") : nullptr);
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
    for (const char* name : LibVlcCoreNames) {
        void* core = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (!core)
            continue;
        link_map* map = nullptr;
        QString path;
        if (::dlinfo(core, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
            path = QFileInfo(QString::fromLocal8Bit(map->l_name)).canonicalFilePath();
        ::dlclose(core);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void* libVlcSymbol(void* library, const char* name)
{
    return library ? ::dlsym(library, name) : nullptr;
}
