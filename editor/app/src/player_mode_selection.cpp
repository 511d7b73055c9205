/*
 * Returns the given mode unchanged unless it is NoPlayerMode; otherwise it shows the dialog
 * preselected from the AppMode setting, stores an accepted choice back, and returns NoPlayerMode
 * on cancel.
 */
#include "player_mode_selection.h"
#include "app_mode_selection_dialog.h"
#include "editor/editor_settings.h"
#include "editor/player_modes.h"

int selectPlayerMode(int givenMode)
{
    if (givenMode != NoPlayerMode)
        return givenMode;
    AppModeSelectionDialog dialog(
        EditorSettings::open()
            ->value(EditorSettings::AppMode, EditorSettings::DefaultAppMode)
            .toInt());
    if (dialog.exec() != QDialog::Accepted)
        return NoPlayerMode;
    const int mode = dialog.selectedMode();
    EditorSettings::open()->setValue(EditorSettings::AppMode, mode);
    return mode;
}
