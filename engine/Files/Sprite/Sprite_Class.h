#pragma once

#include <cstdint>

// A sprite of the game: its frames, origin, collision box and masks. What the instance and
// collision code read is here; the sprite registry and the sprite subsystem complete it.
// TODO(issue 6): frames, texture-page entries, masks and loaders.
class CSprite
{
public:
    CSprite() = default;
    ~CSprite() = default;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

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
    int32_t m_playbackSpeedType = 0;  // 0 frames per second, 1 frames per game frame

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
