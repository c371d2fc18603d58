#pragma once

#include <cstdint>

class CRoom;

// What the frame step asks of input, networking, Steam, the platform services, particles,
// physics and the profiler's timing bars.
// TODO(window and input issue, networking issue, particles issue, physics issue): their
// subsystems replace these.

// Input: the frame's key, mouse and gamepad state is taken from what the window collected.
void IO_StartFrame();
// Forgets every key, mouse button and typed text (the first room of a game).
void IO_ClearInput();
// Whether the game window is the active window.
bool Window_HasFocus();
// The held-key, key-press and key-release events; the legacy joystick events; the mouse events.
void IO_KeyboardEvents();
void IO_JoystickEvents();
void IO_MouseEvents();
// Every virtual button's state is cleared (room end).
void IO_ClearVirtualButtons();
void Platform_FrameHook();
void Network_ProcessEvents();
void Steam_ProcessCallbacks();
// The particle systems advance one step; the two effect systems lose their particles.
void Particle_UpdateAll();
void Particle_ClearEffects();
// The room's physics world steps by rate steps per second; false when the room has none.
bool Physics_WorldStep(CRoom* room, int rate, bool anyPath);
// Version-2 rooms: the layers of the room take part in the frame (elements prepared at room
// start, released at room end).
void Layer_PrepareRoom(CRoom* room);
void Layer_ReleaseRoom(CRoom* room);
