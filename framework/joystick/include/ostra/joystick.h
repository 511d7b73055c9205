#pragma once
// Game controllers: list the attached devices, open one by a stable identifier and read its
// complete state as one JoystickData record. Ordinary joysticks and Xbox-style pads sit behind
// one back-end interface.
#include "ostra/joystick_data.h"

#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

Q_DECLARE_METATYPE(Ostra::JoystickData)

namespace Ostra {

// Registers JoystickData as "Ostra::JoystickData" for queued signals.
int registerJoystickMetaType();

// (identifier, display name)
using JoystickDeviceInfo = QPair<QString, QString>;

// Names shown for inputs: the eight axes ("X axis", "X rotation", "Slider 1", ...), "None" for
// index 8 (and anything else), which records from no input.
QString joystickAxisName(int index);
QString joystickButtonName(int index);

constexpr int kPadCount = 4; // pads "XI:0" .. "XI:3"
constexpr const char* kPadIdentifierPrefix = "XI:";

// Log codes ("GEC:%d, X:%u").
enum JoystickLogCode
{
    JoystickInitFailed = 200,   // the input subsystem could not be started
    JoystickOpenFailed = 201,   // the device could not be opened
    JoystickLayoutFailed = 202, // the opened device did not report its inputs
    JoystickModeFailed = 203,   // the access mode asked for is not available
    JoystickLost = 204,         // the device went away
    JoystickStateFailed = 205,  // the state could not be read
};

class IJoystickImpl
{
public:
    virtual ~IJoystickImpl() = default;
    virtual bool open(bool exclusive, bool foreground) = 0;
    virtual bool close() = 0;
    // Fills the whole record; false (record untouched) when the device cannot be read.
    virtual bool read(JoystickData& data) = 0;
    virtual int buttonCount() = 0;
};

class Joystick : public QObject
{
    Q_OBJECT
public:
    // "XI:" and a decimal pad number pick a pad; anything else names an ordinary joystick: its
    // model GUID ("{GUID}", the first device of that model), optionally with "@" and the device
    // path or "#" and its order among the devices of that model ("{GUID}#1" is the second).
    // A device missing at open or unplugged later is taken back by the next read once it is
    // plugged in again; pads keep their number while other pads come and go.
    explicit Joystick(const QString& identifier, QObject* parent = nullptr);
    // Over a back-end the caller supplies.
    Joystick(std::unique_ptr<IJoystickImpl> impl, const QString& identifier,
             QObject* parent = nullptr);
    ~Joystick() override;

    bool open(bool exclusive, bool foreground);
    bool close();
    bool read(JoystickData& data);
    int buttonCount();
    const QString& identifier() const { return m_identifier; }
    bool isPad() const { return m_isPad; }

    // Ordinary joysticks first in enumeration order (the second of a kind named "Name #2"), then
    // the pads that answer, by number.
    static QVector<JoystickDeviceInfo> devices();
    // True (index set) when the identifier names a pad.
    static bool parsePadIdentifier(const QString& identifier, int& index);

private:
    QString m_identifier;
    bool m_isPad = false;
    std::unique_ptr<IJoystickImpl> m_impl;
};

} // namespace Ostra
