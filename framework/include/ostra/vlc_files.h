#pragma once
// What finding an installed VLC needs to know about this system: the file names of its
// libraries and where its plug-ins sit beside its core.
#include <string>
#include <vector>

namespace Ostra {

struct VlcLibraryNames
{
    std::vector<std::string> libVlc3; // libvlc of VLC 3, most specific name first
    std::vector<std::string> libVlc4; // libvlc of VLC 4 (never a name VLC 3 may also have)
    std::vector<std::string> core;    // libvlccore, which libvlc finds by its plain name
};

const VlcLibraryNames& vlcLibraryNames();

// The folder holding VLC's "plugins" folder, given the folder its core library was loaded from.
std::string vlcPluginParentFolder(const std::string& coreFolder);

} // namespace Ostra
