#pragma once

#include <cstddef>
#include <cstdint>

struct TPageEntry;

// A background image of the game, which can also be a tileset. One read from the data file
// shows a texture-page entry of the file and owns no pixels.
// TODO(the room-layers issue): bitmaps, textures, run-time creation and drawing.
class CBackground
{
public:
    CBackground() = default;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Reads a BGND record at file offset at of the image [image, image + size); version2 says
    // the file is of a version-2 project, whose records may carry tileset fields. False when
    // the record or its tile-frame table lies outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2);
    // Every field back to that of a new background.
    void Clear();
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
    // The data file's page entry (the loader's page table owns it), or null; the entry's file
    // offset, 0 for none.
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
};

// Whether the index names a background; the background, or null outside the table (the
// rest of the registry: Background_Main.h).
bool Background_Exists(int index);
CBackground* Background_Data(int index);
