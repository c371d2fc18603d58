#pragma once

#include "Files/Graphics/Graphics_Bitmap32.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TPageEntry;
class CInstance;
class CSkeletonSprite;
class IBitmap;
class IBitmapLoader;
class TBitmap;
struct TVectorData;
struct TVectorItem;

constexpr int32_t kSpriteKindBitmap = 0;
constexpr int32_t kSpriteKindVector = 1;
constexpr int32_t kSpriteKindSkeletal = 2;
constexpr int32_t kSpriteSkeletonFrames = 0x7FFFFFFF;

// A frame number wrapped into 0..count-1 (count above 0); one in range is kept as it is.
inline int Sprite_WrapFrame(int frame, int count)
{
    if (frame >= 0 && frame < count) return frame;
    const int f = frame % count;
    return f < 0 ? f + count : f;
}

// Kinds of run-time collision masks.
enum : int32_t { kMaskPrecise = 0, kMaskRectangle = 1, kMaskEllipse = 2, kMaskDiamond = 3 };

// A sprite of the game: equally sized frames with an origin, a collision box and, for
// precise collision, one byte-per-pixel mask per frame or one for all frames. A sprite of the
// data file draws from the file's texture-page entries (named by file offset, never owned);
// a sprite built at run time owns a bitmap, a texture and a page entry per frame. The
// registry sets its index and name. Main thread only.
class CSprite
{
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees everything held and returns to an empty bitmap sprite (speed fields are kept).
    void Reset();
    // Reset's old name: releases the contents.
    void Clear() { Reset(); }

    // Reads a SPRT record at file offset at of the image [image, image + size); version2 says
    // the file is of a version-2 project. False when the record or its frames and masks lie
    // outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2);

    // ---- textures and page entries ----
    void CreateTextures();
    void CreateTPageEntries();
    void FreeTextures();
    // Frame bitmaps read back from the texture pages; false for a vector or skeleton sprite
    // or when a page cannot be read.
    bool BitmapsFromPages();
    // The frame's page entry (wrapped into the frame range), or null when it has none.
    TPageEntry* GetPageEntry(int frame) const;
    // A page entry as a handle when the sprite has entries, else the frame's texture id; -1
    // for a vector sprite or a sprite without frames.
    intptr_t GetTexture(int frame) const;
    bool HasPageEntries() const { return m_ownsEntries || !m_pageOffsets.empty(); }
    bool OwnsFrames() const { return m_ownsEntries || m_pageOffsets.empty(); }
    // The frame's bounds {left, top, right, bottom}; all 0 outside the frame range.
    TBitmapRect GetFrameBBox(int frame);
    // A copy of the frame bitmap, or null; the caller deletes it.
    TBitmap* GetFrameTBitmap(int frame) const;
    int BitmapCount() const { return int(m_bitmaps.size()); }
    const CBitmap32* GetBitmap(int frame) const;

    // ---- drawing (angles in degrees, alpha 0..1, colours red in the low byte) ----
    void Draw(int frame, float x, float y);
    void DrawExt(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha);
    // DrawExt at scale 1, angle 0, white: what draw_sprite draws.
    void DrawPlain(float frame, float x, float y, float alpha);
    void DrawInstance(CInstance* instance);
    void DrawInstanceSimple(CInstance* instance);
    void DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float alpha);
    void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                   float left, float top, float width, float height, uint32_t colour, float alpha);

    // ---- bounding boxes and masks ----
    void ComputeBoundingBox();
    void SetBBoxMode(int32_t mode);
    void SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPrecise(bool precise);
    void BuildMasks();
    void FreeMasks() const;
    void UnpackMasks() const;
    // Masks made at run time: separate frames or merged with frame 0, a box by mode (rect
    // used in mode 2), a mask kind and an alpha tolerance already shifted into the top byte.
    void CreateCollisionMask(bool separate, int32_t bboxMode, const TBitmapRect& rect, int32_t kind,
                             uint32_t tolerance);
    // The mask a frame tests against (wrapped by the mask count), or null when none is held.
    const uint8_t* GetMask(int frame) const;
    int MaskCount() const { return int(m_collisionMasks.size()); }
    bool MasksPresent() const { return m_masksPresent; }

    // Per-pixel tests of one frame placed as an instance places it (box: left, top, right,
    // bottom, inclusive, in the room); positions and shapes come rounded.
    bool CollidePoint(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                      float angle, int px, int py) const;
    bool CollideRectangle(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                          float angle, int x1, int y1, int x2, int y2) const;
    // Expects x1 <= x2.
    bool CollideLine(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                     float angle, int x1, int y1, int x2, int y2) const;
    bool CollideEllipse(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                        float angle, int x1, int y1, int x2, int y2) const;
    // Sprite against sprite; the positions are truncated to whole pixels.
    bool CollideInstance(int imageIndex, const int32_t box[4], float x, float y, float xscale, float yscale,
                         float angle, const CSprite* other, int otherImageIndex, const int32_t otherBox[4],
                         float otherX, float otherY, float otherXScale, float otherYScale,
                         float otherAngle) const;

    // ---- building at run time ----
    // Loads the sprite from a file (save area first, then the program folder); false, with
    // the sprite as it was, when it is in neither place or no decoder takes it.
    bool LoadFromFile(const char* path, int frames, bool precise, bool transparent, bool smooth, bool preload,
                      int xorigin, int yorigin, bool keepAlpha);
    bool LoadJPEG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                  int xorigin, int yorigin, bool keepAlpha);
    bool LoadGIF(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                 int xorigin, int yorigin, bool keepAlpha);
    bool LoadPNG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent, bool smooth,
                 int xorigin, int yorigin, bool keepAlpha);
    // Any of the three formats by its first bytes: JPEG, then GIF, then PNG as fallbacks.
    bool LoadFromImageBytes(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent,
                            bool smooth, int xorigin, int yorigin, bool keepAlpha);
    bool LoadFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise,
                        bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
    void LoadStrip(const IBitmapLoader* loader, bool transparent, bool smooth, int frames, bool keepAlpha);
    bool LoadVectorFile(const char* path, int xorigin, int yorigin);
    void CreateFromBitmap(const IBitmap& source, bool precise, bool transparent, bool smooth, bool preload,
                          int xorigin, int yorigin, bool keepAlpha);
    void AddFromBitmap(const IBitmap& source, bool transparent, bool smooth, bool keepAlpha);
    // False, with the error reported, when either sprite does not own its frames.
    bool Merge(const CSprite& other);
    // A copy of another bitmap sprite (not its index, name, kind, speeds or packed masks).
    void Assign(const CSprite& source);
    bool SetAlphaFromSprite(const CSprite& other);

    // The slots of the instance's skeleton under (x, y), into the list (a skeleton sprite
    // only); false when the sprite is not one or there is no instance.
    bool SkeletonFindSlot(CInstance* instance, float x, float y, int32_t list);

    // ---- vector data (kind 1) ----
    // Reads vector data (from the SPRT record or a ".zvs" file) with the origin; false, with
    // the sprite as it was and the reason on the debug console, for no data or malformed data.
    bool LoadVectorData(const uint8_t* data, size_t size, int xorigin, int yorigin);
    void FreeVectorData();
    // The first item with that id, or null.
    const TVectorItem* FindVectorItem(int id) const;
    const TVectorData* VectorData() const { return m_vector.get(); }
    void DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
    void DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                         float left, float top, float width, float height, uint32_t colour, float alpha);
    // draw_shape: shape -1 begins a sequence and -2 ends it; a clip depth of 1 or more makes the
    // shape a mask for the shapes of depths up to it that follow.
    void DrawShape(int shape, int depth, int clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour1, uint32_t colour2, float alpha);
    // Whether (px, py) lies in a filled triangle of the shape placed at (x, y).
    bool CollisionShape(int shape, float x, float y, float angle, float xscale, float yscale, float px,
                        float py) const;

    int32_t m_index = 0;           // set by the registry
    const char* m_name = nullptr;  // the registry's name entry
    int32_t m_width = 1, m_height = 1;
    int32_t m_xorigin = 0, m_yorigin = 0;
    int32_t m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;  // inclusive
    int32_t m_numFrames = 0;
    bool m_precise = true;           // precise (per-pixel) collision masks
    bool m_rotatedRectMask = false;  // the mask is a rectangle that turns with the instance
    int32_t m_kind = kSpriteKindBitmap;
    float m_playbackSpeed = 30.0f;
    int32_t m_speedType = 0;  // 0 frames per second, 1 per game frame
    bool m_transparent = true, m_smooth = false, m_preload = true;
    int32_t m_bboxMode = 0;  // 0 automatic, 1 full image, 2 manual
    int32_t m_cullRadius = 0;
    // Each frame's texture-page entry of the data file as a file offset (0: none).
    std::vector<uint32_t> m_pageOffsets;
    // The packed collision masks of the data file: rows of (width + 7) / 8 bytes, one bit per
    // pixel, the leftmost in the top bit; per frame when there is one per frame.
    std::vector<uint8_t> m_packedMasks;
    int32_t m_packedMaskCount = 0;
    bool m_perFrameMasks = true;
    bool m_fromDataFile = false;  // a vector sprite of the data file
    // The skeleton of a kind-2 sprite, shared with the skeletons posed from it; null otherwise.
    std::shared_ptr<CSkeletonSprite> m_skeleton;

private:
    void FreeBitmaps();
    void FreeOwnedEntries();
    void FinishBuild();
    bool DrawFrame(int frame, float x, float y, float xscale, float yscale, float radians, uint32_t colour,
                   float alpha);
    enum { kShapeMapShifted, kShapeMapPlain, kShapeMapTransform };
    bool ShapePixel(const uint8_t* mask, int i, int j, int x, int y, float xscale, float yscale, float angle,
                    int mapping) const;

    const char* m_loadingFrom = nullptr;  // the file being loaded, for its reports
    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps;
    std::vector<int32_t> m_textures;         // per frame, -1 when none
    std::vector<TPageEntry> m_ownedEntries;  // per frame, when the sprite made them
    bool m_ownsEntries = false;
    // What each frame's page offset was last found to name, so a draw does not search the
    // page entries; an entry counts while its offset is still the frame's and the entries
    // were not read again since (keptGeneration).
    struct TKeptPageEntry
    {
        uint32_t offset = 0;
        TPageEntry* entry = nullptr;
    };
    mutable std::vector<TKeptPageEntry> m_keptEntries;
    mutable uint32_t m_keptGeneration = 0;
    mutable std::vector<std::vector<uint8_t>> m_collisionMasks;  // width x height bytes each
    mutable bool m_masksPresent = false;
    std::unique_ptr<TVectorData> m_vector;  // kind 1 only
};

// The sprite at an index, or null outside the table or for an empty slot.
CSprite* Sprite_Data(int index);
bool Sprite_Exists(int index);
