#pragma once
// The editor's routine configuration: which joystick axis drives each movement track (with
// direction and dead zone) and which button drives each trigger channel, kept in the settings.
#include "sdk/routines.h"

#include <QDataStream>
#include <QMetaType>
#include <QSettings>

#include <map>
#include <mutex>

struct MovementTrackRoutineConfigurationSettingsObject
{
    qint32 trackType = 7;
    qint32 input = 8;
    qint32 direction = 0;
    qint32 deadZone = 0;

    bool operator==(const MovementTrackRoutineConfigurationSettingsObject& o) const
    {
        return trackType == o.trackType && input == o.input && direction == o.direction &&
               deadZone == o.deadZone;
    }
};

QDataStream& operator<<(QDataStream& stream,
                        const MovementTrackRoutineConfigurationSettingsObject& o);
QDataStream& operator>>(QDataStream& stream, MovementTrackRoutineConfigurationSettingsObject& o);

Q_DECLARE_METATYPE(MovementTrackRoutineConfigurationSettingsObject)

// Registers the settings object and its stream operators (needed before settings are read).
void registerRoutineConfigurationMetaTypes();

class MovementTrackRoutineConfiguration : public SDK::IMovementTrackRoutineConfiguration
{
public:
    static constexpr int NoInput = 8;
    static constexpr std::uint32_t MaxDeadZone = 32766; // 32767 would leave nothing to rescale

    struct Record
    {
        int input = NoInput;
        int direction = 1;
        std::uint32_t deadZone = 0;
        bool operator==(const Record& o) const
        {
            return input == o.input && direction == o.direction && deadZone == o.deadZone;
        }
    };

    std::uint32_t deadZone(int trackType) const override { return record(trackType).deadZone; }
    int direction(int trackType) const override { return record(trackType).direction; }
    int inputAxis(int trackType) const override { return record(trackType).input; }
    void addListener(IConfigurationChangeListener* listener, int trackType) override;
    void removeListener(int trackType) override;

    Record record(int trackType) const;
    // Stores the record and tells the track's listener, unless nothing changes.
    void setRecord(int trackType, const Record& record);
    std::map<int, Record> records() const;

private:
    mutable std::recursive_mutex m_mutex;
    std::map<int, Record> m_records;
    std::map<int, IConfigurationChangeListener*> m_listeners;
};

class TriggerTrackRoutineConfiguration : public SDK::ITriggerTrackRoutineConfiguration
{
public:
    static constexpr int ChannelCount = 8;

    std::vector<int> buttons() const override;
    void setListener(IConfigurationChangeListener* listener) override;
    // Needs exactly 8 entries; otherwise the old list stays and the refusal is logged.
    bool setButtons(const std::vector<int>& buttons);

private:
    mutable std::recursive_mutex m_mutex;
    std::vector<int> m_buttons = std::vector<int>(ChannelCount, 0);
    IConfigurationChangeListener* m_listener = nullptr;
};

class TrackRoutineConfiguration : public MovementTrackRoutineConfiguration,
                                  public TriggerTrackRoutineConfiguration
{
public:
    // From "AxisConfiguration" and "TriggersConfiguration"; what cannot be used is logged and
    // replaced by the defaults.
    void load(QSettings& settings);
    // The same from the two stored values ("AxisConfiguration", "TriggersConfiguration").
    void load(const QVariant& axes, const QVariant& triggers);
    void save(QSettings& settings) const;
};
