#pragma once
// The Points tool of the track rows: switched on, each movement track of the selection (or of
// the whole path) is held as points derived from its samples; a click adds a point with the
// value under the mouse, dragging a point moves it (and the other selected points with it),
// Delete removes the selected ones. Every
// edit is one undoable step. A change of the path by anything else (an effect, a recording,
// another step of the history, a load) derives the points again, as long as the tool is on.
#include "editor/point_edit_effect.h"
#include "editor/points_deriver.h"
#include "point_handles.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class EditorController;
class TrackRowsController;

class PointsTool : public QObject
{
    Q_OBJECT
public:
    // `editable` says whether the window allows editing now (not while playing or recording);
    // `changed` runs after each edit of the samples.
    PointsTool(EditorController& controller, TrackRowsController& rows,
               std::function<bool()> editable, std::function<void()> changed,
               QObject* parent = nullptr);

    bool isActive() const { return m_active; }
    // Where an added or dragged point lands for the sample under the mouse (video frames, when
    // asked for); the sample itself by default.
    void setSnap(std::function<int(int index)> snap) { m_snap = std::move(snap); }
    // On: the points of `selection` (first and last index, (0, 0) for none: the whole path).
    void setActive(bool on, QPoint selection);
    void onPointer(const PlotPointer& pointer, int trackId);
    // Removes the selected points (one step); false when the tool is off or none is selected.
    bool removeSelected();
    // The path was changed by something else than a point edit: a derive under way is dropped
    // and the points are derived again when next needed.
    void pathChanged();
    // Points are being derived on the worker (none shown, none editable meanwhile).
    bool isDeriving() const { return m_deriver.isPending(); }
    // After a point edit was undone or redone (it brought its own points back).
    void pointStepDone();
    const PointTracks& points() const { return *m_points; }
    const std::shared_ptr<PointTracks>& sharedPoints() const { return m_points; }
    int selectedTrack() const { return m_selectedTrack; }
    const std::set<int>& selectedIndices() const { return m_selected; }

private:
    std::vector<PlotHandle> handles(int trackId, int first, int last);
    // Derives the points again when the path changed since they were made.
    void followPath();
    // Starts deriving the points of the range from copies of the tracks; they show when ready.
    void derive();
    void derived(std::vector<PointsDeriver::Derived> derived);
    void push(int trackId, const PointEdit& edit);
    // The point (its place in the track's points) whose handle is under the pointer, or -1.
    int handleAt(const PlotPointer& pointer, int trackId) const;
    void select(int trackId, std::set<int> indices);

    EditorController& m_controller;
    TrackRowsController& m_rows;
    std::function<bool()> m_editable;
    std::function<void()> m_changed;
    std::function<int(int)> m_snap = [](int index) { return index; };
    std::shared_ptr<PointTracks> m_points = std::make_shared<PointTracks>();
    bool m_active = false;
    int m_rangeFirst = 0;
    int m_rangeLast = -1; // -1: the whole path
    bool m_stale = false; // the path changed since the points were made
    int m_selectedTrack = -1;
    std::set<int> m_selected; // sample indices of the selected points
    struct Drag
    {
        int trackId = -1; // -1: no drag
        int point = -1;   // the pressed point's place in the track's points
        PathPoint grab;   // the sample and value under the mouse when it was pressed
        // The places of the points that move: the selected ones when the pressed point is one
        // of them, otherwise the pressed point alone.
        std::vector<std::size_t> group;
        PathPoint by; // how far they move, within the limits
        bool moved = false;
    } m_drag;
    // A drag of the pressed point (its place in the track's points) and the selected points
    // with it.
    Drag startDrag(int trackId, int point, PathPoint grab) const;
    PointsDeriver m_deriver;
};
