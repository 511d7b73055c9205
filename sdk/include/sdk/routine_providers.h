#pragma once
// The routine providers: axis routines with dead zone and mirroring, and the trigger mask.
#include "sdk/routines.h"

namespace SDK {

// The axis routine's arithmetic: centre the raw axis value, mirror it, remove the dead zone and
// rescale the rest to +-32767. A dead zone of 32767 or more leaves nothing to rescale and gives 0.
int axisRoutineValue(std::int32_t raw, std::uint32_t deadZone, int direction);

class MovementTrackRoutineProvider
    : public IMovementTrackRoutineProvider,
      public IMovementTrackRoutineConfiguration::IConfigurationChangeListener
{
public:
    MovementTrackRoutineProvider(IMovementTrackRoutineConfiguration* configuration,
                                 IRoutineChangeListener* listener, int trackId);
    ~MovementTrackRoutineProvider() override;
    MovementTrackRoutineProvider(const MovementTrackRoutineProvider&) = delete;
    MovementTrackRoutineProvider& operator=(const MovementTrackRoutineProvider&) = delete;

    // Handle of the routine for an input-axis index (anything outside 0..7: routineNone).
    static Routine routineForAxis(int inputAxis);

    Routine currentRoutine() override;
    int routineX(const JoystickData& joystick) override { return axis(joystick, 0); }
    int routineY(const JoystickData& joystick) override { return axis(joystick, 1); }
    int routineZ(const JoystickData& joystick) override { return axis(joystick, 2); }
    int routineRX(const JoystickData& joystick) override { return axis(joystick, 3); }
    int routineRY(const JoystickData& joystick) override { return axis(joystick, 4); }
    int routineRZ(const JoystickData& joystick) override { return axis(joystick, 5); }
    int routineSlider1(const JoystickData& joystick) override { return axis(joystick, 6); }
    int routineSlider2(const JoystickData& joystick) override { return axis(joystick, 7); }
    int routineNone(const JoystickData&) override { return 0; }

    void configurationChanged(std::uint32_t deadZone, int direction, int inputAxis) override;

private:
    int axis(const JoystickData& joystick, int index) const
    {
        return axisRoutineValue(joystick.axes[index], m_deadZone, m_direction);
    }

    std::uint32_t m_deadZone = 0;
    int m_direction = 1;
    IRoutineChangeListener* m_listener;
    IMovementTrackRoutineConfiguration* m_configuration;
    int m_trackId;
};

class MovementTrackRoutineProviderFactory : public IMovementTrackRoutineProviderFactory
{
public:
    explicit MovementTrackRoutineProviderFactory(IMovementTrackRoutineConfiguration* configuration)
        : m_configuration(configuration)
    {
    }
    std::unique_ptr<IMovementTrackRoutineProvider>
    create(IMovementTrackRoutineProvider::IRoutineChangeListener* listener, int trackId) override;

private:
    IMovementTrackRoutineConfiguration* m_configuration;
};

class TriggerTrackRoutineProvider
    : public ITriggerTrackRoutineProvider,
      public ITriggerTrackRoutineConfiguration::IConfigurationChangeListener
{
public:
    static constexpr std::size_t ChannelCount = 8;

    explicit TriggerTrackRoutineProvider(ITriggerTrackRoutineConfiguration* configuration);
    ~TriggerTrackRoutineProvider() override;
    TriggerTrackRoutineProvider(const TriggerTrackRoutineProvider&) = delete;
    TriggerTrackRoutineProvider& operator=(const TriggerTrackRoutineProvider&) = delete;

    Routine currentRoutine() override;
    // Bit k is set while button buttons[k] is pressed; 0 unless there are exactly 8 entries.
    // A button number outside the joystick's buttons gives a cleared bit.
    unsigned char triggerMask(const JoystickData& joystick) override;
    void buttonsChanged(const std::vector<int>& buttons) override { m_buttons = buttons; }

private:
    std::vector<int> m_buttons;
    ITriggerTrackRoutineConfiguration* m_configuration;
};

} // namespace SDK
