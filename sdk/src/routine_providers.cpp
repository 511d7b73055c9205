/*
 * Turns joystick input into track values. axisRoutineValue maps a raw axis reading centred on
 * 32767 to a signed value, removing a dead zone and rescaling the rest to full range.
 * MovementTrackRoutineProvider picks one of eight axis routines for a track from the
 * configuration, caches its dead zone and direction, and tells its listener when the configuration
 * changes. TriggerTrackRoutineProvider builds a bit mask from configured joystick buttons, one bit
 * per channel. Each provider registers with its configuration on construction and unregisters on
 * destruction, so the configuration must outlive it.
 */
#include "sdk/routine_providers.h"

#include "numeric.h"

namespace SDK {

// With dead zone 1000 and direction 1, raw 65535 gives v = 32768 and 31768 * 32767 / 31767 = 32768
// after truncation; raw 32767 gives 0; raw 0 with no dead zone gives -32767. Direction -1 mirrors
// the sign.
int axisRoutineValue(std::int32_t raw, std::uint32_t deadZone, int direction)
{
    constexpr std::int64_t Centre = 32767;
    // 64-bit throughout: the same result as the 32-bit formula wherever that one does not
    // overflow, and a saturated one for raw values far outside the axis range.
    const std::int64_t dead = deadZone;
    // A dead zone covering the whole half-range would make the divisor zero or negative, so every
    // reading maps to 0 instead.
    if (dead >= Centre)
        return 0;
    const std::int64_t v = (static_cast<std::int64_t>(raw) - Centre) * direction;
    if (v > dead)
        return saturate((v - dead) * Centre / (Centre - dead));
    if (v < -dead)
        return saturate((v + dead) * Centre / (Centre - dead));
    return 0;
}

MovementTrackRoutineProvider::MovementTrackRoutineProvider(
    IMovementTrackRoutineConfiguration* configuration, IRoutineChangeListener* listener,
    int trackId)
    : m_listener(listener), m_configuration(configuration), m_trackId(trackId)
{
    m_configuration->addListener(this, m_trackId);
}

MovementTrackRoutineProvider::~MovementTrackRoutineProvider()
{
    m_configuration->removeListener(m_trackId);
}

IMovementTrackRoutineProvider::Routine MovementTrackRoutineProvider::routineForAxis(int inputAxis)
{
    static const Routine Routines[] = {
        &IMovementTrackRoutineProvider::routineX,
        &IMovementTrackRoutineProvider::routineY,
        &IMovementTrackRoutineProvider::routineZ,
        &IMovementTrackRoutineProvider::routineRX,
        &IMovementTrackRoutineProvider::routineRY,
        &IMovementTrackRoutineProvider::routineRZ,
        &IMovementTrackRoutineProvider::routineSlider1,
        &IMovementTrackRoutineProvider::routineSlider2,
    };
    // Axes outside 0 to 7 get routineNone rather than an index past the table.
    if (inputAxis < 0 || inputAxis >= 8)
        return &IMovementTrackRoutineProvider::routineNone;
    return Routines[inputAxis];
}

IMovementTrackRoutineProvider::Routine MovementTrackRoutineProvider::currentRoutine()
{
    // Fetching the routine also refreshes the cached dead zone and direction.
    m_deadZone = m_configuration->deadZone(m_trackId);
    m_direction = m_configuration->direction(m_trackId);
    return routineForAxis(m_configuration->inputAxis(m_trackId));
}

void MovementTrackRoutineProvider::configurationChanged(std::uint32_t deadZone, int direction,
                                                        int inputAxis)
{
    m_deadZone = deadZone;
    m_direction = direction;
    // Dead zone and direction are stored even when there is no listener; only the routine has to
    // reach the track through routineChanged.
    if (m_listener)
        m_listener->routineChanged(routineForAxis(inputAxis));
}

std::unique_ptr<IMovementTrackRoutineProvider> MovementTrackRoutineProviderFactory::create(
    IMovementTrackRoutineProvider::IRoutineChangeListener* listener, int trackId)
{
    return std::make_unique<MovementTrackRoutineProvider>(m_configuration, listener, trackId);
}

TriggerTrackRoutineProvider::TriggerTrackRoutineProvider(
    ITriggerTrackRoutineConfiguration* configuration)
    : m_configuration(configuration)
{
    m_configuration->setListener(this);
}

TriggerTrackRoutineProvider::~TriggerTrackRoutineProvider()
{
    m_configuration->setListener(nullptr);
}

ITriggerTrackRoutineProvider::Routine TriggerTrackRoutineProvider::currentRoutine()
{
    m_buttons = m_configuration->buttons();
    return &ITriggerTrackRoutineProvider::triggerMask;
}

unsigned char TriggerTrackRoutineProvider::triggerMask(const JoystickData& joystick)
{
    // A button list of the wrong length yields no triggers at all rather than a partial mask.
    if (m_buttons.size() != ChannelCount)
        return 0;
    unsigned char mask = 0;
    for (std::size_t channel = 0; channel < ChannelCount; ++channel) {
        const int button = m_buttons[channel];
        // Negative or out-of-range button numbers leave their channel bit clear; buttons {2, -1,
        // ...} with button 2 pressed set only bit 0, giving mask 1.
        if (button >= 0 && button < JoystickData::ButtonCount && joystick.buttons[button])
            mask = static_cast<unsigned char>(mask | (1u << channel));
    }
    return mask;
}

} // namespace SDK
