#include "rivelle/vlc_configuration.h"

#include "sdk/file_ops.h"
#include "sdk/motion_path_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <utility>
#include <vector>

const char* const VlcPluginModuleName = "Rivelle";

namespace {

const QLatin1String ExtraInterfaceKey("extraintf=");
const QLatin1String MainSection("[main]");
// VLC 3 writes its core options under "[core]"; it reads an option by its name whatever the
// section, so that section is the main one too (a second "extraintf=" after it would replace
// the interfaces the user already has).
const QLatin1String CoreSection("[core]");
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

bool isSectionHeader(const QString& line)
{
    return line.startsWith(QLatin1Char('['));
}

bool isMainSectionHeader(const QString& line)
{
    return line.startsWith(MainSection) || line.startsWith(CoreSection);
}

// Lines of a text file; a UTF-8 byte order mark is not part of the first line.
bool readLines(const QString& path, QStringList& lines, bool* hasByteOrderMark = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    if (hasByteOrderMark)
        *hasByteOrderMark = file.peek(ByteOrderMark.size()) == ByteOrderMark;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd())
        lines << in.readLine();
    return true;
}

// The main sections ("[main]", and "[core]" as VLC 3 names it), each from its header to the next
// header.
struct MainSections
{
    int firstHeader = -1;    // -1 when there is none
    int firstEnd = -1;       // end of the first main section (next header or the line count)
    int extraInterface = -1; // the line to edit, -1 when no main section has one
    std::vector<std::pair<int, int>> ranges; // [header, end) of each
};

MainSections findMainSections(const QStringList& lines)
{
    MainSections main;
    int open = -1;
    for (int i = 0; i <= lines.size(); ++i) {
        const bool isEnd = i == lines.size() || isSectionHeader(lines[i]);
        if (isEnd && open >= 0) {
            main.ranges.emplace_back(open, i);
            open = -1;
        }
        if (i < lines.size() && isMainSectionHeader(lines[i]))
            open = i;
    }
    if (!main.ranges.empty()) {
        main.firstHeader = main.ranges.front().first;
        main.firstEnd = main.ranges.front().second;
    }
    // The last line naming the key; an active line is preferred over a commented-out one, so
    // the interfaces the user already has are kept.
    int lastActive = -1;
    int lastAny = -1;
    for (const auto& [header, end] : main.ranges) {
        for (int i = header + 1; i < end; ++i) {
            if (!lines[i].contains(ExtraInterfaceKey))
                continue;
            lastAny = i;
            if (lines[i].trimmed().startsWith(ExtraInterfaceKey))
                lastActive = i;
        }
    }
    main.extraInterface = lastActive >= 0 ? lastActive : lastAny;
    return main;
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
    // Only the line VLC acts on counts; a commented-out one does not start anything.
    const MainSections main = findMainSections(lines);
    if (main.extraInterface < 0)
        return false;
    const QString& line = lines[main.extraInterface];
    return line.trimmed().startsWith(ExtraInterfaceKey) && line.contains(QLatin1String(VlcPluginModuleName));
}

bool isVlcConfigured()
{
    return isVlcConfigured(vlcConfigurationFilePath());
}

QStringList addPluginToVlcConfiguration(QStringList lines)
{
    const QString module = QLatin1String(VlcPluginModuleName);
    const MainSections main = findMainSections(lines);
    if (main.firstHeader < 0) {
        lines << MainSection << ExtraInterfaceKey + module;
        return lines;
    }
    if (main.extraInterface < 0) {
        lines.insert(main.firstEnd, ExtraInterfaceKey + module);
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
    bool hasByteOrderMark = false;
    if (!readLines(configurationPath, lines, &hasByteOrderMark))
        return false;
    lines = addPluginToVlcConfiguration(lines);

    const QString temporary = configurationPath + QStringLiteral(".tmp");
    bool ok = false;
    {
        QFile out(temporary);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QByteArray text = hasByteOrderMark ? ByteOrderMark : QByteArray();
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
