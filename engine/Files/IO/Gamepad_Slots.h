#pragma once

#include <cstdint>
#include <string>

class IPadSource;

// The pad slots over the system's controllers: slots 0 to 3 hold console-class pads (read in
// their fixed 16-button, 4-axis layout), slots 4 to 11 any other controller (read as a
// joystick, laid out through the mapping database when its product is listed). A device takes
// one slot only. Main thread.

// The device source, opened on first use (never null).
IPadSource& Gamepad_Source();
// Whether a controller service is there (false when only the empty source could open).
bool Gamepad_IsSupported();
// Prints the "not found" warning once when no controller service is there.
void Gamepad_WarnMissing();
// Window creation: the twelve slots (four with "-nodirectinput"), then a first scan.
void Gamepad_CreatePads();
// The start of a step: notices arrivals and losses, then reads every pad once. Pads are not
// read while the game window is in the background.
void IO_PollGamepads();
// Looks at the attached devices again: new ones take free slots, vanished ones are lost.
void Gamepad_Rescan();
void Gamepad_Shutdown();
// Script constants (gp_face1 ... gp_axisrv) to control references for a slot.
int32_t Gamepad_MapButtonRef(int slot, int32_t constant);
int32_t Gamepad_MapAxisRef(int slot, int32_t constant);

// Legacy joysticks 0 and 1 (the scripts' joystick 2 is 1, any other number 0).
int Joystick_Id(int scriptNumber);
bool Joystick_Exists(int id);
int Joystick_Direction(int scriptNumber);
// Positions 0..65535 (axis 0 x, 1 y, 2 z, 3 r, 4 u, 5 v); false when the joystick is absent.
bool Joystick_Position(int id, int axis, int32_t& out);
bool Joystick_Buttons(int id, uint32_t& bits);
// The point of view in hundredths of a degree, 65535 centred.
bool Joystick_Pov(int id, int32_t& out);
bool Joystick_Caps(int id, std::string& name, int& axes, int& buttons, bool& pov);
void Joystick_Probe();
// The frame step's joystick events (held left, right, up, down and buttons 1 to 8).
void Joystick_EventPhase();
