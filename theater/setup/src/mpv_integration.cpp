/*
 * Finds mpv and copies the Rivelle plug-in from the installation into mpv's scripts folder. The
 * source path comes from rivelleInstallationFolder, so it is empty when the registry cannot be
 * read. The destination follows mpvScriptsFolder, which honours MPV_HOME. isMpvPluginInstalled
 * compares bytes through sameContent. installMpvPlugin reads the source whole, makes the folder,
 * then replaces the destination through replaceFileContents. mpvIntegrationState combines these
 * checks for the dialog.
 */
#include "rivelle/mpv_integration.h"

#include "plugin_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <QtDebug>

const char* const MpvPluginFileName = "arvenko_rivelle.so";

QString mpvProgramPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("mpv"));
}

QString mpvScriptsFolder()
{
    const QString mpvHome = qEnvironmentVariable("MPV_HOME");
    // An MPV_HOME that is set but empty counts as unset and falls back to the configuration
    // folder.
    if (!mpvHome.isEmpty())
        return QDir(mpvHome).filePath(QStringLiteral("scripts"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/mpv/scripts");
}

QString mpvPluginSourcePath()
{
    const QString folder = rivelleInstallationFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("PlayerPlugins/mpv/") +
                                 QLatin1String(MpvPluginFileName));
}

QString mpvPluginDestinationPath()
{
    return QDir(mpvScriptsFolder()).filePath(QLatin1String(MpvPluginFileName));
}

bool isMpvPluginInstalled()
{
    const QString source = mpvPluginSourcePath();
    // An unknown installation means not installed; a missing or unreadable destination also makes
    // sameContent false.
    return !source.isEmpty() && sameContent(source, mpvPluginDestinationPath());
}

bool installMpvPlugin(QString& error)
{
    const QString source = mpvPluginSourcePath();
    QFile input(source);
    // The three failures share one message; with an unknown installation the brackets are empty.
    if (source.isEmpty() || !QFileInfo(source).isFile() || !input.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the plug-in is not available: [%1]").arg(source);
        qCritical().noquote() << "Source mpv plugin is not available: [" + source + "]";
        return false;
    }
    const QByteArray bytes = input.readAll();
    const QString destination = mpvPluginDestinationPath();
    // mkpath also succeeds when the folder already exists, so reinstalling passes this step.
    if (!QDir().mkpath(mpvScriptsFolder())) {
        error = QStringLiteral("cannot make the folder [%1]").arg(mpvScriptsFolder());
        qCritical().noquote() << "Failed to install mpv plugin:" << error;
        return false;
    }
    // A running mpv has the old file mapped: it is replaced by a rename, never written over.
    std::string reason;
    if (!replaceFileContents(destination, bytes, reason)) {
        error = QStringLiteral("cannot write [%1]: %2")
                    .arg(destination, QString::fromLocal8Bit(reason.c_str()));
        qCritical().noquote() << "Failed to install mpv plugin:" << error;
        return false;
    }
    qInfo().noquote() << "mpv plugin installed:" << destination;
    return true;
}

MpvIntegrationState mpvIntegrationState()
{
    // A missing mpv outranks the plug-in's state, so a plug-in already copied still shows
    // MpvNotInstalled.
    if (mpvProgramPath().isEmpty())
        return MpvIntegrationState::MpvNotInstalled;
    return isMpvPluginInstalled() ? MpvIntegrationState::Installed
                                  : MpvIntegrationState::PluginNotInstalled;
}

QString mpvIntegrationStateText(MpvIntegrationState state)
{
    switch (state) {
    case MpvIntegrationState::Installed:
        return QObject::tr("Plugin installed");
    case MpvIntegrationState::PluginNotInstalled:
        return QObject::tr("<b>Plugin is not installed</b>");
    case MpvIntegrationState::MpvNotInstalled:
        return QObject::tr("<b>mpv is not installed</b>");
    }
    // Reached only for a value outside the enum, such as an integer cast to it.
    return QStringLiteral("---");
}
