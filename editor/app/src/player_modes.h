#pragma once
// The editor's player modes: which module file and factory export play the movie, under which
// command-line name and dialog caption.
#include <QString>
#include <QVector>

constexpr int NoPlayerMode = -1;
constexpr int VlcThreePlayerMode = 6;
constexpr int MotionOnlyPlayerMode = 7;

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

// Exact, case-sensitive lookup; a name outside the table selects motion only.
int playerModeFromName(const QString& name);

// The names the help text lists (the VLC 4 names are accepted but not listed), blank-separated.
QString listedPlayerModeNames();

// The modes the selection dialog offers, in its order.
QVector<int> offeredPlayerModes();

// Translated caption of an offered mode; empty for the others.
QString playerModeCaption(int mode);
