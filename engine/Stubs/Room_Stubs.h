#pragma once

#include <cstdint>

// Extension routines that the loader and the start-up call before their subsystem exists.

// The extension chunk reader and preparation, each false on failure.
// TODO(extensions): the extension packages.
bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Extension_Prepare();
