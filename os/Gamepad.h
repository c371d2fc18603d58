#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Game controllers and joysticks. Main thread only.
//
// A device is named by an id that stays the same while it is attached and is never reused
// for another device. A controller-class device (the common console pads) is read in the
// controller layout; every device can also be read as a plain joystick.

struct TPadDevice
{
    int32_t id = -1;
    bool controllerClass = false;  // read it through TPadControllerState
    uint16_t vendor = 0, product = 0;
    std::string name;
};

// The console-pad layout: button bits 0..3 d-pad up, down, left, right; 4 start, 5 back;
// 6, 7 stick presses; 8, 9 shoulders; 12..15 A, B, X, Y. Triggers 0..255; sticks with the
// vertical axes positive upwards.
struct TPadControllerState
{
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t lx = 0, ly = 0, rx = 0, ry = 0;
};

// A plain joystick: axes -32768..32767, buttons 0/1, hats as direction bits (1 up, 2 right,
// 4 down, 8 left).
struct TPadJoystickState
{
    std::vector<int16_t> axes;
    std::vector<uint8_t> buttons;
    std::vector<uint8_t> hats;
};

// What a virtual device looks like (for tests and replays).
struct TPadVirtualDesc
{
    bool controller = false;  // a controller-class pad (its buttons and axes in that layout)
    uint16_t vendor = 0, product = 0;
    int axes = 0, buttons = 0, hats = 0;
    std::string name;
};

class IPadSource
{
public:
    virtual ~IPadSource() = default;
    // False for the empty source used when no controller service opens.
    virtual bool Available() const { return true; }
    // Brings the device list and the device states up to date.
    virtual void Update() = 0;
    // The attached devices in the system's order.
    virtual std::vector<TPadDevice> Devices() = 0;
    // False when the device is gone or cannot be read that way.
    virtual bool ReadController(int32_t id, TPadControllerState& out) = 0;
    virtual bool ReadJoystick(int32_t id, TPadJoystickState& out) = 0;
    // Motor strengths 0..65535, kept up for a short while; false when the device has none.
    virtual bool Rumble(int32_t id, uint16_t left, uint16_t right) = 0;

    // Virtual devices: attach one (its id, or -1), set its inputs, detach it.
    virtual int32_t AttachVirtual(const TPadVirtualDesc&) { return -1; }
    virtual void SetVirtualAxis(int32_t, int, int16_t) {}
    virtual void SetVirtualButton(int32_t, int, bool) {}
    virtual void SetVirtualHat(int32_t, int, uint8_t) {}
    virtual void DetachVirtual(int32_t) {}
    // The last motor strengths sent to a virtual device.
    virtual void LastVirtualRumble(int32_t, uint16_t& left, uint16_t& right) const { left = right = 0; }
};

// The SDL source when it opens, else a source without devices. Never null.
std::unique_ptr<IPadSource> Pad_OpenSource();
