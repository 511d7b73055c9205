/*
 * TrackStorage owns the tracks of one motion path keyed by id, the factories that build them, the
 * shared sample count and interval, and a snapshot controller. Public operations take m_mutex, and
 * changes to the data call touch(), which sets the modified flag and bumps a revision counter.
 * Changes go to listeners in order, the snapshot controller first, so copies referring to a track
 * are pruned when it goes. serialize writes interval, sample count, track count, then each id and
 * its track; deserialize reads the same layout and on any failure removes every track and puts the
 * previous header values back.
 */
#include "sdk/track_storage_impl.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace SDK {

TrackStorage::TrackStorage(ITrackStorageSnapshotControllerFactory& controllerFactory)
    : m_snapshotController(controllerFactory.create(this))
{
    m_listeners.push_back(m_snapshotController.get());
}

TrackStorage::~TrackStorage()
{
    // Snapshots refer to the tracks' arrays and tracks to their factories' parts: tear down
    // in that order.
    removeListener(m_snapshotController.get());
    m_snapshotController.reset();
    m_tracks.clear();
    m_factories.clear();
}

void TrackStorage::registerFactory(const std::shared_ptr<ITrackFactory>& factory,
                                   const std::vector<int>& trackIds)
{
    if (!factory)
        return;
    Lock lock(m_mutex);
    for (int id : trackIds)
        m_factories.emplace(id, factory); // an earlier factory for the identifier stays
}

ITrackFactory* TrackStorage::factoryFor(int trackId) const
{
    const auto it = m_factories.find(trackId);
    return it == m_factories.end() ? nullptr : it->second.get();
}

// Listeners run synchronously, in registration order, under the lock the caller already holds.
template <typename Call> void TrackStorage::notify(Call call)
{
    for (IStorageChangeListener* listener : m_listeners)
        call(*listener);
}

void TrackStorage::insertTrack(std::unique_ptr<ITrack> track)
{
    const int id = track->id();
    m_tracks.emplace(id, std::move(track)); // an existing track keeps its place and samples
    notify([id](IStorageChangeListener& l) { l.trackAdded(id); });
}

bool TrackStorage::serialize(IODevice& device) const
{
    Lock lock(m_mutex);
    // The header is three 32-bit words, interval, sample count and track count; tracks follow in
    // ascending id order, each as its id then its samples.
    if (!device.writeUInt32(m_interval) || !device.writeUInt32(m_sampleCount.load()) ||
        !device.writeUInt32(static_cast<std::uint32_t>(m_tracks.size())))
        return false;
    for (const auto& entry : m_tracks) {
        if (!device.writeUInt32(static_cast<std::uint32_t>(entry.first)) ||
            !entry.second->serialize(device))
            return false;
    }
    return true;
}

bool TrackStorage::deserialize(IIDevice& device, std::uint32_t version)
{
    Lock lock(m_mutex);
    // The previous header values are kept so a failed load can put them back.
    const std::uint32_t previousInterval = m_interval;
    const std::uint32_t previousSampleCount = m_sampleCount.load();
    std::uint32_t interval = 0, sampleCount = 0, trackCount = 0;
    bool ok = device.readUInt32(interval);
    if (ok)
        m_interval = interval;
    ok = ok && device.readUInt32(sampleCount);
    if (ok)
        m_sampleCount = sampleCount;
    // A sample count above MaxSampleCount fails the load before any track is built.
    ok = ok && device.readUInt32(trackCount) && sampleCount <= MaxSampleCount;

    // Every track record needs at least 8 bytes, so a short input ends the loop at its first
    // failed read however large the claimed count.
    for (std::uint32_t n = 0; ok && n < trackCount; ++n) {
        std::uint32_t rawId = 0;
        if (!device.readUInt32(rawId)) {
            ok = false;
            break;
        }
        const int id = static_cast<int>(rawId);
        ITrackFactory* factory = factoryFor(id);
        if (!factory)
            continue; // nothing more is read for it: the next 4 bytes are taken as an identifier
        std::unique_ptr<ITrack> track;
        try {
            // Tracks start empty and take their length from the file; one whose length differs
            // from the header's sample count fails the whole load.
            track = factory->createTrack(id, 0);
            ok = track && track->deserialize(device, version) && track->size() == sampleCount;
        } catch (const std::bad_alloc&) {
            // A long but valid-looking file on a machine short of memory: a failed load, not
            // the end of the program.
            ok = false;
        }
        if (!ok)
            break;
        // A track is inserted only once fully read, so listeners never hear of a half-loaded
        // track.
        insertTrack(std::move(track));
    }
    // A motion path with a zero interval cannot be played: every consumer divides by it.
    if (ok && m_interval == 0)
        ok = false;
    if (!ok) {
        // A broken file leaves no tracks, and no header claim either: a sample count read from
        // garbage would make the next track created allocate for it.
        // Listeners (snapshots among them) hear of each track before it goes.
        std::map<int, std::unique_ptr<ITrack>> removed;
        // Swapping empties m_tracks before listeners are told, while the tracks stay alive until
        // every listener has dropped what refers to them.
        removed.swap(m_tracks);
        for (const auto& entry : removed) {
            const int id = entry.first;
            notify([id](IStorageChangeListener& l) { l.trackRemoved(id); });
        }
        removed.clear();
        m_interval = previousInterval;
        m_sampleCount = previousSampleCount;
    }
    return ok;
}

void TrackStorage::updateTelemetry(TelemetryRecord& record, int sampleIndex)
{
    Lock lock(m_mutex);
    // With no tracks the whole record, flag and triggers included, is zeroed; otherwise fields of
    // disabled or absent tracks keep what the caller put there.
    if (m_tracks.empty()) {
        std::memset(&record, 0, sizeof record);
        return;
    }
    for (const auto& entry : m_tracks) {
        if (entry.second->isEnabled())
            entry.second->updateTelemetry(record, sampleIndex);
    }
}

void TrackStorage::snapshotDropped(int snapshotId)
{
    // Called by the snapshot controller from inside an operation that holds the lock.
    notify([snapshotId](IStorageChangeListener& l) { l.snapshotDropped(snapshotId); });
}

void TrackStorage::addListener(IStorageChangeListener* listener)
{
    Lock lock(m_mutex);
    m_listeners.push_back(listener);
}

void TrackStorage::removeListener(IStorageChangeListener* listener)
{
    Lock lock(m_mutex);
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

IPainter* TrackStorage::trackPainter(int trackId)
{
    Lock lock(m_mutex);
    const auto it = m_tracks.find(trackId);
    // The track itself serves as its painter; the pointer is valid only while the track stays in
    // storage.
    return it == m_tracks.end() ? nullptr : it->second.get();
}

void TrackStorage::createTrack(int trackId)
{
    Lock lock(m_mutex);
    ITrackFactory* factory = factoryFor(trackId);
    if (!factory)
        return;
    // A new track gets the current sample count, unlike tracks built by deserialize, which start
    // at 0.
    std::unique_ptr<ITrack> track = factory->createTrack(trackId, m_sampleCount.load());
    if (!track)
        return;
    // The storage counts as modified only when a track was actually built.
    touch();
    insertTrack(std::move(track));
}

void TrackStorage::removeTrack(int trackId)
{
    Lock lock(m_mutex);
    const auto it = m_tracks.find(trackId);
    if (it == m_tracks.end())
        return;
    // Listeners (the snapshot controller first) drop what refers to the track before it goes.
    std::unique_ptr<ITrack> removed = std::move(it->second);
    m_tracks.erase(it);
    touch();
    notify([trackId](IStorageChangeListener& l) { l.trackRemoved(trackId); });
}

bool TrackStorage::hasTrack(int trackId) const
{
    Lock lock(m_mutex);
    return m_tracks.count(trackId) != 0;
}

void TrackStorage::setSampleCount(std::uint32_t sampleCount)
{
    Lock lock(m_mutex);
    // Setting the same count changes nothing and does not mark the storage modified.
    if (sampleCount == m_sampleCount.load())
        return;
    touch();
    m_sampleCount = sampleCount;
    // Tracks are resized before listeners hear of it, so the snapshot controller can drop copies
    // that no longer fit.
    for (const auto& entry : m_tracks)
        entry.second->resize(sampleCount);
    notify([sampleCount](IStorageChangeListener& l) { l.sampleCountChanged(sampleCount); });
}

bool TrackStorage::isTrackEnabled(int trackId) const
{
    Lock lock(m_mutex);
    const auto it = m_tracks.find(trackId);
    return it != m_tracks.end() && it->second->isEnabled();
}

void TrackStorage::setTrackEnabled(int trackId, bool enabled)
{
    Lock lock(m_mutex);
    const auto it = m_tracks.find(trackId);
    if (it != m_tracks.end())
        it->second->setEnabled(enabled);
}

std::uint32_t TrackStorage::interval() const
{
    Lock lock(m_mutex);
    return m_interval;
}

void TrackStorage::setInterval(std::uint32_t intervalMs)
{
    Lock lock(m_mutex);
    // This setter does not call touch(), so changing only the interval leaves the modified flag
    // and revision as they were.
    m_interval = intervalMs;
}

int TrackStorage::takeSnapshot(const std::vector<int>& trackIds, int from, int to)
{
    Lock lock(m_mutex);
    std::vector<ITrack*> tracks;
    // Ids without a track are skipped; if none remain, the controller returns -1.
    for (int id : trackIds) {
        const auto it = m_tracks.find(id);
        if (it != m_tracks.end())
            tracks.push_back(it->second.get());
    }
    return m_snapshotController->takeSnapshot(tracks, from, to);
}

int TrackStorage::takeSnapshotOfAll(int from, int to)
{
    Lock lock(m_mutex);
    std::vector<ITrack*> tracks;
    for (const auto& entry : m_tracks)
        tracks.push_back(entry.second.get());
    return m_snapshotController->takeSnapshot(tracks, from, to);
}

void TrackStorage::dropSnapshot(int snapshotId)
{
    Lock lock(m_mutex);
    m_snapshotController->dropSnapshot(snapshotId);
}

void TrackStorage::restoreSnapshot(int snapshotId)
{
    Lock lock(m_mutex);
    // Only a restore that found the snapshot marks the storage modified.
    if (m_snapshotController->restoreSnapshot(snapshotId))
        touch();
}

std::vector<int> TrackStorage::snapshotIds() const
{
    Lock lock(m_mutex);
    return m_snapshotController->snapshotIds();
}

void TrackStorage::applyTransformation(const ITransformation& transformation, int trackId)
{
    Lock lock(m_mutex);
    const auto it = m_tracks.find(trackId);
    if (it == m_tracks.end())
        return;
    touch();
    it->second->apply(transformation);
}

void TrackStorage::record(const JoystickData& joystick, int sampleIndex)
{
    Lock lock(m_mutex);
    // The storage is marked modified even when no track is enabled or accepts the index.
    touch();
    for (const auto& entry : m_tracks) {
        if (entry.second->isEnabled())
            entry.second->record(joystick, sampleIndex);
    }
}

std::vector<int> TrackStorage::trackIds() const
{
    Lock lock(m_mutex);
    std::vector<int> ids;
    ids.reserve(m_tracks.size());
    for (const auto& entry : m_tracks)
        ids.push_back(entry.first);
    return ids;
}

bool TrackStorage::isModified() const
{
    Lock lock(m_mutex);
    return m_modified;
}

void TrackStorage::clearModified()
{
    Lock lock(m_mutex);
    m_modified = false;
}

void TrackStorage::markModified()
{
    Lock lock(m_mutex);
    touch();
}

std::uint64_t TrackStorage::revision() const
{
    Lock lock(m_mutex);
    return m_revision;
}

// Callers hold m_mutex; the revision keeps growing after clearModified, so readers can tell a
// newer state from an older one.
void TrackStorage::touch()
{
    m_modified = true;
    ++m_revision;
}

std::unique_ptr<TrackStorage>
createTrackStorage(ITriggerTrackRoutineConfiguration* triggerConfiguration,
                   IMovementTrackRoutineConfiguration* movementConfiguration,
                   IMovementTrackInputProcessorProvider* processorProvider,
                   std::unique_ptr<ITriggerTrackPainterFactory> triggerPainterFactory,
                   std::unique_ptr<IMovementTrackPainterFactory> movementPainterFactory)
{
    TrackStorageSnapshotControllerFactory controllerFactory;
    auto storage = std::make_unique<TrackStorage>(controllerFactory);
    // Id 6 goes to the trigger factory and ids 0 to 5 to the movement factory; other ids have no
    // factory, so createTrack ignores them and deserialize skips them.
    storage->registerFactory(std::make_shared<TriggerTrackFactory>(
                                 triggerConfiguration, std::move(triggerPainterFactory)),
                             {6});
    storage->registerFactory(
        std::make_shared<MovementTrackFactory>(movementConfiguration, processorProvider,
                                               std::move(movementPainterFactory)),
        {0, 1, 2, 3, 4, 5});
    return storage;
}

} // namespace SDK
