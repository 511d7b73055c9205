/*
 * Turns an identifier into a back-end and forwards every Joystick call to it, besides naming
 * inputs for display and recognising pad identifiers. The constructor parses the identifier once:
 * "XI:" followed by digits makes a pad back-end, anything else an ordinary-joystick back-end, both
 * built by the factories in joystick_backends.h. With no back-end, open, close and read give false
 * and buttonCount gives 0.
 */
#include "ostra/joystick.h"

#include "joystick_backends.h"

#include <QCoreApplication>
#include <QStringList>

namespace Ostra {

int registerJoystickMetaType()
{
    return qRegisterMetaType<JoystickData>("Ostra::JoystickData");
}

QString joystickAxisName(int index)
{
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("Joystick", "X axis"),     QT_TRANSLATE_NOOP("Joystick", "Y axis"),
        QT_TRANSLATE_NOOP("Joystick", "Z axis"),     QT_TRANSLATE_NOOP("Joystick", "X rotation"),
        QT_TRANSLATE_NOOP("Joystick", "Y rotation"), QT_TRANSLATE_NOOP("Joystick", "Z rotation"),
        QT_TRANSLATE_NOOP("Joystick", "Slider 1"),   QT_TRANSLATE_NOOP("Joystick", "Slider 2")};
    // Index 8 and anything else: the track is not recorded from any input.
    if (index < 0 || index >= JoystickData::AxisCount)
        return QCoreApplication::translate("Joystick", "None");
    return QCoreApplication::translate("Joystick", names[index]);
}

// The index is shown as given, with no shift: index 3 gives "Button 3".
QString joystickButtonName(int index)
{
    return QCoreApplication::translate("Joystick", "Button %1").arg(index);
}

// An exact, case-sensitive match, so callers pass the name already trimmed.
bool isSkippedDeviceName(const QString& trimmedName)
{
    // The deployment's own platforms; one list for every back-end.
    static const QStringList skipped = {
        QStringLiteral("Arvenko Motion Platform"),
        QStringLiteral("Arvenko Motion Platform 2DOF"),
        QStringLiteral("Arvenko Motion Platform 3DOF"),
        QStringLiteral("Arvenko Motion Platform 6DOF"),
    };
    return skipped.contains(trimmedName);
}

// Only decimal digits may follow the prefix: "XI:2" gives 2, while "XI:", "XI:+1" and "XI:-1" are
// refused. A digit string too large for int fails toInt and is refused too. The number is not
// compared with kPadCount here.
bool Joystick::parsePadIdentifier(const QString& identifier, int& index)
{
    if (!identifier.startsWith(QLatin1String(kPadIdentifierPrefix)))
        return false;
    const QString rest = identifier.mid(int(qstrlen(kPadIdentifierPrefix)));
    if (rest.isEmpty())
        return false;
    for (const QChar c : rest) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const int value = rest.toInt(&ok, 10);
    if (!ok)
        return false;
    index = value;
    return true;
}

Joystick::Joystick(const QString& identifier, QObject* parent)
    : QObject(parent), m_identifier(identifier)
{
    int padIndex = 0;
    if (parsePadIdentifier(identifier, padIndex)) {
        m_isPad = true;
        m_impl = createPadJoystick(padIndex);
    } else {
        m_impl = createGuidJoystick(identifier);
    }
}

Joystick::Joystick(std::unique_ptr<IJoystickImpl> impl, const QString& identifier, QObject* parent)
    : QObject(parent), m_identifier(identifier), m_impl(std::move(impl))
{
}

Joystick::~Joystick() = default;

bool Joystick::open(bool exclusive, bool foreground)
{
    return m_impl && m_impl->open(exclusive, foreground);
}

bool Joystick::close()
{
    return m_impl && m_impl->close();
}

bool Joystick::read(JoystickData& data)
{
    return m_impl && m_impl->read(data);
}

int Joystick::buttonCount()
{
    return m_impl ? m_impl->buttonCount() : 0;
}

QVector<JoystickDeviceInfo> Joystick::devices()
{
    // Ordinary joysticks come first because the pads are appended after them.
    QVector<JoystickDeviceInfo> list = listGuidJoysticks();
    list += listPads();
    return list;
}

} // namespace Ostra
