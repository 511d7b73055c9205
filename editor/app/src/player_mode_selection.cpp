#include "player_mode_selection.h"
#include "app_mode_selection_dialog.h"
#include "editor_settings.h"
#include "player_modes.h"

#include <QSettings>

int selectPlayerMode(int givenMode)
{
    if (givenMode != NoPlayerMode)
        return givenMode;
    AppModeSelectionDialog dialog(QSettings().value(EditorSettings::AppMode, 0).toInt());
    if (dialog.exec() != QDialog::Accepted)
        return NoPlayerMode;
    const int mode = dialog.selectedMode();
    QSettings().setValue(EditorSettings::AppMode, mode);
    return mode;
}
