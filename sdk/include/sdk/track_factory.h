#pragma once
#include "sdk/routine_providers.h"
#include "sdk/track.h"

namespace SDK {

class ITrackFactory
{
public:
    virtual ~ITrackFactory() = default;
    // A new track of that identifier, or null when this factory does not serve it.
    virtual std::unique_ptr<ITrack> createTrack(int id, std::uint32_t sampleCount) = 0;
};

// Serves every identifier but 6 and 7; only 0..5 get a field of the position record.
class MovementTrackFactory : public ITrackFactory
{
public:
    MovementTrackFactory(IMovementTrackRoutineConfiguration* configuration,
                         IMovementTrackInputProcessorProvider* processorProvider,
                         std::unique_ptr<IMovementTrackPainterFactory> painterFactory);
    std::unique_ptr<ITrack> createTrack(int id, std::uint32_t sampleCount) override;

private:
    MovementTrackRoutineProviderFactory m_routineProviderFactory;
    TrackSnapshotFactory<int> m_snapshotFactory;
    std::unique_ptr<IMovementTrackPainterFactory> m_painterFactory;
    IMovementTrackInputProcessorProvider* m_processorProvider;
};

// Serves identifier 6 only.
class TriggerTrackFactory : public ITrackFactory
{
public:
    TriggerTrackFactory(ITriggerTrackRoutineConfiguration* configuration,
                        std::unique_ptr<ITriggerTrackPainterFactory> painterFactory);
    std::unique_ptr<ITrack> createTrack(int id, std::uint32_t sampleCount) override;

private:
    ITriggerTrackRoutineConfiguration* m_configuration;
    std::unique_ptr<ITriggerTrackPainterFactory> m_painterFactory;
    TrackSnapshotFactory<unsigned char> m_snapshotFactory;
};

} // namespace SDK
