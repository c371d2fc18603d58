#include "Files/Sprite/Sprite_Class.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_ByteReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

namespace {
// The largest distance from the origin to a corner, each rounded up to a whole pixel.
int32_t SpriteClass_CullRadius(const CSprite& s)
{
    // Sizes and origins come from the file: the sums are made wide and the result held to
    // the int range.
    float radius = 0;
    for (float dx : {float(s.m_xorigin), float(int64_t(s.m_width) - s.m_xorigin)})
        for (float dy : {float(s.m_yorigin), float(int64_t(s.m_height) - s.m_yorigin)})
            radius = std::max(radius, std::ceil(std::sqrt(dx * dx + dy * dy)));
    return radius < 2147483520.0f ? int32_t(radius) : INT32_MAX;
}

// The frames' page entries, then the packed masks.
bool SpriteClass_ReadBitmap(CSprite& s, CByteReader& r, size_t size, bool version2)
{
    uint32_t frames = uint32_t(s.m_numFrames);
    if (s.m_numFrames == 0 && version2 && !r.ReadU32(frames)) return false;
    if (frames > r.Remaining() / 4) return false;
    s.m_numFrames = int32_t(frames);
    s.m_pageOffsets.resize(frames);
    for (uint32_t& offset : s.m_pageOffsets) {
        r.ReadU32(offset);
        // An entry is 22 bytes; one that does not fit in the file is refused.
        if (offset != 0 && (offset > size || size - offset < 22)) return false;
    }
    uint32_t masks = 0;
    if (!r.ReadU32(masks)) return false;
    if (masks > 0) {
        if (s.m_width < 0 || s.m_height < 0) return false;
        const uint64_t bytes = uint64_t(masks) * uint64_t(s.m_height) * ((uint64_t(s.m_width) + 7) / 8);
        if (bytes > r.Remaining()) return false;
        s.m_masks.resize(size_t(bytes));
        r.ReadRaw(s.m_masks.data(), s.m_masks.size());
    }
    s.m_maskCount = int32_t(masks);
    s.m_perFrameMasks = masks > 0 && masks == frames;
    s.m_cullRadius = SpriteClass_CullRadius(s);
    return true;
}
}  // namespace

bool CSprite::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2)
{
    Clear();
    CByteReader r(image, size);
    uint32_t v[14];
    if (!r.Seek(at) || !r.Skip(4)) return false;
    for (uint32_t& word : v)
        if (!r.ReadU32(word)) return false;
    m_width = int32_t(v[0]), m_height = int32_t(v[1]);
    m_bboxLeft = int32_t(v[2]), m_bboxRight = int32_t(v[3]), m_bboxBottom = int32_t(v[4]), m_bboxTop = int32_t(v[5]);
    m_transparent = v[6] != 0, m_smooth = v[7] != 0, m_preload = v[8] != 0;
    m_bboxMode = int32_t(v[9]);
    m_precise = v[10] == 1;
    m_rotatedRectMask = v[10] == 2;
    m_xorigin = int32_t(v[11]), m_yorigin = int32_t(v[12]);
    m_numFrames = int32_t(v[13]);
    if (m_numFrames == -1) {
        uint32_t version = 0, kind = 0;
        if (!r.ReadU32(version) || !r.ReadU32(kind)) return false;
        m_kind = int32_t(kind);
        if (version2) {
            uint32_t speedType = 0;
            if (!r.ReadF32(m_playbackSpeed) || !r.ReadU32(speedType)) return false;
            m_speedType = int32_t(speedType);
        }
        m_numFrames = 0;
    }
    if (m_kind == 0) return SpriteClass_ReadBitmap(*this, r, size, version2);
    // TODO(sprite drawing issue): vector and skeletal sprite data.
    return true;
}

bool CSprite::LoadFromFile(const char*, int, bool, bool, bool, bool, int, int, bool)
{
    // TODO(sprite drawing issue): decoding images into frames and textures.
    return false;
}

void CSprite::Assign(const CSprite& source)
{
    if (&source == this) return;
    const int32_t index = m_index;
    const char* name = m_name;
    m_width = source.m_width, m_height = source.m_height;
    m_xorigin = source.m_xorigin, m_yorigin = source.m_yorigin;
    m_bboxLeft = source.m_bboxLeft, m_bboxTop = source.m_bboxTop;
    m_bboxRight = source.m_bboxRight, m_bboxBottom = source.m_bboxBottom;
    m_numFrames = source.m_numFrames;
    m_precise = source.m_precise, m_rotatedRectMask = source.m_rotatedRectMask;
    m_kind = source.m_kind;
    m_playbackSpeed = source.m_playbackSpeed, m_speedType = source.m_speedType;
    m_transparent = source.m_transparent, m_smooth = source.m_smooth, m_preload = source.m_preload;
    m_bboxMode = source.m_bboxMode, m_cullRadius = source.m_cullRadius;
    m_pageOffsets = source.m_pageOffsets;
    m_masks = source.m_masks;
    m_maskCount = source.m_maskCount, m_perFrameMasks = source.m_perFrameMasks;
    m_index = index, m_name = name;
}

void CSprite::Clear()
{
    m_numFrames = 0;
    m_kind = 0;
    m_pageOffsets.clear();
    m_masks.clear();
    m_maskCount = 0;
    m_perFrameMasks = false;
}

TPageEntry* CSprite::GetPageEntry(int frame) const
{
    if (frame < 0 || size_t(frame) >= m_pageOffsets.size() || m_pageOffsets[size_t(frame)] == 0) return nullptr;
    return TPAG_FindByOffset(m_pageOffsets[size_t(frame)]);
}
