#pragma once

#include "Files/Graphics/Graphics_Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CBitmap32;
class IBitmap;

// A background image of the game, which can also be a tileset. One read from the data file
// shows a texture-page entry of the file and owns no pixels; one made while the game runs
// owns its bitmap, a texture made from it and a page entry that shows the whole texture.
class CBackground
{
public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Reads a BGND record at file offset at of the image [image, image + size); version2 says
    // the file is of a version-2 project, whose records may carry tileset fields. False when
    // the record or its tile-frame table lies outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2);
    // Every field back to that of a new background; the bitmap, an own texture and an own
    // page entry are freed.
    void Clear();

    // ---- made while the game runs ----
    // A width x height image of one colour, or graded from colour 1 to colour 2 (kinds of
    // CBitmap32); transparent and smooth off.
    void CreateFromColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                        bool preload);
    // From a decoded image: its pixels as they are (keepAlpha), or with alpha made opaque,
    // the background colour removed (transparent) and the edges smoothed. An image larger
    // than the largest texture becomes an opaque red one of the clamped size, with a message.
    void CreateFromBitmap(const IBitmap& image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // The same from width x height pixel words (red in the low byte).
    void CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent,
                          bool smooth, bool preload, bool keepAlpha);
    // Reads the file (save area first, then the program folder) and decodes it; true in every
    // case: a missing or undecodable file leaves the background empty.
    bool LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // JPEG, GIF or PNG by the bytes' signature, whatever the name says; false, with a message
    // naming it, when none decodes (the background is then left as it was). A null name prints
    // nothing: the caller reports the failure in its own words.
    bool DecodeImage(const char* name, const uint8_t* bytes, size_t size, bool transparent, bool smooth,
                     bool preload, bool keepAlpha);
    // A copy of another background's size, flags and image (a data-file page entry is shared,
    // a bitmap copied); tileset fields are not copied.
    void CopyFrom(const CBackground& source);
    // Reads the page entry's pixels back into an own bitmap and texture; false when there is
    // already a bitmap or nothing could be read.
    bool MakeBitmapFromPage();
    // This bitmap's alpha from the other's brightness; both need bitmaps.
    bool SetAlphaFromBackground(const CBackground& other);
    void RebuildTexture();
    void MakePageEntry();
    void FreeTexture();
    const CBitmap32* GetBitmap() const { return m_bitmap.get(); }
    // The page entry when there is one, else the texture slot id (-1 for none).
    intptr_t GetTexture() const;
    // Drawn with the scales that make it width x height; nothing for a size of 0 or less.
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    // Looks the record's page entry up in the loaded page table again; width and height
    // become its untrimmed size (0 when the table has no such entry). Does nothing for a
    // background without a data-file entry.
    void ResolvePage();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    // The image index of a tile's animation frame (0: nothing drawn); 0 outside the table.
    uint32_t GetTileFrame(int32_t tile, int32_t frame) const;

    int32_t m_width = 0, m_height = 0;  // pixels; from the page entry's untrimmed size
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_textureId = -1;
    // The data file's page entry (the loader's page table owns it), the own entry (m_pageOwned
    // 1), or null; the data-file entry's file offset, 0 for none.
    TPageEntry* m_page = nullptr;
    uint32_t m_pageOffset = 0;
    int32_t m_pageOwned = 0;
    // Tileset: tile size and the margin round each tile image on the page, in pixels.
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_borderX = 0, m_borderY = 0;
    int32_t m_columns = 0, m_framesPerTile = 0, m_tileCount = 0;
    int64_t m_frameTime = 0;  // microseconds per tile animation frame
    // tileCount x framesPerTile little-endian u32 image indices inside the data file image
    // (checked to lie inside it when read), or null.
    const uint8_t* m_tileFrames = nullptr;

private:
    void AdoptBitmap(std::unique_ptr<CBitmap32> bitmap);

    std::unique_ptr<CBitmap32> m_bitmap;  // the pixels of a background made at run time
    TPageEntry m_ownPage{};
};

// Whether the index names a background; the background, or null outside the table (the
// rest of the registry: Background_Main.h).
bool Background_Exists(int index);
CBackground* Background_Data(int index);
