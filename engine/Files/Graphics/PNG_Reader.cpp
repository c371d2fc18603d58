/*
 * Turns a PNG held in memory into 32-bit pixels through libpng. PNG_Decode first takes the size
 * from the header bytes and refuses large images, then PNGReader_Run has libpng pull the file
 * through PNGReader_Read and fill one file-wide pixel vector, which may then be halved. libpng
 * errors jump back into PNGReader_Run and come out as a null result. Since that vector is shared,
 * a successful decode replaces the pixels of the one before, and a caller must finish with them or
 * copy them first.
 */
#include "Files/Graphics/PNG_Reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

int g_PNG_TextureScale = 1;

namespace {
std::vector<uint32_t> PNGReader_pixels;
// Larger images are refused before any allocation: a damaged header must not ask for gigabytes.
constexpr int kPNGReaderMaxSide = 16384;
}  // namespace

bool PNG_IsPNG(const uint8_t* image, size_t size)
{
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return image && size >= 8 && std::memcmp(image, kSig, 8) == 0;
}

// The 24 bytes needed are 8 of signature, 4 of chunk length, 4 of tag and 4 for each side. The
// outputs are written even when a side is 0 and the result is false.
bool PNG_ReadStatedSize(const uint8_t* image, size_t size, uint32_t& width, uint32_t& height)
{
    // Signature, IHDR length and tag, then width and height, big-endian.
    if (!PNG_IsPNG(image, size) || size < 24 || std::memcmp(image + 12, "IHDR", 4) != 0) return false;
    // Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more does not run
    // into a sign bit. Bytes 00 00 01 00 give 256.
    auto be32 = [&](size_t at) {
        return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 |
               image[at + 3];
    };
    width = be32(16);
    height = be32(20);
    return width != 0 && height != 0;
}

bool PNG_ReadHeader(const uint8_t* image, size_t size, int& width, int& height)
{
    uint32_t w = 0, h = 0;
    if (!PNG_ReadStatedSize(image, size, w, h)) return false;
    // Mended: a small file may state a huge image; it is refused before decoding.
    if (w > uint32_t(kPNGReaderMaxSide) || h > uint32_t(kPNGReaderMaxSide) || uint64_t(w) * h > kPNGMaxPixels)
        return false;
    // Both sides are at most 16384 here, so the casts to int cannot overflow. The pixel limit is
    // separate: 16384 x 4096 is exactly 67108864 pixels and passes, while 16384 x 4097 is refused.
    width = int(w);
    height = int(h);
    return true;
}

namespace {
// The read position and row table for one decode. The caller of PNGReader_Run owns it, so a
// longjmp out of libpng skips no destructor of a local vector.
struct TPNGReaderJob
{
    const uint8_t* bytes;
    size_t size, at;
    std::vector<png_bytep> rows;
};

void PNGReader_Read(png_structp png, png_bytep out, png_size_t n)
{
    auto* job = static_cast<TPNGReaderJob*>(png_get_io_ptr(png));
    // at never exceeds size, so the subtraction cannot wrap, whereas at + n could. A truncated
    // file ends here as an error instead of a read beyond the buffer.
    if (n > job->size - job->at) png_error(png, "read past the end");
    std::memcpy(out, job->bytes + job->at, n);
    job->at += n;
}
// Errors return to the decode, which gives up; nothing is printed by the library.
void PNGReader_Error(png_structp png, png_const_charp)
{
    // Lands in the setjmp of PNGReader_Run with the value 1. libpng does not allow an error
    // handler to return to it.
    png_longjmp(png, 1);
}
void PNGReader_Warning(png_structp, png_const_charp) {}

// Decodes into PNGReader_pixels as 8-bit RGBA: palettes and grey expanded (with tRNS as
// alpha), 16-bit samples reduced to their high byte, interlaced passes combined, and an
// opaque alpha added where the file has none. False on any libpng error.
bool PNGReader_Run(TPNGReaderJob* job, int width, int height)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGReader_Error, PNGReader_Warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A later error in any libpng call below resumes here with a non-zero value, so this one
    // branch cleans up for all of them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, job, PNGReader_Read);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Applies only to pixels that have no alpha by this point; those with alpha from the file or
    // from tRNS keep it.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Checked after the transforms are settled and before any row is written: the row pointers
    // below are width * 4 bytes apart, so a longer row would run into the next one and past the
    // end at the last.
    if (int(png_get_image_width(png, info)) != width || int(png_get_image_height(png, info)) != height ||
        png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected layout");
    PNGReader_pixels.assign(size_t(width) * size_t(height), 0);
    job->rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        job->rows[size_t(y)] =
            reinterpret_cast<png_bytep>(PNGReader_pixels.data() + size_t(y) * size_t(width));
    png_read_image(png, job->rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
}  // namespace

uint32_t* PNG_Decode(const uint8_t* image, size_t size, int& width, int& height, bool allowScaleDown)
{
    // Set before anything can fail, so every null return leaves -1 in both.
    width = height = -1;
    int hw, hh;
    if (!PNG_ReadHeader(image, size, hw, hh)) return nullptr;
    auto job = std::make_unique<TPNGReaderJob>();
    job->bytes = image;
    job->size = size;
    job->at = 0;
    if (!PNGReader_Run(job.get(), hw, hh)) {
        PNGReader_pixels.clear();
        return nullptr;
    }
    int w = hw, h = hh;
    // Each pass halves the image and the scale. With a scale of 4, a 100 x 50 image becomes 50 x
    // 25 and then 25 x 12; the odd last row or column is dropped. A scale of 3 halves once.
    for (int scale = g_PNG_TextureScale; allowScaleDown && scale >= 2 && w >= 2 && h >= 2; scale /= 2) {
        const int nw = w / 2, nh = h / 2;
        std::vector<uint32_t> half(size_t(nw) * size_t(nh));
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                const uint32_t* s = &PNGReader_pixels[size_t(2 * y) * size_t(w) + size_t(2 * x)];
                uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    // Adds one channel over a 2 x 2 block, s[w] being the pixel below s[0]. The
                    // sum is at most 1020, so a quarter of it fits in 8 bits; 10, 20, 30 and 41
                    // add up to 101 and give 25, rounded down.
                    const uint32_t sum = ((s[0] >> (8 * c)) & 0xFF) + ((s[1] >> (8 * c)) & 0xFF) +
                                         ((s[w] >> (8 * c)) & 0xFF) + ((s[w + 1] >> (8 * c)) & 0xFF);
                    out |= (sum >> 2) << (8 * c);
                }
                half[size_t(y) * size_t(nw) + size_t(x)] = out;
            }
        // Later passes read the smaller image with the new w as its stride, so w and h must change
        // together with the swap.
        PNGReader_pixels.swap(half);
        w = nw;
        h = nh;
    }
    width = w;
    height = h;
    return PNGReader_pixels.data();
}

void PNG_Release()
{
    PNGReader_pixels.clear();
    // Clearing alone keeps the capacity, so the vector is also asked to give its memory back.
    PNGReader_pixels.shrink_to_fit();
}
