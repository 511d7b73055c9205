/*
 * Edits points on the movement tracks with the mouse. The deriver computes points from copies of
 * the samples, within the selection or the whole path, and answers through a callback into
 * m_points, which the point-edit steps also receive. Rows draw what handles() returns, and
 * onPointer turns press, move and release into inserting, selecting and dragging; a drag only
 * shifts the drawn handles until release pushes one move step. A path change marks the points
 * stale, and they are derived again on next use or at once after a point step.
 */
#include "points_tool.h"

#include "editor/editor_controller.h"
#include "sdk/copy_track_data_transformation.h"
#include "sdk/track_ids.h"
#include "track_rows_controller.h"

#include <algorithm>
#include <cstdlib>

namespace {

// More handles than one per this many pixels of a row are not drawn: zoom in to see them.
constexpr int PixelsPerHandle = 8;

} // namespace

PointsTool::PointsTool(EditorController& controller, TrackRowsController& rows,
                       std::function<bool()> editable, std::function<void()> changed,
                       QObject* parent)
    : QObject(parent), m_controller(controller), m_rows(rows), m_editable(std::move(editable)),
      m_changed(std::move(changed)),
      m_deriver([this](std::vector<PointsDeriver::Derived> points) { derived(std::move(points)); })
{
    // Each row paint asks this tool for its handles through the rows' state.
    m_rows.state().setHandleSource(
        [this](int trackId, int first, int last) { return handles(trackId, first, last); });
}

void PointsTool::setActive(bool on, QPoint selection)
{
    m_active = on;
    m_drag = Drag();
    select(-1, {});
    if (on) {
        const bool selected = selection != QPoint(0, 0);
        // The range is the selection ordered, so (120, 40) gives 40..120; with no selection, 0..-1
        // is requested.
        m_rangeFirst = selected ? std::min(selection.x(), selection.y()) : 0;
        m_rangeLast = selected ? std::max(selection.x(), selection.y()) : -1;
        derive();
    } else {
        m_deriver.supersede();
        m_points->clear();
    }
    m_rows.repaintAll();
}

void PointsTool::derive()
{
    m_points->clear();
    std::vector<PointsDeriver::Track> tracks;
    SDK::ITrackStorage& storage = m_controller.storage();
    for (int trackId : storage.trackIds()) {
        if (!SDK::isMovementTrack(trackId))
            continue;
        SDK::TrackDataCopy copy;
        storage.applyTransformation(SDK::CopyTrackDataTransformation(copy), trackId);
        tracks.push_back({trackId, std::move(copy.movement)});
    }
    m_deriver.request(std::move(tracks), m_rangeFirst, m_rangeLast);
    // Cleared at request time, so later calls do not ask again while the answer is pending; the
    // selection goes because its indices belong to the old points.
    m_stale = false;
    select(-1, {});
}

void PointsTool::derived(std::vector<PointsDeriver::Derived> derived)
{
    // A result that arrives after the tool was switched off is dropped. Points are cleared first,
    // so a track missing from the result shows none.
    if (!m_active)
        return;
    m_points->clear();
    for (PointsDeriver::Derived& track : derived)
        m_points->setPoints(track.trackId, std::move(track.points));
    m_rows.repaintAll();
}

void PointsTool::pathChanged()
{
    // The pending result came from the samples before the change; nothing is derived until the
    // tool is next used.
    m_deriver.supersede();
    m_stale = true;
}

void PointsTool::followPath()
{
    if (m_active && m_stale)
        derive();
}

std::vector<PlotHandle> PointsTool::handles(int trackId, int first, int last)
{
    if (!m_active || !m_editable())
        return {};
    followPath();
    const PathPoints& points = m_points->points(trackId);
    auto from = PointEditing::firstAtOrAfter(points, first);
    auto to = PointEditing::firstAtOrAfter(points, last + 1);
    const int width = m_rows.rows().empty() ? 0 : m_rows.rows().front()->plotWidget()->width();
    // Too many to draw shows none: an 800-pixel row allows 100, so 101 points in view give an
    // empty list. Without rows the width is 0 and any point in view hides them all.
    if (to - from > width / PixelsPerHandle)
        return {};
    if (from != points.begin())
        --from; // the neighbours beyond the view, for a dragged handle's lines
    if (to != points.end())
        ++to;
    std::vector<PlotHandle> out;
    out.reserve(std::size_t(to - from));
    for (auto p = from; p != to; ++p) {
        PlotHandle handle{p->index, p->value,
                          trackId == m_selectedTrack && m_selected.count(p->index), false};
        // Points in the drag group are drawn moved by the drag's offset and marked dragged;
        // binary_search relies on the group's positions being ascending.
        if (trackId == m_drag.trackId && m_drag.moved &&
            std::binary_search(m_drag.group.begin(), m_drag.group.end(),
                               std::size_t(p - points.begin()))) {
            handle.index += m_drag.by.index;
            handle.value += m_drag.by.value;
            handle.dragged = true;
        }
        out.push_back(handle);
    }
    return out;
}

int PointsTool::handleAt(const PlotPointer& pointer, int trackId) const
{
    const PathPoints& points = m_points->points(trackId);
    const int grab = PointHandles::GrabDistancePx;
    // Only points whose sample lies within the grab distance either side of the pointer are
    // checked, and each must also be within it in both pixel directions.
    const int from = pointer.plot->positionAt(pointer.pos.x() - grab);
    const int to = pointer.plot->positionAt(pointer.pos.x() + grab);
    int found = -1;
    int best = 0;
    for (auto p = PointEditing::firstAtOrAfter(points, from); p != points.end() && p->index <= to;
         ++p) {
        const QPoint at = pointer.plot->pixelOf(p->index, p->value);
        const int dx = std::abs(at.x() - pointer.pos.x());
        const int dy = std::abs(at.y() - pointer.pos.y());
        if (dx > grab || dy > grab)
            continue;
        // The nearest by dx + dy wins and an earlier point keeps a tie; the result is the point's
        // position in the list, -1 when none.
        if (found < 0 || dx + dy < best) {
            found = int(p - points.begin());
            best = dx + dy;
        }
    }
    return found;
}

void PointsTool::select(int trackId, std::set<int> indices)
{
    m_selectedTrack = trackId;
    m_selected = std::move(indices);
}

void PointsTool::push(int trackId, const PointEdit& edit)
{
    // An edit that changes nothing adds no undo step and no change notice.
    if (!edit.changes())
        return;
    m_controller.addStep(
        std::make_unique<PointEditEffect>(m_controller.storage(), m_points, trackId, edit));
    m_changed();
}

void PointsTool::onPointer(const PlotPointer& pointer, int trackId)
{
    if (!m_active || !m_editable() || !SDK::isMovementTrack(trackId) || !pointer.plot)
        return;
    followPath();
    if (isDeriving())
        return; // no points to edit yet
    const PathPoints& points = m_points->points(trackId);
    switch (pointer.type) {
    case QEvent::MouseButtonPress: {
        if (pointer.button != Qt::LeftButton)
            return;
        const int hit = handleAt(pointer, trackId);
        if (hit < 0) {
            // The new point's index is snapped, then clamped to the path: with 500 samples a snap
            // to 512 gives 499, and an empty path gives 0.
            const int index = std::clamp(m_snap(pointer.index), 0,
                                         std::max(int(m_controller.sampleCount()) - 1, 0));
            const PointEdit edit = PointEditing::insert(points, {index, pointer.value});
            push(trackId, edit);
            // The new point is selected and, while the button is held, dragged on (a second
            // step once it moves).
            const PathPoints& now = m_points->points(trackId);
            // The inserted point is found again in the points after the step, to start the drag
            // from its position; if none lies at or after the index, no drag starts.
            const auto added = PointEditing::firstAtOrAfter(now, index);
            select(trackId, {index});
            if (added != now.end())
                m_drag =
                    startDrag(trackId, int(added - now.begin()), {pointer.index, pointer.value});
            m_rows.repaintAll();
            return;
        }
        const int index = points[std::size_t(hit)].index;
        // A selection on another track is dropped. Ctrl toggles the hit point; without it, a press
        // on an unselected point selects it alone, while a press on a selected one keeps the whole
        // selection to drag together.
        std::set<int> selected = trackId == m_selectedTrack ? m_selected : std::set<int>();
        if (pointer.modifiers & Qt::ControlModifier) {
            if (!selected.erase(index))
                selected.insert(index);
        } else if (!selected.count(index)) {
            selected = {index};
        }
        select(trackId, std::move(selected));
        m_drag = startDrag(trackId, hit, {pointer.index, pointer.value});
        m_rows.repaintAll();
        return;
    }
    case QEvent::MouseMove: {
        if (m_drag.trackId != trackId || m_drag.point < 0)
            return;
        // The points move as far as the mouse did: a handle grabbed off its centre does not
        // jump, and a drag straight up or down keeps its time.
        // The pressed point lands where the snap puts it; the others follow it.
        const int pressed = points[std::size_t(m_drag.point)].index;
        // Example: grabbed at sample 100 on a point at 98, the mouse now at 110 asks for
        // snap(108); clampedOffset then limits the group's offset.
        const int landing = m_snap(pressed + pointer.index - m_drag.grab.index);
        m_drag.by = PointEditing::clampedOffset(
            points, m_drag.group, {landing - pressed, pointer.value - m_drag.grab.value},
            int(m_controller.sampleCount()));
        // Cut short beside a point, it lands on the last place the snap takes on its way.
        int at = pressed + m_drag.by.index;
        // Walks back toward the pressed point until the snap leaves the place unchanged, so a
        // shortened move still ends on a snapped sample.
        while (at != pressed && m_snap(at) != at)
            at += at > pressed ? -1 : 1;
        m_drag.by.index = at - pressed;
        // A press without motion keeps a zero offset, so its release pushes nothing.
        m_drag.moved = m_drag.by != PathPoint();
        m_rows.repaintAll();
        return;
    }
    case QEvent::MouseButtonRelease: {
        if (pointer.button != Qt::LeftButton || m_drag.trackId != trackId)
            return;
        const Drag drag = m_drag;
        m_drag = Drag();
        if (drag.moved) {
            // The selection follows the points it holds.
            std::set<int> selected = m_selected;
            for (std::size_t k : drag.group)
                selected.erase(points[k].index);
            for (std::size_t k : drag.group) {
                if (m_selected.count(points[k].index))
                    selected.insert(points[k].index + drag.by.index);
            }
            push(trackId, PointEditing::moveTogether(points, drag.group, drag.by,
                                                     int(m_controller.sampleCount())));
            m_selected = std::move(selected);
        }
        m_rows.repaintAll();
        return;
    }
    default:
        return;
    }
}

// The group holds list positions: every selected point when the pressed one is selected, else the
// pressed one alone. Selected indices with no point are skipped.
PointsTool::Drag PointsTool::startDrag(int trackId, int point, PathPoint grab) const
{
    Drag drag;
    drag.trackId = trackId;
    drag.point = point;
    drag.grab = grab;
    const PathPoints& points = m_points->points(trackId);
    const int pressed = points[std::size_t(point)].index;
    if (trackId == m_selectedTrack && m_selected.count(pressed)) {
        for (int index : m_selected) { // ascending, as the points are
            const auto at = PointEditing::firstAtOrAfter(points, index);
            if (at != points.end() && at->index == index)
                drag.group.push_back(std::size_t(at - points.begin()));
        }
    } else {
        drag.group.push_back(std::size_t(point));
    }
    return drag;
}

bool PointsTool::removeSelected()
{
    if (!m_active || !m_editable() || m_selected.empty())
        return false;
    followPath();
    const PathPoints& points = m_points->points(m_selectedTrack);
    std::vector<std::size_t> which;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (m_selected.count(points[k].index))
            which.push_back(k);
    }
    const int trackId = m_selectedTrack;
    // The selection is cleared before the step, as the removed indices no longer exist.
    select(-1, {});
    push(trackId, PointEditing::remove(points, which));
    m_rows.repaintAll();
    return true;
}

void PointsTool::pointStepDone()
{
    // Points derived from the samples before this step must not come after it.
    if (m_active && (m_stale || isDeriving())) {
        derive();
        m_rows.repaintAll();
        return;
    }
    // Otherwise the selection keeps only indices that still have a point, such as when a step
    // removes a selected point.
    std::set<int> kept;
    const PathPoints& points = m_points->points(m_selectedTrack);
    for (int index : m_selected) {
        const auto at = PointEditing::firstAtOrAfter(points, index);
        if (at != points.end() && at->index == index)
            kept.insert(index);
    }
    m_selected = std::move(kept);
    m_rows.repaintAll();
}
