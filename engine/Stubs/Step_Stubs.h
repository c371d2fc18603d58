#pragma once

class CRoom;

// What the frame step asks of input, networking, Steam, particles,
// physics and the room layers, until those subsystems exist.

void Network_ProcessEvents();   // TODO(networking)
void Steam_ProcessCallbacks();  // TODO(Steam)
// TODO(physics): the room's physics world steps by rate steps per second; false when the room has none.
bool Physics_WorldStep(CRoom* room, int rate, bool anyPath);
