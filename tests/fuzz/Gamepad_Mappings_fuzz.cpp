// Arbitrary bytes as a gamepad mapping file in the save area, read into the database; every
// mapping read is written back and parsed again, and a virtual joystick with the product of
// the first mapping's GUID is attached, polled through whatever mapping it finds, read by
// every control constant and detached. Nothing may crash or read a control past the device.
#include "Fuzz_Console.h"
#include "Fuzz_SaveArea.h"

#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/Gamepad_Slots.h"
#include "Files/Run/Run_Events.h"
#include "os/Gamepad.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The vendor and product a GUID's text names in its first four bytes (little-endian pairs).
TPadVirtualDesc GamepadMappingsFuzz_Device(const GamepadMapping* m)
{
    TPadVirtualDesc d;
    d.axes = 6;
    d.buttons = 16;
    d.hats = 1;
    d.name = "fuzz pad";
    if (!m || m->guid.size() < 8) return d;
    const auto byte = [&](size_t i) {
        return uint16_t(std::strtoul(m->guid.substr(2 * i, 2).c_str(), nullptr, 16));
    };
    d.vendor = uint16_t(byte(0) | byte(1) << 8);
    d.product = uint16_t(byte(2) | byte(3) << 8);
    return d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_Quiet();
        Gamepad_CreatePads();
        return true;
    }();
    (void)ready;
    Fuzz_PutSaveFile("mappings.txt", data, size);
    GamepadMapping_LoadFile("mappings.txt");
    for (const GamepadMapping* m = GamepadMapping_DatabaseHead(); m; m = m->next) {
        const std::string text = GamepadMapping_ToString(*m);
        delete GamepadMapping_ParseString(text.c_str());
    }
    IPadSource& source = Gamepad_Source();
    const int32_t id = source.AttachVirtual(GamepadMappingsFuzz_Device(GamepadMapping_DatabaseHead()));
    if (id >= 0) {
        for (int i = 0; i < 16; i += 2) source.SetVirtualButton(id, i, true);
        for (int i = 0; i < 6; ++i) source.SetVirtualAxis(id, i, int16_t(i & 1 ? -32767 : 20000));
        source.SetVirtualHat(id, 0, 1 | 2);
        IO_PollGamepads();
        for (int slot = 0; slot < Gamepad_Count(); ++slot) {
            Gamepad* pad = Gamepad_Get(slot);
            if (!pad || !pad->Connected()) continue;
            for (int32_t c = 32769; c <= 32788; ++c) {
                pad->ButtonDown(Gamepad_MapButtonRef(slot, c));
                pad->ButtonValue(Gamepad_MapButtonRef(slot, c));
                pad->AxisValue(Gamepad_MapAxisRef(slot, c));
            }
            pad->HatValue(0);
            pad->SetMappingString(pad->GetMappingString().c_str());
        }
        source.DetachVirtual(id);
        IO_PollGamepads();
    }
    // The "gamepad discovered" and "gamepad lost" events fire as a frame would fire them.
    Event_Async();
    GamepadMapping_FreeDatabase();
    return 0;
}
