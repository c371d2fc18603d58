#pragma once

#include <cstdint>

// The engine's 32-bit hash: the reflected CRC-32 (polynomial 0xEDB88320, zlib's table)
// started at 0xFFFFFFFF and without the final inversion, so it is the complement of the
// usual CRC-32 of the same bytes. Map keys are hashed with it.

// Fills the table; start-up calls it before any hashing. Calling it again refills it.
void CRC32_BuildTable();
// The CRC of length bytes; a length of 0 or less answers 0xFFFFFFFF.
uint32_t Support_Crc32(const void* data, int32_t length);
// The CRC of a NUL-terminated text without its terminator; a missing text answers 0xFFFFFFFF.
uint32_t Support_Crc32String(const char* text);
