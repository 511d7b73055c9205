#pragma once
// The motion paths opened or saved last, newest first, kept in the editor's settings.
#include <QSettings>
#include <QString>
#include <QStringList>

class RecentFiles
{
public:
    static constexpr int MaxCount = 8;

    explicit RecentFiles(QSettings& settings) : m_settings(settings) {}

    QStringList list() const;
    // Puts the file first (a file already listed moves up); the oldest beyond MaxCount go.
    void add(const QString& path);

private:
    QSettings& m_settings;
};
