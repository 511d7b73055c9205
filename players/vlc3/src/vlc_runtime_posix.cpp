#include "vlc_runtime.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <dlfcn.h>

#include <iterator>
#include <map>

namespace {

constexpr const char* LibVlcNames[] = {"libvlc.so.5", "libvlc.so"};
constexpr const char* LibVlcCoreNames[] = {"libvlccore.so.9", "libvlccore.so"};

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

void* openLibVlc(const QString& directory, QString& error)
{
    if (directory.isEmpty()) {
        for (const char* name : LibVlcNames) {
            if (void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))
                return library;
            error = lastDlError();
        }
        return nullptr;
    }
    const QString libVlc = findInDirectory(directory, LibVlcNames, std::size(LibVlcNames));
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

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        qCritical("Failed to resolve %s", name);
    return function != nullptr;
}

} // namespace

VlcInstallation discoverVlc()
{
    VlcInstallation installation;
    installation.directory = configuredVlcDirectory();
    QString error;
    void* library = openLibVlc(installation.directory, error);
    if (!library) {
        qCritical("libvlc was not found. Cannot discover installed version: %s", qUtf8Printable(error));
        return installation;
    }
    using GetVersion = const char* (*)();
    GetVersion getVersion = nullptr;
    if (!resolve(library, "libvlc_get_version", getVersion)) {
        ::dlclose(library);
        return installation;
    }
    // A library that loads into this process has the process's bitness.
    installation.version = parseVlcVersion(getVersion(), sizeof(void*) == 8 ? 1 : 0);
    installation.library = library;
    return installation;
}

const VlcApi* loadVlc(VlcInstallation& installation)
{
    // One table per opened library, kept for the life of the process like the library itself.
    static std::map<void*, VlcApi> tables;
    void* library = installation.library;
    if (!library) {
        qCritical("Failed to load VLC dlls");
        return nullptr;
    }
    if (auto known = tables.find(library); known != tables.end())
        return &known->second;
    if (!installation.directory.isEmpty())
        qputenv("VLC_PLUGIN_PATH", installation.directory.toLocal8Bit());

    VlcApi api{};
    const bool resolved =
        resolve(library, "libvlc_new", api.new_) &&
        resolve(library, "libvlc_media_player_stop", api.media_player_stop) &&
        resolve(library, "libvlc_media_player_pause", api.media_player_pause) &&
        resolve(library, "libvlc_media_player_release", api.media_player_release) &&
        resolve(library, "libvlc_media_new_path", api.media_new_path) &&
        resolve(library, "libvlc_media_player_new_from_media", api.media_player_new_from_media) &&
        resolve(library, "libvlc_media_release", api.media_release) &&
        resolve(library, "libvlc_media_player_play", api.media_player_play) &&
        resolve(library, "libvlc_media_player_set_time", api.media_player_set_time) &&
        resolve(library, "libvlc_media_player_get_length", api.media_player_get_length) &&
        resolve(library, "libvlc_audio_get_volume", api.audio_get_volume) &&
        resolve(library, "libvlc_audio_set_volume", api.audio_set_volume) &&
        resolve(library, "libvlc_media_player_is_playing", api.media_player_is_playing) &&
        resolve(library, "libvlc_media_player_get_state", api.media_player_get_state) &&
        resolve(library, "libvlc_release", api.release) &&
        resolve(library, "libvlc_media_player_get_time", api.media_player_get_time) &&
        resolve(library, "libvlc_media_player_set_xwindow", api.media_player_set_window) &&
        resolve(library, "libvlc_media_player_get_fps", api.media_player_get_fps) &&
        resolve(library, "libvlc_media_player_event_manager", api.media_player_event_manager) &&
        resolve(library, "libvlc_event_attach", api.event_attach) &&
        resolve(library, "libvlc_event_detach", api.event_detach);
    if (!resolved) {
        ::dlclose(library);
        installation.library = nullptr;
        return nullptr;
    }
    return &tables.emplace(library, api).first->second;
}

void closeVlc(VlcInstallation& installation)
{
    if (installation.library)
        ::dlclose(installation.library);
    installation.library = nullptr;
}

void setVlcVideoWindow(const VlcApi& api, libvlc_media_player_t* player, WId window)
{
    const auto setXWindow = reinterpret_cast<decltype(&libvlc_media_player_set_xwindow)>(
        api.media_player_set_window);
    setXWindow(player, static_cast<std::uint32_t>(window));
}
