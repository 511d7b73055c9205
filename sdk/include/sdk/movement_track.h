/*
 * Declares the track that holds movement samples as ints, records joystick input into them and
 * writes a sample into its field of the position record. Its two listener bases are how the input
 * processor provider and the routine provider report a changed processor or routine to it.
 */
#pragma once
#include "sdk/track.h"

namespace SDK {

using MovementFieldWriter = void (*)(TelemetryRecord& record, float value);

// Field writer of a movement track's field in the position record; null outside 0..5.
MovementFieldWriter movementFieldWriter(int trackId);

class MovementTrack : public Track<int>,
                      public IMovementTrackInputProcessorProvider::IChangeListener,
                      public IMovementTrackRoutineProvider::IRoutineChangeListener
{
public:
    // The processor provider and snapshot factory are kept as plain pointers, so they must outlive
    // the track.
    MovementTrack(int id, std::uint32_t sampleCount, IMovementTrackPainterFactory& painterFactory,
                  IMovementTrackRoutineProviderFactory& routineProviderFactory,
                  IMovementTrackInputProcessorProvider* processorProvider,
                  TrackSnapshotFactory<int>* snapshotFactory, MovementFieldWriter fieldWriter);
    ~MovementTrack() override;
    // Not copyable, since it owns its routine provider through a unique_ptr.
    MovementTrack(const MovementTrack&) = delete;
    MovementTrack& operator=(const MovementTrack&) = delete;

    std::unique_ptr<ITrackSnapshot> createSnapshot(int from, int to) override;
    void apply(const ITransformation& transformation) override;
    void record(const JoystickData& joystick, int sampleIndex) override;
    void updateTelemetry(TelemetryRecord& record, int sampleIndex) override;

    void processorChanged(IMovementTrackInputProcessor* processor) override;
    void routineChanged(IMovementTrackRoutineProvider::Routine routine) override;

private:
    // Both start null.
    IMovementTrackRoutineProvider::Routine m_routine = nullptr;
    IMovementTrackInputProcessor* m_processor = nullptr;
    std::unique_ptr<IMovementTrackRoutineProvider> m_routineProvider;
    IMovementTrackInputProcessorProvider* m_processorProvider;
    TrackSnapshotFactory<int>* m_snapshotFactory;
    // From movementFieldWriter, this is null for an id outside 0..5.
    MovementFieldWriter m_fieldWriter;
};

} // namespace SDK
