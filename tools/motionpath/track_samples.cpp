#include "track_samples.h"

#include "sdk/transformation.h"

namespace {

// A "transformation" that only looks: the storage's one way to hand out a whole array.
class SampleCopier : public SDK::ITransformation
{
public:
    explicit SampleCopier(TrackSamples& out) : m_out(out) {}
    void transformMovement(std::vector<int>& samples) const override { m_out.values = samples; }
    void transformTriggers(std::vector<unsigned char>& samples) const override
    {
        m_out.trigger = true;
        m_out.values.assign(samples.begin(), samples.end());
    }

private:
    TrackSamples& m_out;
};

} // namespace

std::vector<TrackSamples> copyTrackSamples(SDK::ITrackStorage& storage)
{
    const bool wasModified = storage.isModified();
    std::vector<TrackSamples> tracks;
    for (int id : storage.trackIds()) {
        TrackSamples track;
        track.id = id;
        storage.applyTransformation(SampleCopier(track), id);
        tracks.push_back(std::move(track));
    }
    if (!wasModified)
        storage.clearModified();
    return tracks;
}
