#pragma once
// Recording routines: how a track turns a joystick state into one sample, and the
// configurations and input processors they depend on.
#include "ostra/joystick_data.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace SDK {

using JoystickData = Ostra::JoystickData;

class IMovementTrackRoutineConfiguration
{
public:
    class IConfigurationChangeListener
    {
    public:
        virtual ~IConfigurationChangeListener() = default;
        virtual void configurationChanged(std::uint32_t deadZone, int direction, int inputAxis) = 0;
    };

    virtual ~IMovementTrackRoutineConfiguration() = default;
    virtual std::uint32_t deadZone(int trackId) const = 0; // axis units
    virtual int direction(int trackId) const = 0;          // 1, or -1 for a mirrored axis
    virtual int inputAxis(int trackId) const = 0;          // 0..7, anything else: none
    virtual void addListener(IConfigurationChangeListener* listener, int trackId) = 0;
    virtual void removeListener(int trackId) = 0;
};

class ITriggerTrackRoutineConfiguration
{
public:
    class IConfigurationChangeListener
    {
    public:
        virtual ~IConfigurationChangeListener() = default;
        virtual void buttonsChanged(const std::vector<int>& buttons) = 0;
    };

    virtual ~ITriggerTrackRoutineConfiguration() = default;
    virtual std::vector<int> buttons() const = 0; // button number per trigger channel
    virtual void setListener(IConfigurationChangeListener* listener) = 0;
};

class IMovementTrackRoutineProvider
{
public:
    // A routine handle: one of the routine operations below, called on the provider that
    // issued it. Valid as long as that provider lives.
    using Routine = int (IMovementTrackRoutineProvider::*)(const JoystickData&);

    class IRoutineChangeListener
    {
    public:
        virtual ~IRoutineChangeListener() = default;
        virtual void routineChanged(Routine routine) = 0;
    };

    virtual ~IMovementTrackRoutineProvider() = default;
    virtual Routine currentRoutine() = 0;
    virtual int routineX(const JoystickData& joystick) = 0;
    virtual int routineY(const JoystickData& joystick) = 0;
    virtual int routineZ(const JoystickData& joystick) = 0;
    virtual int routineRX(const JoystickData& joystick) = 0;
    virtual int routineRY(const JoystickData& joystick) = 0;
    virtual int routineRZ(const JoystickData& joystick) = 0;
    virtual int routineSlider1(const JoystickData& joystick) = 0;
    virtual int routineSlider2(const JoystickData& joystick) = 0;
    virtual int routineNone(const JoystickData& joystick) = 0;
};

class IMovementTrackRoutineProviderFactory
{
public:
    virtual ~IMovementTrackRoutineProviderFactory() = default;
    virtual std::unique_ptr<IMovementTrackRoutineProvider>
    create(IMovementTrackRoutineProvider::IRoutineChangeListener* listener, int trackId) = 0;
};

class ITriggerTrackRoutineProvider
{
public:
    using Routine = unsigned char (ITriggerTrackRoutineProvider::*)(const JoystickData&);

    virtual ~ITriggerTrackRoutineProvider() = default;
    virtual Routine currentRoutine() = 0;
    virtual unsigned char triggerMask(const JoystickData& joystick) = 0;
};

// Post-processes each recorded movement value; may look at the track's neighbouring samples.
class IMovementTrackInputProcessor
{
public:
    virtual ~IMovementTrackInputProcessor() = default;
    virtual int process(int value, int sampleIndex, const std::vector<int>& samples) = 0;
};

class IMovementTrackInputProcessorProvider
{
public:
    class IChangeListener
    {
    public:
        virtual ~IChangeListener() = default;
        virtual void processorChanged(IMovementTrackInputProcessor* processor) = 0;
    };

    virtual ~IMovementTrackInputProcessorProvider() = default;
    virtual void addListener(IChangeListener* listener, int trackId) = 0;
    virtual void removeListener(int trackId) = 0;
    virtual IMovementTrackInputProcessor* processorFor(int trackId) = 0;
};

} // namespace SDK
