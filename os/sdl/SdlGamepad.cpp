/*
 * Reads game controllers and joysticks through SDL, and can attach virtual devices whose input is
 * set by code. Devices are named by SDL's instance id, which stays with a device while its index
 * shifts as others come and go; the handles are opened on first use and kept in maps under that
 * id. Update must run once a frame, because it refreshes the values that the read methods return
 * and drops the handles of unplugged devices. If SDL's joystick support cannot start, a source
 * that reports no devices takes its place.
 */
#include "os/Gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace {

// Motor strengths each virtual device last received (the rumble callback's user data is the
// record, which lives as long as the source).
struct TVirtualRecord
{
    int deviceIndexHint = -1;
    uint16_t left = 0, right = 0;
    SDL_Joystick* joystick = nullptr;  // opened to feed its values
};

// SDL calls this when a virtual device is told to rumble; low drives the left motor and high the
// right. Returning 0 reports success, which Rumble then passes on as true.
int SdlPad_Rumble(void* user, Uint16 low, Uint16 high)
{
    auto* r = static_cast<TVirtualRecord*>(user);
    r->left = low;
    r->right = high;
    return 0;
}

class SdlPadSource : public IPadSource
{
public:
    // Must succeed before the other methods are used. The hints are set before the subsystems
    // start, so they already hold when the devices are first set up.
    bool Open()
    {
        // Pads keep reporting while the window is in the background; the engine decides
        // whether to read them then.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Update reads the devices once a frame; the window's event pump does not read them
        // again (each reading polls the device notices).
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        m_open = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) == 0;
        return m_open;
    }
    // Handles are closed before the subsystems quit, since they belong to SDL. The virtual records
    // are freed later still, with the map, so the pointer SDL holds to each stays valid
    // throughout.
    ~SdlPadSource() override
    {
        for (auto& [id, c] : m_controllers) SDL_GameControllerClose(c);
        for (auto& [id, j] : m_joysticks) SDL_JoystickClose(j);
        for (auto& [id, r] : m_virtual) {
            if (r->joystick) SDL_JoystickClose(r->joystick);
        }
        if (m_open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    }

    void Update() override
    {
        // One reading serves both: the controller interface reads through the joystick one.
        SDL_JoystickUpdate();
        // Handles of devices that have gone are closed.
        for (auto it = m_controllers.begin(); it != m_controllers.end();) {
            // The handle must be closed before its entry is erased, as the map holds the only
            // copy. erase returns the next entry, which is why the iterator advances only in the
            // other branch.
            if (!SDL_GameControllerGetAttached(it->second)) {
                SDL_GameControllerClose(it->second);
                it = m_controllers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_joysticks.begin(); it != m_joysticks.end();) {
            if (!SDL_JoystickGetAttached(it->second)) {
                SDL_JoystickClose(it->second);
                it = m_joysticks.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::vector<TPadDevice> Devices() override
    {
        std::vector<TPadDevice> out;
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            TPadDevice d;
            d.id = SDL_JoystickGetDeviceInstanceID(i);
            // A negative id means the index no longer names a device, for instance because it went
            // away during the loop.
            if (d.id < 0) continue;
            d.vendor = SDL_JoystickGetDeviceVendor(i);
            d.product = SDL_JoystickGetDeviceProduct(i);
            if (SDL_IsGameController(i)) {
                const SDL_GameControllerType t = SDL_GameControllerTypeForIndex(i);
                d.controllerClass = t == SDL_CONTROLLER_TYPE_XBOX360 || t == SDL_CONTROLLER_TYPE_XBOXONE;
            }
            const char* name = SDL_JoystickNameForIndex(i);
            d.name = name ? name : "";
            out.push_back(std::move(d));
        }
        return out;
    }

    // Fills the state with 16 button bits, triggers of 0..255 and signed sticks. Returns false,
    // leaving out untouched, when the id is unknown or SDL has no controller mapping for the
    // device.
    bool ReadController(int32_t id, TPadControllerState& out) override
    {
        SDL_GameController* c = Controller(id);
        if (!c) return false;
        // The position in this table is the bit number in out.buttons, so the order must not
        // change. A stands at position 12 and sets 1 << 12 = 0x1000; positions 10 and 11 have no
        // button and stay clear.
        static const SDL_GameControllerButton kBits[16] = {SDL_CONTROLLER_BUTTON_DPAD_UP,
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
        out = TPadControllerState();
        for (int bit = 0; bit < 16; ++bit)
            if (kBits[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kBits[bit]))
                out.buttons = uint16_t(out.buttons | (1u << bit));
        // Triggers come as 0..32767.
        auto trigger = [&](SDL_GameControllerAxis a) {
            // Integer division rounds down: a half-pulled trigger of 16384 gives 16384 * 255 /
            // 32767 = 127, and only the full 32767 gives 255.
            const int v = std::clamp(int(SDL_GameControllerGetAxis(c, a)), 0, 32767);
            return uint8_t(v * 255 / 32767);
        };
        out.leftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        out.rightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        // The vertical sticks are positive downwards here and upwards in our layout.
        auto up = [](Sint16 v) { return int16_t(std::clamp(-int(v), -32768, 32767)); };
        out.lx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        out.ly = up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        out.rx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        out.ry = up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    // Copies the raw axes, buttons and hats without any controller mapping, sizing each list to
    // what the device has.
    bool ReadJoystick(int32_t id, TPadJoystickState& out) override
    {
        SDL_Joystick* j = Joystick(id);
        if (!j) return false;
        // SDL reports a failed count as a negative number, which would become a huge size in
        // assign.
        const int axes = std::max(0, SDL_JoystickNumAxes(j));
        const int buttons = std::max(0, SDL_JoystickNumButtons(j));
        const int hats = std::max(0, SDL_JoystickNumHats(j));
        out.axes.assign(size_t(axes), 0);
        out.buttons.assign(size_t(buttons), 0);
        out.hats.assign(size_t(hats), 0);
        for (int i = 0; i < axes; ++i) out.axes[size_t(i)] = SDL_JoystickGetAxis(j, i);
        for (int i = 0; i < buttons; ++i) out.buttons[size_t(i)] = SDL_JoystickGetButton(j, i) ? 1 : 0;
        // The low four bits are the directions up, right, down and left; a diagonal sets two of
        // them, so up with right is 1 + 2 = 3.
        for (int i = 0; i < hats; ++i) out.hats[size_t(i)] = uint8_t(SDL_JoystickGetHat(j, i) & 0x0F);
        return true;
    }

    // Each request lasts 250 milliseconds, so a longer rumble has to be asked for again before it
    // runs out, and one that is forgotten stops by itself. A device without a controller mapping
    // is driven through its joystick handle.
    bool Rumble(int32_t id, uint16_t left, uint16_t right) override
    {
        SDL_GameController* c = Controller(id);
        if (c) return SDL_GameControllerRumble(c, left, right, 250) == 0;
        SDL_Joystick* j = Joystick(id);
        return j && SDL_JoystickRumble(j, left, right, 250) == 0;
    }

    // Creates a virtual device and returns its instance id, or -1 on failure. It then appears in
    // Devices and can be read like a real one.
    int32_t AttachVirtual(const TPadVirtualDesc& desc) override
    {
        auto record = std::make_unique<TVirtualRecord>();
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = Uint16(desc.controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN);
        // A virtual controller gets SDL's full set of axes and buttons and no hats; the counts in
        // desc apply only to a plain joystick.
        d.naxes = Uint16(desc.controller ? SDL_CONTROLLER_AXIS_MAX : desc.axes);
        d.nbuttons = Uint16(desc.controller ? SDL_CONTROLLER_BUTTON_MAX : desc.buttons);
        d.nhats = Uint16(desc.controller ? 0 : desc.hats);
        d.vendor_id = desc.vendor;
        d.product_id = desc.product;
        d.name = desc.name.c_str();
        // SDL keeps this raw pointer for the rumble callback. The record lives on the heap, so its
        // address stays the same when ownership moves into m_virtual.
        d.userdata = record.get();
        d.Rumble = SdlPad_Rumble;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        if (index < 0) return -1;
        const int32_t id = SDL_JoystickGetDeviceInstanceID(index);
        record->joystick = SDL_JoystickOpen(index);
        // On failure the device is closed and detached before the return destroys the record that
        // SDL points to.
        if (id < 0 || !record->joystick) {
            if (record->joystick) SDL_JoystickClose(record->joystick);
            SDL_JoystickDetachVirtual(index);
            return -1;
        }
        m_virtual[id] = std::move(record);
        return id;
    }
    // A value set here, as with buttons and hats, shows up in the read methods after the next
    // Update. Unknown or detached ids are ignored.
    void SetVirtualAxis(int32_t id, int axis, int16_t value) override
    {
        if (SDL_Joystick* j = VirtualHandle(id)) SDL_JoystickSetVirtualAxis(j, axis, value);
    }
    void SetVirtualButton(int32_t id, int button, bool down) override
    {
        if (SDL_Joystick* j = VirtualHandle(id)) SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0);
    }
    void SetVirtualHat(int32_t id, int hat, uint8_t value) override
    {
        if (SDL_Joystick* j = VirtualHandle(id)) SDL_JoystickSetVirtualHat(j, hat, value);
    }
    void DetachVirtual(int32_t id) override
    {
        auto it = m_virtual.find(id);
        if (it == m_virtual.end()) return;
        const int n = SDL_NumJoysticks();
        // SDL detaches by index, so the current index of this id has to be looked up first. Any
        // handle to it in the other two maps is closed by the next Update, which finds it no
        // longer attached.
        for (int i = 0; i < n; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        SDL_JoystickClose(it->second->joystick);
        // The record stays: a rumble may still be read back.
        it->second->joystick = nullptr;
    }
    // Gives the strengths last received, also after the device was detached, and zeros for an id
    // that was never attached.
    void LastVirtualRumble(int32_t id, uint16_t& left, uint16_t& right) const override
    {
        auto it = m_virtual.find(id);
        left = it == m_virtual.end() ? 0 : it->second->left;
        right = it == m_virtual.end() ? 0 : it->second->right;
    }

private:
    int IndexOf(int32_t id) const
    {
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
        return -1;
    }
    // Returns the cached handle or opens one. A failed open is not stored, so the next call tries
    // again.
    SDL_GameController* Controller(int32_t id)
    {
        auto it = m_controllers.find(id);
        if (it != m_controllers.end()) return it->second;
        const int index = IndexOf(id);
        if (index < 0 || !SDL_IsGameController(index)) return nullptr;
        SDL_GameController* c = SDL_GameControllerOpen(index);
        if (c) m_controllers[id] = c;
        return c;
    }
    // Works like Controller but needs no mapping. One device may have a handle in both maps; SDL
    // counts the opens, so each map closes its own.
    SDL_Joystick* Joystick(int32_t id)
    {
        auto it = m_joysticks.find(id);
        if (it != m_joysticks.end()) return it->second;
        const int index = IndexOf(id);
        if (index < 0) return nullptr;
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (j) m_joysticks[id] = j;
        return j;
    }
    SDL_Joystick* VirtualHandle(int32_t id)
    {
        auto it = m_virtual.find(id);
        return it == m_virtual.end() ? nullptr : it->second->joystick;
    }

    // True only after a successful start, so the destructor does not quit subsystems that were
    // never started.
    bool m_open = false;
    // Keyed by instance id. The source owns these handles, as it does those in m_joysticks.
    std::map<int32_t, SDL_GameController*> m_controllers;
    std::map<int32_t, SDL_Joystick*> m_joysticks;
    std::map<int32_t, std::unique_ptr<TVirtualRecord>> m_virtual;
};

// Stands in when SDL's joystick support cannot start: the list is empty and every read or rumble
// fails.
class NullPadSource : public IPadSource
{
public:
    bool Available() const override { return false; }
    void Update() override {}
    std::vector<TPadDevice> Devices() override { return {}; }
    bool ReadController(int32_t, TPadControllerState&) override { return false; }
    bool ReadJoystick(int32_t, TPadJoystickState&) override { return false; }
    bool Rumble(int32_t, uint16_t, uint16_t) override { return false; }
};

}  // namespace

// The result is never null, so a caller can use it without checking whether pads are supported.
std::unique_ptr<IPadSource> Pad_OpenSource()
{
    auto sdl = std::make_unique<SdlPadSource>();
    if (sdl->Open()) return sdl;
    return std::make_unique<NullPadSource>();
}
