#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSkeleton;
class CSkelSlot;
class CSkelClippingAttachment;

// Cuts the triangles of the slots drawn after a clipping attachment to its convex polygon,
// until the attachment's end slot has been drawn. Main thread only.
class CSkelClipper
{
public:
    // Starts clipping at the slot's clipping attachment; nothing while already clipping.
    void ClipStart(const CSkeleton& skeleton, const CSkelSlot& slot, const CSkelClippingAttachment& clip);
    // Ends clipping when slot is the end slot of the clipping in force.
    void ClipEnd(const CSkelSlot& slot);
    void ClipEnd();
    bool IsClipping() const { return m_clip != nullptr; }
    // The parts of the triangles (count indices into vertices and uvs, x, y and u, v pairs)
    // inside the polygon, into Vertices, UVs and Triangles.
    void ClipTriangles(const float* vertices, const float* uvs, const uint16_t* triangles, size_t count);

    const std::vector<float>& Vertices() const { return m_vertices; }
    const std::vector<float>& UVs() const { return m_uvs; }
    const std::vector<uint32_t>& Triangles() const { return m_triangles; }

private:
    const CSkelClippingAttachment* m_clip = nullptr;
    std::vector<float> m_polygon;  // x, y pairs turning the positive way
    std::vector<float> m_vertices, m_uvs;
    std::vector<uint32_t> m_triangles;
    std::vector<float> m_in, m_out;  // x, y, u, v per point
};
