#pragma once
// The editor's player modes, in one table: which module file and factory export play the movie,
// under which command-line name and dialog caption. The numbers are kept in the settings.
#include <QString>
#include <QVector>

enum PlayerModeId : int
{
    NoPlayerMode = -1,
    QtMultimediaPlayerMode = 0,
    PlexaSoftwarePlayerMode = 1,
    PlexaCudaPlayerMode = 2,
    PlexaCudaVrPlayerMode = 3,
    Vlc4OpenGlPlayerMode = 4,
    Vlc4WindowPlayerMode = 5,
    VlcThreePlayerMode = 6,
    MotionOnlyPlayerMode = 7,
};

struct PlayerModeInfo
{
    int mode;
    const char* commandLineName; // null: not selectable by name
    const char* caption;         // null: not offered in the selection dialog
    const char* moduleName;      // file name without extension
    const char* factoryExport;
};

// The row of a mode, or null for a value outside the table.
const PlayerModeInfo* playerModeInfo(int mode);

// Every row, in the order of the mode numbers.
QVector<PlayerModeInfo> playerModeTable();

// Exact, case-sensitive lookup; a name outside the table selects motion only.
int playerModeFromName(const QString& name);

// The names the help text lists (the VLC 4 names are accepted but not listed), blank-separated.
QString listedPlayerModeNames();

// The modes the selection dialog offers, in its order.
QVector<int> offeredPlayerModes();

// Translated caption of an offered mode; empty for the others.
QString playerModeCaption(int mode);
