// Collision tests of a posed skeleton's bounding boxes against points, lines, rectangles,
// ellipses, other skeletons and sprite masks, and the slots found under a point.
#include "Files/Animation/SkeletonInstance_Class.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skel_Bounds.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Collision/Collision_Shapes.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
// The pixel tests sample at most about this many pixels: a huge overlap (a skeleton scaled
// up a thousand times) is sampled on a coarser grid instead of taking seconds.
constexpr double kSkelCollide_MaxPixels = 262144.0;

// The sprite whose playback speed times the skeleton's frames: the current instance's, when
// the skeleton is that instance's own.
const CSprite* SkelCollide_Sprite(const CSkeletonInstance* skeleton)
{
    const CInstance* current = Skeleton_CurrentInstance();
    return current && current->m_skeleton == skeleton ? Sprite_Data(current->m_spriteIndex) : nullptr;
}

// The whole pixels of [lo, hi] on one axis, as ints that cannot overflow; false when none.
bool SkelCollide_Span(double lo, double hi, int64_t& first, int64_t& last)
{
    if (!(lo <= hi)) return false;
    lo = std::ceil(std::max(lo, -2147483648.0));
    hi = std::floor(std::min(hi, 2147483647.0));
    if (lo > hi) return false;
    first = int64_t(lo);
    last = int64_t(hi);
    return true;
}

// The grid step that keeps a w x h area within the sample budget.
int64_t SkelCollide_Step(int64_t w, int64_t h)
{
    const double area = double(w) * double(h);
    return area <= kSkelCollide_MaxPixels ? 1 : int64_t(std::ceil(std::sqrt(area / kSkelCollide_MaxPixels)));
}

bool SkelCollide_PointInRect(float px, float py, float x1, float y1, float x2, float y2)
{
    return px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) &&
           py <= std::max(y1, y2);
}

// Whether any edge of a polygon of one set meets the other set, or one lies wholly inside
// the other (then its first point is inside).
bool SkelCollide_BoundsMeet(const CSkelBounds& a, const CSkelBounds& b)
{
    for (int32_t i = 0; i < b.Count(); ++i) {
        const std::vector<float>& p = b.Polygon(i);
        const size_t n = p.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            const size_t j = (k + 1) % n;
            if (a.IntersectsSegment(p[2 * k], p[2 * k + 1], p[2 * j], p[2 * j + 1])) return true;
        }
        if (n > 0 && a.ContainsPoint(p[0], p[1])) return true;
    }
    for (int32_t i = 0; i < a.Count(); ++i) {
        const std::vector<float>& p = a.Polygon(i);
        if (p.size() >= 2 && b.ContainsPoint(p[0], p[1])) return true;
    }
    return false;
}
}  // namespace

bool CSkeletonInstance::CollidePoint(float frame, float x, float y, float xscale, float yscale, float angle,
                                     float px, float py)
{
    Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(this));
    return m_bounds.ContainsPoint(px, py) != nullptr;
}

bool CSkeletonInstance::CollideLine(float frame, float x, float y, float xscale, float yscale, float angle,
                                    float x1, float y1, float x2, float y2)
{
    Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(this));
    return m_bounds.IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::CollideRectangle(float frame, float x, float y, float xscale, float yscale,
                                         float angle, float x1, float y1, float x2, float y2)
{
    Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(this));
    if (m_bounds.IntersectsSegment(x1, y1, x2, y2) || m_bounds.IntersectsSegment(x1, y1, x2, y1) ||
        m_bounds.IntersectsSegment(x2, y1, x2, y2) || m_bounds.IntersectsSegment(x2, y2, x1, y2) ||
        m_bounds.IntersectsSegment(x1, y2, x1, y1))
        return true;
    // No edge crossed: the rectangle lies wholly inside a polygon, or a polygon wholly
    // inside the rectangle, or they are apart.
    if (m_bounds.ContainsPoint(x1, y1)) return true;
    for (int32_t i = 0; i < m_bounds.Count(); ++i) {
        const std::vector<float>& p = m_bounds.Polygon(i);
        if (p.size() >= 2 && SkelCollide_PointInRect(p[0], p[1], x1, y1, x2, y2)) return true;
    }
    return false;
}

bool CSkeletonInstance::CollideEllipse(float frame, float x, float y, float xscale, float yscale, float angle,
                                       float x1, float y1, float x2, float y2)
{
    Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(this));
    if (m_bounds.Count() == 0) return false;
    const float l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    int64_t i0, i1, j0, j1;
    if (!SkelCollide_Span(std::max(double(l), double(m_bounds.m_minX)),
                          std::min(double(r), double(m_bounds.m_maxX)), i0, i1) ||
        !SkelCollide_Span(std::max(double(t), double(m_bounds.m_minY)),
                          std::min(double(b), double(m_bounds.m_maxY)), j0, j1))
        return false;
    // The bounds are in room space already, so the pixels are tested where they are.
    const int el = int(std::max(-2147483648.0f, std::min(l, 2147483520.0f)));
    const int er = int(std::max(-2147483648.0f, std::min(r, 2147483520.0f)));
    const int et = int(std::max(-2147483648.0f, std::min(t, 2147483520.0f)));
    const int eb = int(std::max(-2147483648.0f, std::min(b, 2147483520.0f)));
    const int64_t step = SkelCollide_Step(i1 - i0 + 1, j1 - j0 + 1);
    for (int64_t j = j0; j <= j1; j += step)
        for (int64_t i = i0; i <= i1; i += step)
            if (Ellipse_ContainsPoint(el, et, er, eb, double(i), double(j)) &&
                m_bounds.ContainsPoint(float(i), float(j)))
                return true;
    return false;
}

bool CSkeletonInstance::CollideSkeleton(float frame, float x, float y, float xscale, float yscale,
                                        float angle, CSkeletonInstance& other, float otherFrame, float otherX,
                                        float otherY, float otherXScale, float otherYScale, float otherAngle)
{
    Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(this));
    other.Pose(otherFrame, otherX, otherY, otherXScale, otherYScale, otherAngle, nullptr,
               SkelCollide_Sprite(&other));
    // Posing the other may have re-posed this one when both are the same skeleton.
    if (&other == this) return m_bounds.Count() > 0;
    return SkelCollide_BoundsMeet(m_bounds, other.m_bounds);
}

bool CSkeletonInstance::CollideMask(float frame, float x, float y, float xscale, float yscale, float angle,
                                    const CSprite& sprite, int32_t spriteFrame, const int32_t box[4],
                                    float spriteX, float spriteY, float spriteXScale, float spriteYScale,
                                    float spriteAngle)
{
    Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(this));
    if (m_bounds.Count() == 0 || sprite.m_numFrames <= 0) return false;
    int64_t i0, i1, j0, j1;
    if (!SkelCollide_Span(std::max(double(box[0]), double(m_bounds.m_minX)),
                          std::min(double(box[2]), double(m_bounds.m_maxX)), i0, i1) ||
        !SkelCollide_Span(std::max(double(box[1]), double(m_bounds.m_minY)),
                          std::min(double(box[3]), double(m_bounds.m_maxY)), j0, j1))
        return false;
    const int f = spriteFrame % sprite.m_numFrames;
    const int wrapped = f < 0 ? f + sprite.m_numFrames : f;
    const int sx = int(std::lround(std::clamp(double(spriteX), -2147483648.0, 2147483520.0)));
    const int sy = int(std::lround(std::clamp(double(spriteY), -2147483648.0, 2147483520.0)));
    const int64_t step = SkelCollide_Step(i1 - i0 + 1, j1 - j0 + 1);
    for (int64_t j = j0; j <= j1; j += step)
        for (int64_t i = i0; i <= i1; i += step)
            if (m_bounds.ContainsPoint(float(i), float(j)) &&
                sprite.CollidePoint(wrapped, box, sx, sy, spriteXScale, spriteYScale, spriteAngle, int(i),
                                    int(j)))
                return true;
    return false;
}

int CSkeletonSprite::FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin,
                                      float frame, float x, float y, float xscale, float yscale, float angle,
                                      float px, float py, int32_t list)
{
    if (!m_skeletonData) return 0;
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance& s = OwnOrTemporary(instance, temporary);
    const TSkeletonBusy busy(temporary ? nullptr : &s);
    if (animation && *animation) s.SetAnimation(animation);
    if (skin && *skin) s.SetSkin(skin);
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr, SkelCollide_Sprite(&s));

    std::vector<std::string> found;
    std::vector<float> world;
    const CSkeleton& skeleton = *s.m_skeleton;
    for (const CSkelSlot* slot : skeleton.m_drawOrder) {
        const CSkelAttachment* a = slot->m_attachment;
        if (!a) continue;
        bool hit = false;
        if (a->m_kind == ESkelAttachment::Region) {
            float quad[8];
            static_cast<const CSkelRegionAttachment*>(a)->ComputeWorldVertices(*slot->m_bone, quad);
            hit = Skel_ConvexContains(quad, 4, px, py);
        } else if (a->m_kind == ESkelAttachment::BoundingBox) {
            const auto* box = static_cast<const CSkelBoundingBoxAttachment*>(a);
            world.assign(size_t(box->m_vertexCount) * 2, 0.0f);
            box->ComputeWorldVertices(skeleton, *slot, world.data());
            // The crossing test: right for the concave boxes as well as the convex ones.
            hit = Skel_PolygonContains(world, px, py);
        } else if (a->m_kind == ESkelAttachment::Mesh) {
            const auto* mesh = static_cast<const CSkelMeshAttachment*>(a);
            world.assign(size_t(mesh->m_vertexCount) * 2, 0.0f);
            mesh->ComputeWorldVertices(skeleton, *slot, world.data());
            for (size_t t = 0; !hit && t + 2 < mesh->m_triangles.size(); t += 3) {
                float tri[6];
                for (int k = 0; k < 3; ++k) {
                    const size_t v = mesh->m_triangles[t + size_t(k)];
                    tri[2 * k] = world[2 * v];
                    tri[2 * k + 1] = world[2 * v + 1];
                }
                hit = Skel_ConvexContains(tri, 3, px, py);
            }
        }
        if (hit) found.push_back(slot->m_data->name);
    }

    DS_Lock lock;
    CDS_List* l = g_dsLists.Get(list);
    if (!l) return int(found.size());
    l->Clear();
    for (auto it = found.rbegin(); it != found.rend(); ++it) SkeletonQuery_AddString(l, *it);
    return int(found.size());
}
