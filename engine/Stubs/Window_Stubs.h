#pragma once

// Connected gamepads announced as system events at game start and restart, until the
// gamepads exist.
void IO_AnnounceGamepads();  // TODO(the gamepads issue)
