#pragma once
// Finding mpv and installing our C plug-in into the user's mpv scripts folder, where mpv loads
// every ".so" at start. No elevation: the folder is the user's own.
#include <QString>

extern const char* const MpvPluginFileName; // "arvenko_rivelle.so"

// The mpv program on the search path; empty when there is none.
QString mpvProgramPath();

// "$MPV_HOME/scripts" when MPV_HOME is set, otherwise "<user configuration>/mpv/scripts"
// ("~/.config/mpv/scripts"), as mpv itself looks.
QString mpvScriptsFolder();

// Where our plug-in comes from (the installation's "PlayerPlugins/mpv" folder; empty when the
// installation is unknown) and where mpv finds it.
QString mpvPluginSourcePath();
QString mpvPluginDestinationPath();

// True when the scripts folder holds the same bytes as the installation's plug-in.
bool isMpvPluginInstalled();

// Copies the plug-in into the scripts folder (made when missing). The copy replaces an older
// one in a single rename, so an mpv that runs with the old one keeps it intact. False with the
// reason in error.
bool installMpvPlugin(QString& error);

// The state the information dialog shows for mpv.
enum class MpvIntegrationState
{
    Installed = 0,
    PluginNotInstalled = 1,
    MpvNotInstalled = 2,
};
MpvIntegrationState mpvIntegrationState();
QString mpvIntegrationStateText(MpvIntegrationState state);
