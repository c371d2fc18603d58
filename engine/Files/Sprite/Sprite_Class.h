#pragma once

#include "Files/Asset/Asset_Registry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TPageEntry;

// A sprite of the game: its frames, origin, collision box and masks. The sprite registry
// sets its index and name; frames name texture-page entries of the data file.
// TODO(sprite drawing issue): textures, bitmaps, image loading, vector and skeletal data.
class CSprite
{
public:
    CSprite() = default;
    ~CSprite() = default;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Reads a SPRT record at file offset at of the image [image, image + size); version2 says
    // the file is of a version-2 project. False when the record or its frames and masks lie
    // outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, bool version2);
    // Loads frames from an image file; false when it cannot be read or decoded.
    bool LoadFromFile(const char* path, int frames, bool flag1, bool flag2, bool flag3, bool flag4, int xorigin,
                      int yorigin, bool notFlag2);
    // A deep copy of another sprite: frames, masks and settings (not its index and name).
    void Assign(const CSprite& source);
    // Releases the contents: no frames, no masks.
    void Clear();
    // The texture-page entry of a frame, or null.
    TPageEntry* GetPageEntry(int frame) const;

    int32_t m_index = -1;           // set by the registry
    const char* m_name = nullptr;   // the registry's name entry
    int32_t m_width = 0, m_height = 0;
    int32_t m_xorigin = 0, m_yorigin = 0;
    int32_t m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;  // inclusive
    int32_t m_numFrames = 0;
    bool m_precise = false;          // precise (per-pixel) collision masks
    bool m_rotatedRectMask = false;  // the mask is a rectangle that turns with the instance
    int32_t m_kind = 0;              // 0 bitmap, 1 vector, 2 skeletal
    float m_playbackSpeed = 30.0f;
    int32_t m_speedType = 0;         // 0 frames per second, 1 per game frame
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_bboxMode = 0;          // 0 automatic, 1 full image, 2 manual
    int32_t m_cullRadius = 0;
    // Each frame's texture-page entry as a data-file offset (0: none).
    std::vector<uint32_t> m_pageOffsets;
    // The packed collision masks: rows of (width + 7) / 8 bytes, one bit per pixel, the
    // leftmost in the top bit; per frame when there is one per frame, else one for all.
    std::vector<uint8_t> m_masks;
    int32_t m_maskCount = 0;
    bool m_perFrameMasks = false;

    // Per-pixel tests of one frame placed as an instance places it (box: left, top, right,
    // bottom); positions and shapes come rounded.
    bool CollidePoint(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                      float angle, int px, int py) const;
    bool CollideRectangle(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                          float angle, int x1, int y1, int x2, int y2) const;
    bool CollideLine(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                     float angle, int x1, int y1, int x2, int y2) const;
    bool CollideEllipse(int imageIndex, const int32_t box[4], int x, int y, float xscale, float yscale,
                        float angle, int x1, int y1, int x2, int y2) const;
    bool CollideInstance(int imageIndex, const int32_t box[4], float x, float y, float xscale, float yscale,
                         float angle, const CSprite* other, int otherImageIndex, const int32_t otherBox[4],
                         float otherX, float otherY, float otherXScale, float otherYScale,
                         float otherAngle) const;
};

constexpr int32_t kSpriteKindSkeletal = 2;

// The sprite at an index, or null outside the table or for an empty slot.
CSprite* Sprite_Data(int index);
bool Sprite_Exists(int index);
