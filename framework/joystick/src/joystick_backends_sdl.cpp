// Joystick back-ends over SDL's joystick and game-controller APIs. Ordinary joysticks are opened
// by their SDL GUID and report axes in 0..65535; pads from SDL's controller database appear as
// "XI:n" and report the Xbox pad layout.
#include "joystick_backends.h"

#include "ostra/log.h"

#include <SDL.h>

#include <QCoreApplication>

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

QString guidText(const SDL_JoystickGUID& guid)
{
    const QByteArray bytes(reinterpret_cast<const char*>(guid.data), int(sizeof guid.data));
    return QUuid::fromRfc4122(bytes).toString().toUpper();
}

// Device indices of the pads, in enumeration order.
QVector<int> padDeviceIndices()
{
    QVector<int> indices;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && indices.size() < kPadCount; ++i) {
        if (SDL_IsGameController(i))
            indices.push_back(i);
    }
    return indices;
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

class GuidJoystick : public IJoystickImpl
{
public:
    explicit GuidJoystick(const QUuid& guid) : m_guid(guid) {}
    ~GuidJoystick() override { close(); }

    bool open(bool exclusive, bool /*foreground: SDL reads in the background*/) override
    {
        close();
        if (!sdlReady())
            return false;
        logDebug("Connecting to: %s", qPrintable(m_guid.toString().toUpper()));
        SDL_JoystickUpdate();
        const int index = deviceIndex();
        m_joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        if (!m_joystick) {
            logErrorCode(JoystickOpenFailed);
            return false;
        }
        // The layout of an open device does not change: asked once, not on every read.
        m_axes = SDL_JoystickNumAxes(m_joystick);
        m_buttons = SDL_JoystickNumButtons(m_joystick);
        m_hats = SDL_JoystickNumHats(m_joystick);
        if (m_axes < 0 || m_buttons < 0) {
            logErrorCode(JoystickLayoutFailed);
            close();
            return false;
        }
        if (exclusive) { // no exclusive access on this platform
            logErrorCode(JoystickModeFailed);
            close();
            return false;
        }
        m_lostLogged = false;
        return true;
    }

    bool close() override
    {
        if (m_joystick)
            SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        return true;
    }

    bool read(JoystickData& data) override
    {
        if (!m_joystick)
            return false;
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(m_joystick)) {
            if (!m_lostLogged)
                logErrorCode(JoystickLost);
            m_lostLogged = true;
            return false;
        }
        for (int k = 0; k < JoystickData::AxisCount; ++k)
            data.axes[k] = k < m_axes ? axisFromSdl(SDL_JoystickGetAxis(m_joystick, k)) : 32767;
        for (int i = 0; i < JoystickData::ButtonCount; ++i)
            data.buttons[i] = i < m_buttons && SDL_JoystickGetButton(m_joystick, i) != 0;
        data.pov =
            m_hats > 0 ? povFromHat(SDL_JoystickGetHat(m_joystick, 0)) : JoystickData::PovCentred;
        return true;
    }

    int buttonCount() override
    {
        if (m_joystick) {
            const int count = SDL_JoystickNumButtons(m_joystick);
            if (count >= 0)
                m_buttonCount = count;
        }
        return m_buttonCount;
    }

private:
    int deviceIndex() const
    {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (QUuid(guidText(SDL_JoystickGetDeviceGUID(i))) == m_guid)
                return i;
        }
        return -1;
    }

    QUuid m_guid;
    SDL_Joystick* m_joystick = nullptr;
    int m_axes = 0;
    int m_buttons = 0;
    int m_hats = 0;
    int m_buttonCount = JoystickData::ButtonCount;
    bool m_lostLogged = false;
};

class PadJoystick : public IJoystickImpl
{
public:
    explicit PadJoystick(int index) : m_index(index) {}
    ~PadJoystick() override { close(); }

    bool open(bool, bool) override
    {
        close();
        if (m_index < 0 || m_index >= kPadCount || !sdlReady())
            return false;
        SDL_JoystickUpdate();
        const QVector<int> pads = padDeviceIndices();
        if (m_index >= pads.size())
            return false;
        m_pad = SDL_GameControllerOpen(pads[m_index]);
        if (!m_pad)
            logErrorCode(JoystickOpenFailed);
        return m_pad != nullptr;
    }

    bool close() override
    {
        if (m_pad)
            SDL_GameControllerClose(m_pad);
        m_pad = nullptr;
        return true;
    }

    bool read(JoystickData& data) override
    {
        if (!m_pad)
            return false;
        SDL_GameControllerUpdate();
        if (!SDL_GameControllerGetAttached(m_pad))
            return false;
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
        return true;
    }

    int buttonCount() override { return 16; }

    // 0..32767 from SDL onto the pad's 0..255, then scaled by 127 (0..32385).
    static std::int32_t triggerValue(Sint16 value)
    {
        const int byte = value <= 0 ? 0 : value * 255 / 32767;
        return byte * 127;
    }

private:
    int m_index;
    SDL_GameController* m_pad = nullptr;
};

} // namespace

std::unique_ptr<IJoystickImpl> createPadJoystick(int padIndex)
{
    return std::make_unique<PadJoystick>(padIndex);
}

std::unique_ptr<IJoystickImpl> createGuidJoystick(const QUuid& guid)
{
    return std::make_unique<GuidJoystick>(guid);
}

QVector<JoystickDeviceInfo> listGuidJoysticks()
{
    QVector<JoystickDeviceInfo> list;
    if (!sdlReady())
        return list;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i))
            continue;
        const char* name = SDL_JoystickNameForIndex(i);
        const QString trimmed = QString::fromUtf8(name ? name : "").trimmed();
        if (trimmed.isEmpty() || isSkippedDeviceName(trimmed))
            continue;
        list.push_back({guidText(SDL_JoystickGetDeviceGUID(i)), trimmed});
    }
    return list;
}

QVector<JoystickDeviceInfo> listPads()
{
    QVector<JoystickDeviceInfo> list;
    if (!sdlReady())
        return list;
    SDL_JoystickUpdate();
    const int pads = padDeviceIndices().size();
    for (int i = 0; i < pads; ++i)
        list.push_back(
            {QStringLiteral("XI:%1").arg(i),
             QCoreApplication::translate("Joystick", "XInput Controller #%1").arg(i + 1)});
    return list;
}

} // namespace Ostra
