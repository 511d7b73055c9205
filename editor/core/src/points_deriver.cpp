/*
 * Derives path points from track samples on a background thread, one job at a time, and delivers
 * the results on this object's thread. request replaces any request still waiting and starts it
 * when no job runs. Each request gets a new generation number, and finished delivers only the
 * newest one. supersede drops the waiting request and makes the running job's result stale.
 */
#include "editor/points_deriver.h"

PointsDeriver::PointsDeriver(Deliver deliver, QObject* parent)
    : QObject(parent), m_deliver(std::move(deliver))
{
}

PointsDeriver::~PointsDeriver()
{
    // The destructor waits for a job still running.
    if (m_worker.joinable())
        m_worker.join();
}

void PointsDeriver::request(std::vector<Track> tracks, int first, int last)
{
    // A request still waiting is replaced by the newer one.
    m_queued = Request{std::move(tracks), first, last, ++m_generation};
    startQueued();
}

void PointsDeriver::supersede()
{
    ++m_generation;
    m_queued.reset();
}

void PointsDeriver::startQueued()
{
    // One worker at a time: a derive cannot be stopped half way, so a newer request waits for
    // it rather than running beside it.
    if (m_runningGeneration != 0 || !m_queued)
        return;
    // The previous, finished thread is joined before m_worker is reused.
    if (m_worker.joinable())
        m_worker.join();
    Request request = std::move(*m_queued);
    m_queued.reset();
    m_runningGeneration = request.generation;
    m_worker = std::thread([this, request = std::move(request)] {
        std::vector<Derived> derived;
        for (const Track& track : request.tracks) {
            // A negative last means up to the track's final sample.
            const int last =
                request.last < 0 ? static_cast<int>(track.samples.size()) - 1 : request.last;
            derived.push_back(
                {track.trackId, PointEditing::derive(track.samples, request.first, last)});
        }
        // The result is posted to this object's thread, so finished runs there.
        QMetaObject::invokeMethod(
            this,
            [this, generation = request.generation, derived = std::move(derived)]() mutable {
                finished(generation, std::move(derived));
            },
            Qt::QueuedConnection);
    });
}

void PointsDeriver::finished(std::uint64_t generation, std::vector<Derived> derived)
{
    m_worker.join();
    m_runningGeneration = 0;
    // A request or supersede since this job started makes its result stale, so it is dropped.
    if (generation == m_generation && m_deliver)
        m_deliver(std::move(derived));
    startQueued();
}
