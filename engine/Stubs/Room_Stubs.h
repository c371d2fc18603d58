#pragma once

#include <cstdint>

// Game flow, background and extension routines that the loader, the start-up and the error
// report call before their subsystems exist.
void Game_Load();     // TODO(the requests-and-saves issue): loads the saved game
void Game_EndGame();  // TODO(the game built-ins issue): ends the running game

// Registry resets, chunk readers and preparation, each false on failure.
// TODO(the room-layers issue): the background registry.
void Background_Init();
bool Background_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// TODO(extensions): the extension packages.
bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Extension_Prepare();
