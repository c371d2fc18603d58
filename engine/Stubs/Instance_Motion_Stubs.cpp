/*
 * Keeps an instance's motion and collision box consistent. Setters that move or reshape the
 * instance mark the box dirty and pass that on to the collision code; ComputeBoundingBox rebuilds
 * the box, clears the flag and, if asked, reports the previous box. The motion's two forms,
 * components and speed with direction, are recomputed from each other after a write.
 */
#include "Files/Object/Instance_Class.h"

#include "Files/Runner/Runner_Options.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <utility>

// TODO(issue 5): the instance record's setters, motion and bounding box. These stand-ins keep
// only what the collision code and its tests need.
namespace {
// Pulls values within 0.0001 of a whole number onto it, which removes trigonometric residue:
// 2.99995 becomes 3, while 2.9998 stays.
float InstanceMotionStubs_Snap(float v)
{
    const float r = std::nearbyint(v);
    return std::fabs(v - r) < 0.0001f ? r : v;
}
// Truncation goes towards zero, so -2.7 gives -2, where rounding gives -3.
int32_t InstanceMotionStubs_Round(float v)
{
    const bool truncate = g_options.collisionTracking && !g_options.roundedBoundingBoxes;
    return truncate ? int32_t(v) : int32_t(std::nearbyint(v));
}
}  // namespace

void CInstance::MarkBoxDirty()
{
    m_instanceFlags |= kInstanceFlagBoxDirty;
    Collision_MarkDirty(this);
}

void CInstance::SetPosition(float x, float y)
{
    // An unchanged position returns early, which spares the collision code a needless dirty mark.
    if (x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    MarkBoxDirty();
}

void CInstance::SetSpriteIndex(int32_t index)
{
    if (index == m_spriteIndex) return;
    m_spriteIndex = index;
    MarkBoxDirty();
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index == m_maskIndex) return;
    m_maskIndex = index;
    MarkBoxDirty();
}

void CInstance::ComputeDirectionSpeed()
{
    // Purely vertical motion gets an exact 270 (down) or 90 (up); an instance at rest gets 0.
    if (m_hspeed == 0) {
        m_direction = m_vspeed > 0 ? 270.0f : m_vspeed < 0 ? 90.0f : 0.0f;
    } else {
        // With y growing downwards atan2 turns clockwise, so the angle is reversed: hspeed 1 and
        // vspeed 1 give a = 45 and direction 315. The fmod brings a value snapped to 360 back to
        // 0.
        const float a = float(std::atan2(double(m_vspeed), double(m_hspeed)) * 180.0 / M_PI);
        m_direction = std::fmod(InstanceMotionStubs_Snap(a > 0 ? 360.0f - a : -a), 360.0f);
    }
    m_speed = InstanceMotionStubs_Snap(std::sqrt(m_hspeed * m_hspeed + m_vspeed * m_vspeed));
    MarkBoxDirty();
}

void CInstance::ComputeComponents()
{
    const double d = double(m_direction) * M_PI / 180.0;
    m_hspeed = InstanceMotionStubs_Snap(float(std::cos(d) * m_speed));
    m_vspeed = InstanceMotionStubs_Snap(float(-std::sin(d) * m_speed));
    MarkBoxDirty();
}

void CInstance::SetHSpeed(float value)
{
    m_hspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float value)
{
    m_vspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::SetSpeed(float value)
{
    m_speed = value;
    ComputeComponents();
}

void CInstance::SetDirection(float value)
{
    // The remainder keeps its sign: 450 becomes 90, but -90 stays -90.
    m_direction = std::fmod(value, 360.0f);
    ComputeComponents();
}

PathTimelineState& CInstance::PathState()
{
    if (!m_pathTimeline) m_pathTimeline = new PathTimelineState();
    return *m_pathTimeline;
}

void CInstance::SetPathPosition(float value)
{
    PathState().pathPosition = value < 0 ? 0 : value > 1 ? 1 : value;
}

bool CInstance::AdvancePath()
{
    return false;
}

void CInstance::ComputeBoundingBox(bool updateTree)
{
    // Saved before the fields are overwritten, because the collision update at the end needs the
    // previous box.
    const int32_t old[4] = {m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom};
    // A mask index of 0 or more replaces the instance's own sprite; if the chosen index has no
    // sprite, the box shrinks to the instance's point.
    const CSprite* sprite = Sprite_Data(m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex);
    if (!sprite) {
        m_bboxLeft = m_bboxRight = int32_t(m_x);
        m_bboxTop = m_bboxBottom = int32_t(m_y);
        m_instanceFlags &= ~kInstanceFlagPrecise;
    } else if (m_imageAngle != 0) {
        const float ox = float(sprite->m_xorigin), oy = float(sprite->m_yorigin);
        // Edges are measured from the origin and scaled. The + 1 on the far edges makes them
        // exclusive, and the - 1 after rounding undoes it.
        const float l = m_imageXScale * (float(std::min(sprite->m_bboxLeft, sprite->m_bboxRight)) - ox);
        const float r = m_imageXScale * (float(std::max(sprite->m_bboxLeft, sprite->m_bboxRight)) - ox + 1);
        const float t = m_imageYScale * (float(std::min(sprite->m_bboxTop, sprite->m_bboxBottom)) - oy);
        const float b = m_imageYScale * (float(std::max(sprite->m_bboxTop, sprite->m_bboxBottom)) - oy + 1);
        const float a = float(double(m_imageAngle) * M_PI / 180.0), c = std::cos(a), s = std::sin(a);
        // A corner's x is c times l or r plus s times t or b, so each term's extreme is taken
        // separately. With rounding, l 0, r 16, t 0, b 8 turned 90 degrees at (100, 100) give x
        // 100..107 and y 84..99.
        m_bboxLeft = InstanceMotionStubs_Round(m_x + std::min(c * l, c * r) + std::min(s * t, s * b));
        m_bboxRight = InstanceMotionStubs_Round(m_x + std::max(c * l, c * r) + std::max(s * t, s * b)) - 1;
        m_bboxTop = InstanceMotionStubs_Round(m_y + std::min(c * t, c * b) - std::max(s * l, s * r));
        m_bboxBottom = InstanceMotionStubs_Round(m_y + std::max(c * t, c * b) - std::min(s * l, s * r)) - 1;
    } else {
        const float w = float(sprite->m_bboxRight - sprite->m_bboxLeft + 1);
        const float h = float(sprite->m_bboxBottom - sprite->m_bboxTop + 1);
        int32_t left = InstanceMotionStubs_Round(float(sprite->m_bboxLeft - sprite->m_xorigin) * m_imageXScale + m_x);
        int32_t right = InstanceMotionStubs_Round(w * m_imageXScale + float(left));
        // A negative scale reverses the edges: sprite box 0..15 with origin 0 and scale -1 at x
        // 100 gives left 100 and right 84, swapped and stored as 84..99.
        if (right < left) std::swap(left, right);
        int32_t top = InstanceMotionStubs_Round(float(sprite->m_bboxTop - sprite->m_yorigin) * m_imageYScale + m_y);
        int32_t bottom = InstanceMotionStubs_Round(h * m_imageYScale + float(top));
        if (bottom < top) std::swap(top, bottom);
        m_bboxLeft = left;
        m_bboxRight = right - 1;
        m_bboxTop = top;
        m_bboxBottom = bottom - 1;
    }
    if (sprite) {
        if (sprite->m_precise)
            m_instanceFlags |= kInstanceFlagPrecise;
        else
            m_instanceFlags &= ~kInstanceFlagPrecise;
    }
    m_instanceFlags &= ~kInstanceFlagBoxDirty;
    // Comes last so that the collision code finds the new box and flags in place.
    if (updateTree) Collision_UpdateInstance(this, old);
}

void CInstance::ChangeObject(int32_t index)
{
    m_objectIndex = index;
    MarkBoxDirty();
}
