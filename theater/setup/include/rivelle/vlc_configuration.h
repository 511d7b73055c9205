#pragma once
// VLC's configuration file ("vlcrc"): whether it starts our plug-in as an extra interface, and
// the edit that makes it do so.
#include <QString>
#include <QStringList>

// Name of our plug-in among VLC's modules, as VLC's configuration names it.
extern const char* const VlcPluginModuleName; // "Rivelle"

// The configuration file of the current user.
QString vlcConfigurationFilePath();

// Whether a line containing "extraintf=" inside the "[main]" section also names our module.
bool isVlcConfigured(const QString& configurationPath);
bool isVlcConfigured();

// The configuration's lines with our module added to "extraintf=" of the "[main]" section
// (activating a commented-out line, adding the line or the section where missing).
QStringList addPluginToVlcConfiguration(QStringList lines);

// Backs the file up, then rewrites it with addPluginToVlcConfiguration through a temporary file
// that replaces it. False (with a log line) when the file is missing or cannot be replaced.
bool updateVlcConfiguration(const QString& configurationPath);
bool updateVlcConfiguration();
