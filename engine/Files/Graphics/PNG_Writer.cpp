/*
 * Encodes 32-bit pixels as a PNG in memory with libpng's simplified API, and can pass the result
 * on to the save-file layer. Every failure returns false with a reason in why, and a failed encode
 * leaves the output vector empty.
 */
#include "Files/Graphics/PNG_Writer.h"

#include "Files/IO/LoadSave.h"

#include <png.h>

#include <cstring>

namespace {
// Beyond this the row stride would not fit the encoder's 32-bit arithmetic.
constexpr int kPNGWriterMaxSide = 16384;
}  // namespace

bool PNG_Encode(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out, std::string& why)
{
    out.clear();
    if (!pixels || width <= 0 || height <= 0 || width > kPNGWriterMaxSide || height > kPNGWriterMaxSide) {
        why = "no image to encode";
        return false;
    }
    png_image image;
    // libpng expects the structure zeroed, with version filled in, before its first use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    // The first pass only measures; the second writes into a buffer of that size.
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the needed byte count in size. The stride of 0 means
    // rows are packed with no gap.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) || size == 0) {
        why = std::string("PNG encoding failed: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.resize(size_t(size));
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr)) {
        why = std::string("PNG encoding failed: ") + image.message;
        png_image_free(&image);
        out.clear();
        return false;
    }
    // On the second call size goes in as the buffer's capacity and comes back as the bytes
    // written, so the vector is trimmed to the real length.
    out.resize(size_t(size));
    png_image_free(&image);
    return true;
}

bool write_png_file(const char* fileName, const uint32_t* pixels, int width, int height, std::string& why)
{
    std::vector<uint8_t> file;
    // The && stops at a failed encode, so no file is written then and why keeps the encoder's
    // reason.
    return PNG_Encode(pixels, width, height, file, why) &&
           LoadSave_WriteSaveFile(fileName, file.data(), file.size(), why);
}
