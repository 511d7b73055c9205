#pragma once
// SDL virtual devices that tests drive by script: an ordinary joystick or a pad from SDL's
// controller database, attached for the object's life.
#include <SDL.h>

#include <string>

namespace TestSupport {

class VirtualJoystick
{
public:
    enum class Kind
    {
        Joystick,
        Pad
    };

    // A joystick's product id is fresh for each device unless one is given: two devices with the
    // same name and product id are two of a kind (one SDL GUID).
    explicit VirtualJoystick(Kind kind, const std::string& name = "Test Stick", int axes = 8,
                             int buttons = 32, int productId = -1)
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.name = name.c_str();
        if (kind == Kind::Pad) {
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
            desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        } else {
            desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
            desc.naxes = Uint16(axes);
            desc.nbuttons = Uint16(buttons);
            desc.nhats = 1;
            desc.vendor_id = 0x1234;
            desc.product_id = Uint16(productId >= 0 ? productId : 0x5600 + (s_serial++ & 0xff));
        }
        m_deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        m_joystick = m_deviceIndex >= 0 ? SDL_JoystickOpen(m_deviceIndex) : nullptr;
    }
    ~VirtualJoystick() { detach(); }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    bool ok() const { return m_joystick != nullptr; }
    void setAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }
    void setButton(int button, bool down)
    {
        SDL_JoystickSetVirtualButton(m_joystick, button, down);
    }
    void setHat(Uint8 value) { SDL_JoystickSetVirtualHat(m_joystick, 0, value); }
    void detach()
    {
        if (!m_joystick)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
        SDL_JoystickUpdate();
    }
    std::string guidText() const
    {
        char text[40];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(m_joystick), text, sizeof text);
        return text;
    }

private:
    static inline int s_serial = 0;
    int m_deviceIndex = -1;
    SDL_Joystick* m_joystick = nullptr;
};

} // namespace TestSupport
