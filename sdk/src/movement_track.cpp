/*
 * MovementTrack records joystick-driven int samples for one motion axis and writes them into
 * telemetry records. At construction it asks the processor provider for this track's processor,
 * builds a routine provider through the factory and caches its current routine, then registers as
 * the processor listener. The destructor removes that registration first. record() turns joystick
 * data into a value through the cached member-function routine, may pass it through the processor,
 * and stores it. updateTelemetry() copies one sample into the record field chosen by the writer
 * from movementFieldWriter.
 */
#include "sdk/movement_track.h"

namespace SDK {

// Maps track ids 0 to 5 to a writer for the matching TelemetryRecord field; any other id, the
// trigger track's included, gets an empty writer, and updateTelemetry then does nothing.
MovementFieldWriter movementFieldWriter(int trackId)
{
    switch (trackId) {
    case 0:
        return [](TelemetryRecord& r, float v) { r.downUpMovement = v; };
    case 1:
        return [](TelemetryRecord& r, float v) { r.rearFrontRotation = v; };
    case 2:
        return [](TelemetryRecord& r, float v) { r.leftRightRotation = v; };
    case 3:
        return [](TelemetryRecord& r, float v) { r.leftRightHorizontalRotation = v; };
    case 4:
        return [](TelemetryRecord& r, float v) { r.leftRightMovement = v; };
    case 5:
        return [](TelemetryRecord& r, float v) { r.rearFrontMovement = v; };
    default:
        return nullptr;
    }
}

MovementTrack::MovementTrack(int id, std::uint32_t sampleCount,
                             IMovementTrackPainterFactory& painterFactory,
                             IMovementTrackRoutineProviderFactory& routineProviderFactory,
                             IMovementTrackInputProcessorProvider* processorProvider,
                             TrackSnapshotFactory<int>* snapshotFactory,
                             MovementFieldWriter fieldWriter)
    : Track<int>(id, sampleCount, painterFactory), m_processorProvider(processorProvider),
      m_snapshotFactory(snapshotFactory), m_fieldWriter(fieldWriter)
{
    if (m_processorProvider)
        m_processor = m_processorProvider->processorFor(m_id);
    // Passing this makes the track the provider's routine-change listener; after this the cached
    // routine changes only through routineChanged.
    m_routineProvider = routineProviderFactory.create(this, m_id);
    if (m_routineProvider)
        m_routine = m_routineProvider->currentRoutine();
    // Registration comes after the processor is cached, so any change reported from here on
    // replaces it.
    if (m_processorProvider)
        m_processorProvider->addListener(this, m_id);
}

MovementTrack::~MovementTrack()
{
    // Unregistering first means the provider no longer reaches a track being destroyed; the
    // routine provider is then released before the painter.
    if (m_processorProvider)
        m_processorProvider->removeListener(m_id);
    m_routineProvider.reset();
    m_painter.reset();
}

std::unique_ptr<ITrackSnapshot> MovementTrack::createSnapshot(int from, int to)
{
    return m_snapshotFactory ? m_snapshotFactory->create(m_id, m_samples, from, to) : nullptr;
}

void MovementTrack::apply(const ITransformation& transformation)
{
    transformation.transformMovement(m_samples);
}

void MovementTrack::record(const JoystickData& joystick, int sampleIndex)
{
    // Sample 0 is never recorded: an index below 1 or outside the track, or a missing routine or
    // provider, leaves the samples as they were.
    if (!m_routine || !m_routineProvider || sampleIndex < 1 || !indexInside(sampleIndex))
        return;
    // The routine is a member-function pointer called on the provider; the processor then gets the
    // raw value, the index and the whole sample array.
    int value = ((*m_routineProvider).*m_routine)(joystick);
    if (m_processor)
        value = m_processor->process(value, sampleIndex, m_samples);
    m_samples[sampleIndex] = value;
}

void MovementTrack::updateTelemetry(TelemetryRecord& record, int sampleIndex)
{
    if (!m_fieldWriter || !indexInside(sampleIndex))
        return;
    // Samples are ints and are converted to float without scaling.
    m_fieldWriter(record, static_cast<float>(m_samples[sampleIndex]));
}

void MovementTrack::processorChanged(IMovementTrackInputProcessor* processor)
{
    m_processor = processor;
}

void MovementTrack::routineChanged(IMovementTrackRoutineProvider::Routine routine)
{
    m_routine = routine;
}

} // namespace SDK
