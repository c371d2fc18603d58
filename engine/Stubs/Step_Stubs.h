#pragma once

class CRoom;

// What the frame step asks of input, networking, Steam, particles,
// physics and the room layers, until those subsystems exist.

void Steam_ProcessCallbacks();  // TODO(Steam)
