/*
 * Holds the recorder's per-track settings: a record of input, direction and dead zone for each
 * movement track type, and a list of trigger buttons. Each is guarded by a recursive mutex and
 * passed to a listener only when a value really changes. TrackRoutineConfiguration reads both from
 * QSettings, replacing unreadable or out-of-range entries, and writes them back.
 * registerRoutineConfigurationMetaTypes must run before either, so that the axis records can
 * travel inside QVariant lists.
 */
#include "editor/routine_configuration.h"

#include "editor/editor_settings.h"

#include "ostra/joystick_data.h"
#include "ostra/log.h"

using SettingsObject = MovementTrackRoutineConfigurationSettingsObject;

// The field order here and in operator>> must match, because it is the layout of every axis record
// already stored in the settings.
QDataStream& operator<<(QDataStream& stream, const SettingsObject& o)
{
    return stream << o.trackType << o.input << o.direction << o.deadZone;
}

QDataStream& operator>>(QDataStream& stream, SettingsObject& o)
{
    return stream >> o.trackType >> o.input >> o.direction >> o.deadZone;
}

void registerRoutineConfigurationMetaTypes()
{
    // The stream operators let QSettings write and read QVariants holding this type; without them
    // the axis list cannot be saved or loaded.
    qRegisterMetaType<SettingsObject>("MovementTrackRoutineConfigurationSettingsObject");
    qRegisterMetaTypeStreamOperators<SettingsObject>(
        "MovementTrackRoutineConfigurationSettingsObject");
}

void MovementTrackRoutineConfiguration::addListener(IConfigurationChangeListener* listener,
                                                    int trackType)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // There is one listener per track type, so a second call for the same type replaces the first.
    m_listeners[trackType] = listener;
}

void MovementTrackRoutineConfiguration::removeListener(int trackType)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_listeners.erase(trackType);
}

MovementTrackRoutineConfiguration::Record MovementTrackRoutineConfiguration::record(int type) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_records.find(type);
    // A track type that was never set yields a default-constructed Record.
    return it == m_records.end() ? Record() : it->second;
}

void MovementTrackRoutineConfiguration::setRecord(int trackType, const Record& record)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_records.find(trackType);
    // An identical record changes nothing and notifies no one.
    if (it != m_records.end() && it->second == record)
        return;
    m_records[trackType] = record;
    const auto listener = m_listeners.find(trackType);
    // The listener is called while the lock is held; the mutex is recursive, so a listener that
    // calls back into this object on the same thread does not deadlock.
    if (listener != m_listeners.end() && listener->second)
        listener->second->configurationChanged(record.deadZone, record.direction, record.input);
}

std::map<int, MovementTrackRoutineConfiguration::Record>
MovementTrackRoutineConfiguration::records() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Returns a copy, so callers can iterate without holding the lock.
    return m_records;
}

std::vector<int> TriggerTrackRoutineConfiguration::buttons() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_buttons;
}

void TriggerTrackRoutineConfiguration::setListener(IConfigurationChangeListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_listener = listener;
}

bool TriggerTrackRoutineConfiguration::setButtons(const std::vector<int>& buttons)
{
    // The size is checked before locking; a wrong size leaves both the buttons and the listener
    // untouched.
    if (buttons.size() != ChannelCount) {
        Ostra::logError("Triggers configuration size (%d) is not valid!", int(buttons.size()));
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Unchanged buttons still count as success but send no notification.
    if (buttons == m_buttons)
        return true;
    m_buttons = buttons;
    if (m_listener)
        m_listener->buttonsChanged(m_buttons);
    return true;
}

namespace {

// Marks list elements that could not be converted, so the loop below can skip them.
const SettingsObject kUnreadable{7, 8, 0, 0};

// The defaults: Left-Right Rotation from Z, Rear-Front Rotation from Y, Down-Up from X.
const SettingsObject kDefaultAxes[] = {{2, 2, 1, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}};

// Accepts track types 0 to 5, inputs 0 to 8, a direction of exactly 1 or -1, and a dead zone from
// 0 up to MaxDeadZone.
bool usable(const SettingsObject& o)
{
    return o.trackType >= 0 && o.trackType <= 5 && o.input >= 0 && o.input <= 8 &&
           (o.direction == 1 || o.direction == -1) && o.deadZone >= 0 &&
           o.deadZone <= qint32(MovementTrackRoutineConfiguration::MaxDeadZone);
}

} // namespace

void TrackRoutineConfiguration::load(QSettings& settings)
{
    load(settings.value(EditorSettings::AxisConfiguration),
         settings.value(EditorSettings::TriggersConfiguration));
}

void TrackRoutineConfiguration::load(const QVariant& storedAxes, const QVariant& storedTriggers)
{
    std::vector<SettingsObject> axes;
    for (const QVariant& element : storedAxes.toList()) {
        axes.push_back(element.canConvert<SettingsObject>() ? element.value<SettingsObject>()
                                                            : kUnreadable);
    }
    // Only an empty or absent stored list brings in the defaults; a non-empty list whose elements
    // are all unreadable sets nothing.
    if (axes.empty())
        axes.assign(std::begin(kDefaultAxes), std::end(kDefaultAxes));
    for (const SettingsObject& o : axes) {
        if (o == kUnreadable)
            continue; // an element that could not be read names no movement track
        // For example, a stored record (3, 9, 1, 0) fails on its input of 9. No default has track
        // type 3, so track 3 keeps whatever record it already had. A bad record for track 2 would
        // instead restore that track's default of input 2, direction 1, dead zone 0.
        if (!usable(o)) {
            Ostra::logWarning("TrackRoutineConfiguration: axis record (%d, %d, %d, %d) is not "
                              "valid, the track keeps its default",
                              o.trackType, o.input, o.direction, o.deadZone);
            for (const SettingsObject& d : kDefaultAxes) {
                if (d.trackType == o.trackType)
                    setRecord(d.trackType, {d.input, d.direction, std::uint32_t(d.deadZone)});
            }
            continue;
        }
        setRecord(o.trackType, {o.input, o.direction, std::uint32_t(o.deadZone)});
    }

    // Every channel starts at -1, so a missing or wrong-sized list, or a single bad entry, leaves
    // -1 in the affected channels.
    std::vector<int> buttons(ChannelCount, -1);
    const QVariantList triggers = storedTriggers.toList();
    if (triggers.size() == ChannelCount) {
        for (int k = 0; k < ChannelCount; ++k) {
            bool ok = false;
            const int button = triggers[k].toInt(&ok);
            // A button must be an integer from -1 up to, but not including, the joystick's button
            // count.
            if (ok && button >= -1 && button < Ostra::JoystickData::ButtonCount) {
                buttons[std::size_t(k)] = button;
            } else {
                Ostra::logWarning("TrackRoutineConfiguration: trigger %d has no valid button", k);
            }
        }
    } else if (!triggers.isEmpty()) {
        Ostra::logWarning("TrackRoutineConfiguration: %d stored triggers instead of 8, none used",
                          int(triggers.size()));
    }
    // The vector always has ChannelCount entries, so setButtons accepts it.
    setButtons(buttons);
}

void TrackRoutineConfiguration::save(QSettings& settings) const
{
    QVariantList axes;
    // records() returns a std::map, so the axis list is written in ascending track-type order,
    // with each track type taken from the map key.
    for (const auto& entry : records()) {
        const SettingsObject o{entry.first, entry.second.input, entry.second.direction,
                               qint32(entry.second.deadZone)};
        axes.push_back(QVariant::fromValue(o));
    }
    settings.setValue(EditorSettings::AxisConfiguration, axes);
    QVariantList triggers;
    for (int button : buttons())
        triggers.push_back(button);
    settings.setValue(EditorSettings::TriggersConfiguration, triggers);
}
