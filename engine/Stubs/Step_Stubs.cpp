#include "Stubs/Step_Stubs.h"

// TODO(Steam): its callbacks.
void Steam_ProcessCallbacks() {}
