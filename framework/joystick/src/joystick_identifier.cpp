/*
 * Turns stored joystick identifier text into a model GUID plus a device path or an order, and
 * back. It picks out the device such an identifier names in a snapshot of attached devices, and
 * keeps pad numbers steady across snapshots. joystickIdentifierFor builds its text from
 * joystickOrderInModel's position and count. findJoystick resolves the parsed form against a later
 * snapshot. findReturningJoystick resolves it while skipping devices that stayed attached.
 * PadNumbers holds instance ids in numbered slots between successive update calls.
 */
#include "joystick_identifier.h"

#include <algorithm>

namespace Ostra {
namespace {

// A braced GUID is '{' plus 36 characters plus '}', so 38 characters; the suffix kind sits at
// index 38.
constexpr int kBracedGuidLength = 38;
// "#999" is the largest order accepted; "#1000" is rejected.
constexpr int kMaxOrder = 999;

} // namespace

bool parseJoystickIdentifier(const QString& text, JoystickIdentifier& identifier)
{
    JoystickIdentifier parsed;
    // A text of at most 38 characters, or one not starting with '{', is read whole as a GUID, so
    // the 36-character unbraced form parses too; only a braced GUID followed by more text goes on
    // to the suffix rules.
    if (text.size() <= kBracedGuidLength || !text.startsWith(QLatin1Char('{'))) {
        parsed.model = QUuid(text); // a bare GUID, braced or not
        if (parsed.model.isNull())
            return false;
        identifier = parsed;
        return true;
    }
    parsed.model = QUuid(text.left(kBracedGuidLength));
    const QChar kind = text.at(kBracedGuidLength);
    const QString rest = text.mid(kBracedGuidLength + 1);
    // Rejects a GUID that does not parse, and a bare "#" or "@" with nothing after it.
    if (parsed.model.isNull() || rest.isEmpty())
        return false;
    if (kind == QLatin1Char('@')) {
        parsed.path = rest;
    } else if (kind == QLatin1Char('#')) {
        // Digits only, so "#-1" and "#1x" fail here even where toInt would read a sign.
        for (const QChar c : rest) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        bool ok = false;
        parsed.order = rest.toInt(&ok, 10);
        // toInt fails on overflow, e.g. "#99999999999", before the range check.
        if (!ok || parsed.order > kMaxOrder)
            return false;
    } else {
        return false;
    }
    identifier = parsed;
    return true;
}

// Counts the devices sharing devices[index]'s model; order is how many of them come before it.
// Models [S, W, S] at index 2 give order 1 and count 2.
int joystickOrderInModel(const QVector<AttachedJoystick>& devices, int index, int* modelCount)
{
    int order = 0;
    int count = 0;
    for (int i = 0; i < devices.size(); ++i) {
        if (devices[i].model != devices[index].model)
            continue;
        if (i < index)
            ++order;
        ++count;
    }
    if (modelCount)
        *modelCount = count;
    return order;
}

QString joystickIdentifierFor(const QVector<AttachedJoystick>& devices, int index)
{
    const AttachedJoystick& device = devices[index];
    // Braced, upper-cased GUID text.
    const QString guid = device.model.toString().toUpper();
    int count = 0;
    const int order = joystickOrderInModel(devices, index, &count);
    // A model that is alone keeps the bare GUID, valid whichever path it gets later.
    if (count == 1)
        return guid;
    if (!device.path.isEmpty())
        return guid + QLatin1Char('@') + device.path;
    // The first of a pathless model keeps the bare GUID, which findJoystick reads as order 0, i.e.
    // the same device; [S, W, S] without paths gives "{S}" and "{S}#1".
    return order == 0 ? guid : guid + QLatin1Char('#') + QString::number(order);
}

int findJoystick(const QVector<AttachedJoystick>& devices, const JoystickIdentifier& identifier)
{
    int order = 0;
    for (int i = 0; i < devices.size(); ++i) {
        if (devices[i].model != identifier.model)
            continue;
        // With a path, order is ignored and only an exact path match counts.
        if (!identifier.path.isEmpty()) {
            if (devices[i].path == identifier.path)
                return i;
        } else if (order++ == identifier.order) {
            return i;
        }
    }
    return -1;
}

int findReturningJoystick(const QVector<AttachedJoystick>& devices,
                          const JoystickIdentifier& identifier, const QVector<int>& presentWhenLost)
{
    int first = -1;
    for (int i = 0; i < devices.size(); ++i) {
        // Devices still attached when ours left are skipped, so a twin that stayed is never taken.
        if (devices[i].model != identifier.model || presentWhenLost.contains(devices[i].instanceId))
            continue;
        if (!identifier.path.isEmpty() && devices[i].path == identifier.path)
            return i;
        // A path match wins anywhere in the list; otherwise the first candidate is returned. The
        // order is not used, since positions shift once a device is gone.
        if (first < 0)
            first = i;
    }
    return first;
}

void PadNumbers::update(const QVector<int>& attached)
{
    // Freeing departed pads first lets a pad arriving in the same call take a freed number.
    for (int& instance : m_instances) {
        if (instance != -1 && !attached.contains(instance))
            instance = -1;
    }
    for (const int instance : attached) {
        if (std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end())
            continue;
        const auto free = std::find(m_instances.begin(), m_instances.end(), -1);
        // With no free slot the remaining new pads get no number now; a later update assigns them
        // once one frees.
        if (free == m_instances.end())
            return;
        *free = instance;
    }
}

int PadNumbers::instanceOf(int number) const
{
    // Numbers outside 0..kPadCount-1 give -1 rather than indexing out of range.
    return number >= 0 && number < kPadCount ? m_instances[std::size_t(number)] : -1;
}

} // namespace Ostra
