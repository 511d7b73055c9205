#pragma once
// The handler list every player keeps: copies, called in insertion order, never removed.
#include "players/imedia_player2.h"

#include <cstddef>
#include <vector>

class EventHandlerList
{
public:
    void add(const IMediaPlayer2::EventHandler& handler) { m_handlers.push_back(handler); }

    // A handler may call back into the player, even addEventHandler: it is called through a copy,
    // so growing the list cannot pull the running handler from under it. Handlers added during
    // the call see the next event, not this one.
    void emitEvent(IMediaPlayer2::Event event) const
    {
        const std::size_t count = m_handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            const IMediaPlayer2::EventHandler handler = m_handlers[i];
            if (handler)
                handler(event);
        }
    }

private:
    std::vector<IMediaPlayer2::EventHandler> m_handlers;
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
