#include "rivelle/vlc_configuration.h"

#include "plugin_files.h"

#include "ostra/file_ops.h"
#include "sdk/motion_path_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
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

// The configuration as VLC wrote it, byte for byte: each line decoded as Latin-1 (one character
// per byte, so any encoding survives the round trip), its own line end kept.
struct ConfigurationText
{
    QByteArray byteOrderMark;
    QStringList lines;
    std::vector<QByteArray> ends; // "\r\n", "\n", or empty for a last line without one
};

bool readConfiguration(const QString& path, ConfigurationText& text)
{
    std::string reason;
    std::FILE* handle = Ostra::openRegularFile(QFile::encodeName(path).toStdString(), reason);
    if (!handle) {
        qCritical().noquote() << "Cannot read VLC configuration" << path + ":" << reason.c_str();
        return false;
    }
    QFile file;
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        std::fclose(handle);
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(ByteOrderMark)) {
        text.byteOrderMark = ByteOrderMark;
        bytes.remove(0, ByteOrderMark.size());
    }
    int start = 0;
    while (start < bytes.size()) {
        int end = bytes.indexOf('\n', start);
        const bool lastWithoutEnd = end < 0;
        if (lastWithoutEnd)
            end = bytes.size();
        const bool crlf = end > start && bytes[end - 1] == '\r' && !lastWithoutEnd;
        text.lines << QString::fromLatin1(bytes.mid(start, end - start - (crlf ? 1 : 0)));
        text.ends.push_back(lastWithoutEnd ? QByteArray()
                            : crlf         ? QByteArray("\r\n")
                                           : QByteArray("\n"));
        start = end + 1;
    }
    return true;
}

// The file's bytes with lines replaced by edited, which differs from the original in one place
// (lines changed, inserted or appended): every other byte stays as it was. New lines take the
// file's own line end.
QByteArray editedConfiguration(const ConfigurationText& text, const QStringList& edited)
{
    const int before = text.lines.size();
    const int after = edited.size();
    int prefix = 0;
    while (prefix < std::min(before, after) && text.lines[prefix] == edited[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < std::min(before, after) - prefix &&
           text.lines[before - 1 - suffix] == edited[after - 1 - suffix])
        ++suffix;
    const QByteArray fileEnd =
        text.ends.empty() || text.ends.front().isEmpty() ? QByteArray("\n") : text.ends.front();
    QByteArray out = text.byteOrderMark;
    for (int i = 0; i < after; ++i) {
        // The line of the original this one stands for: the same place before the edit, the
        // matching one after it, or the edited stretch (changed lines keep their end).
        int original = -1;
        if (i < prefix)
            original = i;
        else if (i >= after - suffix)
            original = i - after + before;
        else if (i - prefix < before - prefix - suffix)
            original = i;
        QByteArray end = original >= 0 ? text.ends[original] : fileEnd;
        if (end.isEmpty() && i + 1 < after)
            end = fileEnd; // a last line without an end that is no longer last
        out += edited[i].toLatin1() + end;
    }
    return out;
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
    ConfigurationText text;
    if (!QFile::exists(configurationPath) || !readConfiguration(configurationPath, text))
        return false;
    const QStringList& lines = text.lines;
    // Only the line VLC acts on counts; a commented-out one does not start anything.
    const MainSections main = findMainSections(lines);
    if (main.extraInterface < 0)
        return false;
    const QString& line = lines[main.extraInterface];
    return line.trimmed().startsWith(ExtraInterfaceKey) &&
           line.contains(QLatin1String(VlcPluginModuleName));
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
    ConfigurationText text;
    if (!readConfiguration(configurationPath, text))
        return false;
    SDK::makeBackupCopy(configurationPath);
    const QByteArray bytes = editedConfiguration(text, addPluginToVlcConfiguration(text.lines));
    // Replaced in one step, so VLC never reads a half-written configuration; through a link the
    // file it names is edited, and its permissions (it may hold a password) are kept.
    std::string reason;
    const bool ok = replaceFileContents(configurationPath, bytes, reason);
    if (!ok)
        qCritical().noquote() << "Failed to save VLC configuration" << configurationPath + ":"
                              << reason.c_str();
    return ok;
}

bool updateVlcConfiguration()
{
    return updateVlcConfiguration(vlcConfigurationFilePath());
}
