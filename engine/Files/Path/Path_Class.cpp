/*
 * Turns a short list of control points into a polyline that can be measured, sampled at a fraction
 * of its length and drawn. An edit changes the control points or settings and then calls
 * Recompute, which rebuilds the polyline as straight lines or subdivided curves and then its
 * running distances, length and time. GetPosition searches those distances, and Draw places its
 * vertices through GetPosition. Since the polyline is rebuilt from scratch, a reference from
 * GetInternalPoint must not be kept across an edit.
 */
#include "Files/Path/Path_Class.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Runner/Runner_ByteReader.h"

#include <algorithm>
#include <cmath>

namespace {
PathPoint PathClass_Mid(const PathPoint& a, const PathPoint& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.speed + b.speed) * 0.5f};
}

// Left squared to spare a square root; Subdivide compares it with 16, a distance of 4 pixels.
float PathClass_Distance2(const PathPoint& a, const PathPoint& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The subdivision depth of a stored precision. Values outside 0..8 come only from the data
// file; they are held to that range so a damaged record cannot make the subdivision endless.
int PathClass_Depth(int precision)
{
    return std::clamp(precision, 0, 8);
}

// A drawing keeps one vertex per 4 pixels up to this many vertices; a longer path is drawn
// with its vertices spread wider, so an absurd length cannot stall the frame.
constexpr int kPathClass_MaxDrawVerts = 1 << 16;
}  // namespace

bool CPath::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at)
{
    CByteReader r(image, size);
    uint32_t kind = 0, closed = 0, precision = 0, count = 0;
    // The header reads and the size test come before the first member is written, so a failed load
    // leaves the path as it was. Dividing the remaining bytes by 12, the size of one point, bounds
    // count without a multiplication that could overflow, and lets the point reads below go
    // unchecked.
    if (!r.Seek(at) || !r.Skip(4) || !r.ReadU32(kind) || !r.ReadU32(closed) || !r.ReadU32(precision) ||
        !r.ReadU32(count) || count > r.Remaining() / 12)
        return false;
    m_kind = int32_t(kind);
    m_closed = closed != 0;
    // Kept as stored and limited only when a curve is computed, so GetPrecision can return a value
    // outside 0..8 after a load.
    m_precision = int32_t(precision);
    m_points.resize(count);
    for (PathPoint& p : m_points) {
        r.ReadF32(p.x);
        r.ReadF32(p.y);
        r.ReadF32(p.speed);
    }
    Recompute();
    return true;
}

void CPath::Assign(const CPath& other)
{
    if (&other == this) return;
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    m_precision = other.m_precision;
    m_points = other.m_points;
    Recompute();
}

void CPath::Append(const CPath* other)
{
    if (!other || other->m_points.empty()) return;
    // Needed when other is this path: inserting a vector's own range into itself would read
    // through iterators that the insertion invalidates.
    const std::vector<PathPoint> copy = other->m_points;
    m_points.insert(m_points.end(), copy.begin(), copy.end());
    Recompute();
}

void CPath::Clear()
{
    m_points.clear();
    Recompute();
}

void CPath::SetPoints(const PathPoint* points, int count)
{
    // A negative count is taken as 0 and empties the path. The points must not lie inside
    // m_points, since assign cannot read from the vector it replaces.
    m_points.assign(points, points + std::max(count, 0));
    Recompute();
}

int CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(GetCount(), x, y, speed);
    return GetCount() - 1;
}

void CPath::InsertPoint(int n, float x, float y, float speed)
{
    // n equal to the count appends, which is how AddPoint uses it: with three points, 3 is
    // accepted here but not by ChangePoint or DeletePoint.
    if (n < 0 || n > GetCount()) return;
    m_points.insert(m_points.begin() + n, PathPoint{x, y, speed});
    Recompute();
}

void CPath::ChangePoint(int n, float x, float y, float speed)
{
    if (n < 0 || n >= GetCount()) return;
    m_points[size_t(n)] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int n)
{
    if (n < 0 || n >= GetCount()) return;
    m_points.erase(m_points.begin() + n);
    Recompute();
}

PathPoint CPath::GetPoint(int n) const
{
    return n >= 0 && n < GetCount() ? m_points[size_t(n)] : PathPoint{0, 0, 1};
}

void CPath::SetKind(int kind)
{
    // The cast makes a negative kind a large unsigned number, so one comparison catches both
    // sides: -1 and 2 both give 0.
    m_kind = uint32_t(kind) > 1 ? 0 : kind;
    Recompute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int precision)
{
    m_precision = std::clamp(precision, 0, 8);
    Recompute();
}

void CPath::Shift(float dx, float dy)
{
    for (PathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
    Recompute();
}

void CPath::Reverse()
{
    if (GetCount() <= 1) return;
    // The speeds move with their points. A closed straight path then starts at what was its last
    // control point.
    std::reverse(m_points.begin(), m_points.end());
    Recompute();
}

template <typename Transform>
void CPath::TransformAboutCentre(Transform transform)
{
    float maxX = -1e8f, maxY = -1e8f, minX = 1e8f, minY = 1e8f;
    for (const PathPoint& p : m_points) {
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    }
    // The centre is that of the box, not the mean of the points: x values 0, 0 and 10 give 5.
    // Scaling those by 2 takes them to -5, -5 and 15.
    const float cx = m_points.empty() ? 0 : (maxX + minX) * 0.5f;
    const float cy = m_points.empty() ? 0 : (maxY + minY) * 0.5f;
    for (PathPoint& p : m_points) {
        float x = p.x - cx, y = p.y - cy;
        transform(x, y);
        p.x = x + cx;
        p.y = y + cy;
    }
    Recompute();
}

void CPath::Rotate(float angle)
{
    const float a = angle * 3.1415927f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    TransformAboutCentre([c, s](float& x, float& y) {
        // Held in nx because the next line still needs the old x. At 90 degrees (1, 0) becomes (0,
        // -1), which is up on screen.
        const float nx = x * c + y * s;
        y = y * c - x * s;
        x = nx;
    });
}

void CPath::Scale(float sx, float sy)
{
    TransformAboutCentre([sx, sy](float& x, float& y) {
        x *= sx;
        y *= sy;
    });
}

void CPath::Flip()
{
    TransformAboutCentre([](float&, float& y) { y = -y; });
}

void CPath::Mirror()
{
    TransformAboutCentre([](float& x, float&) { x = -x; });
}

void CPath::Recompute()
{
    // The polyline must be built before ComputeLength, which fills in the distances both builders
    // leave at 0. A kind other than 1 is built straight, whatever number the data file held.
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeLength();
}

void CPath::ComputeStraight()
{
    m_internal.clear();
    for (const PathPoint& p : m_points) m_internal.push_back({p.x, p.y, p.speed, 0});
    // The repeated first point makes the closing side count towards length and time: a square with
    // 10-pixel sides measures 40 closed and 30 open.
    if (m_closed && !m_points.empty())
        m_internal.push_back({m_points[0].x, m_points[0].y, m_points[0].speed, 0});
}

void CPath::ComputeSmooth()
{
    m_internal.clear();
    const int n = GetCount();
    if (n <= 0) return;
    // Wraps the index, so that with 4 points at(4) is point 0 and the last curve of a closed path
    // can run across the seam.
    auto at = [&](int i) -> const PathPoint& { return m_points[size_t(((i % n) + n) % n)]; };
    if (!m_closed) m_internal.push_back({m_points[0].x, m_points[0].y, m_points[0].speed, 0});
    // The loop below runs to last + 1. With 5 points a closed path gets curves around 1 to 5,
    // where 5 wraps to point 0, and an open one around 1 to 3. An open path of one or two points
    // gets no curve, just its two ends.
    const int last = m_closed ? n - 1 : n - 3;
    const int depth = PathClass_Depth(m_precision);
    // One curve around every control point of a closed path, around every interior point of
    // an open one; only the subdivision's midpoints are kept.
    for (int i = 1; i <= last + 1; ++i)
        Subdivide(depth, PathClass_Mid(at(i - 1), at(i)), at(i), PathClass_Mid(at(i), at(i + 1)));
    if (m_closed) {
        // A closed path whose curves gave no point has nothing to close with and stays empty.
        if (!m_internal.empty()) m_internal.push_back(m_internal[0]);
    } else {
        const PathPoint& end = m_points[size_t(n - 1)];
        m_internal.push_back({end.x, end.y, end.speed, 0});
    }
}

void CPath::Subdivide(int depth, const PathPoint& a, const PathPoint& b, const PathPoint& c)
{
    // Bounds a curve to 2^depth - 1 points: at most 15 at depth 4, none at depth 0.
    if (depth <= 0) return;
    // The middle of the quadratic curve from a to c with control point b: (0, 0), (8, 0), (8, 8)
    // give (6, 2). Each half is again such a curve, which is what the recursive calls pass on.
    const PathPoint m = {(a.x + 2 * b.x + c.x) * 0.25f, (a.y + 2 * b.y + c.y) * 0.25f,
                         (a.speed + 2 * b.speed + c.speed) * 0.25f};
    // The test compares the curve's outer points with its middle control point, not with m.
    if (PathClass_Distance2(a, b) > 16) Subdivide(depth - 1, a, PathClass_Mid(a, b), m);
    // Pushed between the two recursive calls so that the points come out in order from a to c; the
    // running distances depend on that order.
    m_internal.push_back({m.x, m.y, m.speed, 0});
    if (PathClass_Distance2(b, c) > 16) Subdivide(depth - 1, m, PathClass_Mid(b, c), c);
}

void CPath::ComputeLength()
{
    m_length = m_time = 0;
    if (m_internal.empty()) return;
    m_internal[0].distance = 0;
    for (size_t i = 1; i < m_internal.size(); ++i) {
        const PathInternalPoint& p = m_internal[i - 1];
        PathInternalPoint& q = m_internal[i];
        const float d = Path_SegmentLength(p.x, p.y, q.x, q.y);
        m_length += d;
        q.distance = m_length;
        // Two zero speeds make the time follow floating-point rules, as they always have.
        m_time += d / (((p.speed + q.speed) * 0.5f) / 100.0f);
    }
}

void CPath::GetPosition(float t, float& x, float& y, float& speed) const
{
    x = 0, y = 0, speed = 100;
    const int c = GetInternalCount();
    if (c < 1) return;
    const float clamped = std::clamp(t, 0.0f, 1.0f);
    // A path of no length answers with its first point for any t, and the exact ends need no
    // search.
    if (c == 1 || m_length == 0 || clamped == 0 || clamped == 1) {
        const PathInternalPoint& p = m_internal[clamped == 1 && m_length != 0 ? size_t(c - 1) : 0];
        x = p.x, y = p.y, speed = p.speed;
        return;
    }
    const float target = m_length * clamped;
    // Finds the segment holding the target. With distances 0, 10, 30 and t 0.5 the target is 15,
    // so i stops at 1 and f is (15 - 10) / 20 = 0.25.
    int i = 0;
    while (i < c - 2 && target >= m_internal[size_t(i + 1)].distance) ++i;
    const PathInternalPoint& a = m_internal[size_t(i)];
    const PathInternalPoint& b = m_internal[size_t(i + 1)];
    x = a.x, y = a.y, speed = a.speed;
    const float span = b.distance - a.distance;
    // The search steps over segments of no length except the final one; there the values of a
    // stand, and no division by zero happens.
    if (span != 0) {
        const float f = (target - a.distance) / span;
        x += (b.x - a.x) * f;
        y += (b.y - a.y) * f;
        speed += (b.speed - a.speed) * f;
    }
}

float CPath::GetX(float t) const
{
    float x, y, speed;
    GetPosition(t, x, y, speed);
    return x;
}

float CPath::GetY(float t) const
{
    float x, y, speed;
    GetPosition(t, x, y, speed);
    return y;
}

float CPath::GetSpeed(float t) const
{
    float x, y, speed;
    GetPosition(t, x, y, speed);
    return speed;
}

void CPath::Draw(float x, float y, bool absolute) const
{
    float x0, y0, speed;
    // This is the start of the polyline, which for a closed smooth path lies on a curve and not on
    // the first control point.
    GetPosition(0, x0, y0, speed);
    const float dx = absolute ? x : x - x0, dy = absolute ? y : y - y0;
    // Halves round to even: a path of length 2 has no segment. A length that overflowed has
    // no points to draw either.
    const float segments = std::nearbyint(m_length * 0.25f);
    if (!(segments >= 1) || std::isinf(segments)) return;
    const int closed = m_closed ? 1 : 0;
    // Limited while still a float, because converting a value too large for int is undefined.
    const int count = int(std::min(segments, float(kPathClass_MaxDrawVerts - closed))) + closed;
    const float step = 1.0f / float(count);
    const uint32_t colour = GR_Draw_GetColour();
    const float z = GR_Draw_GetDepth();
    // A strip longer than one batch request goes in pieces, each starting at the last vertex
    // of the one before.
    float f = 0;
    VertexPosColour last{};
    // With 250 vertices and a batch limit of 100, the pieces cover vertices 0 to 99, 99 to 198 and
    // 198 to 249.
    for (int done = 0; done < count;) {
        const int first = done == 0 ? 0 : done - 1;
        const int piece = std::min(count - first, GR_D3D_GetMaxBatchVerts());
        auto* v = static_cast<VertexPosColour*>(
            GR_D3D_AllocVerts(kPrimLineStrip, GR_D3D_GetWhiteTexture(), kVertexFormatPosColour, piece));
        if (!v) return;
        int k = 0;
        if (done > 0) {
            v[0] = last;
            k = 1;
        }
        // f carries on from piece to piece and does not advance for the repeated vertex, so the
        // spacing stays even across a join.
        for (; k < piece; ++k, f += step) {
            GetPosition(f, v[k].x, v[k].y, speed);
            v[k].x += dx;
            v[k].y += dy;
            v[k].z = z;
            v[k].colour = colour;
        }
        last = v[piece - 1];
        done = first + piece;
    }
}
