#pragma once
// What the VLC and mpv set-ups share: where Rivelle is installed and comparing plug-in files.
#include <QString>

// The folder of the registry's "InstallationPath"; empty (logged) when it cannot be read.
QString rivelleInstallationFolder();

// True when both files can be read and hold the same bytes.
bool sameContent(const QString& first, const QString& second);
