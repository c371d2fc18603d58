#include "support/Test_Images.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {
void TestImages_PngWrite(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void TestImages_PngFlush(png_structp) {}

int TestImages_GifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

ColorMapObject* TestImages_Map(const std::vector<uint8_t>& rgb)
{
    if (rgb.empty()) return nullptr;
    const int count = int(rgb.size() / 3);
    ColorMapObject* map = GifMakeMapObject(count, nullptr);
    for (int i = 0; i < count; ++i) {
        map->Colors[i].Red = rgb[size_t(3 * i)];
        map->Colors[i].Green = rgb[size_t(3 * i + 1)];
        map->Colors[i].Blue = rgb[size_t(3 * i + 2)];
    }
    return map;
}
}  // namespace

std::vector<uint8_t> Test_EncodePNG(int width, int height, int colourType, int bitDepth, bool interlaced,
                                    const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette,
                                    const std::vector<uint8_t>& trns)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, TestImages_PngWrite, TestImages_PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours(palette.size() / 3);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = rows.size() / size_t(height);
    std::vector<png_bytep> table(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) table[size_t(y)] = const_cast<png_bytep>(rows.data() + size_t(y) * rowBytes);
    png_write_image(png, table.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> Test_EncodeRGBA(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> rows(pixels.size() * 4);
    std::memcpy(rows.data(), pixels.data(), rows.size());
    return Test_EncodePNG(width, height, PNG_COLOR_TYPE_RGBA, 8, false, rows);
}

std::vector<uint8_t> Test_EncodeJPEG(int width, int height, int components, const std::vector<uint8_t>& samples)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> Test_EncodeGIF(int width, int height, const std::vector<uint8_t>& globalPalette,
                                    const std::vector<TTestGifImage>& images)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, TestImages_GifWrite, &error);
    if (!gif) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = TestImages_Map(globalPalette);
    EGifPutScreenDesc(gif, width, height, 8, 0, global);
    for (const TTestGifImage& image : images) {
        if (image.transparent >= 0) {
            const GifByteType gce[4] = {1, 0, 0, GifByteType(image.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        ColorMapObject* local = TestImages_Map(image.palette);
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false, local);
        for (int y = 0; y < image.height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(image.raster.data() + size_t(y) * size_t(image.width)),
                        image.width);
        GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return out;
}
