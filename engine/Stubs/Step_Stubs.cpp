#include "Stubs/Step_Stubs.h"

// TODO(networking): socket events.
void Network_ProcessEvents() {}
// TODO(Steam): its callbacks.
void Steam_ProcessCallbacks() {}
// TODO(physics): the room's physics world.
bool Physics_WorldStep(CRoom*, int, bool)
{
    return false;
}
