/*
 * Encodes small PNG, JPEG and GIF images into byte vectors. The PNG path drives libpng directly:
 * the write callback appends each piece to the output vector, and a libpng error jumps back to
 * give an empty result. RGBA pixels go through the same PNG path, while JPEG and GIF are handed to
 * the data file's own encoders.
 */
#include "support/Test_Images.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

namespace {
void TestImages_PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void TestImages_PngFlush(png_structp) {}
}  // namespace

std::vector<uint8_t> Test_EncodePNG(int width, int height, int colourType, int bitDepth, bool interlaced,
                                    const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette,
                                    const std::vector<uint8_t>& trns)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in any call below lands here, so a bad header, such as a height of 0, gives
    // an empty vector before the division by height is reached.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, TestImages_PngWrite, TestImages_PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Only whole RGB triples count: 7 palette bytes make 2 colours and the last byte is dropped.
    std::vector<png_color> colours(palette.size() / 3);
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    // The palette and tRNS must be set by now, since this call writes them ahead of the pixels.
    png_write_info(png, info);
    // Rows are taken as equally long and unpadded: 1024 bytes over 16 rows give 64 each, which is
    // 16 RGBA pixels.
    const size_t rowBytes = rows.size() / size_t(height);
    std::vector<png_bytep> table(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        table[size_t(y)] = const_cast<png_bytep>(rows.data() + size_t(y) * rowBytes);
    png_write_image(png, table.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> Test_EncodeRGBA(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> rows(pixels.size() * 4);
    // Relies on a little-endian host: 0xFF0000FF becomes the bytes FF 00 00 FF, an opaque red.
    std::memcpy(rows.data(), pixels.data(), rows.size());
    return Test_EncodePNG(width, height, PNG_COLOR_TYPE_RGBA, 8, false, rows);
}

std::vector<uint8_t> Test_EncodeJPEG(int width, int height, int components,
                                     const std::vector<uint8_t>& samples)
{
    return DataFile_EncodeJPEG(width, height, components, samples);
}

std::vector<uint8_t> Test_EncodeGIF(int width, int height, const std::vector<uint8_t>& globalPalette,
                                    const std::vector<TTestGifImage>& images)
{
    return DataFile_EncodeGIF(width, height, globalPalette, images);
}
