/*
 * Reads Rivelle's installation folder from the machine-wide registry, starts the program there
 * without waiting for it, and returns the launch result, or -1 when no value is found.
 */
#include "rivelle_launcher.h"

#include "ostra/detached_process.h"
#include "ostra/log.h"
#include "ostra/registry.h"

int launchRivelle()
{
    Ostra::logDebug("Launching Rivelle");
    const Ostra::RegistryValue value =
        Ostra::Registry::read(Ostra::RegistryRoot::LocalMachine, Ostra::RivelleInstallationKey,
                              Ostra::RivelleInstallationPathValue);
    if (!value.found()) {
        Ostra::logError("Failed to read installation dir registry key value");
        return -1;
    }
    // A value of another kind gives the folder "?"; trailing slashes go, but a lone "/" stays, so
    // "/opt/rivelle//" becomes "/opt/rivelle".
    std::string folder = value.type == Ostra::RegistryValue::Type::Other ? "?" : value.text;
    // Taken whole: a path cut to a fixed length would name another folder.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    Ostra::logDebug("Call to ShellExecute");
    const int result =
        Ostra::launchDetached(folder + "/" + Ostra::programFileName("Rivelle"), {}, folder);
    Ostra::logDebug("ShellExecute has exited with code: %d", result);
    return result;
}
