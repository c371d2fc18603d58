// Motion, the bounding box and path following of an instance. Angles are degrees, 0 to the
// right and 90 up (screen y grows downwards); the arithmetic is in 32-bit floats.
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Path/Path_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kInstanceMotion_DegToRad = 3.14159265358979f / 180.0f;

// A value within 0.0001 of a whole number becomes that number.
float InstanceMotion_Snap(float value)
{
    const float whole = std::nearbyint(value);
    return std::fabs(value - whole) < 0.0001f ? whole : value;
}

// Nearest with ties to even, or truncation when the options ask for it, still as a double.
double InstanceMotion_Whole(float value, bool truncate)
{
    return truncate ? std::trunc(value) : std::nearbyint(value);
}

// Positions and scales may hold anything a room, a save or a script put there: the edges
// saturate and NaN gives 0. The far edge steps back one before it saturates, so a box beyond
// the int range keeps its near edge at or before its far one.
int32_t InstanceMotion_Round(float value, bool truncate)
{
    return Math_SaturateInt32(InstanceMotion_Whole(value, truncate));
}
// Box edges are inclusive, so the far one is the last pixel covered: a box from 0 with width 32
// ends at 31.
int32_t InstanceMotion_FarEdge(double whole)
{
    return Math_SaturateInt32(whole - 1.0);
}

bool InstanceMotion_TruncateBoxes()
{
    return g_options.collisionTracking && !g_options.roundedBoundingBoxes;
}
}  // namespace

// Derives direction and speed from the components. Screen y grows downwards, so the angle from
// atan2 is negated: components 3 and -4 give direction 53.13 and speed 5, while 3 and 4 give
// 306.87. The speed is never negative afterwards.
void CInstance::ComputeDirectionSpeed()
{
    float direction;
    // Vertical motion gets exact angles without atan2. When both components are 0 the direction
    // becomes 0, so the earlier heading is lost.
    if (m_hspeed == 0.0f) {
        direction = m_vspeed > 0.0f ? 270.0f : (m_vspeed < 0.0f ? 90.0f : 0.0f);
    } else {
        const float a = std::atan2(m_vspeed, m_hspeed) / kInstanceMotion_DegToRad;
        direction = a > 0.0f ? 360.0f - a : -a;
    }
    // Snapping can round a value just below a full turn up to 360, which fmod brings back to 0.
    m_direction = std::fmod(InstanceMotion_Snap(direction), 360.0f);
    m_speed = InstanceMotion_Snap(std::sqrt(m_hspeed * m_hspeed + m_vspeed * m_vspeed));
    MarkBoxDirty();
}

// The inverse of ComputeDirectionSpeed: direction 90 with speed 5 gives components 0 and -5. It
// leaves direction and speed untouched, so a heading survives a speed of 0.
void CInstance::ComputeComponents()
{
    const float a = m_direction * kInstanceMotion_DegToRad;
    m_hspeed = InstanceMotion_Snap(std::cos(a) * m_speed);
    m_vspeed = InstanceMotion_Snap(-std::sin(a) * m_speed);
    MarkBoxDirty();
}

void CInstance::AddMotion(float direction, float speed)
{
    const float a = direction * kInstanceMotion_DegToRad;
    m_hspeed += std::cos(a) * speed;
    m_vspeed -= std::sin(a) * speed;
    // The sum was made on the components, so direction and speed have to be derived again.
    ComputeDirectionSpeed();
}

void CInstance::ApplyFrictionGravity()
{
    if (m_friction != 0.0f && m_speed != 0.0f) {
        // Friction pulls toward 0 from either side: with friction 0.5, speed 3 becomes 2.5 and -3
        // becomes -2.5. A speed of 0.3 would become -0.2 and is set to 0 below.
        const float n = m_speed > 0.0f ? m_speed - m_friction : m_speed + m_friction;
        // Friction stops an instance; it never turns it round.
        if ((m_speed > 0.0f && n < 0.0f) || (m_speed < 0.0f && n > 0.0f))
            m_speed = 0.0f;
        else if (n != m_speed)
            m_speed = n;
        ComputeComponents();
    }
    // Gravity acts on the components that friction has just refreshed, so this call's gravity is
    // not slowed by this call's friction.
    if (m_gravity != 0.0f) {
        const float a = m_gravityDirection * kInstanceMotion_DegToRad;
        m_hspeed += std::cos(a) * m_gravity;
        m_vspeed -= std::sin(a) * m_gravity;
        ComputeDirectionSpeed();
    }
}

// Builds the box from the mask sprite if one is set, otherwise from the instance's own sprite. It
// also refreshes the precise flag and clears the dirty flag.
void CInstance::ComputeBoundingBox(bool updateTree)
{
    CProfileSection section(kPhaseComputeBoundingBox);
    // Saved before any edge is written, because the collision tree is given the previous box along
    // with the instance.
    const int32_t oldBox[4] = {m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom};
    const CSprite* sprite = Sprite_Data(m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex);
    const bool truncate = InstanceMotion_TruncateBoxes();
    if (!sprite) {
        // Without a sprite the box is the single pixel at the position, truncated whatever the
        // options say.
        m_bboxLeft = m_bboxRight = Math_TruncToInt32(m_x);
        m_bboxTop = m_bboxBottom = Math_TruncToInt32(m_y);
        m_instanceFlags &= ~kInstanceFlagPrecise;
    } else {
        const float bl = float(sprite->m_bboxLeft), br = float(sprite->m_bboxRight);
        const float bt = float(sprite->m_bboxTop), bb = float(sprite->m_bboxBottom);
        const float ox = float(sprite->m_xorigin), oy = float(sprite->m_yorigin);
        const float sx = m_imageXScale, sy = m_imageYScale;
        // The edges are taken relative to the origin, scaled and rotated, with the smallest and
        // largest share of each axis added up. A box of 0 to 31 by 0 to 15 with origin 0, at (100,
        // 100) and turned 90 degrees, gives 100 to 115 across and 68 to 99 down.
        if (m_imageAngle != 0.0f) {
            const float l = sx * (std::min(bl, br) - ox), r = sx * (std::max(bl, br) - ox + 1.0f);
            const float t = sy * (std::min(bt, bb) - oy), b = sy * (std::max(bt, bb) - oy + 1.0f);
            const float a = m_imageAngle * kInstanceMotion_DegToRad;
            const float c = std::cos(a), s = std::sin(a);
            m_bboxLeft =
                InstanceMotion_Round(m_x + std::min(c * l, c * r) + std::min(s * t, s * b), truncate);
            m_bboxRight = InstanceMotion_FarEdge(
                InstanceMotion_Whole(m_x + std::max(c * l, c * r) + std::max(s * t, s * b), truncate));
            m_bboxTop = InstanceMotion_Round(m_y + std::min(c * t, c * b) - std::max(s * l, s * r), truncate);
            m_bboxBottom = InstanceMotion_FarEdge(
                InstanceMotion_Whole(m_y + std::max(c * t, c * b) - std::min(s * l, s * r), truncate));
        } else {
            const float w = br - bl + 1.0f, h = bb - bt + 1.0f;
            // The far edges come from the near ones already rounded (and saturated).
            double left = InstanceMotion_Round((bl - ox) * sx + m_x, truncate);
            double right = InstanceMotion_Whole(w * sx + float(left), truncate);
            // A negative scale puts the far edge before the near one. With edges 0 to 31, origin
            // 16, scale -1 and x 100, left is 116 and right is 84; swapped and stepped back, the
            // box runs from 84 to 115.
            if (right < left) std::swap(left, right);
            double top = InstanceMotion_Round((bt - oy) * sy + m_y, truncate);
            double bottom = InstanceMotion_Whole(h * sy + float(top), truncate);
            if (bottom < top) std::swap(top, bottom);
            m_bboxLeft = Math_SaturateInt32(left);
            m_bboxRight = InstanceMotion_FarEdge(right);
            m_bboxTop = Math_SaturateInt32(top);
            m_bboxBottom = InstanceMotion_FarEdge(bottom);
        }
        if (sprite->m_precise)
            m_instanceFlags |= kInstanceFlagPrecise;
        else
            m_instanceFlags &= ~kInstanceFlagPrecise;
    }
    // Cleared before the tree is told, so a call to EnsureBoundingBox from there would find the
    // new box and not compute it again.
    m_instanceFlags &= ~kInstanceFlagBoxDirty;
    if (updateTree) Collision_UpdateInstance(this, oldBox);
}

// Sets up the path state that AdvancePath then follows. A negative index just stops the following
// and leaves the other path fields as they were.
void CInstance::StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    PathTimelineState& p = PathState();
    p.pathIndex = pathIndex;
    if (pathIndex < 0) return;
    const CPath* path = Path_Data(pathIndex);
    // Written as a negated test so that a NaN length is refused too; AdvancePath divides by the
    // length.
    if (!path || !(path->GetLength() > 0.0f) || scale < 0.0f) {
        p.pathIndex = -1;
        return;
    }
    p.pathSpeed = speed;
    // A negative speed travels backwards, so it begins at the far end.
    p.pathPosition = speed >= 0.0f ? 0.0f : 1.0f;
    p.pathPositionPrevious = p.pathPosition;
    p.pathScale = scale;
    p.pathOrientation = orientation;
    p.pathEndAction = endAction;
    // A relative path is shifted so that its first point falls on the instance. Otherwise the
    // instance moves onto the path, and the origin is the path's own first point, which leaves its
    // coordinates unshifted.
    if (relative) {
        p.pathOriginX = m_x;
        p.pathOriginY = m_y;
    } else {
        SetPosition(path->GetX(p.pathPosition), path->GetY(p.pathPosition));
        p.pathOriginX = path->GetX(0.0f);
        p.pathOriginY = path->GetY(0.0f);
    }
}

// Moves the instance one step along its path and returns true when this step reached an end. It
// returns false as well when there is no usable path.
bool CInstance::AdvancePath()
{
    PathTimelineState* p = m_pathTimeline;
    const CPath* path = p && p->pathIndex >= 0 ? Path_Data(p->pathIndex) : nullptr;
    if (!path) return false;
    const float length = path->GetLength();
    if (!(length > 0.0f)) return false;
    const float o = p->pathOrientation * kInstanceMotion_DegToRad;
    const float co = std::cos(o), so = std::sin(o);
    float px = 0, py = 0, factor = 0;
    path->GetPosition(p->pathPosition, px, py, factor);
    // Turns a distance into a fraction of the path: speed 4, factor 100, scale 1 and length 200
    // advance it by 4 * 100 / 100 / 200 = 0.02. The setter clamps, so an overshoot stops exactly
    // at 0 or 1.
    SetPathPosition(p->pathPosition + p->pathSpeed * factor / (p->pathScale * 100.0f) / length);

    bool ended = false;
    float& position = p->pathPosition;
    if (position <= 0.0f || position >= 1.0f) {
        // Resting on an end with no speed does not count as reaching it.
        ended = p->pathSpeed != 0.0f;
        // At exactly 0 or 1 the sign of the speed tells arriving from leaving, so a path that sets
        // off from 0 is not taken to have ended there.
        const bool atStart = position < 0.0f || (position == 0.0f && p->pathSpeed < 0.0f);
        const bool atEnd = position > 1.0f || (position == 1.0f && p->pathSpeed > 0.0f);
        switch (p->pathEndAction) {
            case 0:
                if (atStart || atEnd) {
                    position = atStart ? 0.0f : 1.0f;
                    // The local path pointer is still valid, so the code below places the instance
                    // on the end point; the next call then returns false.
                    p->pathIndex = -1;
                }
                break;
            // The position wraps from 1 to 0 or back while the origin stays, so an open path jumps
            // to its other end.
            case 1:
                if (atStart) position += 1.0f;
                if (atEnd) position -= 1.0f;
                break;
            // The origin moves by the rotated and scaled vector from the path's start to its end,
            // so the next lap begins where this one stopped. For a path from (0, 0) to (100, 0),
            // unscaled and unrotated, each forward lap adds 100 to the origin's x.
            case 2: {
                const float dx = path->GetX(1.0f) - path->GetX(0.0f),
                            dy = path->GetY(1.0f) - path->GetY(0.0f);
                const float e = (co * dx + so * dy) * p->pathScale, f = (co * dy - so * dx) * p->pathScale;
                if (atStart) {
                    position += 1.0f;
                    p->pathOriginX -= e;
                    p->pathOriginY -= f;
                }
                if (atEnd) {
                    position -= 1.0f;
                    p->pathOriginX += e;
                    p->pathOriginY += f;
                }
                break;
            }
            // The position stays on the end and the speed changes sign, so the next call heads
            // back.
            case 3:
                if (atStart) {
                    position = -position;
                    p->pathSpeed = std::fabs(p->pathSpeed);
                }
                if (atEnd) {
                    position = 2.0f - position;
                    p->pathSpeed = -std::fabs(p->pathSpeed);
                }
                break;
            // Any other action stops the path at its end point, even when travelling backwards.
            default:
                position = 1.0f;
                p->pathIndex = -1;
                break;
        }
    }

    // Read again because the end handling may have changed the position.
    path->GetPosition(position, px, py, factor);
    const float dx = px - path->GetX(0.0f), dy = py - path->GetY(0.0f);
    // The offset from the path's first point is rotated, scaled and added to the origin. With
    // orientation 90, an offset of 10 to the right becomes 10 upwards, that is -10 in y.
    const float nx = (co * dx + so * dy) * p->pathScale + p->pathOriginX;
    const float ny = (co * dy - so * dx) * p->pathScale + p->pathOriginY;
    // The step is stored as a velocity for a moment so that ComputeDirectionSpeed can derive the
    // direction of travel. If the point equals the current position and the components are already
    // 0, nothing runs and the old direction stays.
    if (nx - m_x != m_hspeed) {
        m_hspeed = nx - m_x;
        ComputeDirectionSpeed();
    }
    if (ny - m_y != m_vspeed) {
        m_vspeed = ny - m_y;
        ComputeDirectionSpeed();
    }
    // The components go back to 0 while the direction keeps the direction of travel.
    if (m_speed != 0.0f) {
        m_speed = 0.0f;
        ComputeComponents();
    }
    SetPosition(nx, ny);
    return ended;
}
