#include "rivelle/vlc_configuration.h"

#include "sdk/file_ops.h"
#include "sdk/motion_path_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

const char* const VlcPluginModuleName = "Rivelle";

namespace {

const QLatin1String ExtraInterfaceKey("extraintf=");
const QLatin1String MainSection("[main]");

bool isSectionHeader(const QString& line)
{
    return line.startsWith(QLatin1Char('['));
}

// Lines of a text file; a UTF-8 byte order mark is not part of the first line.
bool readLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd())
        lines << in.readLine();
    return true;
}

struct MainSectionRange
{
    int header = -1;        // index of "[main]", -1 when there is none
    int end = -1;           // index of the next section header, or the line count
    int extraInterface = -1; // last line of the section containing "extraintf="
};

MainSectionRange findMainSection(const QStringList& lines)
{
    MainSectionRange range;
    for (int i = 0; i < lines.size(); ++i) {
        if (range.header >= 0 && range.end < 0 && isSectionHeader(lines[i]))
            range.end = i;
        if (range.header < 0 && lines[i].startsWith(MainSection))
            range.header = i;
        else if (range.header >= 0 && range.end < 0 && lines[i].contains(ExtraInterfaceKey))
            range.extraInterface = i;
    }
    if (range.header >= 0 && range.end < 0)
        range.end = lines.size();
    return range;
}

} // namespace

QString vlcConfigurationFilePath()
{
    // VLC keeps it in the user's configuration folder ("%APPDATA%\vlc" on Windows).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vlc/vlcrc");
}

bool isVlcConfigured(const QString& configurationPath)
{
    QStringList lines;
    if (!readLines(configurationPath, lines))
        return false;
    const MainSectionRange main = findMainSection(lines);
    if (main.header < 0)
        return false;
    for (int i = main.header + 1; i < main.end; ++i) {
        if (lines[i].contains(ExtraInterfaceKey) && lines[i].contains(QLatin1String(VlcPluginModuleName)))
            return true;
    }
    return false;
}

bool isVlcConfigured()
{
    return isVlcConfigured(vlcConfigurationFilePath());
}

QStringList addPluginToVlcConfiguration(QStringList lines)
{
    const QString module = QLatin1String(VlcPluginModuleName);
    const MainSectionRange main = findMainSection(lines);
    if (main.header < 0) {
        lines << MainSection << ExtraInterfaceKey + module;
        return lines;
    }
    if (main.extraInterface < 0) {
        lines.insert(main.end, ExtraInterfaceKey + module);
        return lines;
    }
    QString& line = lines[main.extraInterface];
    line = line.mid(line.indexOf(ExtraInterfaceKey)); // "#extraintf=" becomes active
    if (line.contains(module))
        return lines;
    line += line.endsWith(QLatin1Char('=')) ? module : QLatin1Char(':') + module;
    return lines;
}

bool updateVlcConfiguration(const QString& configurationPath)
{
    if (!QFile::exists(configurationPath)) {
        qCritical("Vlc configuration file does not exist, cannot configure");
        return false;
    }
    SDK::makeBackupCopy(configurationPath);
    QStringList lines;
    if (!readLines(configurationPath, lines))
        return false;
    lines = addPluginToVlcConfiguration(lines);

    const QString temporary = configurationPath + QStringLiteral(".tmp");
    bool ok = false;
    {
        QFile out(temporary);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QByteArray text;
            for (const QString& line : lines)
                text += line.toUtf8() + '\n';
            ok = out.write(text) == text.size() && out.flush();
        }
    }
    // Replace in one step, so VLC never reads a half-written configuration.
    if (ok && !SDK::replaceFile(QFile::encodeName(temporary).toStdString(),
                                QFile::encodeName(configurationPath).toStdString())) {
        qCritical().noquote() << "Failed to move file: " + temporary + ", to: " + configurationPath;
        ok = false;
    }
    QFile::remove(temporary);
    return ok;
}

bool updateVlcConfiguration()
{
    return updateVlcConfiguration(vlcConfigurationFilePath());
}
