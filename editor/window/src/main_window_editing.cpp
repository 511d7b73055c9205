// The main window's editing: the mouse on the track rows (selection, seeking, context menu),
// effects, clearing, undo and redo.
#include "editor_main_window.h"
#include "effect_dialog.h"

#include "editor/effect_producer.h"
#include "editor/point_edit_effect.h"
#include "editor/selection_controller.h"
#include "movement_track_painter.h"
#include "points_tool.h"
#include "sdk/track_ids.h"
#include "time_labels.h"
#include "track_rows_controller.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>

namespace {

// True when a selection exists, (0,0) meaning none, and position lies within it, ends included,
// whichever way it was dragged. For example, selection (40,10) with position 10 gives true.
bool inside(QPoint selection, int position)
{
    return selection != QPoint(0, 0) && position >= std::min(selection.x(), selection.y()) &&
           position <= std::max(selection.x(), selection.y());
}

} // namespace

void EditorMainWindow::seekToIndex(int index)
{
    // The index is multiplied by the interval in 64 bits before narrowing, so the product does not
    // overflow int partway. For example, index 100000 at 40 ms seeks to 4000000.
    if (UiStateRules::seekAllowed(m_uiState))
        m_controller.seek(
            static_cast<int>(static_cast<std::int64_t>(index) * m_controller.interval()));
}

void EditorMainWindow::onPlotWidgetPressEvent(int position, Qt::MouseButton button, QPoint, int)
{
    // Right presses are handled on release as the context menu. While the points tool is active,
    // left presses do nothing here either.
    if (button != Qt::LeftButton || m_pointsTool->isActive())
        return;
    m_buttonHeld = true;
    m_selection.setTolerance(grabToleranceSamples());
    m_selection.press(position);
    seekToIndex(position);
}

void EditorMainWindow::onPlotWidgetMoveEvent(int position)
{
    if (m_pointsTool->isActive()) {
        m_rows->rowsWidget()->setCursor(Qt::CrossCursor);
        return;
    }
    m_selection.move(position);
    // With the button held, a move drags the selection and scrubs the video. Otherwise only the
    // cursor changes, to show whether an edge is within grab tolerance.
    if (m_buttonHeld) {
        m_rows->rowsWidget()->setCursor(Qt::SizeHorCursor);
        seekToIndex(position);
        return;
    }
    m_selection.setTolerance(grabToleranceSamples());
    m_rows->rowsWidget()->setCursor(m_selection.nearEdge(position) ? Qt::SizeHorCursor
                                                                   : Qt::ArrowCursor);
}

void EditorMainWindow::onPlotWidgetReleaseEvent(int position, Qt::MouseButton button,
                                                QPoint cursorGlobalPos, int type)
{
    // A left release with the points tool active ends here, but a right release still opens the
    // menu.
    if (button == Qt::LeftButton && m_pointsTool->isActive())
        return;
    if (button == Qt::LeftButton) {
        m_buttonHeld = false;
        m_selection.release();
        const QPoint selection = m_selection.selection();
        // After a drag the video seeks to the lower end of the selection, whichever direction it
        // was dragged.
        if (selection != QPoint(0, 0))
            seekToIndex(std::min(selection.x(), selection.y()));
        return;
    }
    const QPoint selection = m_selection.selection();
    const bool editing = UiStateRules::editMenuEnabled(m_uiState);
    QMenu menu(this);
    QAction* addEffect = menu.addAction(tr("Add effect"));
    // Add effect is never offered on the Triggers row. Both entries need the edit state and a
    // click that falls inside the selection.
    addEffect->setEnabled(editing && type != SDK::Triggers && inside(selection, position));
    QAction* clear = menu.addAction(tr("Clear"));
    clear->setEnabled(editing && inside(selection, position));
    menu.addSeparator();
    menu.addAction((*m_actions)[Actions::SelectEntirePath]);
    menu.addAction((*m_actions)[Actions::Deselect]);
    menu.addAction((*m_actions)[Actions::ZoomToSelection]);
    // exec blocks until the menu closes and returns null when it is dismissed, which matches
    // neither local action.
    QAction* chosen = menu.exec(cursorGlobalPos);
    if (chosen == addEffect)
        onMenuActionAddEffect(type);
    else if (chosen == clear)
        onMenuActionClearEffect(type);
}

void EditorMainWindow::onLeaveEvent()
{
    m_rows->rowsWidget()->setCursor(Qt::ArrowCursor);
}

void EditorMainWindow::onSelectionChanged(QPoint selection)
{
    m_rows->setSelection(selection);
    const qint64 intervalMs = m_controller.interval();
    // abs, because the selection can run backwards. For example, (60,10) at 40 ms gives 50*40/1000
    // = 2 s.
    const double seconds = std::abs(selection.y() - selection.x()) * double(intervalMs) / 1000.0;
    const QString length = tr("Selection length: %1s").arg(seconds, 0, 'g', 6);
    if (selection == QPoint(0, 0)) {
        m_selectionLabel->setText(length);
    } else {
        // Start and end to the hundredth, as the readout under the mouse tells them.
        const bool hours = qint64(m_controller.sampleCount()) * intervalMs >= 3600000;
        const auto at = [&](int index) {
            return formatTime(index * intervalMs, TimePrecision::Hundredths, hours);
        };
        m_selectionLabel->setText(tr("%1 – %2   %3")
                                      .arg(at(std::min(selection.x(), selection.y())),
                                           at(std::max(selection.x(), selection.y())), length));
    }
    updateEditActions();
}

void EditorMainWindow::onSelectEntirePath()
{
    const int count = static_cast<int>(m_controller.sampleCount());
    // An empty path leaves the selection untouched; otherwise the selection runs from 0 to
    // count-1.
    if (count > 0)
        m_selection.setSelection(0, count - 1);
}

void EditorMainWindow::onClearSelection()
{
    m_selection.clear();
}

std::vector<int> EditorMainWindow::movementTracks() const
{
    std::vector<int> tracks;
    for (int id : m_controller.trackIds()) {
        if (SDK::isMovementTrack(id))
            tracks.push_back(id);
    }
    return tracks;
}

void EditorMainWindow::dataChanged()
{
    samplesRedrawn();
    // samplesRedrawn covers the rows. The points tool is told separately, and only when it exists.
    if (m_pointsTool)
        m_pointsTool->pathChanged();
}

void EditorMainWindow::samplesRedrawn()
{
    if (m_sampleChanges)
        m_sampleChanges->bump();
    m_rows->repaintAll();
}

void EditorMainWindow::addEffectTo(const std::vector<int>& tracks,
                                   const std::vector<int>& preselected)
{
    const QPoint selection = m_selection.selection();
    if (selection == QPoint(0, 0))
        return;
    EffectDialog dialog(m_controller.effectNames(), tracks, preselected, this);
    // An accepted dialog with no track ticked does nothing, and the choice is stored only after
    // this check.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedTracks().empty())
        return;
    dialog.storeChoice();
    startEffect(dialog.effectIndex(), dialog.selectedTracks(), dialog.parameter(),
                {std::min(selection.x(), selection.y()), std::max(selection.x(), selection.y())});
}

bool EditorMainWindow::startEffect(int index, const std::vector<int>& tracks,
                                   const QVariant& parameter, SDK::SampleIndexRange range)
{
    // Only one step runs at a time; false means nothing was started.
    if (m_effects.isRunning())
        return false;
    EffectManager::Job job = m_controller.beginEffect(index, tracks, parameter, range);
    // A job without an effect means beginEffect refused it, and its error text is shown.
    if (!job.effect) {
        QMessageBox::warning(this, tr("Add effect"), m_controller.lastEffectError());
        return false;
    }
    return m_effects.run(
        tr("Applying effect"), std::move(job), [this](EffectManager::Job done, bool completed) {
            const bool applied = m_controller.finishEffect(std::move(done), completed);
            dataChanged();
            // When the step was not applied, a warning appears only if the controller left an
            // error text.
            if (!applied && !m_controller.lastEffectError().isEmpty())
                QMessageBox::warning(this, tr("Add effect"), m_controller.lastEffectError());
        });
}

void EditorMainWindow::runHistoryStep(bool undo)
{
    if (m_effects.isRunning())
        return;
    EffectManager::Job job = undo ? m_controller.beginUndo() : m_controller.beginRedo();
    if (!job.effect)
        return;
    // A step that reports runsHere runs synchronously with a throwaway progress object, bypassing
    // the runner and its dialog.
    if (job.effect->runsHere()) { // quick, and never under a paint: here
        const bool pointStep = dynamic_cast<const PointEditEffect*>(job.effect.get()) != nullptr;
        EffectProgress progress;
        const bool completed = job.run(progress);
        m_controller.finishEffect(std::move(job), completed);
        // A point edit step refreshes the rows and lets the points tool resync through
        // pointStepDone instead of pathChanged.
        if (pointStep) {
            samplesRedrawn();
            m_pointsTool->pointStepDone();
        } else {
            dataChanged(); // the rows keep their drawing until told the samples changed
        }
        m_rows->repaintAll();
        return;
    }
    // Slow steps go through the runner. isRunning was already false above, so run cannot refuse,
    // and its result is not checked.
    m_effects.run(undo ? tr("Undoing") : tr("Redoing"), std::move(job),
                  [this](EffectManager::Job done, bool completed) {
                      m_controller.finishEffect(std::move(done), completed);
                      m_pointsTool->pathChanged();
                      m_rows->repaintAll();
                  });
}

void EditorMainWindow::onAddEffect()
{
    // Every movement track is listed and all of them are preselected. The context-menu version
    // preselects only the clicked row.
    addEffectTo(movementTracks(), movementTracks());
}

void EditorMainWindow::onMenuActionAddEffect(int type)
{
    addEffectTo(movementTracks(), {type});
}

void EditorMainWindow::clearTracks(const std::vector<int>& tracks)
{
    const QPoint selection = m_selection.selection();
    if (selection == QPoint(0, 0) || tracks.empty())
        return;
    startEffect(EffectProducer::Clear, tracks, QVariant(),
                {std::min(selection.x(), selection.y()), std::max(selection.x(), selection.y())});
}

void EditorMainWindow::onClearEffect()
{
    // Clear from the menu bar targets every track id, triggers included. Add effect lists movement
    // tracks only.
    clearTracks(m_controller.trackIds());
}

void EditorMainWindow::onMenuActionClearEffect(int type)
{
    clearTracks({type});
}

void EditorMainWindow::onUndoEffect()
{
    runHistoryStep(true);
}

void EditorMainWindow::onRedoEffect()
{
    runHistoryStep(false);
}
