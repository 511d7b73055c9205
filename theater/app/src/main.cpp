// Rivelle: follows a media player's playback and moves the motion seat in step with it.
#include "app_context.h"
#include "arvenko_version.h"
#include "follow_sound_request.h"

#include "ostra/application_ex.h"
#include "ostra/clock.h"
#include "ostra/log.h"
#include "ostra/single_instance_enforcer.h"
#include "ostra/style_sheet.h"
#include "rivelle/mpv_integration.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const char* const InstallVlcPluginArgument = "--install-vlc-plugin";
const char* const InstallMpvPluginArgument = "--install-mpv-plugin";
const char* const SeatViewArgument = "--seat-view";

// Copies the mpv plug-in into the user's mpv scripts folder, without windows; the exit code and
// one line on the console tell how it went.
int installMpvPluginFromCommandLine()
{
    if (isMpvPluginInstalled()) {
        std::printf("The mpv plug-in is already installed: %s\n",
                    qPrintable(mpvPluginDestinationPath()));
        return 0;
    }
    QString error;
    if (!installMpvPlugin(error)) {
        std::fprintf(stderr, "Failed to install the mpv plug-in: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("The mpv plug-in is installed: %s\n", qPrintable(mpvPluginDestinationPath()));
    if (mpvProgramPath().isEmpty())
        std::printf("mpv itself was not found; it loads the plug-in once it is installed.\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Only the copy, from a console too (no display needed): no instance check, no tray, no
    // engine; messages go to the console.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], InstallMpvPluginArgument) == 0) {
            QCoreApplication console(argc, argv);
            return installMpvPluginFromCommandLine();
        }
    }
    // The application object makes its own folder the working one: a relative movie path is
    // read before.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString followError;
    const std::optional<FollowSoundRequest> follow =
        FollowSound::fromArguments(arguments, QDir::currentPath(), followError);
    if (!followError.isEmpty()) {
        std::fprintf(stderr, "Rivelle: %s\n", qPrintable(followError));
        return 2;
    }
    Ostra::TimerResolutionGuard timerResolution(1);
    int exitCode = 0;
    {
        Ostra::ApplicationEx app(argc, argv, QStringLiteral("Rivelle_PlayerAssistant"),
                                 QStringLiteral("Rivelle Player"),
                                 QStringLiteral("DA870A2D-BF50-41C7-8096-4A399D073C3E"),
                                 QStringLiteral(ARVENKO_VERSION_TEXT));
        Ostra::logDebug("Rivelle start"); // the log exists from here on
        registerEngineMetaTypes();
        ensureRivelleResources();
        Ostra::applyStyleSheet(app, QStringLiteral(":/styles.qss"));
        app.setQuitOnLastWindowClosed(false);

        const bool installMode = app.arguments().contains(QLatin1String(InstallVlcPluginArgument));
        if (!installMode && !app.mayRun()) {
            if (follow) {
                // The running instance follows the movie; this start ends.
                const QString message = FollowSound::toMessage(*follow);
                if (app.sendToRunningInstance(message))
                    return 0;
                const char* problem =
                    message.toUtf8().size() > int(Ostra::SingleInstanceEnforcer::MaxMessageBytes)
                        ? "the movie's path is too long to hand to the running Rivelle"
                        : "the running Rivelle could not be reached";
                Ostra::logError("Follow by sound: %s", problem);
                std::fprintf(stderr, "Rivelle: %s\n", problem);
                return 1;
            }
            Ostra::logDebug("Rivelle cannot continue!");
            app.refuseSecondInstance();
            return 0;
        }
        auto context =
            std::make_unique<AppContext>(std::make_unique<ControlEngineFactory>(), installMode);
        QObject::connect(&app, &Ostra::ApplicationEx::killRequested, &app, &QApplication::quit);
        QObject::connect(&app, &Ostra::ApplicationEx::customMessageReceived, context.get(),
                         &AppContext::onInstanceMessage);
        context->onAppStartup();
        if (follow)
            context->followSound(*follow);
        if (!installMode && app.arguments().contains(QLatin1String(SeatViewArgument)))
            context->showSeatView();
        Ostra::logDebug("Rivelle exec");
        exitCode = app.exec();
        context.reset();
    }
    return exitCode;
}
