#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A file image holding a TPAG and a TXTR chunk body, laid out as the data file lays them
// out (offsets count from the start of the image). Images are "RAW " blocks or PNG files.
struct GpuTextureFile
{
    struct Page
    {
        int16_t x, y, w, h, xOffset, yOffset, cropWidth, cropHeight, originalWidth, originalHeight, texture;
    };
    std::vector<Page> pages;
    std::vector<std::vector<uint8_t>> images;
    std::vector<uint32_t> imageFlags;

    std::vector<uint8_t> bytes;
    size_t tpagOffset = 0, tpagSize = 0, txtrOffset = 0, txtrSize = 0;

    // Lays out the image; version-2 records carry the extra word.
    void Build(bool version2 = false);
    static std::vector<uint8_t> Raw(int width, int height, const std::vector<uint32_t>& pixels);
};
