/*
 * Declares a track of unsigned char samples that makes snapshots, applies transformations, records
 * from joystick data and writes telemetry; which telemetry field it fills is set by the function
 * pointer given at construction.
 */
#pragma once
#include "sdk/track.h"

namespace SDK {

using TriggerFieldWriter = void (*)(TelemetryRecord& record, unsigned char value);

class TriggerTrack : public Track<unsigned char>
{
public:
    TriggerTrack(int id, std::uint32_t sampleCount, ITriggerTrackPainterFactory& painterFactory,
                 TrackSnapshotFactory<unsigned char>* snapshotFactory,
                 std::unique_ptr<ITriggerTrackRoutineProvider> routineProvider,
                 TriggerFieldWriter fieldWriter);

    std::unique_ptr<ITrackSnapshot> createSnapshot(int from, int to) override;
    void apply(const ITransformation& transformation) override;
    void record(const JoystickData& joystick, int sampleIndex) override;
    void updateTelemetry(TelemetryRecord& record, int sampleIndex) override;

private:
    ITriggerTrackRoutineProvider::Routine m_routine = nullptr;
    std::unique_ptr<ITriggerTrackRoutineProvider> m_routineProvider;
    // Held by raw pointer, unlike the routine provider, which the track owns through unique_ptr.
    TrackSnapshotFactory<unsigned char>* m_snapshotFactory;
    TriggerFieldWriter m_fieldWriter;
};

} // namespace SDK
