// Rivelle Editor: records, edits and saves motion paths while a player module plays the movie.
#include "app_context.h"
#include "arvenko_version.h"
#include "editor/player_modes.h"
#include "editor_command_line.h"

#include "editor/routine_configuration.h"
#include "ostra/application_ex.h"
#include "ostra/clock.h"
#include "ostra/joystick.h"
#include "ostra/log.h"
#include "ostra/style_sheet.h"
#include "players/imedia_player2.h"

#include <QSurfaceFormat>
#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    // Players that draw through OpenGL share contexts across threads and need a depth buffer.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    Ostra::TimerResolutionGuard timerResolution(1);

    int exitCode = 0;
    {
        Ostra::ApplicationEx app(argc, argv, QStringLiteral("Rivelle_Editor"),
                                 QStringLiteral("Rivelle Editor"),
                                 QStringLiteral("8AAAC6B5-098D-5E53-0A44-366B3800EA8B"),
                                 QStringLiteral(ARVENKO_VERSION_TEXT));
        Ostra::logDebug("Editor start");
        const int givenMode = playerModeFromCommandLine(app);
        if (!app.mayRun()) {
            app.refuseSecondInstance();
            return 0;
        }
        Q_INIT_RESOURCE(editor);
        Ostra::applyStyleSheet(app, QStringLiteral(":/styles.qss"));
        app.setQuitOnLastWindowClosed(true);
        registerPlayerContractMetaTypes();
        Ostra::registerJoystickMetaType();
        registerRoutineConfigurationMetaTypes();

        auto context = std::make_unique<AppContext>();
        if (!context->selectMode(givenMode) || !context->onAppStartup())
            return 1;
        // Work left unsaved by a run that did not end cleanly, once the window is up.
        QTimer::singleShot(0, context->mainWindow(), &EditorMainWindow::offerRecoveryCopies);
        exitCode = app.exec();
        context.reset();
    }
    return exitCode;
}
