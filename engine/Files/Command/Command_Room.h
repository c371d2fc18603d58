#pragma once

#include <cstdint>

// Room and game changes asked for by game code: they only set the pending room code, which
// the main loop acts on between frames. A room that does not exist is a fatal error.
void Command_RoomGoto(int32_t room);
void Command_RoomRestart();
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_GameEnd();
void Command_GameRestart();
// Set while the game-end scripts run.
bool Command_GameEnding();
// A new run of the game may run its game-end scripts again.
void Command_ResetGameEnd();
// The transition kind the room commands reset (the transition_kind variable).
extern int32_t g_commandTransitionKind;
