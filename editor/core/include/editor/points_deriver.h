#pragma once
// Derives the points of movement tracks on a worker thread, so that switching the Points tool on
// over a long path, or a change of the path while it is on, does not hold the window. Only the
// newest request's points are handed over: a derive overtaken by a later request or by
// supersede() (the path changed under it) is dropped, never shown over newer points.
#include "editor/point_editing.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class PointsDeriver : public QObject
{
    Q_OBJECT
public:
    struct Track
    {
        int trackId = 0;
        std::vector<int> samples; // a copy: the worker reads nothing else
    };
    struct Derived
    {
        int trackId = 0;
        PathPoints points;
    };
    // Gets the newest request's points on this object's thread, from the event loop.
    using Deliver = std::function<void(std::vector<Derived>)>;

    explicit PointsDeriver(Deliver deliver, QObject* parent = nullptr);
    // Waits for a derive under way (its points are dropped).
    ~PointsDeriver() override;
    PointsDeriver(const PointsDeriver&) = delete;
    PointsDeriver& operator=(const PointsDeriver&) = delete;

    // Points of samples first..last of each track (last -1: to the track's end); overtakes any
    // earlier request.
    void request(std::vector<Track> tracks, int first, int last);
    // Drops every request made so far.
    void supersede();
    // A request whose points are still to come.
    bool isPending() const
    {
        return m_queued.has_value() ||
               (m_runningGeneration != 0 && m_runningGeneration == m_generation);
    }

private:
    struct Request
    {
        std::vector<Track> tracks;
        int first = 0;
        int last = -1;
        std::uint64_t generation = 0;
    };
    void startQueued();
    void finished(std::uint64_t generation, std::vector<Derived> derived);

    Deliver m_deliver;
    std::uint64_t m_generation = 0;        // of the newest request (GUI thread only)
    std::uint64_t m_runningGeneration = 0; // of the one on the worker; 0 for none
    std::optional<Request> m_queued;       // waits for the worker
    std::thread m_worker;
};
