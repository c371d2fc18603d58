#pragma once

#include <cstdint>

// Room changes asked for by game code: they only set the pending room code, which the main
// loop acts on between frames. A room that does not exist is a fatal error.
void Command_RoomGoto(int32_t room);
