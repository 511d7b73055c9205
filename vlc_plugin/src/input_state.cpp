/*
 * Turns a read of VLC 3's input "state" variable into the published PlayerState. endState splits
 * VLC's single end state into stopped or ended by how far the input's time got.
 */
#include "input_state.h"

PlayerState endState(const InputEnd& end)
{
    // With a length of 60000000 us, a time of 58500000 us is short of 59000000 and counts as
    // stopped, while 59500000 counts as the end.
    if (end.lengthUs > 0 && end.timeUs < end.lengthUs - kEndMarginUs)
        return PlayerStopped;
    return PlayerEnd;
}

std::optional<PlayerState> publishedState(bool readOk, std::int64_t vlcState, const InputEnd& end)
{
    if (!readOk)
        return PlayerUnknown;
    switch (static_cast<VlcInputState>(vlcState)) {
    case VlcInputState::Init:
        return PlayerUnknown;
    case VlcInputState::Opening:
        return PlayerOpening;
    case VlcInputState::Playing:
        return PlayerPlaying;
    case VlcInputState::Pause:
        return PlayerPaused;
    case VlcInputState::End:
        return endState(end);
    case VlcInputState::Error:
        return PlayerError;
    }
    return std::nullopt;
}
