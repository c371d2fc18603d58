/*
 * Holds one background or tileset, whose picture comes either from a page entry of the data file
 * or from a bitmap made while the game runs. A data file record is read by LoadFromChunk, which
 * keeps pointers into the file image, so that image must outlive the object. Pictures made at run
 * time pass through AdoptBitmap, which takes the bitmap, builds a texture from it and then a page
 * entry that names the texture. That order matters, since the entry stores the texture's number.
 * Drawing prefers the page entry and falls back on the bare texture.
 */
#include "Files/Background/Background_Class.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

CBackground::CBackground() = default;

// The registry frees the textures (Background_Free) while the texture table still exists.
CBackground::~CBackground() = default;

// The creating methods call this before they adopt a bitmap: with m_page still on a data file
// entry, MakePageEntry would keep that entry and the new picture would not be shown. Page entry
// and tile table are only pointed at, so they are dropped, not freed.
void CBackground::Clear()
{
    m_bitmap.reset();
    FreeTexture();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_page = nullptr;
    m_pageOffset = 0;
    m_pageOwned = 0;
    m_tileWidth = m_tileHeight = m_borderX = m_borderY = 0;
    m_columns = m_framesPerTile = m_tileCount = 0;
    m_frameTime = 0;
    m_tileFrames = nullptr;
}

bool CBackground::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2)
{
    Clear();
    CByteReader r(image, size);
    uint32_t v[6];  // name, transparent, smooth, preload, page entry, tileset data version
    if (!r.Seek(at)) return false;
    for (uint32_t& word : v)
        if (!r.ReadU32(word)) return false;
    m_transparent = v[1] != 0, m_smooth = v[2] != 0, m_preload = v[3] != 0;
    m_pageOffset = v[4];
    ResolvePage();
    // A record without tileset data is complete here; its tile fields keep the zeros from Clear,
    // and GetTileFrame then answers 0.
    if (!version2 || v[5] <= 1) return true;
    int32_t t[7];  // tile width, height, border x, y, columns, frames per tile, tile count
    uint64_t frameTime = 0;
    for (int32_t& word : t)
        if (!r.ReadI32(word)) return false;
    if (!r.Skip(4) || !r.ReadU64(frameTime)) return false;
    // The table is used in place: a count that would reach past the file is refused here, so
    // readers of the table need no further check.
    if (t[5] < 0 || t[6] < 0) return false;
    // Both counts are non-negative 32-bit values, so even the largest product times 4 still fits
    // in 64 bits and cannot wrap round to a small size that passes the test.
    const uint64_t tableBytes = uint64_t(t[5]) * uint64_t(t[6]) * 4;
    if (tableBytes > r.Remaining()) return false;
    m_tileWidth = t[0], m_tileHeight = t[1], m_borderX = t[2], m_borderY = t[3];
    m_columns = t[4], m_framesPerTile = t[5], m_tileCount = t[6];
    m_frameTime = int64_t(frameTime);
    // Six words (24 bytes), seven more (28), 4 skipped and 8 of frame time make 64.
    m_tileFrames = image + r.Pos();  // offset 64 of the record
    return true;
}

// The size is the entry's original size, not the cropped area stored on the page. The file offset
// is kept, so the lookup can be repeated; an entry of the background's own is left alone, as is a
// background whose offset is 0.
void CBackground::ResolvePage()
{
    if (m_pageOwned || m_pageOffset == 0) return;
    m_page = TPAG_FindByOffset(m_pageOffset);
    m_width = m_page ? m_page->originalWidth : 0;
    m_height = m_page ? m_page->originalHeight : 0;
}

// The frames of one tile lie side by side: with 4 frames per tile, tile 3 frame 2 is entry 3 * 4 +
// 2 = 14, at byte 56. The bytes are put together by hand as little-endian, so neither alignment
// nor the machine's byte order matters. Out of range answers 0.
uint32_t CBackground::GetTileFrame(int32_t tile, int32_t frame) const
{
    if (!m_tileFrames || tile < 0 || tile >= m_tileCount || frame < 0 || frame >= m_framesPerTile) return 0;
    uint8_t b[4];
    std::memcpy(b, m_tileFrames + (size_t(tile) * size_t(m_framesPerTile) + size_t(frame)) * 4, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// ---- made while the game runs ----

void CBackground::FreeTexture()
{
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    // Back to -1, so that a second call does not free the number again.
    m_textureId = -1;
}

// The texture is a copy of the bitmap's pixels, so this must follow a change to them. The number
// may change too, which is why callers go on to MakePageEntry.
void CBackground::RebuildTexture()
{
    FreeTexture();
    if (!m_bitmap || !m_bitmap->IsValid()) return;
    int32_t bytes = 0;
    const uint32_t* pixels = m_bitmap->GetPixelBuffer(bytes);
    m_textureId = GR_Texture_CreateFromPixels(m_bitmap->GetWidth(), m_bitmap->GetHeight(),
                                              reinterpret_cast<const uint8_t*>(pixels), size_t(bytes));
    if (m_preload && m_textureId >= 0) GR_Texture_Preload(m_textureId);
}

void CBackground::MakePageEntry()
{
    if (m_page && !m_pageOwned) return;  // the data file's entry is kept
    const int16_t w = int16_t(m_bitmap ? m_bitmap->GetWidth() : 0);
    const int16_t h = int16_t(m_bitmap ? m_bitmap->GetHeight() : 0);
    m_ownPage = TPageEntry{};
    m_ownPage.w = m_ownPage.cropWidth = m_ownPage.originalWidth = w;
    m_ownPage.h = m_ownPage.cropHeight = m_ownPage.originalHeight = h;
    m_ownPage.tp = int16_t(m_textureId);
    // This points into the object itself, so the pointer must not be handed to another background;
    // CopyFrom has the copy make its own entry instead.
    m_page = &m_ownPage;
    m_pageOwned = 1;
}

void CBackground::AdoptBitmap(std::unique_ptr<CBitmap32> bitmap)
{
    m_bitmap = std::move(bitmap);
    m_width = m_bitmap && m_bitmap->IsValid() ? m_bitmap->GetWidth() : 0;
    m_height = m_bitmap && m_bitmap->IsValid() ? m_bitmap->GetHeight() : 0;
    RebuildTexture();
    MakePageEntry();
}

void CBackground::CreateFromColour(int32_t width, int32_t height, uint32_t colour, bool preload)
{
    Clear();
    // Set after Clear, which resets it, and before AdoptBitmap, whose RebuildTexture reads it.
    m_preload = preload;
    AdoptBitmap(std::make_unique<CBitmap32>(width, height, colour));
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                                 int32_t kind, bool preload)
{
    Clear();
    m_preload = preload;
    AdoptBitmap(std::make_unique<CBitmap32>(width, height, colour1, colour2, kind));
}

void CBackground::CreateFromBitmap(const IBitmap& image, bool transparent, bool smooth, bool preload,
                                   bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    const int limit = GR_D3D_GetMaxTextureSize();
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    if (limit > 0 && (width > limit || height > limit)) {
        g_debugConsole->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
        const std::vector<uint32_t> red(size_t(std::min(width, limit)) * size_t(std::min(height, limit)),
                                        0xFF0000FFu);
        AdoptBitmap(std::make_unique<CBitmap32>(red.data(), std::min(width, limit), std::min(height, limit)));
        return;
    }
    AdoptBitmap(std::make_unique<CBitmap32>(image, transparent, smooth, keepAlpha));
}

void CBackground::CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent,
                                   bool smooth, bool preload, bool keepAlpha)
{
    const std::unique_ptr<IBitmapLoader> loader(BitmapLoader_Create(pixels, width, height));
    const std::unique_ptr<TBitmap> image(loader && loader->GetImageCount() > 0 ? loader->GetImage(0)
                                                                               : nullptr);
    if (!image) {
        Clear();
        return;
    }
    CreateFromBitmap(*image, transparent, smooth, preload, keepAlpha);
}

// The format is told by the leading bytes, not by the name. A format that is recognised but fails
// to decode falls through to the tests after it and then to the message. The background changes
// only once pixels are decoded; a null name merely silences the message.
bool CBackground::DecodeImage(const char* name, const uint8_t* bytes, size_t size, bool transparent,
                              bool smooth, bool preload, bool keepAlpha)
{
    int w = -1, h = -1;
    if (JPEG_IsJPEG(bytes, size)) {
        const std::vector<uint32_t> px = JPEG_Decode(bytes, size, w, h);
        if (!px.empty())
            return CreateFromPixels(px.data(), w, h, transparent, smooth, preload, keepAlpha), true;
    }
    if (GIF_IsGIF(bytes, size)) {
        const std::vector<uint32_t> px = GIF_Decode(bytes, size, w, h);
        if (!px.empty())
            return CreateFromPixels(px.data(), w, h, transparent, smooth, preload, keepAlpha), true;
    }
    static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (bytes && size >= 4 && std::memcmp(bytes, kPng, 4) == 0) {
        const uint32_t* px = PNG_Decode(bytes, size, w, h, false);
        const bool ok = px != nullptr && w > 0 && h > 0;
        if (ok) CreateFromPixels(px, w, h, transparent, smooth, preload, keepAlpha);
        // Released only after CreateFromPixels has used the pixels, and also when decoding failed.
        PNG_Release();
        if (ok) return true;
    }
    if (name) g_debugConsole->Output("Failed to decode background data in %s\n", name);
    return false;
}

bool CBackground::LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    size_t size = 0;
    // A file in the save area takes precedence over one of the same name in the bundle.
    char* bytes = name ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    if (!bytes && name) bytes = LoadSave_ReadBundleFile(name, &size);
    FreeTexture();
    if (bytes) {
        DecodeImage(name, reinterpret_cast<const uint8_t*>(bytes), size, transparent, smooth, preload,
                    keepAlpha);
        MemoryManager::Free(bytes);
    }
    return true;
}

void CBackground::CopyFrom(const CBackground& source)
{
    // Clear would wipe the source before it was read.
    if (&source == this) return;
    Clear();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    // An entry of the data file can be shared by pointer. One owned by the source lives inside the
    // source, so it is left out and MakePageEntry below builds a new one.
    if (source.m_page && !source.m_pageOwned) {
        m_page = source.m_page;
        m_pageOffset = source.m_pageOffset;
    }
    if (source.m_bitmap) m_bitmap = std::make_unique<CBitmap32>(*source.m_bitmap);
    RebuildTexture();
    if (!m_page) MakePageEntry();
}

// Turns a picture on a texture page into an editable bitmap. False means that nothing was changed,
// which includes the case where a bitmap already exists.
bool CBackground::MakeBitmapFromPage()
{
    if (m_bitmap || !m_page || m_page->w <= 0 || m_page->h <= 0) return false;
    const TPageEntry before = *m_page;
    TPixelBlock block;
    if (!GR_D3D_GetTexturePixels(GR_Texture_GetGPUTexture(before.tp), before.x, before.y, before.w, before.h,
                                 block))
        return false;
    // Pages may store a picture reduced. With 64 pixels stored for a crop width of 128 the scale
    // is 2, so an original width of 256 gives a bitmap 128 wide, and an x offset of 20 becomes 10.
    const float scale = float(before.cropWidth) / float(before.w);
    if (!(scale > 0)) return false;
    const int32_t fullWidth = std::max(1, int32_t(float(before.originalWidth) / scale));
    const int32_t fullHeight = std::max(1, int32_t(float(before.originalHeight) / scale));
    std::vector<uint32_t> pixels(size_t(fullWidth) * size_t(fullHeight), 0);
    const int32_t ox = int32_t(float(before.xOffset) / scale), oy = int32_t(float(before.yOffset) / scale);
    for (int32_t row = 0; row < block.height; ++row)
        for (int32_t col = 0; col < block.width; ++col) {
            const int32_t x = ox + col, y = oy + row;
            // Pixels that rounding or the offset puts outside the bitmap are dropped, as they
            // would be written past the vector.
            if (x < 0 || y < 0 || x >= fullWidth || y >= fullHeight) continue;
            pixels[size_t(y) * size_t(fullWidth) + size_t(x)] =
                block.pixels[size_t(row) * size_t(block.width) + size_t(col)];
        }
    m_bitmap = std::make_unique<CBitmap32>(pixels.data(), fullWidth, fullHeight);
    // Let go of the file's entry, or MakePageEntry would keep it.
    m_page = nullptr;
    m_pageOffset = 0;
    m_pageOwned = 0;
    RebuildTexture();
    MakePageEntry();
    const int16_t whole = int16_t(scale);
    // In the example above the entry keeps w = 128 but gets an original width of 256, which
    // matches m_width, so the background is still drawn at its old size.
    m_ownPage.cropWidth = m_ownPage.originalWidth = int16_t(m_ownPage.cropWidth * whole);
    m_ownPage.cropHeight = m_ownPage.originalHeight = int16_t(m_ownPage.cropHeight * whole);
    return true;
}

bool CBackground::SetAlphaFromBackground(const CBackground& other)
{
    if (!m_bitmap || !other.m_bitmap) {
        g_debugConsole->Output("Both bitmaps need to be duplicated first\n");
        return false;
    }
    m_bitmap->SetAlphaFrom(*other.m_bitmap);
    // The changed alpha exists only in the bitmap until the texture is rebuilt, and the page entry
    // must then name the new texture.
    RebuildTexture();
    MakePageEntry();
    return true;
}

// One value of two kinds: the address of a page entry when there is one, else a texture number,
// with -1 for neither. The caller has to tell them apart.
intptr_t CBackground::GetTexture() const
{
    if (m_page) return reinterpret_cast<intptr_t>(m_page);
    return m_textureId;
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Also keeps the divisions below from a zero size. A background 100 wide drawn at width 200
    // gets a scale of 2.
    if (width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0) return;
    const float xs = width / float(m_width), ys = height / float(m_height);
    if (m_page)
        GR_TPage_Draw(m_page, 0, 0, x, y, xs, ys, 0, colour, alpha);
    else if (m_textureId >= 0)
        GR_Texture_Draw(m_textureId, 0, 0, x, y, xs, ys, 0, colour, alpha);
}
