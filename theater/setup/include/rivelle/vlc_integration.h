#pragma once
// Finding the installed VLC, checking whether our plug-in is installed and configured, and
// installing it.
#include "vlc_version.h"

#include <QString>
#include <QStringList>

#include <functional>

extern const char* const VlcPluginFileName; // "libarvenko_control_plugin.so"

// The installed VLC; 0.0.0.0 (64-bit) when none was found.
VlcVersion discoverInstalledVlc();

// Where our plug-in comes from (the installation's "PlayerPlugins/VLC<major>" folder) and where
// VLC looks for it ("<VLC folder>/plugins/misc"); empty when unknown.
QString vlcPluginSourcePath(const VlcVersion& vlc);
QString vlcPluginDestinationPath(const VlcVersion& vlc);

// True when the destination holds the same bytes as the source; also true (logged) when the
// source is missing, since there is then nothing to install.
bool isPluginInstalled(const VlcVersion& vlc);

enum class InstallResult
{
    Cancelled = 0,
    Success = 1,
    Error = 2,
    NothingToDo = 3,
    UnsupportedVersion = 4
};

// Asked while VLC runs: true to check again (the user closed it), false to cancel.
using AskToCloseVlc = std::function<bool()>;

// Whether VLC runs; by default any process named "vlc" of this machine.
using IsVlcRunning = std::function<bool()>;
bool isVlcRunning();

// Copies the plug-in into VLC (elevated) and adds it to VLC's configuration.
InstallResult installPlugin(const AskToCloseVlc& askToCloseVlc,
                            const IsVlcRunning& vlcRunning = isVlcRunning);

// The state the information dialog shows.
enum class IntegrationState
{
    NotRunning = 0,
    Running = 1,
    PluginNotInstalled = 2,
    VlcNotInstalled = 3,
    VersionNotSupported = 4,
};
IntegrationState vlcIntegrationState(const VlcVersion& vlc, bool playerConnected);
QString integrationStateText(IntegrationState state, const VlcVersion& vlc);

// The texts of the versions in the fixed table of supported versions.
QStringList supportedVlcVersionTexts();
