// Collision questions about one instance: its box first, then its turned mask rectangle, then
// the sprite's per-pixel masks when asked for and the sprite has them.
#include "Files/Collision/Collision_Shapes.h"

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Debug/Profiler.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr double kCollisionInstance_DegToRad = 3.14159265358979323846 / 180.0;

// A mask index of 0 or more wins over the sprite index. Answers null for a sprite that is missing
// or has no frames, which the collision tests below take as no hit.
const CSprite* CollisionInstance_MaskSprite(const CInstance* instance)
{
    const CSprite* sprite =
        Sprite_Data(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
    return sprite && sprite->m_numFrames > 0 ? sprite : nullptr;
}

// An instance with a skeleton takes its box from the pose first (the collision tree follows).
void CollisionInstance_Prepare(CInstance* instance)
{
    // The old box is copied before the pose may replace it, because Collision_UpdateInstance is
    // handed the box the instance had until now.
    const int32_t old[4] = {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight,
                            instance->m_bboxBottom};
    if (Skeleton_UpdateInstanceBox(instance)) Collision_UpdateInstance(instance, old);
    instance->EnsureBoundingBox();
}

// The skeleton whose bounding boxes refine the instance's tests: one that gave the box from
// its pose. A skeleton without bounding boxes leaves the instance to its box.
CSkeletonInstance* CollisionInstance_Skeleton(CInstance* instance)
{
    // A null answer sends the point, rectangle, line and ellipse tests on to the sprite's masks,
    // while CollideSkeleton settles for the box overlap when its first instance gets one.
    CSkeletonInstance* skeleton = Skeleton_ForCollision(instance);
    return skeleton && skeleton->m_bounds.Count() > 0 ? skeleton : nullptr;
}

int CollisionInstance_Round(double v)
{
    return Math_RoundToInt32(v);
}

int CollisionInstance_Frame(const CInstance* instance)
{
    // Floor takes 3.9 to 3 and -0.5 to -1. Saturating covers an image index beyond the int range,
    // which a plain cast could not convert.
    return Math_SaturateInt32(std::floor(instance->m_imageIndex));
}

void CollisionInstance_Box(const CInstance* instance, int32_t box[4])
{
    box[0] = instance->m_bboxLeft;
    box[1] = instance->m_bboxTop;
    box[2] = instance->m_bboxRight;
    box[3] = instance->m_bboxBottom;
}

// Whether the rectangle spanned by the two corners misses the instance's box. Written as a
// negated overlap so that a NaN coordinate misses instead of hitting everything.
bool CollisionInstance_BoxMisses(const CInstance* instance, double x1, double y1, double x2, double y2)
{
    // Boxes count whole pixels with right and bottom included, so a box of 10..19 reaches up to
    // but not including 20: 19.5 can hit, 20 misses. The 1.0 makes the sum a double, so it cannot
    // overflow at the end of the int range.
    const double loX = x1 < x2 ? x1 : x2, hiX = x1 < x2 ? x2 : x1;
    const double loY = y1 < y2 ? y1 : y2, hiY = y1 < y2 ? y2 : y1;
    return !(loX < instance->m_bboxRight + 1.0 && hiX >= instance->m_bboxLeft &&
             loY < instance->m_bboxBottom + 1.0 && hiY >= instance->m_bboxTop);
}

void CollisionInstance_Project(const TCollisionQuad& q, double nx, double ny, double& lo, double& hi)
{
    lo = hi = q.x[0] * nx + q.y[0] * ny;
    for (int i = 1; i < 4; ++i) {
        const double p = q.x[i] * nx + q.y[i] * ny;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
}

// Positions passed to the per-pixel tests: rounded, except with truncated boxes.
float CollisionInstance_PlacedCoordinate(float v)
{
    // In the truncated mode the fraction is passed on untouched. Otherwise nearbyint, under the
    // default rounding mode, takes halves to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    const bool truncateMode = g_options.collisionTracking && !g_options.roundedBoundingBoxes;
    return truncateMode ? v : float(std::nearbyint(v));
}
}  // namespace

TCollisionQuad OBB_FromInstance(const CInstance* instance)
{
    TCollisionQuad q{};
    const CSprite* sprite = CollisionInstance_MaskSprite(instance);
    // Without a usable sprite the quad is all zeros, so the collision tests below check for the
    // sprite before they ask for the quad.
    if (!sprite) return q;
    const double ox = sprite->m_xorigin, oy = sprite->m_yorigin;
    const double sx = instance->m_imageXScale, sy = instance->m_imageYScale;
    // The sprite's box is inclusive, hence the + 1 on the far edges, added before scaling so that
    // the extra pixel is scaled too. A box of 0..15 with origin 8 and scale 2 spans -16..16. A
    // negative scale swaps the sides, which the projections tolerate because they take the lowest
    // and highest corner.
    const double l = (std::min(sprite->m_bboxLeft, sprite->m_bboxRight) - ox) * sx;
    const double r = (std::max(sprite->m_bboxLeft, sprite->m_bboxRight) - ox + 1) * sx;
    const double t = (std::min(sprite->m_bboxTop, sprite->m_bboxBottom) - oy) * sy;
    const double b = (std::max(sprite->m_bboxTop, sprite->m_bboxBottom) - oy + 1) * sy;
    // Negated because y grows downwards: an angle of +90 takes a point on the right of the origin
    // to one above it.
    const double a = -double(instance->m_imageAngle) * kCollisionInstance_DegToRad;
    const double c = std::cos(a), s = std::sin(a);
    // For an unturned sprite at m_x = 100 the span of -16..16 becomes 83.5..115.5. Whole
    // coordinates then do not land on an edge, and the strict comparisons take in 84 to 115.
    const double X = instance->m_x - 0.5, Y = instance->m_y - 0.5;
    q.x[0] = c * l + X - s * t;
    q.y[0] = c * t + Y + s * l;
    q.x[1] = c * r + X - s * t;
    q.y[1] = c * t + Y + s * r;
    q.x[2] = c * r + X - s * b;
    q.y[2] = c * b + Y + s * r;
    q.x[3] = c * l + X - s * b;
    q.y[3] = c * b + Y + s * l;
    return q;
}

// Two neighbouring edges are enough, since the opposite ones are parallel. This needs the corners
// in order around the shape, as OBB_FromInstance writes them: left top, right top, right bottom,
// left bottom.
void OBB_EdgeNormals(const TCollisionQuad& q, double nx[2], double ny[2])
{
    for (int e = 0; e < 2; ++e) {
        const double dx = q.x[e + 1] - q.x[e], dy = q.y[e + 1] - q.y[e];
        const float len = std::sqrt(float(dx * dx + dy * dy));
        // A degenerate edge gives no axis to separate on.
        nx[e] = len > 0 ? -dy / len : 0;
        ny[e] = len > 0 ? dx / len : 0;
    }
}

// Separating-axis test: two convex quads are apart when the projections on one of their edge
// normals are. Touching counts as apart: unturned ten-pixel boxes at 0 and 10 span -0.5..9.5 and
// 9.5..19.5 and do not overlap. A zero-length edge yields a zero normal on which both shapes
// project to 0, so a quad with such an edge overlaps nothing.
bool OBB_Overlap(const TCollisionQuad& a, const TCollisionQuad& b)
{
    double nx[4], ny[4];
    OBB_EdgeNormals(a, nx, ny);
    OBB_EdgeNormals(b, nx + 2, ny + 2);
    for (int k = 0; k < 4; ++k) {
        double aLo, aHi, bLo, bHi;
        CollisionInstance_Project(a, nx[k], ny[k], aLo, aHi);
        CollisionInstance_Project(b, nx[k], ny[k], bLo, bHi);
        if (aHi <= bLo || aLo >= bHi) return false;
    }
    return true;
}

bool OBB_ContainsPoint(const TCollisionQuad& q, double px, double py)
{
    double nx[2], ny[2];
    OBB_EdgeNormals(q, nx, ny);
    for (int k = 0; k < 2; ++k) {
        double lo, hi;
        CollisionInstance_Project(q, nx[k], ny[k], lo, hi);
        const double p = px * nx[k] + py * ny[k];
        // Strict on both sides, so a point on an edge is outside; the negated form also turns a
        // NaN coordinate into a miss.
        if (!(p > lo && p < hi)) return false;
    }
    return true;
}

bool OBB_IntersectsLine(const TCollisionQuad& q, double x1, double y1, double x2, double y2)
{
    double nx[3], ny[3];
    OBB_EdgeNormals(q, nx, ny);
    const double dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(float(dx * dx + dy * dy));
    // The third axis is the line's own normal, on which the whole line is a single value; it rules
    // out a slanted line that passes by a corner. A line of zero length has no normal and is
    // tested as a point on the quad's two axes.
    const int axes = len > 0 ? 3 : 2;
    if (len > 0) {
        nx[2] = -dy / len;
        ny[2] = dx / len;
    }
    for (int k = 0; k < axes; ++k) {
        double lo, hi;
        CollisionInstance_Project(q, nx[k], ny[k], lo, hi);
        const double p1 = x1 * nx[k] + y1 * ny[k], p2 = x2 * nx[k] + y2 * ny[k];
        const double lineLo = std::min(p1, p2), lineHi = std::max(p1, p2);
        if (hi <= lineLo || lineHi <= lo) return false;
    }
    return true;
}

bool OBB_IntersectsEllipse(const TCollisionQuad& quad, double cx, double cy, double a, double b)
{
    if (a == 0 || b == 0) return false;
    // Squeezing x by b / a turns the ellipse into a circle of radius |b|.
    const double k = std::fabs(b / a), radius = std::fabs(b);
    TCollisionQuad q = quad;
    // With half axes 20 and 10, k is 0.5 and a centre at x = 100 moves to 50. The normals must be
    // taken after this, because squeezing x alone changes the direction of a turned edge. The
    // answer is then whether the projections overlap on both normals.
    for (double& x : q.x) x *= k;
    cx *= k;
    double nx[2], ny[2];
    OBB_EdgeNormals(q, nx, ny);
    for (int e = 0; e < 2; ++e) {
        double lo, hi;
        CollisionInstance_Project(q, nx[e], ny[e], lo, hi);
        const double c = cx * nx[e] + cy * ny[e];
        if (c - radius >= hi || c + radius <= lo) return false;
    }
    return true;
}

// Measures the point's distance from the centre in units of the half axes, with the rim included.
// The halves drop fractions: 0..9 gives centre 4 and half axis 4, so 8 lies on the rim and 9
// outside. The 2.0 used for a zero half axis is simply a value whose square exceeds 1.
bool Ellipse_ContainsPoint(int left, int top, int right, int bottom, double px, double py)
{
    // Integer halves, in 64 bits so that rectangles near the int range do not overflow.
    const int64_t cx = (int64_t(left) + right) / 2, hx = (int64_t(right) - left) / 2;
    const int64_t cy = (int64_t(top) + bottom) / 2, hy = (int64_t(bottom) - top) / 2;
    // A half axis of 0 leaves only the centre line: no division by zero.
    const double ex = hx != 0 ? (px - double(cx)) / double(hx) : (px == double(cx) ? 0.0 : 2.0);
    const double ey = hy != 0 ? (py - double(cy)) / double(hy) : (py == double(cy) ? 0.0 : 2.0);
    return ex * ex + ey * ey <= 1.0;
}

bool CInstance::CollidePoint(float x, float y, bool precise)
{
    // Preparing comes before the box is read, here and in the tests below, because it may replace
    // that box.
    CollisionInstance_Prepare(this);
    if (IsDestroyed()) return false;
    if (!(x >= m_bboxLeft && x < m_bboxRight + 1.0f && y >= m_bboxTop && y < m_bboxBottom + 1.0f))
        return false;
    const CSprite* sprite = CollisionInstance_MaskSprite(this);
    if (!sprite) return false;
    if (sprite->m_rotatedRectMask && !OBB_ContainsPoint(OBB_FromInstance(this), x, y)) return false;
    // The sprite itself is asked whether it is precise here, where the rectangle, line and ellipse
    // tests ask the instance's flag.
    if (!precise || !sprite->m_precise) return true;
    if (CSkeletonInstance* skeleton = CollisionInstance_Skeleton(this)) {
        const TSkeletonCurrent current(this);
        // Both guards last until the return value has been computed, so they cover the whole
        // skeleton call. The skeleton is given unrounded positions, unlike the sprite's masks
        // below.
        const TSkeletonBusy busy(skeleton);
        return skeleton->CollidePoint(Skeleton_InstanceFrame(this), m_x, m_y, m_imageXScale, m_imageYScale,
                                      m_imageAngle, x, y);
    }
    int32_t box[4];
    CollisionInstance_Box(this, box);
    return sprite->CollidePoint(CollisionInstance_Frame(this), box, CollisionInstance_Round(m_x),
                                CollisionInstance_Round(m_y), m_imageXScale, m_imageYScale, m_imageAngle,
                                CollisionInstance_Round(x), CollisionInstance_Round(y));
}

bool CInstance::CollideRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    CollisionInstance_Prepare(this);
    if (IsDestroyed() || CollisionInstance_BoxMisses(this, x1, y1, x2, y2)) return false;
    const CSprite* sprite = CollisionInstance_MaskSprite(this);
    if (!sprite) return false;
    if (sprite->m_rotatedRectMask) {
        // The corners go round in order so that OBB_EdgeNormals finds both directions. Swapped
        // corners change nothing, as the projections sort themselves out.
        const TCollisionQuad rect = {{x1, x2, x2, x1}, {y1, y1, y2, y2}};
        if (!OBB_Overlap(OBB_FromInstance(this), rect)) return false;
    }
    if (!precise || !(m_instanceFlags & kInstanceFlagPrecise)) return true;
    if (CSkeletonInstance* skeleton = CollisionInstance_Skeleton(this)) {
        const TSkeletonCurrent current(this);
        const TSkeletonBusy busy(skeleton);
        return skeleton->CollideRectangle(Skeleton_InstanceFrame(this), m_x, m_y, m_imageXScale,
                                          m_imageYScale, m_imageAngle, x1, y1, x2, y2);
    }
    int32_t box[4];
    CollisionInstance_Box(this, box);
    return sprite->CollideRectangle(CollisionInstance_Frame(this), box, CollisionInstance_Round(m_x),
                                    CollisionInstance_Round(m_y), m_imageXScale, m_imageYScale, m_imageAngle,
                                    CollisionInstance_Round(x1), CollisionInstance_Round(y1),
                                    CollisionInstance_Round(x2), CollisionInstance_Round(y2));
}

bool CInstance::CollideLine(float fx1, float fy1, float fx2, float fy2, bool precise)
{
    CollisionInstance_Prepare(this);
    if (IsDestroyed() || CollisionInstance_BoxMisses(this, fx1, fy1, fx2, fy2)) return false;
    double x1 = fx1, y1 = fy1, x2 = fx2, y2 = fy2;
    // Clipping needs the ends from left to right; it also keeps the divisors below at 1 or more.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip to the box's columns, counting pixels inclusively.
    if (m_bboxLeft > x1) {
        // For (0,0) to (9,9) and a left side of 5, y1 moves by 10 / 10 * 5 to 5. The + 1 in the
        // divisor keeps a vertical line from dividing by zero.
        y1 += (y2 - y1 + 1) / (x2 - x1 + 1) * (m_bboxLeft - x1);
        x1 = m_bboxLeft;
    }
    if (m_bboxRight + 1.0 < x2) {
        // Works from the start as already clipped: with a right side of 6 the same line, now from
        // (5,5), is cut back by 2 to end at (7,7).
        y2 += (y2 - y1 + 1) / (x2 - x1 + 1) * (m_bboxRight + 1.0 - x2);
        x2 = m_bboxRight + 1.0;
    }
    // A slanted line can pass the first box test and still miss: once clipped, both its ends lie
    // above the box or both below it.
    if ((y1 < m_bboxTop && y2 < m_bboxTop) || (y1 >= m_bboxBottom + 1.0 && y2 >= m_bboxBottom + 1.0))
        return false;
    const CSprite* sprite = CollisionInstance_MaskSprite(this);
    if (!sprite) return false;
    if (sprite->m_rotatedRectMask && !OBB_IntersectsLine(OBB_FromInstance(this), x1, y1, x2, y2))
        return false;
    if (!precise || !(m_instanceFlags & kInstanceFlagPrecise)) return true;
    if (CSkeletonInstance* skeleton = CollisionInstance_Skeleton(this)) {
        // The whole line: the bounding polygons need no clipping to the box.
        const TSkeletonCurrent current(this);
        const TSkeletonBusy busy(skeleton);
        return skeleton->CollideLine(Skeleton_InstanceFrame(this), m_x, m_y, m_imageXScale, m_imageYScale,
                                     m_imageAngle, fx1, fy1, fx2, fy2);
    }
    int32_t box[4];
    CollisionInstance_Box(this, box);
    return sprite->CollideLine(CollisionInstance_Frame(this), box, CollisionInstance_Round(m_x),
                               CollisionInstance_Round(m_y), m_imageXScale, m_imageYScale, m_imageAngle,
                               CollisionInstance_Round(x1), CollisionInstance_Round(y1),
                               CollisionInstance_Round(x2), CollisionInstance_Round(y2));
}

bool CInstance::CollideEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    CollisionInstance_Prepare(this);
    if (IsDestroyed() || CollisionInstance_BoxMisses(this, x1, y1, x2, y2)) return false;
    const int rx1 = CollisionInstance_Round(x1), rx2 = CollisionInstance_Round(x2);
    const int ry1 = CollisionInstance_Round(y1), ry2 = CollisionInstance_Round(y2);
    // An ellipse flat after rounding is tested as a rectangle. Beyond this line the corners differ
    // on both axes, so the half axes handed to OBB_IntersectsEllipse are not 0.
    if (rx1 == rx2 || ry1 == ry2) return CollideRectangle(x1, y1, x2, y2, precise);
    const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
    // With the centre level with the box in x or in y, overlapping bounds already mean a hit. The
    // corners need a look when it is outside in both.
    const bool outsideX = cx < m_bboxLeft || cx >= m_bboxRight + 1.0;
    const bool outsideY = cy < m_bboxTop || cy >= m_bboxBottom + 1.0;
    if (outsideX && outsideY) {
        // Beside a corner of the box: the ellipse must hold one of its corners.
        const int l = std::min(rx1, rx2), r = std::max(rx1, rx2), t = std::min(ry1, ry2),
                  b = std::max(ry1, ry2);
        const int xs[2] = {m_bboxLeft, m_bboxRight}, ys[2] = {m_bboxTop, m_bboxBottom};
        bool any = false;
        for (int i = 0; i < 4 && !any; ++i) any = Ellipse_ContainsPoint(l, t, r, b, xs[i & 1], ys[i >> 1]);
        if (!any) return false;
    }
    const CSprite* sprite = CollisionInstance_MaskSprite(this);
    if (!sprite) return false;
    if (sprite->m_rotatedRectMask &&
        !OBB_IntersectsEllipse(OBB_FromInstance(this), cx, cy, std::fabs(double(x1) - x2) / 2,
                               std::fabs(double(y2) - y1) / 2))
        return false;
    if (!precise || !(m_instanceFlags & kInstanceFlagPrecise)) return true;
    if (CSkeletonInstance* skeleton = CollisionInstance_Skeleton(this)) {
        const TSkeletonCurrent current(this);
        const TSkeletonBusy busy(skeleton);
        // The skeleton gets the rounded corners here, where the other tests hand it the caller's
        // own values.
        return skeleton->CollideEllipse(Skeleton_InstanceFrame(this), m_x, m_y, m_imageXScale, m_imageYScale,
                                        m_imageAngle, float(rx1), float(ry1), float(rx2), float(ry2));
    }
    int32_t box[4];
    CollisionInstance_Box(this, box);
    return sprite->CollideEllipse(CollisionInstance_Frame(this), box, CollisionInstance_Round(m_x),
                                  CollisionInstance_Round(m_y), m_imageXScale, m_imageYScale, m_imageAngle,
                                  rx1, ry1, rx2, ry2);
}

bool CInstance::CollideInstance(CInstance* other, bool precise)
{
    CProfileSection section(kPhaseCollisionInstance);
    if (!other || other == this || IsDestroyed() || other->IsDestroyed()) return false;
    // Pairs with a skeleton leave before any preparation, since CollideSkeleton prepares both
    // instances itself. It expects the skeleton's owner first, so the pair is swapped when just
    // the other instance has one.
    if (Skeleton_ForCollision(this)) return CollideSkeleton(this, other, precise);
    if (Skeleton_ForCollision(other)) return CollideSkeleton(other, this, precise);
    CollisionInstance_Prepare(this);
    CollisionInstance_Prepare(other);
    // Inclusive boxes: "left < right + 1" without the + 1 that overflows at the end of the range.
    if (!(other->m_bboxLeft <= m_bboxRight && other->m_bboxRight >= m_bboxLeft &&
          other->m_bboxTop <= m_bboxBottom && other->m_bboxBottom >= m_bboxTop))
        return false;
    const CSprite* mine = CollisionInstance_MaskSprite(this);
    const CSprite* theirs = CollisionInstance_MaskSprite(other);
    if (!mine || !theirs) return false;
    const bool anyPrecise = mine->m_precise || theirs->m_precise;
    // The turned rectangles are compared for upright masks too when pixels are to be tested, as a
    // cheaper way out before the masks.
    if ((mine->m_rotatedRectMask || theirs->m_rotatedRectMask || (precise && anyPrecise)) &&
        !OBB_Overlap(OBB_FromInstance(this), OBB_FromInstance(other)))
        return false;
    if (!precise || !anyPrecise) return true;
    int32_t box[4], otherBox[4];
    CollisionInstance_Box(this, box);
    CollisionInstance_Box(other, otherBox);
    return mine->CollideInstance(CollisionInstance_Frame(this), box, CollisionInstance_PlacedCoordinate(m_x),
                                 CollisionInstance_PlacedCoordinate(m_y), m_imageXScale, m_imageYScale,
                                 m_imageAngle, theirs, CollisionInstance_Frame(other), otherBox,
                                 CollisionInstance_PlacedCoordinate(other->m_x),
                                 CollisionInstance_PlacedCoordinate(other->m_y), other->m_imageXScale,
                                 other->m_imageYScale, other->m_imageAngle);
}

bool CInstance::CollideSkeleton(CInstance* a, CInstance* b, bool precise)
{
    CollisionInstance_Prepare(a);
    CollisionInstance_Prepare(b);
    // Asked again although CollideInstance has asked: preparing comes in between, and an instance
    // destroyed by then must not be tested.
    if (a->IsDestroyed() || b->IsDestroyed()) return false;
    if (!(b->m_bboxLeft <= a->m_bboxRight && b->m_bboxRight >= a->m_bboxLeft &&
          b->m_bboxTop <= a->m_bboxBottom && b->m_bboxBottom >= a->m_bboxTop))
        return false;
    // For a the sprite index is used directly and the mask index is ignored; b keeps the usual
    // choice between the two.
    const CSprite* mine = Sprite_Data(a->m_spriteIndex);
    const CSprite* theirs = CollisionInstance_MaskSprite(b);
    if (!mine || !theirs) return false;
    if (!precise || !(mine->m_precise || theirs->m_precise)) return true;
    CSkeletonInstance* skeleton = CollisionInstance_Skeleton(a);
    // With no bounding boxes to refine it, the box overlap found above is the answer.
    if (!skeleton) return true;
    // Either skeleton's events may run game code: both stay until the test is over.
    const TSkeletonBusy busy(skeleton);
    if (CSkeletonInstance* other = CollisionInstance_Skeleton(b)) {
        const TSkeletonBusy otherBusy(other);
        const float frame = Skeleton_InstanceFrame(a), otherFrame = Skeleton_InstanceFrame(b);
        const TSkeletonCurrent current(a);
        return skeleton->CollideSkeleton(frame, a->m_x, a->m_y, a->m_imageXScale, a->m_imageYScale,
                                         a->m_imageAngle, *other, otherFrame, b->m_x, b->m_y,
                                         b->m_imageXScale, b->m_imageYScale, b->m_imageAngle);
    }
    int32_t box[4];
    CollisionInstance_Box(b, box);
    const TSkeletonCurrent current(a);
    // Here b has no skeleton bounding boxes to offer, so its sprite's masks are tested against
    // those of a, placed as in CollideInstance.
    return skeleton->CollideMask(
        Skeleton_InstanceFrame(a), a->m_x, a->m_y, a->m_imageXScale, a->m_imageYScale, a->m_imageAngle,
        *theirs, CollisionInstance_Frame(b), box, CollisionInstance_PlacedCoordinate(b->m_x),
        CollisionInstance_PlacedCoordinate(b->m_y), b->m_imageXScale, b->m_imageYScale, b->m_imageAngle);
}
