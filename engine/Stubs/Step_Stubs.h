#pragma once

class CRoom;

// What the frame step asks of input, networking, Steam, particles,
// physics and the room layers, until those subsystems exist.

void Network_ProcessEvents();   // TODO(networking)
void Steam_ProcessCallbacks();  // TODO(Steam)
