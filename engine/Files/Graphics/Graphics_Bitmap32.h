#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IBitmap;
class TBitmap;

// A rectangle in pixels, inclusive on all sides.
struct TBitmapRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A plain 32-bit image that sprites and backgrounds keep per frame: each pixel word holds the
// colour in its three low bytes (red lowest, the texture's byte order) and the alpha in the
// top byte. An invalid bitmap is empty and every operation on it does nothing.
class CBitmap32
{
public:
    // Sizes below 1 become 1; every pixel is the colour (red in the low byte), opaque.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    // A gradient from colour 1 to colour 2 (kinds 0 to 5; others stay black), opaque.
    CBitmap32(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind);
    // From a 24- or 32-bit source with alpha forced to 255 (keepAlpha false), or from a 32-bit
    // bitmap with its alpha (keepAlpha true); then the background removed and the edges
    // smoothed when asked. Another format gives an invalid bitmap.
    CBitmap32(const IBitmap& source, bool removeBackground, bool smooth, bool keepAlpha);
    CBitmap32(const CBitmap32& other);
    // The rectangle of other at (x, y); invalid unless it lies wholly inside a valid other.
    CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
    // width x height pixels (red, green, blue, alpha bytes), copied; invalid for no pixels.
    CBitmap32(const uint32_t* pixels, int32_t width, int32_t height);
    virtual ~CBitmap32() = default;
    CBitmap32& operator=(const CBitmap32&) = delete;

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel words and their byte count.
    const uint32_t* GetPixelBuffer(int32_t& bytes) const;
    uint32_t* Pixels() { return m_pixels.data(); }
    const uint32_t* Pixels() const { return m_pixels.data(); }
    uint32_t At(int32_t x, int32_t y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }

    void Assign(const CBitmap32& other);
    // The bounds of the pixels whose alpha is not 0: all 0 for an invalid or empty bitmap,
    // (width - 1, height - 1, 0, 0) when none is.
    TBitmapRect GetOpaqueBounds() const;
    // A new 32-bit bitmap holding the pixels, or null for an invalid bitmap.
    TBitmap* CreateTBitmap() const;
    // Pixels of the bottom-left pixel's colour become transparent, then every transparent
    // pixel takes the colour of its first opaque neighbour (left, right, up, down).
    void RemoveBackground();
    // Each transparent pixel takes 32 of alpha from its opaque neighbours (in place).
    void SmoothEdges();
    // Alpha becomes the smaller of its own and the other's brightness, over the common area.
    void SetAlphaFrom(const CBitmap32& other);
    // Nearest-pixel resampling to the size.
    void Resize(int32_t width, int32_t height);

private:
    void Build(const IBitmap& source, bool removeBackground, bool smooth, bool keepAlpha);

    bool m_valid = false;
    int32_t m_width = 0, m_height = 0;
    std::vector<uint32_t> m_pixels;
};
