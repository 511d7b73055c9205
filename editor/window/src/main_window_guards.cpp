// The main window's guards of the author's work: the Edit actions follow the state (their
// shortcuts too), flows that replace the path end a recording first, a recording needs a
// recorder, and removing a track with motion asks first.
#include "editor_main_window.h"

#include "editor/path_shape_effect.h"
#include "editor/selection_controller.h"
#include "sdk/track_ids.h"
#include "track_rows_controller.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Pixels around a selection end within which a press grabs that end, at every zoom.
constexpr int SelectionGrabTolerancePx = 5;

} // namespace

void EditorMainWindow::updateEditActions()
{
    const Actions& a = *m_actions;
    const bool editing = UiStateRules::editMenuEnabled(m_uiState);
    const QPoint selection = m_selection.selection();
    const bool selected = selection != QPoint(0, 0);
    const int count = static_cast<int>(m_controller.sampleCount());
    a[Actions::Undo]->setEnabled(editing && m_canUndo);
    a[Actions::Redo]->setEnabled(editing && m_canRedo);
    for (int index :
         {Actions::Deselect, Actions::ZoomToSelection, Actions::Clear, Actions::AddEffect})
        a[index]->setEnabled(editing && selected);
    a[Actions::SelectEntirePath]->setEnabled(editing && count > 0 &&
                                             selection != QPoint(0, count - 1));
    a[Actions::SetRecorder]->setEnabled(editing);
    a[Actions::RecorderConfiguration]->setEnabled(editing);
    a[Actions::Tracks]->setEnabled(editing && m_uiState != NoMedia);
    a[Actions::PointsTool]->setEnabled(editing && m_uiState != NoMedia);
}

void EditorMainWindow::endRecording()
{
    if (m_controller.isRecording())
        m_controller.toggleRecord();
}

void EditorMainWindow::offerRecorderChoice()
{
    QMessageBox box(QMessageBox::Information, tr("Record"),
                    tr("No recorder is set. Choose one in Edit > Set recorder."),
                    QMessageBox::Close, this);
    QPushButton* choose = box.addButton(tr("Set recorder"), QMessageBox::AcceptRole);
    box.setDefaultButton(choose);
    box.exec();
    if (box.clickedButton() == choose)
        onShowRecordingDeviceDialog();
}

std::vector<int> EditorMainWindow::confirmTrackRemoval(std::vector<int> checked)
{
    for (int id : m_controller.trackIds()) {
        if (std::find(checked.begin(), checked.end(), id) != checked.end() ||
            !PathShapeEffect::holdsMotion(m_controller.storage(), id))
            continue;
        const auto answer = QMessageBox::question(
            this, tr("Tracks"), tr("Remove %1 and its motion?").arg(SDK::trackDisplayName(id)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            checked.push_back(id);
    }
    std::sort(checked.begin(), checked.end());
    return checked;
}

void EditorMainWindow::followStorageShape()
{
    // A file operation refreshes the whole window when it has finished (after its busy dialog).
    if (m_operations.isRunning())
        return;
    QVector<int> shown;
    for (const TrackRowHolder* row : m_rows->rows())
        shown.append(row->trackId());
    QVector<int> enabled;
    for (int id : m_controller.trackIds()) {
        if (m_controller.storage().isTrackEnabled(id))
            enabled.append(id);
    }
    const int count =
        m_controller.sampleCount() > 0 ? static_cast<int>(m_controller.sampleCount()) : -1;
    if (shown == enabled && m_rows->state().sampleCount() == count)
        return;
    refreshAfterOperation();
}

int EditorMainWindow::grabToleranceSamples() const
{
    if (m_rows->rows().empty())
        return 1;
    // A press no more samples away than these pixels span grabs the edge; zoomed in far, where a
    // sample is wider than that, a press on the edge's own sample.
    return m_rows->rows().front()->plotWidget()->samplesAcross(SelectionGrabTolerancePx) + 1;
}
