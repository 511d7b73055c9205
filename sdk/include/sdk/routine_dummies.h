/*
 * Every answer is fixed: no dead zone, direction 1, input axis 8, eight buttons all 0, no
 * processor and no painter for any track, and listener registrations are ignored.
 */
#pragma once
// Do-nothing collaborators for programs that only play motion paths back.
#include "sdk/painter.h"
#include "sdk/routines.h"

namespace SDK {

class MovementTrackRoutineConfigurationDummy : public IMovementTrackRoutineConfiguration
{
public:
    std::uint32_t deadZone(int) const override { return 0; }
    int direction(int) const override { return 1; }
    int inputAxis(int) const override { return 8; }
    void addListener(IConfigurationChangeListener*, int) override {}
    void removeListener(int) override {}
};

class TriggerTrackRoutineConfigurationDummy : public ITriggerTrackRoutineConfiguration
{
public:
    // Eight entries, all 0, on every call.
    std::vector<int> buttons() const override { return std::vector<int>(8, 0); }
    void setListener(IConfigurationChangeListener*) override {}
};

class MovementTrackInputProcessorProviderDummy : public IMovementTrackInputProcessorProvider
{
public:
    void addListener(IChangeListener*, int) override {}
    void removeListener(int) override {}
    // Null for every track id.
    IMovementTrackInputProcessor* processorFor(int) override { return nullptr; }
};

template <typename T> class TrackPainterFactoryDummy : public ITrackPainterFactory<T>
{
public:
    // A null painter for every track, so callers must accept a track that has none.
    std::unique_ptr<IPainter> create(const std::vector<T>&) override { return nullptr; }
};

using MovementTrackPainterFactoryDummy = TrackPainterFactoryDummy<int>;
using TriggerTrackPainterFactoryDummy = TrackPainterFactoryDummy<unsigned char>;

} // namespace SDK
