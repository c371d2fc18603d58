/*
 * Answers point, circle, rectangle and triangle questions from the coordinates alone, keeping no
 * state between calls. The point tests give true or false; the rectangle tests look for full
 * containment and for separation, and give 2 when neither holds. Geom_RectangleInTriangle first
 * puts its corners through Geom_PointInTriangle and then compares projections on separating axes.
 */
#include "Files/Collision/Collision_Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
struct TGeomPoint
{
    float x, y;
};

bool CollisionGeometry_Within(float px, float py, float cx, float cy, float r)
{
    const float dx = px - cx, dy = py - cy;
    return std::sqrt(dx * dx + dy * dy) <= r;
}

// The shape's projection on the axis (ax, ay).
void CollisionGeometry_Project(const TGeomPoint* points, int count, float ax, float ay, float& low,
                               float& high)
{
    low = high = points[0].x * ax + points[0].y * ay;
    for (int i = 1; i < count; ++i) {
        const float d = points[i].x * ax + points[i].y * ay;
        low = std::min(low, d);
        high = std::max(high, d);
    }
}
}  // namespace

bool Geom_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // The point is expressed as s and t, its shares of the two edges leaving the first corner. In
    // (0,0), (4,0), (0,4) the point (1,1) gives s = t = 0.25 and is inside; (2,2) gives a sum of 1
    // and is outside, so the edge opposite the first corner is excluded.
    const float ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, qx = px - x1, qy = py - y1;
    const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    const float qa = qx * ax + qy * ay, qb = qx * bx + qy * by;
    // A degenerate triangle divides by zero: the comparisons below then fail, so nothing is inside.
    const float inv = 1.0f / (aa * bb - ab * ab);
    const float t = (aa * qb - qa * ab) * inv;
    const float s = (qa * bb - qb * ab) * inv;
    return t >= 0 && s >= 0 && s + t < 1;
}

bool Geom_PointInCircle(float px, float py, float cx, float cy, float r)
{
    return CollisionGeometry_Within(px, py, cx, cy, r);
}

bool Geom_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    // Points on the edges count as inside. Swapped corners leave an empty range and answer false.
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

int Geom_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r)
{
    // Clamping the centre gives the rectangle's nearest point; if that is out of reach, so is the
    // rest.
    const float nx = std::min(x2, std::max(x1, cx)), ny = std::min(y2, std::max(y1, cy));
    if (!CollisionGeometry_Within(nx, ny, cx, cy, r)) return 0;
    // A circle is convex, so four corners inside mean the whole rectangle is inside.
    const bool all =
        CollisionGeometry_Within(x1, y1, cx, cy, r) && CollisionGeometry_Within(x2, y1, cx, cy, r) &&
        CollisionGeometry_Within(x1, y2, cx, cy, r) && CollisionGeometry_Within(x2, y2, cx, cy, r);
    return all ? 1 : 2;
}

int Geom_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                              float dy2)
{
    if (sx1 > sx2) std::swap(sx1, sx2);
    if (sy1 > sy2) std::swap(sy1, sy2);
    if (dx1 > dx2) std::swap(dx1, dx2);
    if (dy1 > dy2) std::swap(dy1, dy2);
    // Equal rectangles answer 1. Spans of 0..5 and 5..10 share an edge, which the strict tests
    // below let through as 2.
    if (sx1 >= dx1 && sx2 <= dx2 && sy1 >= dy1 && sy2 <= dy2) return 1;
    if (sx2 < dx1 || sx1 > dx2 || sy2 < dy1 || sy1 > dy2) return 0;
    return 2;
}

int Geom_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2,
                             float ty2, float tx3, float ty3)
{
    const TGeomPoint rect[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    const TGeomPoint tri[3] = {{tx1, ty1}, {tx2, ty2}, {tx3, ty3}};
    int inside = 0;
    for (const TGeomPoint& p : rect)
        inside += Geom_PointInTriangle(p.x, p.y, tx1, ty1, tx2, ty2, tx3, ty3) ? 1 : 0;
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    // No corner inside: the shapes are apart when some axis separates them (touching is apart).
    float axes[5][2] = {{1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const TGeomPoint& a = tri[i];
        const TGeomPoint& b = tri[(i + 1) % 3];
        // The normals are not brought to unit length: both shapes are measured on the same axis,
        // so its scale does not change the comparison.
        axes[2 + i][0] = -(b.y - a.y);
        axes[2 + i][1] = b.x - a.x;
    }
    for (const auto& axis : axes) {
        float rLow, rHigh, tLow, tHigh;
        CollisionGeometry_Project(rect, 4, axis[0], axis[1], rLow, rHigh);
        CollisionGeometry_Project(tri, 3, axis[0], axis[1], tLow, tHigh);
        if (rHigh <= tLow || rLow >= tHigh) return 0;
    }
    return 2;
}
