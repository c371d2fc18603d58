#include "Files/Background/Background_Class.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_ByteReader.h"

#include <cstring>

void CBackground::Clear()
{
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_textureId = -1;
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
    if (!version2 || v[5] <= 1) return true;
    int32_t t[7];  // tile width, height, border x, y, columns, frames per tile, tile count
    uint64_t frameTime = 0;
    for (int32_t& word : t)
        if (!r.ReadI32(word)) return false;
    if (!r.Skip(4) || !r.ReadU64(frameTime)) return false;
    // The table is used in place: a count that would reach past the file is refused here, so
    // readers of the table need no further check.
    if (t[5] < 0 || t[6] < 0) return false;
    const uint64_t tableBytes = uint64_t(t[5]) * uint64_t(t[6]) * 4;
    if (tableBytes > r.Remaining()) return false;
    m_tileWidth = t[0], m_tileHeight = t[1], m_borderX = t[2], m_borderY = t[3];
    m_columns = t[4], m_framesPerTile = t[5], m_tileCount = t[6];
    m_frameTime = int64_t(frameTime);
    m_tileFrames = image + r.Pos();  // offset 64 of the record
    return true;
}

void CBackground::ResolvePage()
{
    if (m_pageOwned || m_pageOffset == 0) return;
    m_page = TPAG_FindByOffset(m_pageOffset);
    m_width = m_page ? m_page->originalWidth : 0;
    m_height = m_page ? m_page->originalHeight : 0;
}

uint32_t CBackground::GetTileFrame(int32_t tile, int32_t frame) const
{
    if (!m_tileFrames || tile < 0 || tile >= m_tileCount || frame < 0 || frame >= m_framesPerTile) return 0;
    uint8_t b[4];
    std::memcpy(b, m_tileFrames + (size_t(tile) * size_t(m_framesPerTile) + size_t(frame)) * 4, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
