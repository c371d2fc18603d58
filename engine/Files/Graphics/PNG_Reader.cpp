#include "Files/Graphics/PNG_Reader.h"

#include <png.h>

#include <cstring>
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

bool PNG_ReadStatedSize(const uint8_t* image, size_t size, uint32_t& width, uint32_t& height)
{
    // Signature, IHDR length and tag, then width and height, big-endian.
    if (!PNG_IsPNG(image, size) || size < 24 || std::memcmp(image + 12, "IHDR", 4) != 0) return false;
    auto be32 = [&](size_t at) {
        return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 | image[at + 3];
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
    width = int(w);
    height = int(h);
    return true;
}

uint32_t* PNG_Decode(const uint8_t* image, size_t size, int& width, int& height, bool allowScaleDown)
{
    width = height = -1;
    int hw, hh;
    if (!PNG_ReadHeader(image, size, hw, hh)) return nullptr;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, image, size)) return nullptr;
    img.format = PNG_FORMAT_RGBA;
    if (int(img.width) != hw || int(img.height) != hh) {
        png_image_free(&img);
        return nullptr;
    }
    PNGReader_pixels.assign(size_t(img.width) * size_t(img.height), 0);
    if (!png_image_finish_read(&img, nullptr, PNGReader_pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        PNGReader_pixels.clear();
        return nullptr;
    }
    int w = int(img.width), h = int(img.height);
    for (int scale = g_PNG_TextureScale; allowScaleDown && scale >= 2 && w >= 2 && h >= 2; scale /= 2) {
        const int nw = w / 2, nh = h / 2;
        std::vector<uint32_t> half(size_t(nw) * size_t(nh));
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                const uint32_t* s = &PNGReader_pixels[size_t(2 * y) * size_t(w) + size_t(2 * x)];
                uint32_t out = 0;
                for (int c = 0; c < 4; ++c) {
                    const uint32_t sum = ((s[0] >> (8 * c)) & 0xFF) + ((s[1] >> (8 * c)) & 0xFF) +
                                         ((s[w] >> (8 * c)) & 0xFF) + ((s[w + 1] >> (8 * c)) & 0xFF);
                    out |= (sum >> 2) << (8 * c);
                }
                half[size_t(y) * size_t(nw) + size_t(x)] = out;
            }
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
    PNGReader_pixels.shrink_to_fit();
}
