#pragma once

#include <cstdint>

// Game flow and extension routines that the loader, the start-up and the error
// report call before their subsystems exist.
void Game_Load();     // TODO(the requests-and-saves issue): loads the saved game

// The extension chunk reader and preparation, each false on failure.
// TODO(extensions): the extension packages.
bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Extension_Prepare();
