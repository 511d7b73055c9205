#pragma once
// What the VLC and mpv set-ups share: where Rivelle is installed and comparing plug-in files.
#include <QByteArray>
#include <QString>

#include <string>

// The folder of the registry's "InstallationPath"; empty (logged) when it cannot be read.
QString rivelleInstallationFolder();

// True when both files can be read and hold the same bytes.
bool sameContent(const QString& first, const QString& second);

// Writes bytes to a temporary file beside path and renames it over path in one step (through a
// link, the file it names; its permissions are kept). False with the system's reason.
bool replaceFileContents(const QString& path, const QByteArray& bytes, std::string& reason);
