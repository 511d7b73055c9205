#pragma once
// Turns a player's polled state into the contract's state events: each state that has become
// true since the last look gives its event, in the order playing, paused, stopped, ended, failed.
#include "players/imedia_player2.h"

#include <vector>

class StateEventTracker
{
public:
    struct States
    {
        bool playing = false;
        bool paused = false;
        bool stopped = false;
        bool ended = false;
        bool failed = false;
    };

    // The states of anything that answers isPlaying(), isPaused(), isStopped(), isEnded() and
    // isFailed() (the VLC widgets: libvlc reports unreadable media only there, after the open
    // succeeded).
    template <typename Source> static States statesOf(Source& source)
    {
        States states;
        states.playing = source.isPlaying();
        states.paused = source.isPaused();
        states.stopped = source.isStopped();
        states.ended = source.isEnded();
        states.failed = source.isFailed();
        return states;
    }

    std::vector<IMediaPlayer2::Event> update(const States& now)
    {
        const struct
        {
            bool now;
            bool& remembered;
            IMediaPlayer2::Event event;
        } flags[] = {
            {now.playing, m_last.playing, IMediaPlayer2::Playing},
            {now.paused, m_last.paused, IMediaPlayer2::Paused},
            {now.stopped, m_last.stopped, IMediaPlayer2::Stopped},
            {now.ended, m_last.ended, IMediaPlayer2::EndReached},
            {now.failed, m_last.failed, IMediaPlayer2::Error},
        };
        std::vector<IMediaPlayer2::Event> events;
        for (const auto& flag : flags) {
            if (flag.now == flag.remembered)
                continue;
            flag.remembered = flag.now;
            if (flag.now)
                events.push_back(flag.event);
        }
        return events;
    }

private:
    States m_last;
};
