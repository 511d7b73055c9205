/*
 * Turns press, move and release positions into a start/end selection along one axis. A press near
 * an existing edge drags that edge, a press anywhere else starts a new range from that point, and
 * every change is announced through selectionChanged.
 */
#include "editor/selection_controller.h"

#include <cstdlib>

void SelectionController::restartAt(int position)
{
    m_anchor = position;
    m_selection = QPoint(0, 0);
    emit selectionChanged(m_selection);
}

void SelectionController::press(int position)
{
    m_pressed = true;
    m_drag = Drag::NewRange;
    if (!hasSelection()) {
        restartAt(position);
    } else if (std::abs(position - m_selection.x()) < m_tolerance) {
        m_drag = Drag::Start;
    } else if (std::abs(m_selection.y() - position) < m_tolerance) {
        m_drag = Drag::End;
    } else {
        restartAt(position);
    }
}

bool SelectionController::nearEdge(int position) const
{
    // Applies the same tolerance test as press, without changing any state.
    return hasSelection() && (std::abs(position - m_selection.x()) < m_tolerance ||
                              std::abs(m_selection.y() - position) < m_tolerance);
}

void SelectionController::move(int position)
{
    if (!m_pressed)
        return;
    switch (m_drag) {
    case Drag::NewRange:
        m_selection = QPoint(m_anchor, position);
        break;
    case Drag::Start:
        m_selection.setX(position);
        break;
    case Drag::End:
        m_selection.setY(position);
        break;
    }
    emit selectionChanged(m_selection);
}

void SelectionController::release()
{
    m_pressed = false;
    // Dragging one edge past the other leaves the pair reversed, e.g. (250, 200); release swaps it
    // to (200, 250) so the start is never after the end, and the swap sends no signal.
    if (hasSelection() && m_selection.x() > m_selection.y())
        m_selection = QPoint(m_selection.y(), m_selection.x());
}

void SelectionController::clear()
{
    m_selection = QPoint(0, 0);
    m_drag = Drag::NewRange;
    emit selectionChanged(m_selection);
}

void SelectionController::setSelection(int start, int end)
{
    const QPoint selection(start, end);
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged(m_selection);
}
