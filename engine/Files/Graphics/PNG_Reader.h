#pragma once

#include <cstddef>
#include <cstdint>

// PNG images held in memory, decoded to 32-bit pixels (red in the low byte).

// Decodes the image. The pixels belong to the reader until PNG_Release; null with width
// and height -1 when the data is not a valid PNG. With allowScaleDown the image is halved by
// box filtering once per doubling of g_PNG_TextureScale (2 once, 4 twice, ...) while both
// sides are at least 2.
uint32_t* PNG_Decode(const uint8_t* image, size_t size, int& width, int& height, bool allowScaleDown);
// Most pixels one decoded image may have (8192 x 8192, 256 MiB): a larger image is refused
// from its header, before anything is allocated for it.
constexpr uint64_t kPNGMaxPixels = uint64_t(8192) * 8192;

// The image's size without decoding; false when it is not a PNG, a side is 0 or above 16384,
// or it has more than kPNGMaxPixels pixels.
bool PNG_ReadHeader(const uint8_t* image, size_t size, int& width, int& height);
// The size its IHDR states, with no limit; false when it is not a PNG or a side is 0.
bool PNG_ReadStatedSize(const uint8_t* image, size_t size, uint32_t& width, uint32_t& height);
void PNG_Release();
bool PNG_IsPNG(const uint8_t* image, size_t size);

extern int g_PNG_TextureScale;
