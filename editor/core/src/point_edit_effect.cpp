/*
 * Makes an undoable edit of one track's path points together with the samples they draw. apply
 * copies the edited spans' samples, draws the new points' lines into those spans, copies the spans
 * again, and stores the new points. redo and undo write one of the saved copies back and set the
 * matching points. SpanSamples does each of these passes, chosen by which of its pointers is set.
 */
#include "editor/point_edit_effect.h"

#include "sdk/transformation.h"

#include <algorithm>

namespace {

// Copies the spans' samples out (draw == nullptr, restore == nullptr), writes them back
// (restore), or draws the points' lines into them (draw), under the storage's lock.
struct SpanSamples : SDK::ITransformation
{
    const std::vector<SampleSpan>* spans = nullptr;
    std::vector<int>* copy = nullptr;
    const std::vector<int>* restore = nullptr;
    const PathPoints* draw = nullptr;

    void transformMovement(std::vector<int>& samples) const override
    {
        if (draw) {
            PointEditing::draw(*draw, *spans, samples);
            return;
        }
        std::size_t at = 0;
        for (const SampleSpan& span : *spans) {
            // Spans are clipped to the track, and at runs through the flat copy, so a restore
            // reads values in the order a copy wrote them.
            const int last = std::min(span.last, int(samples.size()) - 1);
            for (int i = std::max(span.first, 0); i <= last; ++i, ++at) {
                if (restore)
                    samples[std::size_t(i)] = (*restore)[at];
                else
                    copy->push_back(samples[std::size_t(i)]);
            }
        }
    }
    void transformTriggers(std::vector<unsigned char>&) const override {}
};

} // namespace

const PathPoints& PointTracks::points(int trackId) const
{
    // An unknown track gets a shared empty point list.
    static const PathPoints none;
    const auto found = m_points.find(trackId);
    return found == m_points.end() ? none : found->second;
}

PointEditEffect::PointEditEffect(SDK::ITrackStorage& storage, std::shared_ptr<PointTracks> tracks,
                                 int trackId, PointEdit edit)
    : m_storage(storage), m_tracks(std::move(tracks)), m_trackId(trackId),
      m_spans(std::move(edit.spans)), m_pointsBefore(m_tracks->points(trackId)),
      m_pointsAfter(std::move(edit.points))
{
}

void PointEditEffect::apply()
{
    // The spans are copied before drawing, so undo gets the old values back.
    SpanSamples step;
    step.spans = &m_spans;
    step.copy = &m_samplesBefore;
    m_storage.applyTransformation(step, m_trackId);
    step.copy = nullptr;
    step.draw = &m_pointsAfter;
    m_storage.applyTransformation(step, m_trackId);
    // draw is checked first in transformMovement, so it is cleared before the last pass copies the
    // drawn result for redo.
    step.draw = nullptr;
    step.copy = &m_samplesAfter;
    m_storage.applyTransformation(step, m_trackId);
    m_tracks->setPoints(m_trackId, m_pointsAfter);
}

void PointEditEffect::redo()
{
    restore(m_samplesAfter, m_pointsAfter);
}

void PointEditEffect::undo()
{
    restore(m_samplesBefore, m_pointsBefore);
}

void PointEditEffect::restore(const std::vector<int>& samples, const PathPoints& points)
{
    SpanSamples step;
    step.spans = &m_spans;
    // The restore walks the same spans in the same order as the copies did.
    step.restore = &samples;
    m_storage.applyTransformation(step, m_trackId);
    m_tracks->setPoints(m_trackId, points);
}
