#pragma once
// The player's sound output.
#include "audio_buffer.h"

class IAudioPlayer
{
public:
    virtual ~IAudioPlayer() = default;
    virtual void play() = 0;
    virtual void restart() = 0;
    virtual void pause() = 0;
    virtual void flush() = 0;
    virtual void setVolume(float volume) = 0;
    virtual float volume() = 0;
    virtual AudioOutputFormat format() = 0;
    // False while there is nothing to play the sound on (no sound server, no device, or the
    // output failed): the player then plays the picture on its clock and drops the sound.
    // Called from any thread.
    virtual bool hasOutput() const = 0;
};
