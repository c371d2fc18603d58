/*
 * Holds an image as one block, a 52-byte header followed by tightly packed rows, while size,
 * format and pitch live in members beside it. The setters only change those members; Lock makes a
 * blank block from them when there is none. Loading a BMP decodes it into a new block, and Attach
 * adopts a ready one after checking its header against its size. BitmapLoader builds such a block
 * from raw pixels and gives a copy to a new bitmap through Attach. Size and format are therefore
 * settled before the first Lock, since an existing block is not rebuilt to match them.
 */
#include "Platform/TBitmap.h"

#include "Files/Support/Support_Stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {
// Images of more than this many pixels on a side are refused when loaded.
constexpr int32_t kTBitmapMaxSide = 16384;

uint32_t TBitmap_U32(const uint8_t* p)
{
    // Put together byte by byte, so the address needs no alignment and the result does not depend
    // on the machine's byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t TBitmap_U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
void TBitmap_Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

int32_t TBitmap_FormatOfDepth(uint32_t bits)
{
    switch (bits) {
        case 1:
            return kBitmapFormat1;
        case 4:
            return kBitmapFormat4;
        case 8:
            return kBitmapFormat8;
        case 15:
            return kBitmapFormat15;
        case 16:
            return kBitmapFormat16;
        case 24:
            return kBitmapFormat24;
        default:
            return kBitmapFormat32;
    }
}

int32_t TBitmap_DepthOfFormat(int32_t format)
{
    // Entry 0 only fills the slot below the first format, so that the format number can index the
    // table directly.
    static const int32_t kDepths[8] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kDepths[format] : 32;
}
}  // namespace

int32_t TBitmap_Pitch(int32_t format, int32_t width)
{
    // Partial bytes round up, with no padding to 4: 10 pixels take 2 bytes at 1 bit, 5 pixels take
    // 3 bytes at 4 bits, and 3 pixels take 9 bytes at 24 bits.
    if (width <= 0) return 0;
    const int64_t w = width;
    switch (format) {
        case kBitmapFormat1:
            return int32_t((w + 7) / 8);
        case kBitmapFormat4:
            return int32_t((w + 1) / 2);
        case kBitmapFormat8:
            return int32_t(w);
        case kBitmapFormat15:
        case kBitmapFormat16:
            return int32_t(w * 2);
        case kBitmapFormat24:
            return int32_t(w * 3);
        default:
            return int32_t(w * 4);
    }
}

void TBitmap_WriteHeader(uint8_t* h, int32_t width, int32_t height)
{
    std::memset(h, 0, kBitmapHeaderSize);
    // Total size, header included: a 2 x 2 image gives 52 + 16 = 68. Fields sit two bytes earlier
    // than in a BMP file, because the signature is left out.
    TBitmap_Put32(h + 0, uint32_t(kBitmapHeaderSize + size_t(width) * size_t(height) * 4));
    TBitmap_Put32(h + 8, uint32_t(kBitmapHeaderSize));
    TBitmap_Put32(h + 12, 40);
    TBitmap_Put32(h + 16, uint32_t(width));
    TBitmap_Put32(h + 20, uint32_t(height));
    // Low bytes of two 16-bit fields, the plane count and the bits per pixel; the memset has
    // cleared their high bytes. Callers storing another depth overwrite byte 26 afterwards.
    h[24] = 1;
    h[26] = 32;
}

TBitmap* TBitmap_Create()
{
    return new TBitmap();
}

void TBitmap::Changed()
{
    // Compare the count for difference, not for steps of one: a successful LoadFromBytes raises it
    // twice, through FreePixels and again at its end.
    ++m_changeCount;
}

void TBitmap::SetWidth(int32_t width)
{
    m_width = width;
    m_pitch = TBitmap_Pitch(m_format, width);
    Changed();
}

void TBitmap::SetHeight(int32_t height)
{
    m_height = height;
    m_pitch = TBitmap_Pitch(m_format, m_width);
    Changed();
}

void TBitmap::SetFormat(int32_t format)
{
    m_format = format;
    m_pitch = TBitmap_Pitch(format, m_width);
    Changed();
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowAddress, int32_t* pitch)
{
    if (m_block.empty()) {
        if (m_width <= 0 || m_height <= 0 || m_width > kTBitmapMaxSide || m_height > kTBitmapMaxSide)
            return nullptr;
        m_block.assign(kBitmapHeaderSize + size_t(m_pitch) * size_t(m_height), 0);
        TBitmap_WriteHeader(m_block.data(), m_width, m_height);
        m_block[26] = uint8_t(TBitmap_DepthOfFormat(m_format));
        m_pixelOffset = kBitmapHeaderSize;
    }
    // These addresses point into m_block, so they hold only until the pixels are freed, loaded,
    // copied or attached anew. A row outside the image yields a null row address, yet the first
    // row is still returned.
    uint8_t* first = m_block.data() + m_pixelOffset;
    if (rowAddress)
        *rowAddress = row >= 0 && row < m_height ? first + size_t(row) * size_t(m_pitch) : nullptr;
    if (pitch) *pitch = m_pitch;
    return first;
}

void TBitmap::CopyFrom(const IBitmap& other)
{
    // Copying onto itself must stop here, as FreePixels would destroy the source.
    if (&other == this) return;
    FreePixels();
    m_width = other.GetWidth();
    m_height = other.GetHeight();
    m_format = other.GetFormat();
    // Only another TBitmap brings its pixels along. From any other IBitmap just the size and
    // format are taken, and the next Lock makes a blank block.
    if (const auto* t = dynamic_cast<const TBitmap*>(&other)) {
        m_pitch = t->m_pitch;
        m_block = t->m_block;
        m_pixelOffset = t->m_pixelOffset;
    } else {
        m_pitch = TBitmap_Pitch(m_format, m_width);
    }
    Changed();
}

void TBitmap::FreePixels()
{
    m_block.clear();
    // Clearing alone would keep the capacity. Size, format and pitch stay, so a later Lock gives a
    // blank image of the same shape.
    m_block.shrink_to_fit();
    m_pixelOffset = 0;
    Changed();
}

bool TBitmap::Attach(std::vector<uint8_t>&& block)
{
    FreePixels();
    if (block.size() < kBitmapHeaderSize) return false;
    const int32_t w = int32_t(TBitmap_U32(block.data() + 16)), h = int32_t(TBitmap_U32(block.data() + 20));
    const uint32_t at = TBitmap_U32(block.data() + 8);
    // Dividing the space avoids a large product. For 10 x 10 pixels at offset 52, a block of 452
    // bytes leaves room for 10 rows and passes; 451 bytes leave room for 9 and fail.
    if (w <= 0 || h <= 0 || w > kTBitmapMaxSide || h > kTBitmapMaxSide || at > block.size() ||
        (block.size() - at) / 4 / size_t(w) < size_t(h))
        return false;
    m_block = std::move(block);
    m_pixelOffset = at;
    m_width = w;
    m_height = h;
    m_format = kBitmapFormat32;
    m_pitch = w * 4;
    return true;
}

bool TBitmap::LoadFromStream(MemoryStream* stream)
{
    if (!stream || stream->m_position >= stream->m_size) {
        FreePixels();
        return false;
    }
    // The stream's position is read but not moved.
    const uint64_t at = stream->m_position;
    return LoadFromBytes(stream->m_data + at, size_t(stream->m_size - at));
}

// Rows are read with the file's own stride (each padded to 4 bytes) in whichever order the
// height's sign gives, and every read is checked against the file's size: a damaged header
// must not read past the end. The rows are stored top first without padding, colours as red,
// green, blue; 8-bit images become 32-bit through their palette.
bool TBitmap::LoadFromBytes(const uint8_t* bytes, size_t size)
{
    // The old pixels go first, so a refused file leaves the bitmap without an image, though its
    // former size and format remain.
    FreePixels();
    if (!bytes || size < 2 + 52 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    // Past the signature, the file's fields have the same offsets as in a block's header.
    const uint8_t* f = bytes + 2;
    const size_t fsize = size - 2;
    // The file's pixel offset counts the two signature bytes.
    const uint32_t fileAt = TBitmap_U32(f + 8);
    const uint32_t pixelsAt = fileAt >= 2 ? fileAt - 2 : 0;
    const uint32_t headerSize = TBitmap_U32(f + 12);
    const int32_t w = int32_t(TBitmap_U32(f + 16));
    const int32_t rawH = int32_t(TBitmap_U32(f + 20));
    const uint32_t bits = TBitmap_U16(f + 26), compression = TBitmap_U32(f + 28);
    // INT32_MIN is refused because its negation below would overflow.
    if (headerSize < 40 || (compression != 0 && compression != 3) || w <= 0 || rawH == 0 || rawH == INT32_MIN)
        return false;
    const bool topDown = rawH < 0;
    const int32_t h = topDown ? -rawH : rawH;
    if (w > kTBitmapMaxSide || h > kTBitmapMaxSide) return false;
    // 15-bit pixels occupy two bytes in the file; bits keeps the distinction for choosing the
    // format.
    const uint32_t depth = bits == 15 ? 16 : bits;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
    // Rounds a row's bits up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so 12 bytes,
    // while the stored pitch is 9.
    const size_t stride = (size_t(w) * depth + 31) / 32 * 4;
    if (pixelsAt < 12 + headerSize || pixelsAt > fsize || (fsize - pixelsAt) / stride < size_t(h))
        return false;
    int32_t format = TBitmap_FormatOfDepth(bits);
    const uint8_t* palette = f + 12 + headerSize;
    uint32_t paletteCount = 0;
    if (depth == 8) {
        const uint32_t used = TBitmap_U32(f + 44);
        paletteCount = used == 0 || used > 256 ? 256 : used;
        // Limited to the entries that fit between header and pixels: with a 40-byte header and
        // pixelsAt 116, (116 - 12 - 40) / 4 = 16.
        paletteCount = std::min<uint32_t>(paletteCount, uint32_t((pixelsAt - 12 - headerSize) / 4));
        format = kBitmapFormat32;
    }
    const int32_t pitch = TBitmap_Pitch(format, w);
    std::vector<uint8_t> block(kBitmapHeaderSize + size_t(pitch) * size_t(h), 0);
    TBitmap_WriteHeader(block.data(), w, h);
    block[26] = uint8_t(TBitmap_DepthOfFormat(format));
    for (int32_t y = 0; y < h; ++y) {
        // Bottom-up files are flipped here: with h = 3, output row 0 comes from file row 2.
        const uint8_t* src = f + pixelsAt + stride * size_t(topDown ? y : h - 1 - y);
        uint8_t* dst = block.data() + kBitmapHeaderSize + size_t(pitch) * size_t(y);
        if (depth == 8) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t i = src[x];
                // Palette entries are stored blue, green, red, hence the reversed reads. An index
                // past the palette becomes opaque black.
                const uint8_t* c = i < paletteCount ? palette + 4 * size_t(i) : nullptr;
                dst[4 * x + 0] = c ? c[2] : 0;
                dst[4 * x + 1] = c ? c[1] : 0;
                dst[4 * x + 2] = c ? c[0] : 0;
                dst[4 * x + 3] = 255;
            }
        } else if (depth == 24 || depth == 32) {
            // Bytes per pixel, 3 or 4, the same in source and result; red and blue swap places,
            // and a fourth byte is kept as it is.
            const int32_t n = int32_t(depth / 8);
            for (int32_t x = 0; x < w; ++x) {
                dst[n * x + 0] = src[n * x + 2];
                dst[n * x + 1] = src[n * x + 1];
                dst[n * x + 2] = src[n * x + 0];
                if (n == 4) dst[n * x + 3] = src[n * x + 3];
            }
        } else {
            // The remaining depths are copied bit for bit. The pitch never exceeds the stride, so
            // only padding is left behind: 10 pixels at 1 bit copy 2 of 4 bytes.
            std::memcpy(dst, src, size_t(pitch));
        }
    }
    m_block = std::move(block);
    m_pixelOffset = kBitmapHeaderSize;
    m_width = w;
    m_height = h;
    m_format = format;
    m_pitch = pitch;
    Changed();
    return true;
}

BitmapLoader::BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height)
{
    // Refused input leaves m_block empty, which makes GetImageCount 0 and GetImage null.
    if (!pixels || width <= 0 || height <= 0 || width > kTBitmapMaxSide || height > kTBitmapMaxSide) return;
    m_block.resize(kBitmapHeaderSize + size_t(width) * size_t(height) * 4);
    TBitmap_WriteHeader(m_block.data(), width, height);
    std::memcpy(m_block.data() + kBitmapHeaderSize, pixels, size_t(width) * size_t(height) * 4);
}

TBitmap* BitmapLoader::GetImage(int32_t index) const
{
    if (index != 0 || m_block.empty()) return nullptr;
    auto* bitmap = new TBitmap();
    // Attach takes over the block it is given, so a copy is passed and the loader can hand out the
    // image again.
    std::vector<uint8_t> copy = m_block;
    bitmap->Attach(std::move(copy));
    return bitmap;
}

IBitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height)
{
    // Refused pixels still produce a loader, so callers look at its image count, not at the
    // pointer.
    return new BitmapLoader(pixels, width, height);
}
