#pragma once
// The window benches' editor: the whole program's objects in motion-only mode with a 3-hour motion
// path of seven tracks, all rows shown in a window 1600 px wide, settings in a folder of its own.
#include "app_context.h"
#include "editor/player_modes.h"
#include "editor_main_window.h"
#include "track_rows_controller.h"

#include "editor/editor_settings.h"
#include "editor/routine_configuration.h"
#include "ostra/joystick.h"

#include <QByteArray>
#include <QTemporaryDir>

// Before the QApplication: settings and data go to a temporary home, SDL shows no window.
inline void useBenchHome(const QTemporaryDir& home)
{
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("SDL_VIDEODRIVER", "dummy");
}

// After it: false when the editor cannot start.
inline bool startThreeHourEditor(AppContext& context)
{
    registerRoutineConfigurationMetaTypes();
    Ostra::registerJoystickMetaType();
    EditorSettings::open()->setValue(EditorSettings::ForwardMovementToPlatform, false);
    if (!context.selectMode(MotionOnlyPlayerMode) || !context.onAppStartup())
        return false;
    EditorController& controller = *context.controller();
    EditorMainWindow& window = *context.mainWindow();
    window.resize(1600 + 180, 900);
    constexpr qint64 ThreeHoursMs = 3LL * 3600 * 1000;
    controller.openVideo(QVariant::fromValue<qlonglong>(ThreeHoursMs));
    controller.newMotionPath({0, 1, 2, 3, 4, 5, 6}, std::uint32_t(ThreeHoursMs / 10));
    window.onSelectionChanged(QPoint(0, 0));
    window.rows().setSampleCount(int(controller.sampleCount()));
    window.rows().rebuildForStorage();
    return true;
}
