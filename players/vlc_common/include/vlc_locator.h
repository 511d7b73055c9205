#pragma once
// Where the installed VLC is and which version it is; shared by the VLC player module and by
// Rivelle's VLC set-up.
#include "vlc_version.h"

#include <QString>

// The library generation to open: VLC 3 (libvlc 5) or VLC 4 (libvlc 12).
enum class VlcGeneration
{
    Vlc3,
    Vlc4
};

// The folder configured in "SOFTWARE\\VideoLAN\\VLC" "InstallDir" (machine scope), trimmed;
// empty when unset.
QString configuredVlcDirectory();

// The version text configured beside it ("Version"), trimmed; false when the value is missing.
bool configuredVlcVersion(QString& version);

// Opens libvlc: from `directory` (its own core first), or the system's when `directory` is
// empty. Returns the backend handle, or null with the reason in `error`.
void* openLibVlc(const QString& directory, QString& error,
                 VlcGeneration generation = VlcGeneration::Vlc3);
void closeLibVlc(void* library);

// The version libvlc reports; 0.0.0.0 when it cannot tell. A library loaded into this process
// has the process's bitness.
VlcVersion libVlcVersion(void* library);

// The file of the VLC core library opened together with `library`, empty when unknown.
QString libVlcCorePath(void* library);

// The address of `name` in an opened libvlc; null when the library lacks it.
void* libVlcSymbol(void* library, const char* name);

// Sets `function` to libvlc's `name`; logs "Failed to resolve <name>" when it is missing.
template <typename Function>
bool resolveLibVlcFunction(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(libVlcSymbol(library, name));
    if (!function)
        qCritical("Failed to resolve %s", name);
    return function != nullptr;
}
