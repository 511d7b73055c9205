// The Points tool in the window: its action (Edit > Points, P, the button beside the time
// scroll bar), the rows' mouse while it is on, and Delete for the selected points. Delete does
// nothing while the tool is off; a focused text field keeps it either way.
#include "editor_main_window.h"
#include "points_tool.h"
#include "track_rows_controller.h"

#include "editor/editor_settings.h"
#include "editor/point_editing.h"
#include "editor/selection_controller.h"

#include <QShortcut>

void EditorMainWindow::setUpPointsTool()
{
    m_pointsTool = new PointsTool(
        m_controller, *m_rows,
        [this] { return UiStateRules::editMenuEnabled(m_uiState) && !isOperationRunning(); },
        [this] { samplesRedrawn(); }, this);
    auto* remove = new QShortcut(QKeySequence(QKeySequence::Delete), this);
    remove->setContext(Qt::WindowShortcut);
    remove->setEnabled(false);
    connect(remove, &QShortcut::activated, m_pointsTool, &PointsTool::removeSelected);
    connect((*m_actions)[Actions::PointsTool], &QAction::toggled, this, [this, remove](bool on) {
        remove->setEnabled(on);
        m_rows->rowsWidget()->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
        m_pointsTool->setActive(on, m_selection.selection());
    });
    connect(m_rows.get(), &TrackRowsController::pointerEvent, m_pointsTool, &PointsTool::onPointer);
    // Edit > "Snap to frames": points land on the sample nearest to a video frame, as far as the
    // player tells the movie's frame rate (otherwise on any sample).
    connect((*m_actions)[Actions::SnapToFrames], &QAction::toggled, this,
            [](bool on) { EditorSettings::open()->setValue(EditorSettings::SnapToFrames, on); });
    m_pointsTool->setSnap([this](int index) {
        if (!(*m_actions)[Actions::SnapToFrames]->isChecked())
            return index;
        return PointEditing::snapToFrame(index, m_controller.storage().interval(),
                                         m_controller.frameRateHz());
    });
}
