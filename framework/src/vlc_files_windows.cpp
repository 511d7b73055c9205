// Windows: VLC's libraries and its "plugins" folder sit together in its installation folder.
#include "ostra/vlc_files.h"

namespace Ostra {

const VlcLibraryNames& vlcLibraryNames()
{
    static const VlcLibraryNames names{{"libvlc.dll"}, {"libvlc.dll"}, {"libvlccore.dll"}};
    return names;
}

std::string vlcPluginParentFolder(const std::string& coreFolder)
{
    return coreFolder;
}

} // namespace Ostra
