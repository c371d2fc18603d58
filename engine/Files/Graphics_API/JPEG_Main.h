#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// JPEG and GIF images held in memory, decoded to 32-bit pixels (red, green, blue, alpha in
// memory order, top row first). Both refuse, from the header and before any pixel is
// allocated, an image with a side above 16384 or more pixels than one decoded PNG may have.
// A damaged file gives an empty result (never an exit or a read past the data).

// The pixels, or empty with width and height -1.
std::vector<uint32_t> JPEG_Decode(const uint8_t* bytes, size_t size, int& width, int& height);
// The pixels of the first image on its logical screen, or empty with width and height -1.
std::vector<uint32_t> GIF_Decode(const uint8_t* bytes, size_t size, int& width, int& height);

bool JPEG_IsJPEG(const uint8_t* bytes, size_t size);  // FF D8 FF
bool GIF_IsGIF(const uint8_t* bytes, size_t size);    // "GIF8"
