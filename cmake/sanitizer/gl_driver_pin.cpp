// Mesa's GLX unloads its DRI driver when the display goes, and the driver keeps an allocation for
// the life of the process: the leak report then ends in unmapped code, which no suppression can
// name. A process that may draw through GLX (libGLX mapped, a display to draw on) keeps the driver
// loaded for good, so its allocations match "dri.so" like those of any other system library.
#include <cstdlib>
#include <dlfcn.h>

namespace {

bool pinGlDriver()
{
    // Every Mesa driver is one file under several names: keeping one keeps whichever Mesa picks.
    const char* const driverPath = ARVENKO_MESA_DRI_DRIVER;
    if (!*driverPath || !std::getenv("DISPLAY"))
        return false;
    void* glx = ::dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glx)
        return false;
    ::dlclose(glx);
    return ::dlopen(driverPath, RTLD_LAZY | RTLD_NODELETE) != nullptr;
}

const bool glDriverPinned = pinGlDriver();

} // namespace
