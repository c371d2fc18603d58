#pragma once

#include "datafile/DataFile_Codecs.h"

#include <cstdint>
#include <vector>

// Small image files made in the test itself with the codec libraries, for the decoders and
// the sprite loaders.

// A PNG of the given libpng colour type and bit depth from raw rows (each row as libpng takes
// it: samples big-endian for 16 bits); palette entries RGB, tRNS alphas (either may be empty).
std::vector<uint8_t> Test_EncodePNG(int width, int height, int colourType, int bitDepth, bool interlaced,
                                    const std::vector<uint8_t>& rows,
                                    const std::vector<uint8_t>& palette = {},
                                    const std::vector<uint8_t>& trns = {});
// An 8-bit RGBA PNG of 32-bit pixels (red in the low byte).
std::vector<uint8_t> Test_EncodeRGBA(int width, int height, const std::vector<uint32_t>& pixels);
// A baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components at the best quality.
std::vector<uint8_t> Test_EncodeJPEG(int width, int height, int components,
                                     const std::vector<uint8_t>& samples);

using TTestGifImage = TGifImageDesc;
// A GIF89a of a logical screen with an optional global colour map (RGB triples; a size of
// 2, 4, ... 256 entries) and its images in order.
std::vector<uint8_t> Test_EncodeGIF(int width, int height, const std::vector<uint8_t>& globalPalette,
                                    const std::vector<TTestGifImage>& images);
