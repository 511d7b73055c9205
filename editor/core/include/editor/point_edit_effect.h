#pragma once
// The points of the movement tracks being edited as points, and the undoable step of one point
// edit: the samples its spans held before and after, and the track's points before and after,
// so that undo and redo give back both exactly.
#include "editor/effects.h"
#include "editor/point_editing.h"

#include <map>
#include <memory>

// Held by the window and by the point edits in the history (GUI thread only).
class PointTracks
{
public:
    const PathPoints& points(int trackId) const;
    void setPoints(int trackId, PathPoints points) { m_points[trackId] = std::move(points); }
    void clear() { m_points.clear(); }
    bool isEmpty() const { return m_points.empty(); }

private:
    std::map<int, PathPoints> m_points;
};

class PointEditEffect : public IEffect
{
public:
    PointEditEffect(SDK::ITrackStorage& storage, std::shared_ptr<PointTracks> tracks, int trackId,
                    PointEdit edit);

    // Draws the edit's lines into the track and takes its points.
    void apply() override;
    void redo() override;
    void undo() override;
    QList<int> snapshots() override { return {}; }
    bool runsHere() const override { return true; }

private:
    void restore(const std::vector<int>& samples, const PathPoints& points);

    SDK::ITrackStorage& m_storage;
    std::shared_ptr<PointTracks> m_tracks;
    int m_trackId;
    std::vector<SampleSpan> m_spans;
    PathPoints m_pointsBefore;
    PathPoints m_pointsAfter;
    std::vector<int> m_samplesBefore; // the spans' samples one after the other
    std::vector<int> m_samplesAfter;
};
