/*
 * Builds and edits 32-bit images held in memory, made from a colour, a gradient, raw pixels, part
 * of another image or a locked IBitmap. Pixels lie in one vector, row after row, and the width,
 * height and vector size must change together because At indexes without a check. A constructor
 * that refuses its input leaves the image invalid and empty, and the editing methods then return
 * at once. For an IBitmap, Build copies the rows first, then removes the background, then smooths,
 * since smoothing works from the transparent pixels that removal leaves.
 */
#include "Files/Graphics/Graphics_Bitmap32.h"

#include "Platform/TBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kBitmap32_Opaque = 0xFF000000u;

// Blends each colour byte separately and ignores the alpha of both inputs. t = 0 gives c1 and t =
// 1 gives c2; 0 and 255 at t = 0.5 give 127.5, rounded to 128. The clamp keeps a channel from
// spilling into the next byte.
uint32_t Bitmap32_Mix(uint32_t c1, uint32_t c2, float t)
{
    uint32_t out = kBitmap32_Opaque;
    for (int b = 0; b < 3; ++b) {
        const float v = float((c1 >> (8 * b)) & 0xFF) * (1 - t) + float((c2 >> (8 * b)) & 0xFF) * t;
        out |= uint32_t(std::clamp(int(std::floor(v + 0.5f)), 0, 255)) << (8 * b);
    }
    return out;
}

// Gives the blend position of a pixel, 0 at the starting edge. Kind 3 is missing because the
// constructor paints it in rings. Width and height must be at least 1, which the constructor
// ensures before the divisions here.
float Bitmap32_GradientT(int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const float e = float(std::min(w, h)) / 2;
    switch (kind) {
        case 0:
            // The last column stops short of colour 2: with a width of 4 the positions are 0,
            // 0.25, 0.5 and 0.75.
            return float(x) / float(w);
        case 1:
            return float(y) / float(h);
        case 2:
            // Distance to the nearest edge over half the shorter side, which gives nested
            // rectangles. In an 8 x 8 image the pixel (3, 3) gets 3 / 4 = 0.75.
            return e > 0 ? float(std::min({x, w - 1 - x, y, h - 1 - y})) / e : 0;
        case 4:
            // Mirrored about the middle: with a width of 8, columns 3 and 4 both get 3 / 4.
            return float(std::min(x, w - 1 - x)) / (float(w) / 2);
        case 5:
            return float(std::min(y, h - 1 - y)) / (float(h) / 2);
        default:
            return 0;
    }
}
}  // namespace

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour)
    : m_valid(true), m_width(std::max(width, 1)), m_height(std::max(height, 1))
{
    m_pixels.assign(size_t(m_width) * size_t(m_height), (colour & 0xFFFFFFu) | kBitmap32_Opaque);
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t c1, uint32_t c2, int32_t kind)
    : m_valid(true), m_width(std::max(width, 1)), m_height(std::max(height, 1))
{
    const int32_t w = m_width, h = m_height;
    m_pixels.assign(size_t(w) * size_t(h), kBitmap32_Opaque);
    if (kind < 0 || kind > 5) return;
    if (kind != 3) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                m_pixels[size_t(y) * size_t(w) + size_t(x)] =
                    Bitmap32_Mix(c1, c2, Bitmap32_GradientT(kind, x, y, w, h));
        return;
    }
    // Ellipses toward the centre: each ring overwrites the inside of the one before.
    std::fill(m_pixels.begin(), m_pixels.end(), Bitmap32_Mix(c1, c2, 0));
    const float e = float(std::min(w, h)) / 2;
    for (int32_t r = 0; float(r) < e; ++r) {
        // Both radii shrink by 1 per ring. An 8 x 6 image has e = 3 and three rings, with radii 4
        // and 3, 3 and 2, 2 and 1, at positions 0, 1/3 and 2/3. The corners outside the first ring
        // keep the fill, which has the same colour as that ring.
        const float rx = float(w - 2 * r) / 2, ry = float(h - 2 * r) / 2;
        if (rx <= 0 || ry <= 0) break;
        const uint32_t c = Bitmap32_Mix(c1, c2, float(r) / e);
        for (int32_t y = r; y <= h - 1 - r; ++y)
            for (int32_t x = r; x <= w - 1 - r; ++x) {
                const float dx = (float(x) - float(w / 2)) / rx, dy = (float(y) - float(h / 2)) / ry;
                if (dx * dx + dy * dy <= 1) m_pixels[size_t(y) * size_t(w) + size_t(x)] = c;
            }
    }
}

CBitmap32::CBitmap32(const IBitmap& source, bool removeBackground, bool smooth, bool keepAlpha)
{
    Build(source, removeBackground, smooth, keepAlpha);
}

CBitmap32::CBitmap32(const CBitmap32& other)
    : m_valid(other.m_valid), m_width(other.m_width), m_height(other.m_height), m_pixels(other.m_pixels)
{
}

CBitmap32::CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The sums are made in 64 bits: x = 1 with the largest int32 width would overflow in 32 bits
    // and could slip past the test.
    if (!other.m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > other.m_width ||
        int64_t(y) + height > other.m_height)
        return;
    m_valid = true;
    m_width = width;
    m_height = height;
    m_pixels.resize(size_t(width) * size_t(height));
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(&m_pixels[size_t(row) * size_t(width)],
                    &other.m_pixels[size_t(y + row) * size_t(other.m_width) + size_t(x)], size_t(width) * 4);
}

// The caller must supply width x height words; only null and sizes below 1 are checked.
CBitmap32::CBitmap32(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0) return;
    m_valid = true;
    m_width = width;
    m_height = height;
    m_pixels.assign(pixels, pixels + size_t(width) * size_t(height));
}

void CBitmap32::Build(const IBitmap& source, bool removeBackground, bool smooth, bool keepAlpha)
{
    const int32_t format = source.GetFormat();
    auto* src = const_cast<IBitmap*>(&source);
    // Keeping alpha needs a fourth byte per pixel, so a 24-bit source is accepted only when alpha
    // is forced to 255.
    const bool readable =
        keepAlpha ? format == kBitmapFormat32 : (format == kBitmapFormat24 || format == kBitmapFormat32);
    if (!readable || source.GetWidth() <= 0 || source.GetHeight() <= 0) return;
    int32_t pitch = 0;
    const uint8_t* rows = src->Lock(0, nullptr, &pitch);
    // m_valid is still false here, so a failed lock gives an invalid image.
    if (!rows) return;
    m_valid = true;
    m_width = source.GetWidth();
    m_height = source.GetHeight();
    m_pixels.resize(size_t(m_width) * size_t(m_height));
    const int32_t n = format == kBitmapFormat24 ? 3 : 4;
    for (int32_t y = 0; y < m_height; ++y) {
        // Rows are stepped by the pitch Lock reports, which need not equal the width times the
        // bytes per pixel.
        const uint8_t* row = rows + size_t(y) * size_t(pitch);
        uint32_t* out = &m_pixels[size_t(y) * size_t(m_width)];
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* p = row + size_t(x) * size_t(n);
            const uint32_t alpha = keepAlpha ? p[3] : 255u;
            // Byte 0 goes to the low byte with no channel swap: 10, 20, 30 with alpha 255 become
            // 0xFF1E140A.
            out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | alpha << 24;
        }
    }
    // Unlocked before the early return below, so every path after a successful lock releases the
    // source.
    src->Unlock(nullptr);
    // An image that keeps its alpha and whose corner is already clear carries its own
    // transparency: removing the corner's colour would also clear its opaque pixels of that
    // colour (black outlines round a clear black background).
    if (removeBackground && keepAlpha && At(0, m_height - 1) < 0x01000000u) return;
    // Smoothing depends on removal: with removeBackground false, smooth has no effect.
    if (removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

const uint32_t* CBitmap32::GetPixelBuffer(int32_t& bytes) const
{
    bytes = int32_t(m_pixels.size() * 4);
    return m_pixels.data();
}

void CBitmap32::Assign(const CBitmap32& other)
{
    if (&other == this) return;
    m_valid = other.m_valid;
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
}

TBitmapRect CBitmap32::GetOpaqueBounds() const
{
    TBitmapRect r;
    if (!m_valid || m_pixels.empty()) return r;
    // Starts inside out so that the first opaque pixel sets all four sides. In a 4 x 4 image whose
    // only opaque pixel is (2, 1), the result is 2, 1, 2, 1.
    r = {m_width - 1, m_height - 1, 0, 0};
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            if (At(x, y) >= 0x01000000u) {
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

// Packs a header and the pixel words into one block and hands that block to the new bitmap, which
// the caller then owns.
TBitmap* CBitmap32::CreateTBitmap() const
{
    if (!m_valid) return nullptr;
    std::vector<uint8_t> block(kBitmapHeaderSize + m_pixels.size() * 4);
    TBitmap_WriteHeader(block.data(), m_width, m_height);
    std::memcpy(block.data() + kBitmapHeaderSize, m_pixels.data(), m_pixels.size() * 4);
    auto* bitmap = new TBitmap();
    bitmap->Attach(std::move(block));
    return bitmap;
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid || m_pixels.empty()) return;
    const uint32_t background = At(0, m_height - 1) & 0xFFFFFFu;
    // This pass must finish before the next begins. Otherwise background pixels not yet cleared
    // would pass for opaque neighbours and hand on the very colour being removed.
    for (uint32_t& p : m_pixels)
        if ((p & 0xFFFFFFu) == background) p &= 0xFFFFFFu;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = m_pixels[size_t(y) * size_t(w) + size_t(x)];
            // The alpha is the top byte, so a word of 0x01000000 or more has an alpha of at least
            // 1.
            if (p >= 0x01000000u) continue;
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int i = 0; i < 4; ++i) {
                if (nx[i] < 0 || nx[i] >= w || ny[i] < 0 || ny[i] >= h) continue;
                const uint32_t n = At(nx[i], ny[i]);
                if (n >= 0x01000000u) {
                    // Only the colour is taken and the alpha stays 0. Later pixels therefore do
                    // not see this one as opaque, and the colour spreads just one pixel outward.
                    // It keeps the background colour from bleeding into edges when the image is
                    // drawn with filtering.
                    p = n & 0xFFFFFFu;
                    break;
                }
            }
        }
}

void CBitmap32::SmoothEdges()
{
    if (!m_valid) return;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (At(x, y) >= 0x01000000u) continue;
            for (int32_t j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
                for (int32_t i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i) {
                    uint32_t& p = m_pixels[size_t(j) * size_t(w) + size_t(i)];
                    // An opaque pixel with three transparent neighbours goes from 255 to 159, and
                    // seven bring it to 31, where the test stops it. A pixel with alpha 32 falls
                    // to 0 and counts as transparent itself if the scan has yet to reach it.
                    if ((p >> 24) >= 32) p -= 32u << 24;
                }
        }
}

void CBitmap32::SetAlphaFrom(const CBitmap32& other)
{
    if (!m_valid || !other.m_valid) return;
    const int32_t w = std::min(m_width, other.m_width), h = std::min(m_height, other.m_height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t o = other.At(x, y);
            // The plain average of the three channels: pure red gives 255 / 3 = 85. The other
            // image's own alpha plays no part.
            const uint32_t bright = ((o & 0xFF) + ((o >> 8) & 0xFF) + ((o >> 16) & 0xFF)) / 3;
            uint32_t& p = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
            // Alpha can only fall: 200 with a brightness of 90 becomes 90, while 50 stays 50.
            p = (p & 0xFFFFFFu) | std::min(p >> 24, bright) << 24;
        }
}

void CBitmap32::Resize(int32_t width, int32_t height)
{
    if (!m_valid || width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
    std::vector<uint32_t> out(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        // The product is made in 64 bits and the division rounds down, so the source row stays
        // below m_height. Going from 4 rows to 8, row 5 reads 5 * 4 / 8 = 2.
        const int32_t sy = int32_t(int64_t(y) * m_height / height);
        for (int32_t x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = At(int32_t(int64_t(x) * m_width / width), sy);
    }
    // Swapped in only after the loops, because At reads the old pixels by the old width.
    m_pixels.swap(out);
    m_width = width;
    m_height = height;
}
