/*
 * Records primitives as vertices in memory and draws them later at a chosen offset. Append turns
 * strips and fans into plain lists, so three groups (points, lines and triangles) are enough and
 * each needs one draw call. Submit creates a group's vertex buffer on first need and keeps it for
 * later draws. Append does not refresh an existing buffer, so recording should be finished before
 * the first Submit; Recolour does drop the buffers, and the next Submit uploads the changed
 * vertices.
 */
#include "Files/Graphics_API/GraphicsRecorder.h"

#include "Files/Graphics_API/Graphics_3D.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

#include <cstring>

GraphicsRecorder::~GraphicsRecorder()
{
    ReleaseBuffers();
    for (TGroup& g : m_groups) MemoryManager::Free(g.vertices);
}

// Makes room for n more vertices and counts them at once, so the caller must fill all n. The
// pointer holds only until the next Reserve on the same group, which may move the array. Null,
// with the group unchanged, when n is not positive, the count would overflow or memory runs out.
VertexPosNormColourTex* GraphicsRecorder::Reserve(TGroup& g, int n)
{
    if (n <= 0 || g.count > INT32_MAX - n) return nullptr;
    if (g.count + n > g.capacity) {
        // Doubling keeps repeated appends cheap: a full group of 6 that needs 12 more goes from 6
        // to 12 to 24. The 64-bit type lets the doubling pass INT32_MAX without overflow.
        int64_t capacity = g.capacity == 0 ? n : g.capacity;
        while (capacity < g.count + n) capacity *= 2;
        // The limit still leaves enough room, since the first check ensured that count + n fits in
        // an int.
        if (capacity > INT32_MAX) capacity = INT32_MAX;
        void* block = MemoryManager::Alloc(size_t(capacity) * sizeof(VertexPosNormColourTex), __FILE__,
                                           __LINE__, false);
        if (!block) return nullptr;
        if (g.count) std::memcpy(block, g.vertices, size_t(g.count) * sizeof(VertexPosNormColourTex));
        // The old array is freed only after the new one exists and holds its vertices, so a failed
        // allocation loses nothing.
        MemoryManager::Free(g.vertices);
        g.vertices = static_cast<VertexPosNormColourTex*>(block);
        g.capacity = int(capacity);
    }
    VertexPosNormColourTex* at = g.vertices + g.count;
    g.count += n;
    return at;
}

void GraphicsRecorder::Append(int kind, int count, const VertexPosNormColourTex* v)
{
    if (count <= 0 || !v) return;
    switch (kind) {
        case kPrimPointList:
            if (VertexPosNormColourTex* out = Reserve(m_groups[kPoints], count))
                std::memcpy(out, v, size_t(count) * sizeof *v);
            break;
        case kPrimLineList: {
            // Drops a vertex left without a partner: 5 become 4. A single vertex gives 0, which
            // Reserve refuses.
            const int n = count / 2 * 2;
            if (VertexPosNormColourTex* out = Reserve(m_groups[kLines], n))
                std::memcpy(out, v, size_t(n) * sizeof *v);
            break;
        }
        case kPrimLineStrip:
            if (count < 2) break;
            // Every inner vertex ends one line and starts the next, so 4 vertices make 3 lines and
            // 6 stored vertices.
            if (VertexPosNormColourTex* out = Reserve(m_groups[kLines], 2 * (count - 1)))
                for (int i = 0; i + 1 < count; ++i) {
                    *out++ = v[i];
                    *out++ = v[i + 1];
                }
            break;
        case kPrimTriangleList: {
            // Only whole triangles are kept: 8 vertices become 6.
            const int n = count / 3 * 3;
            if (VertexPosNormColourTex* out = Reserve(m_groups[kTriangles], n))
                std::memcpy(out, v, size_t(n) * sizeof *v);
            break;
        }
        case kPrimTriangleStrip:
            if (count < 3) break;
            // Every other triangle is turned round, so all of them keep the strip's facing.
            if (VertexPosNormColourTex* out = Reserve(m_groups[kTriangles], 3 * (count - 2)))
                for (int i = 0; i + 2 < count; ++i) {
                    // A strip of vertices 0 to 3 gives the triangles 0 1 2 and 3 2 1.
                    const bool odd = i & 1;
                    *out++ = v[odd ? i + 2 : i];
                    *out++ = v[i + 1];
                    *out++ = v[odd ? i : i + 2];
                }
            break;
        case kPrimTriangleFan:
            if (count < 3) break;
            if (VertexPosNormColourTex* out = Reserve(m_groups[kTriangles], 3 * (count - 2)))
                for (int k = 1; k + 1 < count; ++k) {
                    *out++ = v[0];
                    *out++ = v[k];
                    *out++ = v[k + 1];
                }
            break;
        default:
            break;
    }
}

// Changes only vertices that carry exactly m_colour; others keep their own. An odd m_colour turns
// recolouring off. The new colour has its low bit cleared, so the recording can be recoloured
// again.
void GraphicsRecorder::Recolour(uint32_t colour)
{
    if (m_colour & 1u) return;
    const uint32_t to = colour & ~1u;
    for (TGroup& g : m_groups)
        for (int i = 0; i < g.count; ++i)
            if (g.vertices[i].colour == m_colour) g.vertices[i].colour = to;
    ReleaseBuffers();
    m_colour = to;
}

void GraphicsRecorder::Submit(float x, float y, float z)
{
    Matrix world, moved;
    GR_D3D_GetMatrix(kMatrixWorld, world);
    // The offset matrix stands on the left, so it acts on the vertices before the current world
    // matrix does. The product needs its own variable because Multiply may not write over an
    // operand, and world is needed unchanged for the restore at the end.
    Matrix::Multiply(moved, GR_3D_TranslationMatrix(x, y, z), world);
    GR_D3D_SetMatrix(kMatrixWorld, moved);
    GR_D3D_InvalidateCullRect();
    const bool repeat = GR_D3D_GetTextureRepeat();
    GR_D3D_SetTextureRepeat(true);
    // Entry i must name the primitive kept in m_groups[i], so this order is tied to the group
    // constants used by Append.
    static const int kPrimitive[3] = {kPrimTriangleList, kPrimLineList, kPrimPointList};
    for (int i = 0; i < 3; ++i) {
        TGroup& g = m_groups[i];
        if (g.count <= 0) continue;
        if (!g.buffer) {
            GPUVertexBuffer* b = GPUVertexBuffer::Create(kVertexFormatPosNormColourTex, g.count, 0);
            // A buffer the device refused is tried again at the next draw.
            if (GR_D3D_Device() && !b->buffer) {
                delete b;
                // Skips only this group; the others are still drawn and the state below is still
                // restored.
                continue;
            }
            b->Update(g.vertices, size_t(g.count) * sizeof(VertexPosNormColourTex));
            g.buffer = b;
        }
        GR_D3D_DrawVertexBuffer(kPrimitive[i], g.count, 0, kVertexFormatPosNormColourTex, m_gpuTexture,
                                g.buffer);
    }
    // The texture repeat setting and world matrix go back to what the caller had, so a Submit does
    // not affect later draws.
    GR_D3D_SetTextureRepeat(repeat);
    GR_D3D_SetMatrix(kMatrixWorld, world);
    GR_D3D_InvalidateCullRect();
}

void GraphicsRecorder::ReleaseBuffers()
{
    for (TGroup& g : m_groups) {
        if (!g.buffer) continue;
        g.buffer->Release();
        delete g.buffer;
        // The null pointer makes the next Submit build a new buffer, and lets this method run
        // again without releasing twice.
        g.buffer = nullptr;
    }
}
