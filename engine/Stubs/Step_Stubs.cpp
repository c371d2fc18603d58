#include "Stubs/Step_Stubs.h"

// TODO(window and input issue): the input layer's frame start and events.
void IO_StartFrame() {}
void IO_ClearInput() {}
bool Window_HasFocus()
{
    return true;
}
void IO_KeyboardEvents() {}
void IO_JoystickEvents() {}
void IO_MouseEvents() {}
void IO_ClearVirtualButtons() {}
// TODO(platform issue, networking issue): the services' frame hook, socket events, Steam.
void Platform_FrameHook() {}
void Network_ProcessEvents() {}
void Steam_ProcessCallbacks() {}
// TODO(particles issue): particle systems.
void Particle_UpdateAll() {}
void Particle_ClearEffects() {}
// TODO(physics issue): the room's physics world.
bool Physics_WorldStep(CRoom*, int, bool)
{
    return false;
}
// TODO(layers issue): room layers.
void Layer_PrepareRoom(CRoom*) {}
void Layer_ReleaseRoom(CRoom*) {}
