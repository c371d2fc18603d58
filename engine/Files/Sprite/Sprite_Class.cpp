/*
 * Holds a sprite's state: reads it from a data file record, resets it, and answers queries for its
 * frames. A bitmap sprite gets its frames in one of two ways: through offsets of page entries
 * shared with the data file, or through its own bitmaps, from which textures and then owned
 * entries are made. m_ownsEntries tells the two apart, and the texture, entry and lookup methods
 * all branch on it. Reset returns every kind of sprite to an empty bitmap sprite, and loading
 * starts from there.
 */
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Sprite/VectorSprite_Data.h"
#include "Platform/TBitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
// The largest distance from the origin to a corner, each rounded up to a whole pixel.
int32_t SpriteClass_CullRadius(const CSprite& s)
{
    // Sizes and origins come from the file: the sums are made wide and the result held to
    // the int range.
    float radius = 0;
    // The larger part on each axis decides: a 32 x 32 sprite with its origin at 16, 16 gives
    // sqrt(512), about 22.6, so 23; with the origin at 0, 0 it gives 46.
    for (float dx : {float(s.m_xorigin), float(int64_t(s.m_width) - s.m_xorigin)})
        for (float dy : {float(s.m_yorigin), float(int64_t(s.m_height) - s.m_yorigin)})
            radius = std::max(radius, std::ceil(std::sqrt(dx * dx + dy * dy)));
    // 2147483520 is the largest float below 2^31. Converting a float outside the int range is
    // undefined, so anything from there up becomes INT32_MAX.
    return radius < 2147483520.0f ? int32_t(radius) : INT32_MAX;
}

// Page-entry offsets: count words, each naming a 22-byte entry inside the file or 0.
bool SpriteClass_ReadOffsets(CByteReader& r, size_t size, uint32_t count, std::vector<uint32_t>& out)
{
    // Tested before the resize, so a corrupt count cannot ask for a huge allocation. Dividing the
    // remaining bytes avoids the overflow that count * 4 could have, and it means the reads below
    // cannot run out.
    if (count > r.Remaining() / 4) return false;
    out.resize(count);
    for (uint32_t& offset : out) {
        r.ReadU32(offset);
        // An entry is 22 bytes; one that does not fit in the file is refused.
        if (offset != 0 && (offset > size || size - offset < 22)) return false;
    }
    return true;
}

// The frames' page entries, then the packed masks.
bool SpriteClass_ReadBitmap(CSprite& s, CByteReader& r, size_t size, bool version2)
{
    uint32_t frames = uint32_t(s.m_numFrames);
    // LoadFromChunk turns a stored count of -1 into 0, and in that newer layout the real count
    // follows here. A negative count becomes very large as unsigned and is refused by the offset
    // reader.
    if (s.m_numFrames == 0 && version2 && !r.ReadU32(frames)) return false;
    if (!SpriteClass_ReadOffsets(r, size, frames, s.m_pageOffsets)) return false;
    s.m_numFrames = int32_t(frames);
    uint32_t masks = 0;
    if (!r.ReadU32(masks)) return false;
    if (masks > 0) {
        if (s.m_width < 0 || s.m_height < 0) return false;
        // Mask rows are packed at one bit per pixel and padded to whole bytes: 2 masks of 17 x 10
        // take 2 * 10 * 3 = 60 bytes.
        const uint64_t bytes = uint64_t(masks) * uint64_t(s.m_height) * ((uint64_t(s.m_width) + 7) / 8);
        if (bytes > r.Remaining()) return false;
        s.m_packedMasks.resize(size_t(bytes));
        r.ReadRaw(s.m_packedMasks.data(), s.m_packedMasks.size());
    }
    s.m_packedMaskCount = int32_t(masks);
    // Masks count as per-frame only when there is exactly one for each frame; 1 mask for 4 frames
    // leaves this false.
    s.m_perFrameMasks = masks > 0 && masks == frames;
    s.m_cullRadius = SpriteClass_CullRadius(s);
    return true;
}

// The skeleton of a kind-2 record: a format version, then its blob lengths, then the blobs.
// A skeleton that cannot be made is reported with the sprite's name (the registry's when it
// has stamped the sprite, otherwise the record's own); the record still counts as read.
bool SpriteClass_ReadSkeleton(CSprite& s, CByteReader& r, const uint8_t* image, const char* recordName)
{
    uint32_t version = 0, w[5] = {};
    if (!r.ReadU32(version) || !r.ReadU32(w[0]) || !r.ReadU32(w[1])) return false;
    // Two length words are always read. Up to version 1 three more follow, making five, and
    // version 2 has one more, making three. Later versions read no more and end in the error
    // report below.
    const int extra = version <= 1 ? 3 : version == 2 ? 1 : 0;
    for (int i = 0; i < extra; ++i)
        if (!r.ReadU32(w[2 + i])) return false;
    s.m_numFrames = kSpriteSkeletonFrames;
    // Taken only after the length words have been read, because the blobs begin at the reader's
    // position at that point.
    const uint8_t* data = image + r.Pos();
    if (version <= 1)
        s.m_skeleton = std::make_shared<CSkeletonSprite>(data, r.Remaining(), w[0], w[1], w[2], w[3], w[4]);
    else if (version == 2)
        s.m_skeleton = std::make_shared<CSkeletonSprite>(data, r.Remaining(), w[0], w[1], w[2]);
    if (!s.m_skeleton || !s.m_skeleton->IsValid()) {
        const std::string why = s.m_skeleton
                                    ? s.m_skeleton->Error()
                                    : "skeleton data version " + std::to_string(version) + " is not read";
        Skeleton_ReportLoadError(s.m_name ? s.m_name : recordName ? recordName : "", why);
    }
    return true;
}

}  // namespace

CSprite::CSprite()
{
    Reset();
}

CSprite::~CSprite()
{
    Reset();
}

void CSprite::FreeBitmaps()
{
    m_bitmaps.clear();
}

// Clearing the flag with the list sends GetPageEntry back to m_pageOffsets, if there are any.
void CSprite::FreeOwnedEntries()
{
    m_ownedEntries.clear();
    m_ownsEntries = false;
}

// Also used by the constructor and the destructor. It clears the index and the name, so callers
// that rebuild a sprite in place save what they need first. The name is only set to null, never
// freed, because the sprite does not own that text.
void CSprite::Reset()
{
    FreeVectorData();
    m_skeleton.reset();
    FreeOwnedEntries();
    FreeBitmaps();
    // The textures have to be freed before the id list is cleared, or their ids would be lost
    // while the textures lived on.
    FreeTextures();
    m_textures.clear();
    m_numFrames = 0;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_width = m_height = 1;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = 0;
    m_precise = true;
    m_rotatedRectMask = false;
    m_xorigin = m_yorigin = 0;
    m_pageOffsets.clear();
    FreeMasks();
    // The packed masks go too: a rebuilt sprite of another size must never unpack them.
    m_packedMasks.clear();
    m_packedMaskCount = 0;
    m_name = nullptr;
    m_index = 0;
    m_kind = kSpriteKindBitmap;
    m_fromDataFile = false;
    m_cullRadius = 0;
}

// Reads one record: the offset of its name, 14 fixed words, then data that depends on the kind.
// The sprite's registry name survives, and the record's own name serves only for skeleton errors.
// After false the sprite may be partly filled.
bool CSprite::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2)
{
    const char* name = m_name;
    Reset();
    m_name = name;
    CByteReader r(image, size);
    uint32_t v[14], nameAt = 0;
    if (!r.Seek(at) || !r.ReadU32(nameAt)) return false;
    const char* recordName = nameAt != 0 ? r.StringAt(nameAt) : nullptr;
    for (uint32_t& word : v)
        if (!r.ReadU32(word)) return false;
    m_width = int32_t(v[0]), m_height = int32_t(v[1]);
    // The file stores left, right, bottom, top, which is not the order used elsewhere.
    m_bboxLeft = int32_t(v[2]), m_bboxRight = int32_t(v[3]), m_bboxBottom = int32_t(v[4]),
    m_bboxTop = int32_t(v[5]);
    m_transparent = v[6] != 0, m_smooth = v[7] != 0, m_preload = v[8] != 0;
    m_bboxMode = int32_t(v[9]);
    // One word holds the mask type: 1 is precise, 2 is a rotated rectangle, and any other value
    // leaves both flags false.
    m_precise = v[10] == 1;
    m_rotatedRectMask = v[10] == 2;
    m_xorigin = int32_t(v[11]), m_yorigin = int32_t(v[12]);
    m_numFrames = int32_t(v[13]);
    // A count of -1 marks the longer header, in which a version and the sprite kind follow, then
    // the playback speed and its type when version2 is set. Without the marker the kind stays
    // bitmap, as Reset left it.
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
    if (m_kind == kSpriteKindBitmap) return SpriteClass_ReadBitmap(*this, r, size, version2);
    if (m_kind == kSpriteKindVector) {
        uint32_t version = 0, count = 0;
        if (!r.ReadU32(version)) return false;
        // From version 8 on, a list of page entry offsets stands before the vector data and has to
        // be read to reach it.
        if (version >= 8 && (!r.ReadU32(count) || !SpriteClass_ReadOffsets(r, size, count, m_pageOffsets)))
            return false;
        m_fromDataFile = true;
        // Malformed vector data refuses the record (the reason is on the debug console).
        return LoadVectorData(image + r.Pos(), r.Remaining(), m_xorigin, m_yorigin);
    }
    if (m_kind == kSpriteKindSkeletal) return SpriteClass_ReadSkeleton(*this, r, image, recordName);
    return true;  // an unknown kind keeps the reset values
}

// Each id becomes -1 once freed, so a second call does not free it again. The list keeps its
// length; Reset clears it separately.
void CSprite::FreeTextures()
{
    for (int32_t& id : m_textures)
        if (id >= 0) {
            GR_Texture_Free(id);
            id = -1;
        }
}

void CSprite::CreateTextures()
{
    FreeTextures();
    // Shared entries already point at the data file's texture pages, so such a sprite makes no
    // textures of its own.
    if (!m_pageOffsets.empty() && !m_ownsEntries) return;
    // There is one slot per frame, and -1 stays in the slot of a frame with no valid bitmap.
    m_textures.assign(size_t(std::max(m_numFrames, 0)), -1);
    for (size_t i = 0; i < m_textures.size() && i < m_bitmaps.size(); ++i) {
        const CBitmap32* b = m_bitmaps[i].get();
        if (!b || !b->IsValid()) continue;
        int32_t bytes = 0;
        const uint32_t* px = b->GetPixelBuffer(bytes);
        m_textures[i] = GR_Texture_CreateFromPixels(b->GetWidth(), b->GetHeight(),
                                                    reinterpret_cast<const uint8_t*>(px), size_t(bytes));
        if (m_preload && m_textures[i] >= 0) GR_Texture_Preload(m_textures[i]);
    }
}

// Gives each own bitmap an entry that covers its whole texture: position and offsets are 0, and
// the drawn, crop and original sizes are equal. It must run after CreateTextures, whose ids it
// copies, and again whenever those change.
void CSprite::CreateTPageEntries()
{
    if (!m_pageOffsets.empty() && !m_ownsEntries) return;
    FreeOwnedEntries();
    m_ownedEntries.resize(m_bitmaps.size());
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        TPageEntry& e = m_ownedEntries[i];
        std::memset(&e, 0, sizeof e);
        const int16_t w = int16_t(m_bitmaps[i] ? m_bitmaps[i]->GetWidth() : 0);
        const int16_t h = int16_t(m_bitmaps[i] ? m_bitmaps[i]->GetHeight() : 0);
        e.w = e.cropWidth = e.originalWidth = w;
        e.h = e.cropHeight = e.originalHeight = h;
        e.tp = int16_t(i < m_textures.size() ? m_textures[i] : -1);
    }
    m_ownsEntries = true;
}

// Returns the entry of a wrapped frame number, or null when there is none. Owned entries are used
// first, otherwise the offset is looked up. An owned entry's pointer lasts only until the entries
// are rebuilt.
TPageEntry* CSprite::GetPageEntry(int frame) const
{
    if (m_numFrames <= 0) return nullptr;
    if (m_ownsEntries) {
        if (m_ownedEntries.empty()) return nullptr;
        return const_cast<TPageEntry*>(
            &m_ownedEntries[size_t(Sprite_WrapFrame(frame, int(m_ownedEntries.size())))]);
    }
    if (m_pageOffsets.empty()) return nullptr;
    const size_t at = size_t(Sprite_WrapFrame(frame, int(m_pageOffsets.size())));
    const uint32_t offset = m_pageOffsets[at];
    if (offset == 0) return nullptr;
    const uint32_t generation = TPAG_Generation();
    // Kept pointers are valid only for the table generation they were found in, so a new
    // generation, or an offset list of another length, discards them all.
    if (m_keptGeneration != generation || m_keptEntries.size() != m_pageOffsets.size()) {
        m_keptEntries.assign(m_pageOffsets.size(), {});
        m_keptGeneration = generation;
    }
    TKeptPageEntry& kept = m_keptEntries[at];
    // A failed lookup is not remembered: a null entry is searched for again on the next call.
    if (kept.offset != offset || !kept.entry) kept = {offset, TPAG_FindByOffset(offset)};
    return kept.entry;
}

// The result has two meanings: the address of a page entry when HasPageEntries is true, otherwise
// a texture id. Callers have to check which applies. -1 means no texture, but a frame with a
// missing entry gives 0.
intptr_t CSprite::GetTexture(int frame) const
{
    if (m_kind == kSpriteKindVector || m_numFrames <= 0) return -1;
    if (HasPageEntries()) return reinterpret_cast<intptr_t>(GetPageEntry(frame));
    if (m_textures.empty()) return -1;
    return m_textures[size_t(Sprite_WrapFrame(frame, int(m_textures.size())))];
}

const CBitmap32* CSprite::GetBitmap(int frame) const
{
    // Unlike the entry and texture lookups, the frame number is not wrapped here; one out of range
    // gives null.
    return frame >= 0 && size_t(frame) < m_bitmaps.size() ? m_bitmaps[size_t(frame)].get() : nullptr;
}

// A frame whose entry has no drawn area (width or crop width 0) comes back empty, and every
// old bitmap is freed first.
bool CSprite::BitmapsFromPages()
{
    if (m_kind != kSpriteKindBitmap) return false;
    FreeBitmaps();
    for (int i = 0; i < m_numFrames; ++i) {
        const TPageEntry* e = GetPageEntry(i);
        if (!e) {
            // A frame without an entry gets a 1 x 1 zero pixel, so bitmap indexes stay in step
            // with frame numbers.
            m_bitmaps.push_back(std::make_unique<CBitmap32>(std::vector<uint32_t>(1).data(), 1, 1));
            continue;
        }
        GPUTexture* page = GR_Texture_GetGPUTexture(e->tp);
        // Stopping here or at a failed read leaves only the frames finished so far, as the old
        // bitmaps are already gone.
        if (!page) return false;
        const int w = std::max<int>(e->w, 0), h = std::max<int>(e->h, 0);
        // How many times smaller the stored image is than its crop area. With w 64 and cropWidth
        // 128 c is 2, so an original width of 200 gives a bitmap 100 wide and an xOffset of 20
        // becomes 10. It is at least 1, which keeps the divisions valid.
        int c = e->w > 0 && e->cropWidth > 0 ? int(float(e->cropWidth) / float(e->w)) : 1;
        c = std::max(c, 1);
        const int ow = std::max(e->originalWidth / c, 1), oh = std::max(e->originalHeight / c, 1);
        // Starts as zeros, so whatever lies outside the stored area stays transparent.
        std::vector<uint32_t> frame(size_t(ow) * size_t(oh), 0);
        if (w > 0 && h > 0) {
            std::vector<uint32_t> read(size_t(w) * size_t(h));
            if (!GR_D3D_ReadTexturePixels(page, e->x, e->y, w, h, read.data())) return false;
            const int dx = e->xOffset / c, dy = e->yOffset / c;
            for (int y = 0; y < h; ++y) {
                // Rows, and below them columns, that fall outside the frame are dropped; without
                // this a bad offset would write beyond the buffer.
                if (dy + y < 0 || dy + y >= oh) continue;
                for (int x = 0; x < w; ++x)
                    if (dx + x >= 0 && dx + x < ow)
                        frame[size_t(dy + y) * size_t(ow) + size_t(dx + x)] =
                            read[size_t(y) * size_t(w) + size_t(x)];
            }
        }
        m_bitmaps.push_back(std::make_unique<CBitmap32>(frame.data(), ow, oh));
    }
    return true;
}

TBitmapRect CSprite::GetFrameBBox(int frame)
{
    TBitmapRect r;
    if (frame < 0 || frame >= m_numFrames) return r;
    if (m_kind == kSpriteKindVector) {
        // The frame's bounds: left, right, top, bottom in twips.
        if (!m_vector || size_t(frame) >= m_vector->frames.size()) return r;
        const float* b = m_vector->frames[size_t(frame)].bounds;
        // A twip is a twentieth of a pixel, so 400 becomes 20. The indexes run 0, 2, 1, 3 because
        // the rectangle wants left, top, right, bottom.
        return {Math_TruncToInt32(b[0] * 0.05), Math_TruncToInt32(b[2] * 0.05),
                Math_TruncToInt32(b[1] * 0.05), Math_TruncToInt32(b[3] * 0.05)};
    }
    if (!HasPageEntries()) {
        const CBitmap32* b = GetBitmap(frame);
        return b ? b->GetOpaqueBounds() : r;
    }
    // Right and bottom lie one past the last pixel: offset 4 and width 10 give 14. A missing entry
    // leaves the default rectangle.
    if (const TPageEntry* e = GetPageEntry(frame))
        r = {e->xOffset, e->yOffset, e->xOffset + e->w, e->yOffset + e->h};
    return r;
}

// Works only from the sprite's own bitmaps, so a sprite read from the data file gives null until
// BitmapsFromPages has filled them.
TBitmap* CSprite::GetFrameTBitmap(int frame) const
{
    if (m_kind != kSpriteKindBitmap || frame < 0 || frame >= m_numFrames) return nullptr;
    const CBitmap32* b = GetBitmap(frame);
    return b ? b->CreateTBitmap() : nullptr;
}
