#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One glyph of a rasterised font: its cell on the image, the pen advance and the distance
// from the pen to the cell's left edge.
struct TFontRasterGlyph
{
    uint32_t character = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int shift = 0, offset = 0;
};

// A font face rasterised over a range of characters into one 8-bit coverage image. Every
// cell is one line tall, the glyph placed on a shared baseline, so rows of cells line up.
struct TFontRaster
{
    int width = 0, height = 0;
    int lineHeight = 0;
    std::vector<uint8_t> alpha;  // width x height coverage, rows top down
    std::vector<TFontRasterGlyph> glyphs;
};

// Rasterises characters first..last of the font file at pixelSize pixels per em, in cells
// packed columns per row. False, with the reason, when the file cannot be read or opened.
bool DataFile_RasteriseFont(const std::string& path, int pixelSize, uint32_t first, uint32_t last,
                            int columns, TFontRaster& out, std::string& why);
