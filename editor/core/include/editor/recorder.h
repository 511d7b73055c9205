#pragma once
// Recording from a joystick: the recorder interface and its listeners.
#include "ostra/joystick_data.h"

#include <cstdint>

namespace Ostra {
class Joystick;
}

class IRecorderListener
{
public:
    virtual ~IRecorderListener() = default;
    virtual void recordingStarting() {}
    virtual void recordingStarted() {}
    virtual void recordingError() {}
    virtual void recordingStopping() {}
    virtual void recordingStopped() {}
    virtual void syncCorrection(int /*ms*/) {}
};

class IRecorder
{
public:
    virtual ~IRecorder() = default;
    virtual bool hasDevice() = 0;
    virtual bool isRecording() = 0;
    virtual void start(int timeMs, int lengthMs) = 0;
    virtual void stop() = 0;
    virtual void setDevice(Ostra::Joystick* device) = 0; // takes ownership; null for none
    virtual void addListener(IRecorderListener* listener) = 0;
    virtual void removeListener(IRecorderListener* listener) = 0;
    // Re-anchors the recording clock to the player's time; the correction in ms.
    virtual int sync(std::int64_t playerTimeMs) = 0;
    virtual std::int64_t currentIndex() = 0; // sample index of the last tick, -1 when idle
    virtual Ostra::Joystick* device() = 0;
    virtual void setPosition(int ms) = 0;
};

class IInputRecorderDevice
{
public:
    virtual ~IInputRecorderDevice() = default;
    virtual bool read(Ostra::JoystickData& data) = 0;
};
