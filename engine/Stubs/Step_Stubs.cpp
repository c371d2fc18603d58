#include "Stubs/Step_Stubs.h"

// TODO(networking): socket events.
void Network_ProcessEvents() {}
// TODO(Steam): its callbacks.
void Steam_ProcessCallbacks() {}
