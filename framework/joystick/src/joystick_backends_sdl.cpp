// Joystick back-ends over SDL's joystick and game-controller APIs. Ordinary joysticks are opened
// by their SDL GUID (with the device path or the order telling two of a kind apart) and report
// axes in 0..65535; pads from SDL's controller database appear as "XI:n" and report the Xbox pad
// layout. Both take their device back when it is plugged in again.
#include "joystick_backends.h"
#include "joystick_identifier.h"

#include "ostra/log.h"

#include <SDL.h>

#include <QCoreApplication>

#include <array>
#include <mutex>

namespace Ostra {
namespace {

bool sdlReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // Recording runs while another window (the player) has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
            logError("Joystick: %s", SDL_GetError());
            logErrorCode(JoystickInitFailed);
            return;
        }
        ready = true;
    });
    return ready;
}

QUuid modelOf(int deviceIndex)
{
    const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(deviceIndex);
    return QUuid::fromRfc4122(
        QByteArray(reinterpret_cast<const char*>(guid.data), int(sizeof guid.data)));
}

// Holds SDL's joystick lock: device indices stay valid from enumeration to opening.
class SdlJoystickLock
{
public:
    SdlJoystickLock() { SDL_LockJoysticks(); }
    ~SdlJoystickLock() { SDL_UnlockJoysticks(); }
    SdlJoystickLock(const SdlJoystickLock&) = delete;
    SdlJoystickLock& operator=(const SdlJoystickLock&) = delete;
};

// Every attached device in SDL's enumeration order (its index is SDL's device index). Call under
// SdlJoystickLock.
QVector<AttachedJoystick> attachedJoysticks()
{
    QVector<AttachedJoystick> devices;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const char* path = SDL_JoystickPathForIndex(i);
        devices.push_back({modelOf(i), QString::fromUtf8(path ? path : ""),
                           int(SDL_JoystickGetDeviceInstanceID(i))});
    }
    return devices;
}

// The device index of each pad number (-1 for none), after taking in the pads that came and went.
// Call under SdlJoystickLock.
std::array<int, kPadCount> padDeviceIndices()
{
    static std::mutex mutex;
    static PadNumbers numbers;
    QVector<int> instances;
    QVector<int> deviceIndices;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) {
            instances.push_back(int(SDL_JoystickGetDeviceInstanceID(i)));
            deviceIndices.push_back(i);
        }
    }
    std::array<int, kPadCount> result;
    std::lock_guard<std::mutex> lock(mutex);
    numbers.update(instances);
    for (int n = 0; n < kPadCount; ++n)
        result[std::size_t(n)] = numbers.instanceOf(n) < 0
                                     ? -1
                                     : deviceIndices[instances.indexOf(numbers.instanceOf(n))];
    return result;
}

// -32768..32767 onto 0..65535 with the rest position at 32767 and both ends reached.
std::int32_t axisFromSdl(Sint16 value)
{
    if (value <= 0)
        return 32767 + value * 32767 / 32768;
    return 32767 + value * 32768 / 32767;
}

std::uint32_t povFromHat(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return JoystickData::PovCentred;
    }
}

// The reading side both back-ends share: a device that was asked to open stays wanted. A device
// that is missing at open or goes away later is looked for again on every read and taken back
// when it (re)appears, without the caller opening it again.
class ReacquiringJoystick : public IJoystickImpl
{
public:
    bool open(bool exclusive, bool /*foreground: SDL reads in the background*/) override
    {
        close();
        m_lost = false;
        if (!sdlReady() || !canOpen())
            return false;
        logDebug("Connecting to: %s", qPrintable(describe()));
        SDL_JoystickUpdate();
        if (!attach()) {
            logErrorCode(JoystickOpenFailed);
            m_wanted = !exclusive; // taken when it is plugged in
            return false;
        }
        if (exclusive) { // no exclusive access on this platform
            logErrorCode(JoystickModeFailed);
            close();
            return false;
        }
        m_wanted = true;
        return true;
    }

    bool close() override
    {
        m_wanted = false;
        detach();
        return true;
    }

    bool read(JoystickData& data) override
    {
        if (!m_wanted)
            return false;
        SDL_JoystickUpdate();
        if (isOpen() && !isAttached()) {
            if (!m_lost)
                logErrorCode(JoystickLost);
            m_lost = true;
            SdlJoystickLock lock;
            m_presentWhenLost.clear();
            for (const AttachedJoystick& device : attachedJoysticks())
                m_presentWhenLost.push_back(device.instanceId);
            detach();
        }
        if (!isOpen()) {
            if (!attach())
                return false;
            if (m_lost)
                logWarning("Joystick: %s is back", qPrintable(describe()));
            m_lost = false;
        }
        fill(data);
        return true;
    }

protected:
    virtual bool canOpen() const = 0;
    virtual QString describe() const = 0;
    // Opens the device the identifier names (or, once lost, the one that came back); false when
    // it is not attached or does not open.
    virtual bool attach() = 0;
    virtual void detach() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isAttached() = 0;
    virtual void fill(JoystickData& data) = 0;

    bool m_lost = false;            // the open device went away and has not come back yet
    QVector<int> m_presentWhenLost; // the instance ids attached at that moment

private:
    bool m_wanted = false;
};

class GuidJoystick : public ReacquiringJoystick
{
public:
    explicit GuidJoystick(const QString& identifier)
        : m_text(identifier), m_valid(parseJoystickIdentifier(identifier, m_identifier))
    {
    }
    ~GuidJoystick() override { close(); }

    int buttonCount() override
    {
        if (m_joystick) {
            const int count = SDL_JoystickNumButtons(m_joystick);
            if (count >= 0)
                m_buttonCount = count;
        }
        return m_buttonCount;
    }

protected:
    bool canOpen() const override { return m_valid; }
    QString describe() const override { return m_text; }

    bool attach() override
    {
        {
            SdlJoystickLock lock;
            const QVector<AttachedJoystick> devices = attachedJoysticks();
            const int index = m_lost
                                  ? findReturningJoystick(devices, m_identifier, m_presentWhenLost)
                                  : findJoystick(devices, m_identifier);
            m_joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        }
        if (!m_joystick)
            return false;
        // The layout of an open device does not change: asked once, not on every read.
        m_axes = SDL_JoystickNumAxes(m_joystick);
        m_buttons = SDL_JoystickNumButtons(m_joystick);
        m_hats = SDL_JoystickNumHats(m_joystick);
        if (m_axes < 0 || m_buttons < 0) {
            logErrorCode(JoystickLayoutFailed);
            detach();
            return false;
        }
        return true;
    }

    void detach() override
    {
        if (m_joystick)
            SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
    }

    bool isOpen() const override { return m_joystick != nullptr; }
    bool isAttached() override { return SDL_JoystickGetAttached(m_joystick); }

    void fill(JoystickData& data) override
    {
        for (int k = 0; k < JoystickData::AxisCount; ++k)
            data.axes[k] = k < m_axes ? axisFromSdl(SDL_JoystickGetAxis(m_joystick, k)) : 32767;
        for (int i = 0; i < JoystickData::ButtonCount; ++i)
            data.buttons[i] = i < m_buttons && SDL_JoystickGetButton(m_joystick, i) != 0;
        data.pov =
            m_hats > 0 ? povFromHat(SDL_JoystickGetHat(m_joystick, 0)) : JoystickData::PovCentred;
    }

private:
    QString m_text;
    JoystickIdentifier m_identifier;
    bool m_valid;
    SDL_Joystick* m_joystick = nullptr;
    int m_axes = 0;
    int m_buttons = 0;
    int m_hats = 0;
    int m_buttonCount = JoystickData::ButtonCount;
};

class PadJoystick : public ReacquiringJoystick
{
public:
    explicit PadJoystick(int number) : m_number(number) {}
    ~PadJoystick() override { close(); }

    int buttonCount() override { return 16; }

    // 0..32767 from SDL onto the pad's 0..255, then scaled by 127 (0..32385).
    static std::int32_t triggerValue(Sint16 value)
    {
        const int byte = value <= 0 ? 0 : value * 255 / 32767;
        return byte * 127;
    }

protected:
    bool canOpen() const override { return m_number >= 0 && m_number < kPadCount; }
    QString describe() const override { return QStringLiteral("XI:%1").arg(m_number); }

    // A pad is known by its number alone: whatever pad holds the number is read.
    bool attach() override
    {
        SdlJoystickLock lock;
        const int index = padDeviceIndices()[std::size_t(m_number)];
        m_pad = index < 0 ? nullptr : SDL_GameControllerOpen(index);
        return m_pad != nullptr;
    }

    void detach() override
    {
        if (m_pad)
            SDL_GameControllerClose(m_pad);
        m_pad = nullptr;
    }

    bool isOpen() const override { return m_pad != nullptr; }
    bool isAttached() override { return SDL_GameControllerGetAttached(m_pad); }

    void fill(JoystickData& data) override
    {
        data = JoystickData{};
        const auto axis = [this](SDL_GameControllerAxis a) {
            return SDL_GameControllerGetAxis(m_pad, a);
        };
        // The pad layout counts stick Y upwards; SDL counts it downwards.
        data.axes[0] = axis(SDL_CONTROLLER_AXIS_LEFTX);
        data.axes[1] = ~axis(SDL_CONTROLLER_AXIS_LEFTY);
        data.axes[2] = triggerValue(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        data.axes[3] = axis(SDL_CONTROLLER_AXIS_RIGHTX);
        data.axes[4] = ~axis(SDL_CONTROLLER_AXIS_RIGHTY);
        data.axes[5] = triggerValue(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        static const SDL_GameControllerButton bits[16] = {SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                          SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                          SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                          SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                                          SDL_CONTROLLER_BUTTON_START,
                                                          SDL_CONTROLLER_BUTTON_BACK,
                                                          SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                          SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                          SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                          SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                          SDL_CONTROLLER_BUTTON_INVALID,
                                                          SDL_CONTROLLER_BUTTON_INVALID,
                                                          SDL_CONTROLLER_BUTTON_A,
                                                          SDL_CONTROLLER_BUTTON_B,
                                                          SDL_CONTROLLER_BUTTON_X,
                                                          SDL_CONTROLLER_BUTTON_Y};
        for (int i = 0; i < 16; ++i)
            data.buttons[i] = bits[i] != SDL_CONTROLLER_BUTTON_INVALID &&
                              SDL_GameControllerGetButton(m_pad, bits[i]) != 0;
        data.pov = 0;
    }

private:
    int m_number;
    SDL_GameController* m_pad = nullptr;
};

} // namespace

std::unique_ptr<IJoystickImpl> createPadJoystick(int padIndex)
{
    return std::make_unique<PadJoystick>(padIndex);
}

std::unique_ptr<IJoystickImpl> createGuidJoystick(const QString& identifier)
{
    return std::make_unique<GuidJoystick>(identifier);
}

QVector<JoystickDeviceInfo> listGuidJoysticks()
{
    QVector<JoystickDeviceInfo> list;
    if (!sdlReady())
        return list;
    SDL_JoystickUpdate();
    SdlJoystickLock lock;
    const QVector<AttachedJoystick> devices = attachedJoysticks();
    for (int i = 0; i < devices.size(); ++i) {
        if (SDL_IsGameController(i))
            continue;
        const char* name = SDL_JoystickNameForIndex(i);
        QString trimmed = QString::fromUtf8(name ? name : "").trimmed();
        if (trimmed.isEmpty() || isSkippedDeviceName(trimmed))
            continue;
        int count = 0;
        const int order = joystickOrderInModel(devices, i, &count);
        if (order > 0) // two of a kind: "Name", "Name #2", ...
            trimmed += QStringLiteral(" #%1").arg(order + 1);
        list.push_back({joystickIdentifierFor(devices, i), trimmed});
    }
    return list;
}

QVector<JoystickDeviceInfo> listPads()
{
    QVector<JoystickDeviceInfo> list;
    if (!sdlReady())
        return list;
    SDL_JoystickUpdate();
    SdlJoystickLock lock;
    const std::array<int, kPadCount> pads = padDeviceIndices();
    for (int n = 0; n < kPadCount; ++n) {
        if (pads[std::size_t(n)] >= 0)
            list.push_back(
                {QStringLiteral("XI:%1").arg(n),
                 QCoreApplication::translate("Joystick", "XInput Controller #%1").arg(n + 1)});
    }
    return list;
}

} // namespace Ostra
