#include "Stubs/Window_Stubs.h"

// TODO(the gamepads issue): connected gamepads announced as system events.
void IO_AnnounceGamepads() {}
