// Linux: the sonames of libvlc and libvlccore; the system's VLC keeps its plug-ins in
// "vlc/plugins" beside the core.
#include "ostra/vlc_files.h"

namespace Ostra {

const VlcLibraryNames& vlcLibraryNames()
{
    // VLC 4's libvlc has its own soname; a bare "libvlc.so" may be either generation, so it is
    // not taken for VLC 4.
    static const VlcLibraryNames names{
        {"libvlc.so.5", "libvlc.so"}, {"libvlc.so.12"}, {"libvlccore.so.9", "libvlccore.so"}};
    return names;
}

std::string vlcPluginParentFolder(const std::string& coreFolder)
{
    return coreFolder + "/vlc";
}

} // namespace Ostra
