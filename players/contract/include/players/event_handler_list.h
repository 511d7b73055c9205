#pragma once
// The handler list every player keeps: copies, called in insertion order, never removed.
#include "players/imedia_player2.h"

#include <cstddef>
#include <deque>
#include <vector>

class EventHandlerList
{
public:
    void add(const IMediaPlayer2::EventHandler& handler) { m_handlers.push_back(handler); }

    // A handler may call back into the player, even addEventHandler: it is called through a copy,
    // so growing the list cannot pull the running handler from under it. Handlers added during
    // the call see the next event, not this one. An event raised by a handler's call (pause from
    // a Playing handler) waits until every handler has had the current one, so all of them see
    // the events in the order they happened.
    void emitEvent(IMediaPlayer2::Event event)
    {
        m_pending.push_back(event);
        if (m_emitting)
            return;
        m_emitting = true;
        struct Done
        {
            EventHandlerList& list;
            ~Done() // also when a handler throws
            {
                list.m_emitting = false;
                list.m_pending.clear();
            }
        } done{*this};
        while (!m_pending.empty()) {
            const IMediaPlayer2::Event next = m_pending.front();
            m_pending.pop_front();
            const std::size_t count = m_handlers.size();
            for (std::size_t i = 0; i < count; ++i) {
                const IMediaPlayer2::EventHandler handler = m_handlers[i];
                if (handler)
                    handler(next);
            }
        }
    }

private:
    std::vector<IMediaPlayer2::EventHandler> m_handlers;
    std::deque<IMediaPlayer2::Event> m_pending;
    bool m_emitting = false;
};

// Volume crosses the contract as a fraction; modules keep an integer percent.
inline int volumePercentFromFraction(float fraction)
{
    const double percent = static_cast<double>(fraction) * 100.0;
    if (!(percent > 0.0)) // also catches NaN
        return 0;
    if (percent >= 100.0)
        return 100;
    return static_cast<int>(percent);
}

inline float volumeFractionFromPercent(int percent)
{
    const float fraction = static_cast<float>(percent) * 0.01f;
    return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}
