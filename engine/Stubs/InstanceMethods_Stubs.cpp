/*
 * Writes instance fields and keeps the values derived from them in step. Changes to position,
 * scale, angle, sprite or mask only flag the box as dirty, and ComputeBoundingBox clears the flag.
 * Motion is held in two forms, hspeed with vspeed and speed with direction, and a setter for one
 * recomputes the other.
 */
#include "Files/Object/Instance_Class.h"

#include "Files/Object/Object_Class.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>

// TODO(issue 5): the instance record's setters, motion and box; these bodies keep the fields
// consistent enough for the built-in variables until the instance code merges.
namespace {
constexpr double kInstanceStubs_Pi = 3.14159265358979323846;
}  // namespace

void CInstance::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    MarkBoxDirty();
}
void CInstance::SetImageXScale(float value)
{
    m_imageXScale = value;
    MarkBoxDirty();
}
void CInstance::SetImageYScale(float value)
{
    m_imageYScale = value;
    MarkBoxDirty();
}
void CInstance::SetImageAngle(float value)
{
    m_imageAngle = value;
    MarkBoxDirty();
}
void CInstance::SetSpriteIndex(int32_t index)
{
    m_spriteIndex = index;
    MarkBoxDirty();
}
void CInstance::SetMaskIndex(int32_t index)
{
    m_maskIndex = index;
    MarkBoxDirty();
}
// The vertical part is negated because y grows downwards while directions turn anticlockwise:
// hspeed 3 and vspeed -4 give speed 5 and direction about 53.13. With both parts zero the old
// direction stays.
void CInstance::ComputeDirectionSpeed()
{
    m_speed = float(std::sqrt(double(m_hspeed) * m_hspeed + double(m_vspeed) * m_vspeed));
    if (m_hspeed != 0 || m_vspeed != 0)
        m_direction = float(std::atan2(-double(m_vspeed), double(m_hspeed)) * 180.0 / kInstanceStubs_Pi);
}
// The inverse of ComputeDirectionSpeed: speed 2 at direction 90 gives hspeed near 0 and vspeed -2,
// which is upwards.
void CInstance::ComputeComponents()
{
    const double r = double(m_direction) * kInstanceStubs_Pi / 180.0;
    m_hspeed = float(std::cos(r) * m_speed);
    m_vspeed = float(-std::sin(r) * m_speed);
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
    m_direction = value;
    ComputeComponents();
}
void CInstance::SetAlarm(int n, int32_t value)
{
    if (n >= 0 && n < kInstanceAlarms) m_alarm[n] = value;
}
int32_t CInstance::GetAlarm(int n) const
{
    return (n >= 0 && n < kInstanceAlarms) ? m_alarm[n] : -1;
}
float CInstance::GetImageIndex()
{
    return m_imageIndex;
}
int CInstance::GetImageNumber() const
{
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    return sprite ? sprite->m_numFrames : 0;
}
PathTimelineState& CInstance::PathState()
{
    // Allocated on first access, so an instance without path values carries no record; the
    // instance's destructor deletes it.
    if (!m_pathTimeline) m_pathTimeline = new PathTimelineState();
    return *m_pathTimeline;
}
void CInstance::SetPathPosition(float value)
{
    // Clamped to 0..1, so 1.4 is stored as 1 and -0.2 as 0.
    PathState().pathPosition = std::fmin(1.0f, std::fmax(0.0f, value));
}
void CInstance::SetPathPositionPrevious(float value)
{
    PathState().pathPositionPrevious = std::fmin(1.0f, std::fmax(0.0f, value));
}
void CInstance::SetPathSpeed(float value)
{
    PathState().pathSpeed = value;
}
void CInstance::SetPathScale(float value)
{
    PathState().pathScale = value;
}
void CInstance::SetPathOrientation(float value)
{
    PathState().pathOrientation = value;
}
void CInstance::SetPathEndAction(int32_t value)
{
    PathState().pathEndAction = value;
}
// Without sprites the box is the instance's own point.
void CInstance::ComputeBoundingBox(bool)
{
    // In the default rounding mode nearbyint takes halves to the even number, so 2.5 gives 2 and
    // 3.5 gives 4.
    m_bboxLeft = m_bboxRight = int32_t(std::nearbyint(m_x));
    m_bboxTop = m_bboxBottom = int32_t(std::nearbyint(m_y));
    m_instanceFlags &= ~kInstanceFlagBoxDirty;
}
void CInstance::MarkBoxDirty()
{
    m_instanceFlags |= kInstanceFlagBoxDirty;
}
