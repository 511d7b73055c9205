#pragma once
// The editor's command line: the player mode option besides the application shell's switches.
#include <QCoreApplication>

// The mode named by -m/--mode (an unknown name selects motion only), or NoPlayerMode without it.
// Help and version requests print and end the process, as QCommandLineParser does.
int playerModeFromCommandLine(const QCoreApplication& app);
