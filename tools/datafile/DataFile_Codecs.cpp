/*
 * Encodes JPEG and GIF images into byte vectors with libjpeg and giflib. The JPEG side lets the
 * library allocate its output and then moves the bytes into a vector, once for the tables if they
 * are wanted apart and once for the image. The GIF side gives the library a callback that appends
 * to the result vector as data is produced.
 */
#include "datafile/DataFile_Codecs.h"

#include <cstdio>
#include <cstdlib>

#include <gif_lib.h>
#include <jpeglib.h>

namespace {
// UserData is the vector given to EGifOpen; returning n tells giflib that the whole block was
// written.
int DataFileCodecs_GifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// An empty palette gives null, which giflib takes as no colour map. The caller frees the result.
// Twelve bytes make a map of four colours; the count has to be a power of two.
ColorMapObject* DataFileCodecs_Map(const std::vector<uint8_t>& rgb)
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

// Frees the buffer that libjpeg allocated and sets the pointer to null, so that the next
// jpeg_mem_dest allocates a new one.
void DataFileCodecs_Take(std::vector<uint8_t>& out, unsigned char*& buffer, unsigned long size)
{
    out.assign(buffer, buffer + size);
    std::free(buffer);
    buffer = nullptr;
}
}  // namespace

std::vector<uint8_t> DataFile_EncodeJPEG(int width, int height, int components,
                                         const std::vector<uint8_t>& samples, int quality,
                                         std::vector<uint8_t>* tables)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (tables) {
        jpeg_mem_dest(&info, &buffer, &size);
        // Also marks the tables as sent, and the FALSE given to jpeg_start_compress keeps that
        // mark, which is what leaves them out of the image.
        jpeg_write_tables(&info);
        DataFileCodecs_Take(*tables, buffer, size);
        size = 0;
    }
    jpeg_mem_dest(&info, &buffer, &size);
    jpeg_start_compress(&info, tables ? FALSE : TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out;
    DataFileCodecs_Take(out, buffer, size);
    jpeg_destroy_compress(&info);
    return out;
}

std::vector<uint8_t> DataFile_EncodeGIF(int width, int height, const std::vector<uint8_t>& globalPalette,
                                        const std::vector<TGifImageDesc>& images)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, DataFileCodecs_GifWrite, &error);
    if (!gif) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = DataFileCodecs_Map(globalPalette);
    EGifPutScreenDesc(gif, width, height, 8, 0, global);
    for (const TGifImageDesc& image : images) {
        if (image.transparent >= 0) {
            // The flag byte with its transparency bit set, a two-byte delay of zero, and the
            // transparent index.
            const GifByteType gce[4] = {1, 0, 0, GifByteType(image.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        ColorMapObject* local = DataFileCodecs_Map(image.palette);
        EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false, local);
        for (int y = 0; y < image.height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(image.raster.data() + size_t(y) * size_t(image.width)),
                        image.width);
        // giflib keeps its own copy of the map, so this one is released per image.
        GifFreeMapObject(local);
    }
    // Writes the trailer, so out is complete only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return out;
}
