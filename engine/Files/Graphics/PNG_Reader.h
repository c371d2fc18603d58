#pragma once

#include <cstddef>
#include <cstdint>

// PNG images held in memory, decoded to 32-bit pixels (red in the low byte).

// Decodes the image. The pixels belong to the reader until PNG_Release; null with width
// and height -1 when the data is not a valid PNG. With allowScaleDown the image is halved by
// box filtering once per doubling of g_PNG_TextureScale (2 once, 4 twice, ...) while both
// sides are at least 2.
uint32_t* PNG_Decode(const uint8_t* image, size_t size, int& width, int& height, bool allowScaleDown);
// The image's size without decoding; false when it is not a PNG.
bool PNG_ReadHeader(const uint8_t* image, size_t size, int& width, int& height);
void PNG_Release();
bool PNG_IsPNG(const uint8_t* image, size_t size);

extern int g_PNG_TextureScale;
