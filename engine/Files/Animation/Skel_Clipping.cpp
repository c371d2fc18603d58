/*
 * Cuts triangles to a convex polygon by trimming each one against the polygon's edges in turn.
 * ClipStart stores the polygon in world space with a fixed turn, ClipTriangles uses it for each
 * batch, and ClipEnd drops it. The result buffers are reused, so a batch must be read before the
 * next call to ClipTriangles.
 */
#include "Files/Animation/Skel_Clipping.h"

#include "Files/Animation/Skel_Skeleton.h"

#include <algorithm>
#include <utility>

namespace {
// Positive when the point is on the inner side of the edge from a to b, given a polygon with
// positive area; zero is on the edge and counts as inside.
float SkelClipping_Side(const float* a, const float* b, float x, float y)
{
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
}
}  // namespace

void CSkelClipper::ClipStart(const CSkeleton& skeleton, const CSkelSlot& slot,
                             const CSkelClippingAttachment& clip)
{
    if (m_clip) return;
    m_polygon.resize(size_t(clip.m_vertexCount) * 2);
    clip.ComputeWorldVertices(skeleton, slot, m_polygon.data());
    float area = 0;
    const size_t n = m_polygon.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // Sums to twice the signed area: the unit square (0,0), (1,0), (1,1), (0,1) gives 2, and
        // the same points in reverse give -2.
        area += m_polygon[i * 2] * m_polygon[j * 2 + 1] - m_polygon[j * 2] * m_polygon[i * 2 + 1];
    }
    // A mirrored skeleton turns its polygon the other way round.
    if (area < 0)
        for (size_t i = 0; i < n / 2; ++i) {
            std::swap(m_polygon[i * 2], m_polygon[(n - 1 - i) * 2]);
            std::swap(m_polygon[i * 2 + 1], m_polygon[(n - 1 - i) * 2 + 1]);
        }
    m_clip = &clip;
}

// An end slot of -1 matches no slot index taken from a list position, so such clipping lasts until
// the plain ClipEnd is called.
void CSkelClipper::ClipEnd(const CSkelSlot& slot)
{
    if (m_clip && m_clip->m_endSlot == slot.m_data->index) ClipEnd();
}

void CSkelClipper::ClipEnd()
{
    m_clip = nullptr;
    m_polygon.clear();
}

void CSkelClipper::ClipTriangles(const float* vertices, const float* uvs, const uint16_t* triangles,
                                 size_t count)
{
    m_vertices.clear();
    m_uvs.clear();
    m_triangles.clear();
    const size_t edges = m_polygon.size() / 2;
    for (size_t t = 0; t + 2 < count; t += 3) {
        m_in.clear();
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = triangles[t + k];
            m_in.insert(m_in.end(), {vertices[i * 2], vertices[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1]});
        }
        // Each edge of the polygon keeps the part of the shape on its inner side.
        for (size_t e = 0; e < edges && m_in.size() >= 12; ++e) {
            const float* a = &m_polygon[e * 2];
            const float* b = &m_polygon[((e + 1) % edges) * 2];
            m_out.clear();
            const size_t points = m_in.size() / 4;
            for (size_t p = 0; p < points; ++p) {
                const float* cur = &m_in[p * 4];
                const float* next = &m_in[((p + 1) % points) * 4];
                const float sc = SkelClipping_Side(a, b, cur[0], cur[1]);
                const float sn = SkelClipping_Side(a, b, next[0], next[1]);
                if (sc >= 0) m_out.insert(m_out.end(), cur, cur + 4);
                if ((sc >= 0) != (sn >= 0)) {
                    // The side values shrink evenly along the line, so their ratio gives the
                    // crossing point: 3 and -1 give 3 / 4 = 0.75 of the way to next. The texture
                    // coordinates are blended by the same share.
                    const float s = sc / (sc - sn);
                    for (int k = 0; k < 4; ++k) m_out.push_back(cur[k] + (next[k] - cur[k]) * s);
                }
            }
            std::swap(m_in, m_out);
        }
        const size_t points = m_in.size() / 4;
        if (points < 3) continue;
        // Indices of this shape start after the points already written. They are 32 bits wide
        // because cutting adds points beyond those of the input.
        const uint32_t base = uint32_t(m_vertices.size() / 2);
        for (size_t p = 0; p < points; ++p) {
            m_vertices.insert(m_vertices.end(), {m_in[p * 4], m_in[p * 4 + 1]});
            m_uvs.insert(m_uvs.end(), {m_in[p * 4 + 2], m_in[p * 4 + 3]});
        }
        // A convex shape can be split as a fan from its first point: five points give the
        // triangles 0 1 2, 0 2 3 and 0 3 4, each shifted by base.
        for (uint32_t p = 1; p + 1 < points; ++p)
            m_triangles.insert(m_triangles.end(), {base, base + p, base + p + 1});
    }
}
