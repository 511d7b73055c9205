#pragma once
// An undoable change of the motion path's shape: which tracks it has and how many samples.
// The storage's snapshots go with the tracks and samples they copy, so this step keeps its own
// copy of what the change removes (a removed track whole, the cut-off tail of a shortened path).
#include "editor/effects.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct PathShape
{
    std::vector<int> trackIds; // ascending
    std::uint32_t sampleCount = 0;

    bool operator==(const PathShape& other) const
    {
        return trackIds == other.trackIds && sampleCount == other.sampleCount;
    }
    bool operator!=(const PathShape& other) const { return !(*this == other); }
};

class PathShapeEffect : public IEffect
{
public:
    // Keeps what changing the storage's present shape into `target` would remove; the change
    // itself is made by redo(). `reshaped` is called after each undo and redo.
    PathShapeEffect(SDK::ITrackStorage& storage, PathShape target,
                    std::function<void()> reshaped = {});

    static PathShape shapeOf(const SDK::ITrackStorage& storage);
    // Whether any sample of the track differs from 0.
    static bool holdsMotion(SDK::ITrackStorage& storage, int trackId);

    bool changesShape() const { return m_before != m_after; }
    void apply() override {} // the caller has made the change with redo() already
    void redo() override;
    void undo() override;
    QList<int> snapshots() override { return {}; }
    bool reshapesPath() const override { return true; }

private:
    struct Kept
    {
        std::uint32_t from = 0; // index of the first kept sample
        std::vector<int> movement;
        std::vector<unsigned char> triggers;
    };
    void reshape(const PathShape& shape);

    SDK::ITrackStorage& m_storage;
    std::function<void()> m_reshaped;
    PathShape m_before;
    PathShape m_after;
    std::map<int, Kept> m_kept;
};
