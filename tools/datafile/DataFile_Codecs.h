#pragma once

#include <cstdint>
#include <vector>

// JPEG and GIF images encoded in memory, for asset sources and test data.

// A baseline JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components (samples row after row) at the
// given quality. With tables given, the quantisation and Huffman tables go there as a
// datastream of their own and the image is written without them (an abbreviated image).
std::vector<uint8_t> DataFile_EncodeJPEG(int width, int height, int components,
                                         const std::vector<uint8_t>& samples, int quality = 100,
                                         std::vector<uint8_t>* tables = nullptr);

struct TGifImageDesc
{
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> palette;  // local colour map (RGB triples), empty for none
    std::vector<uint8_t> raster;   // width x height indices
    int transparent = -1;          // marked in a graphics control extension before the image
};
// A GIF89a of a logical screen with an optional global colour map (RGB triples; a size of
// 2, 4, ... 256 entries) and its images in order.
std::vector<uint8_t> DataFile_EncodeGIF(int width, int height, const std::vector<uint8_t>& globalPalette,
                                        const std::vector<TGifImageDesc>& images);
