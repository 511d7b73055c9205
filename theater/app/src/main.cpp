// Rivelle: follows a media player's playback and moves the motion seat in step with it.
#include "app_context.h"
#include "rivelle_version.h"

#include "ostra/application_ex.h"
#include "ostra/clock.h"
#include "ostra/log.h"
#include "ostra/style_sheet.h"

#include <memory>

namespace {

const char* const InstallVlcPluginArgument = "--install-vlc-plugin";

} // namespace

int main(int argc, char** argv)
{
    Ostra::TimerResolutionGuard timerResolution(1);
    int exitCode = 0;
    {
        Ostra::ApplicationEx app(argc, argv, QStringLiteral("Rivelle_PlayerAssistant"),
                                 QStringLiteral("Rivelle Player"),
                                 QStringLiteral("DA870A2D-BF50-41C7-8096-4A399D073C3E"),
                                 QStringLiteral(RIVELLE_VERSION_TEXT));
        Ostra::logDebug("Rivelle start"); // the log exists from here on
        registerEngineMetaTypes();
        ensureRivelleResources();
        Ostra::applyStyleSheet(app, QStringLiteral(":/styles.qss"));
        app.setQuitOnLastWindowClosed(false);

        const bool installMode = app.arguments().contains(QLatin1String(InstallVlcPluginArgument));
        if (!installMode && !app.mayRun()) {
            Ostra::logDebug("Rivelle cannot continue!");
            app.refuseSecondInstance();
            return 0;
        }
        auto context =
            std::make_unique<AppContext>(std::make_unique<ControlEngineFactory>(), installMode);
        QObject::connect(&app, &Ostra::ApplicationEx::killRequested, &app, &QApplication::quit);
        context->onAppStartup();
        Ostra::logDebug("Rivelle exec");
        exitCode = app.exec();
        context.reset();
    }
    return exitCode;
}
