#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSkeleton;
class CSkelBoundingBoxAttachment;

// The polygons of the bounding-box attachments a posed skeleton shows, in room space, with
// the box around them all.
class CSkelBounds
{
public:
    // From the skeleton's last world transform, slot by slot.
    void Update(const CSkeleton& skeleton);
    int32_t Count() const { return int32_t(m_polygons.size()); }
    // x, y pairs.
    const std::vector<float>& Polygon(int32_t i) const { return m_polygons[size_t(i)]; }
    const CSkelBoundingBoxAttachment* Attachment(int32_t i) const { return m_attachments[size_t(i)]; }
    // The first polygon that holds the point, or null.
    const CSkelBoundingBoxAttachment* ContainsPoint(float x, float y) const;
    // The first polygon an edge of which meets the segment, or null.
    const CSkelBoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;

    float m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;

private:
    std::vector<std::vector<float>> m_polygons;
    std::vector<const CSkelBoundingBoxAttachment*> m_attachments;
};

// Whether a polygon (x, y pairs) holds the point, by the crossings of a ray.
bool Skel_PolygonContains(const std::vector<float>& polygon, float x, float y);
// Whether a polygon's edges meet the segment (touching counts).
bool Skel_PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);
// Whether the point lies on the inner side of (or on) every edge of a convex polygon, which
// may turn either way.
bool Skel_ConvexContains(const float* polygon, size_t points, float x, float y);
