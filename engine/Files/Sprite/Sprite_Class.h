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
};

constexpr int32_t kSpriteKindSkeletal = 2;

// The sprite at an index, or null outside the table or for an empty slot.
CSprite* Sprite_Data(int index);
bool Sprite_Exists(int index);
