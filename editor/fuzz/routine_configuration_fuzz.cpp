// Stored routine configurations of any shape: whatever the settings hold, the loaded
// configuration only has values the recording routines can use.
#include "editor/routine_configuration.h"

#include "ostra/joystick_data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Each 17-byte chunk is one stored element: a kind byte and 16 bytes of values.
QVariant element(const std::uint8_t* chunk)
{
    qint32 v[4];
    std::memcpy(v, chunk + 1, sizeof v);
    switch (chunk[0] % 5) {
    case 0:
        return QVariant::fromValue(
            MovementTrackRoutineConfigurationSettingsObject{v[0], v[1], v[2], v[3]});
    case 1:
        return v[0];
    case 2:
        return QString::number(v[0]);
    case 3:
        return QByteArray(reinterpret_cast<const char*>(chunk + 1), 16);
    default:
        return QVariant();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = (registerRoutineConfigurationMetaTypes(), true);
    (void)registered;
    QVariantList axes;
    QVariantList triggers;
    const std::size_t chunks = size / 17;
    for (std::size_t i = 0; i < chunks; ++i)
        (i % 2 ? triggers : axes).push_back(element(data + i * 17));
    // An odd leading byte stores the trigger list as a single value instead of a list.
    const QVariant storedTriggers = size && data[0] % 2
                                        ? (triggers.isEmpty() ? QVariant() : triggers.front())
                                        : QVariant(triggers);

    TrackRoutineConfiguration configuration;
    configuration.load(QVariant(axes), storedTriggers);
    for (const auto& entry : configuration.records()) {
        const auto& r = entry.second;
        if (entry.first < 0 || entry.first > 5 || r.input < 0 || r.input > 8 ||
            (r.direction != 1 && r.direction != -1) ||
            r.deadZone > MovementTrackRoutineConfiguration::MaxDeadZone)
            std::abort();
    }
    const std::vector<int> buttons = configuration.buttons();
    if (buttons.size() != 8)
        std::abort();
    for (int b : buttons) {
        if (b < -1 || b >= Ostra::JoystickData::ButtonCount)
            std::abort();
    }
    return 0;
}
