/*
 * Collects the world-space polygons of the bounding boxes a skeleton shows and answers point and
 * segment queries against them. Update fills two lists in step, polygon and attachment, plus the
 * box around all the corners; the queries first try that box and then the polygons in slot order.
 * Results reflect the last Update, so it has to run again after the pose changes. The attachments
 * are borrowed pointers and must still exist when a query returns one. The free polygon functions
 * work on plain coordinates and can be used without a CSkelBounds.
 */
#include "Files/Animation/Skel_Bounds.h"

#include "Files/Animation/Skel_Skeleton.h"

#include <algorithm>

namespace {
// Twice the signed area of the triangle a, b, c; the sign tells on which side of the line from a
// to b the point c lies, and zero means on it. For (0,0), (4,0), (1,2) it is 4 * 2 - 0 * 1 = 8.
float SkelBounds_Cross(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Tests only the box around the segment, so it is meaningful just for a point already known to lie
// on the line through a and b.
bool SkelBounds_OnSegment(float ax, float ay, float bx, float by, float px, float py)
{
    return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py &&
           py <= std::max(ay, by);
}

bool SkelBounds_SegmentsMeet(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy)
{
    const float d1 = SkelBounds_Cross(cx, cy, dx, dy, ax, ay), d2 = SkelBounds_Cross(cx, cy, dx, dy, bx, by);
    const float d3 = SkelBounds_Cross(ax, ay, bx, by, cx, cy), d4 = SkelBounds_Cross(ax, ay, bx, by, dx, dy);
    // A proper crossing has the ends of each segment on opposite sides of the other. The zero
    // cases below catch touching ends and overlapping segments on one line.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && SkelBounds_OnSegment(cx, cy, dx, dy, ax, ay)) ||
           (d2 == 0 && SkelBounds_OnSegment(cx, cy, dx, dy, bx, by)) ||
           (d3 == 0 && SkelBounds_OnSegment(ax, ay, bx, by, cx, cy)) ||
           (d4 == 0 && SkelBounds_OnSegment(ax, ay, bx, by, dx, dy));
}
}  // namespace

bool Skel_PolygonContains(const std::vector<float>& p, float x, float y)
{
    const size_t n = p.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
        // Counting one end of an edge but not the other makes a ray through a shared corner count
        // once where the outline passes through it. It also rules out level edges, so yj - yi is
        // not zero in the division.
        if ((yi < y && yj >= y) || (yj < y && yi >= y))
            if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
    }
    return inside;
}

bool Skel_PolygonIntersectsSegment(const std::vector<float>& p, float x1, float y1, float x2, float y2)
{
    const size_t n = p.size() / 2;
    // j trails i by one and starts at the last point, which brings in the closing edge. With no
    // points n - 1 wraps round, but the loop does not run.
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        if (SkelBounds_SegmentsMeet(x1, y1, x2, y2, p[j * 2], p[j * 2 + 1], p[i * 2], p[i * 2 + 1]))
            return true;
    return false;
}

bool Skel_ConvexContains(const float* p, size_t n, float x, float y)
{
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float c = SkelBounds_Cross(p[i * 2], p[i * 2 + 1], p[j * 2], p[j * 2 + 1], x, y);
        const int s = c > 0 ? 1 : c < 0 ? -1 : 0;
        // A point on the line of an edge has no side, so that edge neither sets the expected turn
        // nor rejects the point.
        if (s == 0) continue;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

void CSkelBounds::Update(const CSkeleton& skeleton)
{
    m_polygons.clear();
    m_attachments.clear();
    m_minX = m_minY = m_maxX = m_maxY = 0;
    // Stays true until the first corner of any box is seen. Starting from zero instead would
    // stretch corners between 10 and 20 to a box reaching back to 0.
    bool first = true;
    for (const CSkelSlot& slot : skeleton.m_slots) {
        const CSkelAttachment* a = slot.m_attachment;
        if (!a || a->m_kind != ESkelAttachment::BoundingBox) continue;
        const auto* box = static_cast<const CSkelBoundingBoxAttachment*>(a);
        std::vector<float> polygon(size_t(box->m_vertexCount) * 2);
        box->ComputeWorldVertices(skeleton, slot, polygon.data());
        for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
            const float x = polygon[i], y = polygon[i + 1];
            m_minX = first ? x : std::min(m_minX, x);
            m_minY = first ? y : std::min(m_minY, y);
            m_maxX = first ? x : std::max(m_maxX, x);
            m_maxY = first ? y : std::max(m_maxY, y);
            first = false;
        }
        m_polygons.push_back(std::move(polygon));
        m_attachments.push_back(box);
    }
}

const CSkelBoundingBoxAttachment* CSkelBounds::ContainsPoint(float x, float y) const
{
    // With no polygons the box is all zeros and would still take in the point (0, 0), hence the
    // test for an empty list.
    if (m_polygons.empty() || x < m_minX || x > m_maxX || y < m_minY || y > m_maxY) return nullptr;
    for (size_t i = 0; i < m_polygons.size(); ++i)
        if (Skel_PolygonContains(m_polygons[i], x, y)) return m_attachments[i];
    return nullptr;
}

const CSkelBoundingBoxAttachment* CSkelBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    if (m_polygons.empty()) return nullptr;
    // Compares the box around the segment with the box around all polygons; this can only rule out
    // a hit, so the edges still have to be tested.
    if (std::max(x1, x2) < m_minX || std::min(x1, x2) > m_maxX || std::max(y1, y2) < m_minY ||
        std::min(y1, y2) > m_maxY)
        return nullptr;
    for (size_t i = 0; i < m_polygons.size(); ++i)
        if (Skel_PolygonIntersectsSegment(m_polygons[i], x1, y1, x2, y2)) return m_attachments[i];
    return nullptr;
}
