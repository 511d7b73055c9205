/*
 * Keeps the list of recently used motion path files in the settings, newest first and at most
 * MaxCount long, one entry for each cleaned absolute path.
 */
#include "editor/recent_files.h"

#include "editor/editor_settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Two spellings of one file are one entry.
QString canonical(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList RecentFiles::list() const
{
    QStringList result;
    for (const QString& entry :
         m_settings.value(EditorSettings::RecentMotionPaths).toStringList()) {
        // Empty and repeated entries are dropped and the list is cut at MaxCount.
        if (!entry.isEmpty() && !result.contains(entry) && result.size() < MaxCount)
            result.append(entry);
    }
    return result;
}

void RecentFiles::add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString file = canonical(path);
    QStringList entries = list();
    // An existing entry moves to the front: A, B, C with B added becomes B, A, C.
    entries.removeAll(file);
    entries.prepend(file);
    while (entries.size() > MaxCount)
        entries.removeLast();
    m_settings.setValue(EditorSettings::RecentMotionPaths, entries);
}
