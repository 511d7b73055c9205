#pragma once
// The main window's states and what each one allows.
#include <QString>

enum UiState
{
    NoMedia = 0,
    Ready = 1,
    Playing = 2,
    Paused = 3,
    Recording = 4,
    RecordingStopped = 5,
    Stopped = 6,
};

namespace UiStateRules {

inline bool playEnabled(int state)
{
    return state == Ready || state == Playing || state == Paused || state == RecordingStopped ||
           state == Stopped;
}
inline bool recordEnabled(int state)
{
    return state == Ready || state == Paused || state == Recording || state == RecordingStopped ||
           state == Stopped;
}
inline bool editMenuEnabled(int state)
{
    return state == NoMedia || state == Ready || state == Paused || state == RecordingStopped ||
           state == Stopped;
}
inline bool mediaPlaying(int state)
{
    return state == Playing || state == Recording;
}
// Seeking by mouse on the rows follows the player only while it plays or stands paused.
inline bool seekAllowed(int state)
{
    return state == Playing || state == Paused || state == RecordingStopped;
}

} // namespace UiStateRules
