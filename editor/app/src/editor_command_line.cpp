/*
 * Reads the player mode from the command line, after registering the application shell's own
 * switches as hidden options so that process() does not refuse them as unknown.
 */
#include "editor_command_line.h"
#include "editor/player_modes.h"

#include "ostra/application_ex.h"

#include <QCommandLineParser>

int playerModeFromCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Rivelle Editor"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption modeOption(
        {QStringLiteral("m"), QStringLiteral("mode")},
        QCoreApplication::translate("main", "Use player mode: %1").arg(listedPlayerModeNames()),
        QCoreApplication::translate("main", "mode"));
    parser.addOption(modeOption);
    // The application shell reads its own switches; they must not be refused here.
    for (const char* shellSwitch :
         {Ostra::ApplicationEx::DelayedArgument, Ostra::ApplicationEx::KillArgument,
          Ostra::ApplicationEx::CrashReportArgument}) {
        // QCommandLineOption takes a bare name, so the first two characters of each switch are
        // dropped.
        QCommandLineOption option(QString::fromLatin1(shellSwitch).mid(2));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // process() prints and ends the program on a help or version request or an unknown option.
    parser.process(app);
    return parser.isSet(modeOption) ? playerModeFromName(parser.value(modeOption)) : NoPlayerMode;
}
