/*
 * Assigns connected devices to numbered gamepad slots and copies their state into the pads there.
 * Slots 0 to 3 take controller-class devices in a fixed layout, while the eight pool pads behind
 * slots 4 to 11 take the remaining devices, rearranged by a mapping where there is one.
 * Gamepad_CreatePads must run first; after that IO_PollGamepads refreshes the source, rescans when
 * the device list has changed and then reads values. The legacy joystick functions bypass the
 * slots and read the first two devices directly. Everything shares Gamepad_state, which
 * Gamepad_Shutdown resets so that pads can be created again.
 */
#include "Files/IO/Gamepad_Slots.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/IO_Events.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "os/Gamepad.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kGamepad_ConsoleSlots = 4, kGamepad_PoolPads = 8;

// A controller behind slots 4 to 11.
struct TPadRecord
{
    TPadDevice device;
    Gamepad* pad = nullptr;  // none when every pool pad was taken
    bool lostReported = false;
};

// A consoleDevice entry of -1 marks a free slot. The pad pointers in pool are the owning ones;
// freePads and records merely borrow them.
struct TGamepadState
{
    std::unique_ptr<IPadSource> source;
    bool supported = false;
    bool warned = false;
    bool created = false;
    int32_t consoleDevice[kGamepad_ConsoleSlots] = {-1, -1, -1, -1};
    Gamepad* consolePads[kGamepad_ConsoleSlots] = {};
    Gamepad* pool[kGamepad_PoolPads] = {};
    std::vector<Gamepad*> freePads;  // top is the back
    std::vector<TPadRecord> records;
    std::vector<int32_t> lastIds;  // the device list of the last scan
    // Legacy joysticks: presence bits (1, 2) and the probe-due bit.
    uint32_t joystickPresence = 0x10000;
    bool joystickTested = false, joystickWanted = false;
};
TGamepadState Gamepad_state;

bool Gamepad_ConsoleEnabled()
{
    return (g_loader.header.usedFeatures & 4) != 0;
}

// Keeps the order of the list, so a mere reordering of devices also counts as a change when the
// poll compares it with lastIds.
std::vector<int32_t> Gamepad_Ids(const std::vector<TPadDevice>& devices)
{
    std::vector<int32_t> ids;
    for (const TPadDevice& d : devices) ids.push_back(d.id);
    return ids;
}

// The product id the database is keyed on: vendor and product, little-endian, six zero
// bytes, "PIDVID".
void Gamepad_ProductGuid(const TPadDevice& d, uint8_t out[16])
{
    static const uint8_t kTail[12] = {0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    out[0] = uint8_t(d.vendor & 0xFF);
    out[1] = uint8_t(d.vendor >> 8);
    out[2] = uint8_t(d.product & 0xFF);
    out[3] = uint8_t(d.product >> 8);
    std::copy(kTail, kTail + 12, out + 4);
}

// Tells which devices are already taken by slots 0 to 3, so the joystick scan does not show the
// same device twice.
bool Gamepad_HeldByConsoleSlot(int32_t id)
{
    for (int32_t held : Gamepad_state.consoleDevice)
        if (held == id) return true;
    return false;
}

// Frees slots whose device is gone, then gives unclaimed controllers the lowest free slot.
// Controllers that are still present keep their slot number. With four slots taken, a further
// controller stays unclaimed here and is left to the joystick scan.
void Gamepad_ScanConsoleSlots(const std::vector<TPadDevice>& devices)
{
    TGamepadState& s = Gamepad_state;
    for (int i = 0; i < kGamepad_ConsoleSlots; ++i) {
        if (s.consoleDevice[i] < 0) continue;
        const bool present = std::any_of(devices.begin(), devices.end(),
                                         [&](const TPadDevice& d) { return d.id == s.consoleDevice[i]; });
        if (present) continue;
        s.consoleDevice[i] = -1;
        s.consolePads[i]->SetDescription("");
        s.consolePads[i]->SetConnected(false);
    }
    if (!Gamepad_ConsoleEnabled()) return;
    for (const TPadDevice& d : devices) {
        if (!d.controllerClass || Gamepad_HeldByConsoleSlot(d.id)) continue;
        for (int i = 0; i < kGamepad_ConsoleSlots; ++i)
            if (s.consoleDevice[i] < 0) {
                s.consoleDevice[i] = d.id;
                s.consolePads[i]->SetConnected(true);
                s.consolePads[i]->SetDescription("XInput STANDARD GAMEPAD");
                break;
            }
    }
}

void Gamepad_AssignRecord(TPadRecord& r)
{
    TGamepadState& s = Gamepad_state;
    // The record is kept without a pad, and the poll skips it.
    if (s.freePads.empty()) return;
    // The list works as a stack, so the pad given back last is handed out first.
    r.pad = s.freePads.back();
    s.freePads.pop_back();
    uint8_t guid[16];
    Gamepad_ProductGuid(r.device, guid);
    r.pad->SetGUID(guid);
    // The name in the mapping takes precedence over the name the device reports.
    r.pad->SetDescription(r.pad->Mapping() ? r.pad->Mapping()->name.c_str() : r.device.name.c_str());
}

// Drops records of vanished devices, then adds records for new ones. It must run after
// Gamepad_ScanConsoleSlots, whose claims decide which devices are left over.
void Gamepad_ScanJoystickSlots(const std::vector<TPadDevice>& devices)
{
    TGamepadState& s = Gamepad_state;
    if (g_runnerSettings.noDirectInput) return;
    // Vanished devices give their pads back first, so a device plugged in again gets its slot.
    for (auto it = s.records.begin(); it != s.records.end();) {
        // A device that a console slot has claimed since the last scan counts as gone here too,
        // which releases its pool pad.
        const bool present = std::any_of(devices.begin(), devices.end(), [&](const TPadDevice& d) {
            return d.id == it->device.id && !Gamepad_HeldByConsoleSlot(d.id);
        });
        if (present) {
            ++it;
            continue;
        }
        if (it->pad) {
            it->pad->SetConnected(false);
            it->pad->SetDescription("");
            s.freePads.push_back(it->pad);
        }
        it = s.records.erase(it);
    }
    for (const TPadDevice& d : devices) {
        if (Gamepad_HeldByConsoleSlot(d.id)) continue;
        if (std::any_of(s.records.begin(), s.records.end(),
                        [&](const TPadRecord& r) { return r.device.id == d.id; }))
            continue;
        TPadRecord r;
        r.device = d;
        Gamepad_AssignRecord(r);
        s.records.push_back(r);
    }
}

// The raw joystick layout: axes -1..1, buttons 0/1, hats as direction bits.
void Gamepad_ApplyRaw(Gamepad& pad, const TPadJoystickState& js)
{
    const size_t axes = std::min<size_t>(js.axes.size(), 40),
                 buttons = std::min<size_t>(js.buttons.size(), 128);
    std::vector<float> a(axes), b(buttons);
    std::vector<int32_t> h(js.hats.size());
    // Axes are read at -1000..1000 as the device reports them, then scaled to -1..1.
    for (size_t i = 0; i < axes; ++i) a[i] = float(int32_t(js.axes[i]) * 1000 / 32767) / 1000.0f;
    for (size_t i = 0; i < buttons; ++i) b[i] = js.buttons[i] ? 1.0f : 0.0f;
    for (size_t i = 0; i < h.size(); ++i) h[i] = js.hats[i] & 0x0F;
    const GamepadMapping* m = pad.Mapping();
    if (!m) {
        pad.ResizeWithHats(int(buttons), int(axes), int(h.size()));
        pad.UpdateWithHats(b.data(), a.data(), h.data());
        return;
    }
    std::vector<bool> usedB(buttons), usedA(axes);
    // Reads one mapped control, giving 0 when it is unset or its number is beyond what the device
    // has. An axis used as a button is moved from -1..1 to 0..1, so an idle trigger at -1 reads 0.
    // Inputs are marked as used only when their kind fits the target, so an axis that drives a
    // button also remains among the extra axes.
    auto raw = [&](const GamepadControl& c, bool asAxis) -> float {
        const int n = c.number;
        switch (c.kind) {
            case kGamepadControlAxis:
                if (n < 0 || size_t(n) >= axes) return 0;
                if (asAxis) {
                    usedA[size_t(n)] = true;
                    return a[size_t(n)];
                }
                return (a[size_t(n)] + 1) / 2;
            case kGamepadControlButton:
                if (n < 0 || size_t(n) >= buttons) return 0;
                if (!asAxis) usedB[size_t(n)] = true;
                return b[size_t(n)];
            case kGamepadControlHat:
                if (n < 0 || size_t(n) >= h.size()) return 0;
                return (h[size_t(n)] & c.hatMask) ? 1.0f : 0.0f;
            default:
                return 0;
        }
    };
    // Sized for the case where no raw input is used by the mapping, so the appending below cannot
    // run past the end.
    std::vector<float> ob(17 + buttons, 0.0f), oa(4 + axes, 0.0f);
    for (int i = 0; i < 16; ++i) ob[size_t(i)] = raw(m->controls[i], false);
    // Entry 20 is "back". It needs its own line because entries 16 to 19 are the stick axes.
    ob[16] = raw(m->controls[20], false);
    for (int i = 0; i < 4; ++i) oa[size_t(i)] = raw(m->controls[16 + i], true);
    // Unused inputs go behind the standard ones in raw order. If a mapping uses buttons 0 to 12 of
    // a 14-button device, button 13 becomes output button 17 and the count is 18.
    size_t nb = 17, na = 4;
    for (size_t i = 0; i < buttons; ++i)
        if (!usedB[i]) ob[nb++] = b[i];
    for (size_t i = 0; i < axes; ++i)
        if (!usedA[i]) oa[na++] = a[i];
    pad.Resize(int(nb), int(na));
    pad.Update(ob.data(), oa.data());
}

// Fills the 16 buttons and 4 axes that the console pads were created with. Bit i becomes button i,
// except that 10 and 11 are overwritten with the analogue triggers, where a reading of 128 gives
// 0.5.
void Gamepad_ApplyController(Gamepad& pad, const TPadControllerState& st)
{
    float b[16], a[4];
    for (int i = 0; i < 16; ++i) b[i] = (st.buttons >> i & 1) ? 1.0f : 0.0f;
    b[10] = float(st.leftTrigger) * (1.0f / 256);
    b[11] = float(st.rightTrigger) * (1.0f / 256);
    a[0] = float(st.lx) * (1.0f / 32768);
    a[1] = float(st.ly) * (1.0f / 32768);
    a[2] = float(st.rx) * (1.0f / 32768);
    a[3] = float(st.ry) * (1.0f / 32768);
    pad.Update(b, a);
}
}  // namespace

// Opens the source on first use and records whether it is available. After a shutdown the next
// call opens a new one.
IPadSource& Gamepad_Source()
{
    TGamepadState& s = Gamepad_state;
    if (!s.source) {
        s.source = Pad_OpenSource();
        s.supported = s.source->Available();
    }
    return *s.source;
}

bool Gamepad_IsSupported()
{
    Gamepad_Source();
    return Gamepad_state.supported;
}

void Gamepad_WarnMissing()
{
    if (Gamepad_IsSupported() || Gamepad_state.warned) return;
    Gamepad_state.warned = true;
    g_debugConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

// Makes 4 slots, or 12 when joystick input is allowed. The pool pads are created either way, but
// without joystick input they get no slot. Further calls do nothing until Gamepad_Shutdown.
void Gamepad_CreatePads()
{
    TGamepadState& s = Gamepad_state;
    if (s.created) return;
    // Has to be set before Gamepad_Rescan below, which skips the slots while it is false.
    s.created = true;
    const int extra = g_runnerSettings.noDirectInput ? 0 : kGamepad_PoolPads;
    Gamepad_SetCount(kGamepad_ConsoleSlots + extra);
    for (int i = 0; i < kGamepad_ConsoleSlots; ++i) {
        s.consolePads[i] = new Gamepad(16, 4);
        Gamepad_SetSlot(i, s.consolePads[i]);
    }
    for (int k = 0; k < kGamepad_PoolPads; ++k) s.pool[k] = new Gamepad(128, 40);
    s.freePads.clear();
    // Pushed in reverse so that pool[0], the pad behind slot 4, is on top and is handed out first.
    for (int k = kGamepad_PoolPads - 1; k >= 0; --k) s.freePads.push_back(s.pool[k]);
    for (int k = 0; k < extra; ++k) Gamepad_SetSlot(kGamepad_ConsoleSlots + k, s.pool[k]);
    Gamepad_Source().Update();
    Gamepad_Rescan();
}

// Saves the ids the poll compares against, then updates both groups of slots. The joystick probe
// comes before the created test because legacy joysticks work without pads.
void Gamepad_Rescan()
{
    TGamepadState& s = Gamepad_state;
    const std::vector<TPadDevice> devices = Gamepad_Source().Devices();
    s.lastIds = Gamepad_Ids(devices);
    Joystick_Probe();
    if (!s.created) return;
    Gamepad_ScanConsoleSlots(devices);
    Gamepad_ScanJoystickSlots(devices);
}

void IO_PollGamepads()
{
    TGamepadState& s = Gamepad_state;
    if (!s.created) return;
    IPadSource& src = Gamepad_Source();
    src.Update();
    // Must come before the reads below, so that records and slots refer to devices in the current
    // list.
    if (Gamepad_Ids(src.Devices()) != s.lastIds) Gamepad_Rescan();
    const bool focused = Window_GetFocusFlag();
    if (!g_runnerSettings.noDirectInput) {
        for (TPadRecord& r : s.records) {
            // In the background the device answers "access denied": values freeze.
            if (!r.pad || !focused) continue;
            TPadJoystickState js;
            if (!src.ReadJoystick(r.device.id, js)) {
                // The record and its pad stay assigned, so a later successful read marks the pad
                // connected again.
                r.pad->SetConnected(false);
                g_debugConsole->Output("Lost device -> %s - %08x\n", r.device.name.c_str(), 0x8007001Eu);
                continue;
            }
            Gamepad_ApplyRaw(*r.pad, js);
            r.pad->SetConnected(true);
        }
    }
    if (!Gamepad_ConsoleEnabled() || !focused) return;
    for (int i = 0; i < kGamepad_ConsoleSlots; ++i) {
        Gamepad* pad = s.consolePads[i];
        if (!pad || !pad->Connected()) continue;
        TPadControllerState st;
        if (!src.ReadController(s.consoleDevice[i], st)) {
            pad->SetDescription("");
            pad->SetConnected(false);
            // Unlike a pool pad, a console slot lets go of its device at once and stays empty
            // until a rescan fills it.
            s.consoleDevice[i] = -1;
            continue;
        }
        Gamepad_ApplyController(*pad, st);
        // Vibration levels from 0 to 1 become 0 to 65535, so 0.5 is sent as 32767.
        src.Rumble(s.consoleDevice[i], uint16_t(pad->VibrationLeft() * 65535),
                   uint16_t(pad->VibrationRight() * 65535));
    }
}

// Slots are cleared before the pads are deleted, so no slot is left pointing at a freed pad. The
// loop needs the old count and therefore runs before Gamepad_SetCount(0).
void Gamepad_Shutdown()
{
    TGamepadState& s = Gamepad_state;
    for (int i = 0; i < Gamepad_Count(); ++i) Gamepad_SetSlot(i, nullptr);
    Gamepad_SetCount(0);
    for (Gamepad*& p : s.consolePads) {
        delete p;
        p = nullptr;
    }
    for (Gamepad*& p : s.pool) {
        delete p;
        p = nullptr;
    }
    s.freePads.clear();
    s.records.clear();
    s.lastIds.clear();
    for (int32_t& d : s.consoleDevice) d = -1;
    s.created = false;
    s.source.reset();
    s.joystickPresence = 0x10000;
    s.joystickTested = s.joystickWanted = false;
}

// Numbers below 32768 are plain button indices and pass through. The constants 32769 to 32784
// depend on the slot: 32769 is button 12 on slots 0 to 3, where the order follows the controller's
// bits, and button 0 elsewhere. Other numbers give 0 on a console slot and stay unchanged on the
// rest.
int32_t Gamepad_MapButtonRef(int slot, int32_t c)
{
    if (c < 32768) return c;
    if (slot >= 0 && slot < kGamepad_ConsoleSlots) {
        static const int32_t kConsole[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
        return c >= 32769 && c <= 32784 ? kConsole[c - 32769] : 0;
    }
    return c >= 32769 && c <= 32784 ? c - 32769 : c;
}

// Does for the axis constants 32785 to 32788 what Gamepad_MapButtonRef does for buttons. On slots
// 0 to 3 the second and fourth also carry the bit 0x8000: 32786 gives 0x8001 there, but 1 on slot
// 4.
int32_t Gamepad_MapAxisRef(int slot, int32_t c)
{
    if (c < 32768) return c;
    if (slot >= 0 && slot < kGamepad_ConsoleSlots) {
        static const int32_t kConsole[4] = {0, 0x8000 + 1, 2, 0x8000 + 3};
        return c >= 32785 && c <= 32788 ? kConsole[c - 32785] : 0;
    }
    return c >= 32785 && c <= 32788 ? c - 32785 : c;
}

// ---- legacy joysticks ----

namespace {
// The id is a position in the current device list, 0 or 1, and not a slot number.
bool Joystick_Device(int id, TPadDevice& out)
{
    if (id < 0 || id > 1) return false;
    const std::vector<TPadDevice> devices = Gamepad_Source().Devices();
    if (size_t(id) >= devices.size()) return false;
    out = devices[size_t(id)];
    return true;
}

// Refreshes the source on each call, so two calls in a row may see different states.
bool Joystick_Read(int id, TPadJoystickState& js)
{
    TPadDevice d;
    if (!Joystick_Device(id, d)) return false;
    Gamepad_Source().Update();
    return Gamepad_Source().ReadJoystick(d.id, js);
}
}  // namespace

// Script numbers start at 1. Anything other than 2 means the first joystick.
int Joystick_Id(int scriptNumber)
{
    return scriptNumber == 2 ? 1 : 0;
}

bool Joystick_Exists(int id)
{
    TPadJoystickState js;
    return Joystick_Read(id, js);
}

// Shifts the reading up by 32768, so -32768 becomes 0. An axis the device lacks reads as the
// middle value 32767 and still counts as success.
bool Joystick_Position(int id, int axis, int32_t& out)
{
    TPadJoystickState js;
    if (!Joystick_Read(id, js)) return false;
    out = axis >= 0 && size_t(axis) < js.axes.size() ? int32_t(js.axes[size_t(axis)]) + 32768 : 32767;
    return true;
}

// Bit i stands for button i; buttons beyond the first 32 do not fit and are left out.
bool Joystick_Buttons(int id, uint32_t& bits)
{
    TPadJoystickState js;
    if (!Joystick_Read(id, js)) return false;
    bits = 0;
    for (size_t i = 0; i < js.buttons.size() && i < 32; ++i)
        if (js.buttons[i]) bits |= 1u << i;
    return true;
}

bool Joystick_Pov(int id, int32_t& out)
{
    TPadJoystickState js;
    if (!Joystick_Read(id, js)) return false;
    // Indexed by the hat's direction bits, in hundredths of a degree clockwise from up: 1 is 0, 2
    // is 9000, and both together (3) are 4500. 65535 stands for centred and for combinations that
    // are not a direction, such as up with down (5).
    static const int32_t kAngles[16] = {65535, 0,     9000,  4500,  18000, 65535, 13500, 65535,
                                        27000, 31500, 65535, 65535, 22500, 65535, 65535, 65535};
    out = js.hats.empty() ? 65535 : kAngles[js.hats[0] & 15];
    return true;
}

bool Joystick_Caps(int id, std::string& name, int& axes, int& buttons, bool& pov)
{
    TPadDevice d;
    TPadJoystickState js;
    if (!Joystick_Device(id, d) || !Joystick_Read(id, js)) return false;
    name = d.name;
    axes = int(js.axes.size());
    buttons = int(js.buttons.size());
    pov = !js.hats.empty();
    return true;
}

// Answers with the code of the numeric keypad key lying in that direction, 97 to 105. With x and y
// both 0 (up and left) it is 6 + 97 = 103, keypad 7. The centre is 3 + 98 = 101, which is also the
// answer when the joystick cannot be read.
int Joystick_Direction(int scriptNumber)
{
    const int id = Joystick_Id(scriptNumber);
    int32_t x = 0, y = 0;
    if (!Joystick_Position(id, 0, x) || !Joystick_Position(id, 1, y)) return 101;
    const int row = y <= 19999 ? 6 : y <= 44000 ? 3 : 0;
    const int col = x <= 19999 ? 97 : x <= 44000 ? 98 : 99;
    return row + col;
}

// Refreshes the two presence bits and leaves the probe-due bit alone. It does nothing until
// Joystick_EventPhase has found handlers.
void Joystick_Probe()
{
    TGamepadState& s = Gamepad_state;
    if (!s.joystickWanted) return;
    s.joystickPresence &= ~3u;
    if (Joystick_Exists(0)) s.joystickPresence |= 1;
    if (Joystick_Exists(1)) s.joystickPresence |= 2;
}

// Fires joystick events for as long as a direction or button is held, since no earlier state is
// kept. Handlers are counted on the first call only, and a game without them does no device reads
// here.
void Joystick_EventPhase()
{
    TGamepadState& s = Gamepad_state;
    if (g_runnerSettings.noDirectInput) return;
    if (!s.joystickTested) {
        s.joystickTested = true;
        size_t handlers = 0;
        for (int sub :
             {16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27, 28, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43})
            handlers += Object_EventList(EVENT_MOUSE, sub).size();
        s.joystickWanted = handlers > 0;
    }
    if (!s.joystickWanted) return;
    if (s.joystickPresence & 0x10000) {
        // Cleared before the probe, so the first probe runs once; later ones come from
        // Gamepad_Rescan.
        s.joystickPresence &= ~0x10000u;
        Joystick_Probe();
    }
    for (int id = 0; id < 2; ++id) {
        if (!(s.joystickPresence & (1u << id))) continue;
        int32_t x = 0, y = 0;
        uint32_t bits = 0;
        if (!Joystick_Position(id, 0, x) || !Joystick_Position(id, 1, y) || !Joystick_Buttons(id, bits))
            continue;
        // Directions use base to base + 3 and buttons 1 to 8 use base + 5 to base + 12. That is 16
        // to 19 and 21 to 28 for the first joystick, 31 to 34 and 36 to 43 for the second,
        // matching the subtypes counted above.
        const int base = id == 0 ? 16 : 31;
        // Positions from 20000 to 44000 are the dead zone and fire nothing. The two axes are
        // tested apart, so a diagonal fires two events.
        if (x < 20000) Event_FireMouse(base);
        if (x > 44000) Event_FireMouse(base + 1);
        if (y < 20000) Event_FireMouse(base + 2);
        if (y > 44000) Event_FireMouse(base + 3);
        for (int k = 1; k <= 8; ++k)
            if (bits >> (k - 1) & 1) Event_FireMouse(base + 4 + k);
    }
}
