// The 3D primitive builder and the solid shapes drawn through it.
#include "Files/Graphics_API/Graphics_3D.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The one list being built. Begin sets every field but the recorder and the vertices; the add and
// submit steps read them. Before the first begin the kind and capacity are 0, so nothing can be
// submitted.
struct TGraphics3DBuilder
{
    int kind = 0;
    int count = 0;
    int capacity = 0;
    int textureId = -1;
    const TPageEntry* entry = nullptr;
    float pageWidth = 1, pageHeight = 1;
    GraphicsRecorder* recorder = nullptr;
    // One slot more than the largest capacity, as the list is flushed before a vertex is written
    // past 1,000.
    VertexPosNormColourTex verts[kBuilder3DMaxVerts];
};
TGraphics3DBuilder Graphics3DBuilder_state;

// Each list capacity is a whole number of primitives (999 is 333 triangles, 1,000 is 500 lines),
// so a flush never cuts one in two. An unknown kind gets 0: the add step then flushes before every
// vertex, the submit refuses the kind, and the list never holds more than one.
int Graphics3DBuilder_Capacity(int kind)
{
    switch (kind) {
        case kPrimPointList:
        case kPrimLineList:
        case kPrimLineStrip:
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            return 1000;
        case kPrimTriangleList:
            return 999;
        default:
            return 0;
    }
}

// The vertices of the list that make whole primitives: a stray vertex of a list would shift
// every primitive merged after it in the batch.
int Graphics3DBuilder_Drawable(int kind, int count)
{
    switch (kind) {
        case kPrimPointList:
            return count;
        case kPrimLineList:
            // Integer division drops the remainder: 7 line vertices give 6, and 8 triangle
            // vertices give 6 below.
            return count / 2 * 2;
        case kPrimLineStrip:
            return count >= 2 ? count : 0;
        case kPrimTriangleList:
            return count / 3 * 3;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            // Strips and fans share vertices, so any count from 3 up is whole; 2 or fewer make no
            // triangle.
            return count >= 3 ? count : 0;
        default:
            return 0;
    }
}

// Sends the list to one of two places and leaves the count as it is, which is why the flush resets
// it itself. The recorder gets the untrimmed count because it keeps only whole primitives on its
// own.
void Graphics3DBuilder_Submit()
{
    TGraphics3DBuilder& b = Graphics3DBuilder_state;
    if (b.kind < kPrimPointList || b.kind > kPrimTriangleFan) return;
    if (b.recorder) {
        b.recorder->Append(b.kind, b.count, b.verts);
        return;
    }
    const int n = Graphics3DBuilder_Drawable(b.kind, b.count);
    if (n <= 0) return;
    // The id is looked up at submit time, not at begin, so a texture that has gone in between
    // gives an untextured list.
    GPUTexture* texture = GR_Texture_Exists(b.textureId) ? GR_Texture_GetGPUTexture(b.textureId) : nullptr;
    void* out = GR_D3D_AllocVerts(b.kind, texture, kVertexFormatPosNormColourTex, n);
    // With no room handed out the list is skipped; nothing is kept for a later try.
    if (out) std::memcpy(out, b.verts, sizeof(VertexPosNormColourTex) * size_t(n));
}

// Submits the full list and starts it again with what keeps the primitive joined.
void Graphics3DBuilder_FlushAndContinue()
{
    TGraphics3DBuilder& b = Graphics3DBuilder_state;
    const int n = b.count;
    // These are copies, not references: the restart below writes over the front of the same array.
    const VertexPosNormColourTex first = b.verts[0];
    const VertexPosNormColourTex beforeLast = n >= 2 ? b.verts[n - 2] : first;
    const VertexPosNormColourTex last = n >= 1 ? b.verts[n - 1] : first;
    Graphics3DBuilder_Submit();
    b.count = 0;
    if (n <= 0) return;
    switch (b.kind) {
        case kPrimLineStrip:
            // One shared end point is enough: the next vertex draws the segment that bridges the
            // two chunks.
            b.verts[b.count++] = last;
            break;
        case kPrimTriangleStrip:
            // An odd count repeats A, so the next triangle keeps the strip's facing.
            b.verts[b.count++] = beforeLast;
            if (n & 1) b.verts[b.count++] = beforeLast;
            b.verts[b.count++] = last;
            break;
        case kPrimTriangleFan:
            // Every fan triangle uses the centre, so it must come first again, followed by the
            // last rim point.
            b.verts[b.count++] = first;
            b.verts[b.count++] = last;
            break;
        default:
            break;
    }
}

uint32_t Graphics3DBuilder_DrawColour()
{
    // Clearing bit 0 marks the vertex as drawn in the draw colour, which lets a recording recolour
    // it later: 0xFFFFFF is stored as 0xFFFFFE.
    return GR_Draw_GetColour() & ~1u;
}

uint32_t Graphics3DBuilder_Colour(uint32_t colour, float alpha)
{
    // The set bit keeps an explicit colour from ever equalling a draw colour, so recolouring a
    // recording passes it by. It costs at most one step in the lowest byte.
    return GR_Colour_WithAlpha(colour | 1u, alpha);
}

// All vertex functions and shapes end up here. With mapUV false the coordinates are stored as 0;
// with it true but no page entry they go in unchanged.
void Graphics3DBuilder_Add(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                           uint32_t colour, bool mapUV)
{
    TGraphics3DBuilder& b = Graphics3DBuilder_state;
    // Must come before the write: when 1,000 strip vertices are held, the next one first sends
    // them off and then lands behind the carried ones.
    if (b.count >= b.capacity) Graphics3DBuilder_FlushAndContinue();
    if (mapUV && b.entry) {
        // Maps 0..1 across the entry's rectangle on its page: with a crop width of 64 at x = 128
        // on a page 512 wide, u = 0.5 becomes (32 + 128) / 512 = 0.3125. Values above 1 run past
        // the rectangle into the rest of the page.
        u = (float(b.entry->cropWidth) * u + float(b.entry->x)) / b.pageWidth;
        v = (float(b.entry->cropHeight) * v + float(b.entry->y)) / b.pageHeight;
    }
    VertexPosNormColourTex& out = b.verts[b.count++];
    out.x = x;
    out.y = y;
    out.z = z;
    out.nx = nx;
    out.ny = ny;
    out.nz = nz;
    out.colour = colour;
    out.u = mapUV ? u : 0.0f;
    out.v = mapUV ? v : 0.0f;
}
}  // namespace

// Drops whatever list was there without submitting it, so the previous list needs its end call
// first. Entry and texture id are reset before the handle is resolved, so nothing of the last
// texture survives a handle that is neither a slot nor a page entry.
void GR_3D_PrimitiveBegin(int kind, intptr_t texture)
{
    TGraphics3DBuilder& b = Graphics3DBuilder_state;
    b.count = 0;
    b.kind = kind;
    b.entry = nullptr;
    b.textureId = -1;
    b.capacity = Graphics3DBuilder_Capacity(kind);
    // Only a texture in use or a live page entry is followed; any other number draws
    // untextured instead of being read as an address.
    const TTextureHandle h = GR_Texture_ResolveHandle(texture);
    if (h.kind == ETextureHandle::Slot) b.textureId = h.slot;
    if (h.kind != ETextureHandle::PageEntry) return;
    b.entry = h.entry;
    b.textureId = h.slot;
    const TextureSlot* slot = GR_Texture_GetSlot(h.slot);
    // The slot stores the size of one texel, so its inverse is the page size: 1/512 gives 512. The
    // fallback of 1 avoids dividing by zero when the slot or its size is missing.
    b.pageWidth = slot && slot->texelWidth > 0.0f ? 1.0f / slot->texelWidth : 1.0f;
    b.pageHeight = slot && slot->texelHeight > 0.0f ? 1.0f / slot->texelHeight : 1.0f;
}

void GR_3D_Vertex(float x, float y, float z)
{
    Graphics3DBuilder_Add(x, y, z, 0, 0, 0, 0, 0, Graphics3DBuilder_DrawColour(), false);
}

void GR_3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha)
{
    Graphics3DBuilder_Add(x, y, z, 0, 0, 0, 0, 0, Graphics3DBuilder_Colour(colour, alpha), false);
}

void GR_3D_VertexTexture(float x, float y, float z, float u, float v)
{
    Graphics3DBuilder_Add(x, y, z, 0, 0, 0, u, v, Graphics3DBuilder_DrawColour(), true);
}

void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    Graphics3DBuilder_Add(x, y, z, 0, 0, 0, u, v, Graphics3DBuilder_Colour(colour, alpha), true);
}

void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Graphics3DBuilder_Add(x, y, z, nx, ny, nz, 0, 0, Graphics3DBuilder_DrawColour(), false);
}

void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                              float alpha)
{
    Graphics3DBuilder_Add(x, y, z, nx, ny, nz, 0, 0, Graphics3DBuilder_Colour(colour, alpha), false);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Graphics3DBuilder_Add(x, y, z, nx, ny, nz, u, v, Graphics3DBuilder_DrawColour(), true);
}

void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u,
                                     float v, uint32_t colour, float alpha)
{
    Graphics3DBuilder_Add(x, y, z, nx, ny, nz, u, v, Graphics3DBuilder_Colour(colour, alpha), true);
}

void GR_3D_PrimitiveEnd()
{
    Graphics3DBuilder_Submit();
}

void GR_3D_SetRecorder(GraphicsRecorder* recorder)
{
    // The pointer is read at submit time, so vertices already in the list go wherever it points
    // when they are sent. It is not owned: whoever sets it must clear it before the recording is
    // destroyed.
    Graphics3DBuilder_state.recorder = recorder;
}
GraphicsRecorder* GR_3D_GetRecorder()
{
    return Graphics3DBuilder_state.recorder;
}
int GR_3D_BuilderCount()
{
    return Graphics3DBuilder_state.count;
}
const VertexPosNormColourTex* GR_3D_BuilderVertices()
{
    // This is the live array: only the first vertices up to the builder count belong to the list,
    // and later calls write over them.
    return Graphics3DBuilder_state.verts;
}

// ---- shapes ----

namespace {
// Around every shape: the pending batch goes first, texture repeat is on while it is made,
// and the shape is drawn before the repeat setting comes back.
class CGraphics3DShape
{
public:
    CGraphics3DShape() : m_repeat(GR_D3D_GetTextureRepeat())
    {
        // Vertices already batched were meant for the old repeat setting, so they are drawn before
        // it changes.
        GR_D3D_FlushBatch();
        GR_D3D_SetTextureRepeat(true);
    }
    ~CGraphics3DShape()
    {
        // Ending a primitive only copies it into the batch; without this flush the shape would be
        // drawn under the restored setting.
        GR_D3D_FlushBatch();
        GR_D3D_SetTextureRepeat(m_repeat);
    }
    CGraphics3DShape(const CGraphics3DShape&) = delete;
    CGraphics3DShape& operator=(const CGraphics3DShape&) = delete;

private:
    bool m_repeat;
};

// A shape vertex in the draw colour, its texture coordinates mapped through a page entry.
void Graphics3DBuilder_ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Graphics3DBuilder_Add(x, y, z, nx, ny, nz, u, v, Graphics3DBuilder_DrawColour(), true);
}

// The common ring of the round shapes: n + 1 points, the last equal to the first.
struct TGraphics3DRing
{
    int n = 3;
    // Sized for the clamp to 128 steps plus the repeated first point.
    float c[129], s[129];
    float cx, cy, rx, ry;
};
void Graphics3DBuilder_Ring(TGraphics3DRing& r, float x1, float y1, float x2, float y2, int steps)
{
    r.n = std::clamp(steps, 3, 128);
    for (int k = 0; k < r.n; ++k) {
        const float a = 2.0f * 3.1415927f * float(k) / float(r.n);
        r.c[k] = std::cos(a);
        r.s[k] = std::sin(a);
    }
    // Copied rather than computed: the sine of a rounded full turn is not exactly 0, and the ring
    // would close with a tiny gap.
    r.c[r.n] = r.c[0];
    r.s[r.n] = r.s[0];
    r.cx = (x1 + x2) / 2;
    r.cy = (y1 + y2) / 2;
    // The radii are half the extents of the box, so the ring is an ellipse that touches its sides.
    // They are separate, as x and y may differ.
    r.rx = (x2 - x1) / 2;
    r.ry = (y2 - y1) / 2;
}

// The cap at z1 of cylinders and cones, facing down, walked the other way round.
void Graphics3DBuilder_BottomCap(const TGraphics3DRing& r, float z1, intptr_t texture)
{
    GR_3D_PrimitiveBegin(kPrimTriangleFan, texture);
    Graphics3DBuilder_ShapeVertex(r.cx, r.cy, z1, 0, 0, -1, 0, 0);
    // The centre and n + 1 rim points make n triangles: 24 steps give 26 vertices. Counting down
    // turns the winding against that of the top cap, which counts up, so both face outwards.
    for (int k = r.n; k >= 0; --k)
        Graphics3DBuilder_ShapeVertex(r.cx + r.c[k] * r.rx, r.cy + r.s[k] * r.ry, z1, 0, 0, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}
}  // namespace

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                     float vr)
{
    // Must live until the function returns, since its destructor draws the shape and restores the
    // repeat setting.
    CGraphics3DShape frame;
    // Each face: its normal, then six corners as (a, b, u, v) in the face's two free axes.
    struct TFace
    {
        int axis;  // 0 x, 1 y, 2 z: the fixed coordinate
        float fixed;
        float n[3];
        float a[6], b[6];
    };
    // Two triangles per face: corners 2 and 3 are the same point, as are 0 and 5, which gives the
    // shared diagonal. These arrays go index by index with a and b, so reordering one means
    // reordering all.
    const float u[6] = {0, 0, hr, hr, hr, 0}, v[6] = {0, vr, vr, vr, 0, 0};
    const TFace faces[6] = {
        {2, z1, {0, 0, -1}, {x1, x1, x2, x2, x2, x1}, {y1, y2, y2, y2, y1, y1}},
        {2, z2, {0, 0, 1}, {x1, x2, x2, x2, x1, x1}, {y1, y1, y2, y2, y2, y1}},
        {1, y2, {0, 1, 0}, {x1, x1, x2, x2, x2, x1}, {z1, z2, z2, z2, z1, z1}},
        {0, x2, {1, 0, 0}, {y2, y2, y1, y1, y1, y2}, {z1, z2, z2, z2, z1, z1}},
        {1, y1, {0, -1, 0}, {x2, x2, x1, x1, x1, x2}, {z1, z2, z2, z2, z1, z1}},
        {0, x1, {-1, 0, 0}, {y1, y1, y2, y2, y2, y1}, {z1, z2, z2, z2, z1, z1}},
    };
    const float zu[6] = {0, hr, hr, hr, 0, 0}, zv[6] = {0, 0, vr, vr, vr, 0};
    // The six faces go out as one list of 36 vertices, far below the capacity, so it is never
    // split.
    GR_3D_PrimitiveBegin(kPrimTriangleList, texture);
    for (int f = 0; f < 6; ++f) {
        const TFace& face = faces[f];
        // The face z = z2 runs round the other way, so its coordinates do too.
        const float* fu = f == 1 ? zu : u;
        const float* fv = f == 1 ? zv : v;
        for (int i = 0; i < 6; ++i) {
            float p[3];
            // The free axes in ascending order: y and z when x is fixed, x and z when y is fixed,
            // x and y when z is fixed. For the face at x2, corner 1 has a = y2 and b = z2, giving
            // (x2, y2, z2).
            const int first = face.axis == 0 ? 1 : 0, second = face.axis == 2 ? 1 : 2;
            p[face.axis] = face.fixed;
            p[first] = face.a[i];
            p[second] = face.b[i];
            Graphics3DBuilder_ShapeVertex(p[0], p[1], p[2], face.n[0], face.n[1], face.n[2], fu[i], fv[i]);
        }
    }
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture,
                        float hr, float vr, bool closed, int steps)
{
    CGraphics3DShape frame;
    TGraphics3DRing r;
    Graphics3DBuilder_Ring(r, x1, y1, x2, y2, steps);
    if (closed) {
        GR_3D_PrimitiveBegin(kPrimTriangleFan, texture);
        // The centre and rim share one texture coordinate, so a cap takes a single point of the
        // texture, not an image of it.
        Graphics3DBuilder_ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, 0, vr);
        for (int k = 0; k <= r.n; ++k)
            Graphics3DBuilder_ShapeVertex(r.cx + r.c[k] * r.rx, r.cy + r.s[k] * r.ry, z2, 0, 0, 1, 0, vr);
        GR_3D_PrimitiveEnd();
    }
    GR_3D_PrimitiveBegin(kPrimTriangleStrip, texture);
    for (int k = 0; k <= r.n; ++k) {
        // The last ring point repeats the first position but has u = hr instead of 0; without it
        // the final strip section would run the texture backwards to 0.
        const float px = r.cx + r.c[k] * r.rx, py = r.cy + r.s[k] * r.ry, u = float(k) * hr / float(r.n);
        // Top and bottom points alternate, two for each ring point, so 128 steps make 258
        // vertices. The normal is the unit circle's direction, with no z part.
        Graphics3DBuilder_ShapeVertex(px, py, z2, r.c[k], r.s[k], 0, u, vr);
        Graphics3DBuilder_ShapeVertex(px, py, z1, r.c[k], r.s[k], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) Graphics3DBuilder_BottomCap(r, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                    float vr, bool closed, int steps)
{
    CGraphics3DShape frame;
    TGraphics3DRing r;
    Graphics3DBuilder_Ring(r, x1, y1, x2, y2, steps);
    GR_3D_PrimitiveBegin(kPrimTriangleStrip, texture);
    for (int k = 0; k <= r.n; ++k) {
        const float u = float(k) * hr / float(r.n);
        // The tip is repeated for every step so that each copy has its own u. Every other triangle
        // of the strip then has two corners at the tip and no area; the rest form the side.
        Graphics3DBuilder_ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, u, vr);
        Graphics3DBuilder_ShapeVertex(r.cx + r.c[k] * r.rx, r.cy + r.s[k] * r.ry, z1, r.c[k], r.s[k], 0, u,
                                      0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) Graphics3DBuilder_BottomCap(r, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture,
                         float hr, float vr, int steps)
{
    CGraphics3DShape frame;
    TGraphics3DRing r;
    Graphics3DBuilder_Ring(r, x1, y1, x2, y2, steps);
    const float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    // Half as many bands as steps, rounded up, because they span half a turn: 24 steps give 12
    // bands of 15 degrees, and the minimum of 3 gives 2.
    const int bands = (r.n + 1) / 2;
    for (int j = 0; j < bands; ++j) {
        // The angle runs from the pole at z2 (0) to the pole at z1 (half a turn). A band's end
        // uses the same expression as the next one's start, so both get identical points and no
        // crack opens between them.
        const float a0 = float(j) * 3.1415927f / float(bands), a1 = float(j + 1) * 3.1415927f / float(bands);
        const float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const float v0 = float(j) * vr / float(bands), v1 = float(j + 1) * vr / float(bands);
        GR_3D_PrimitiveBegin(kPrimTriangleStrip, texture);
        for (int k = 0; k <= r.n; ++k) {
            const float ck = r.c[k], sk = r.s[k], u = float(k) * hr / float(r.n);
            // The sine shrinks the ring towards the poles and the cosine sets its height; the
            // normal is the same direction on a unit sphere, without the radii.
            Graphics3DBuilder_ShapeVertex(r.cx + r.rx * s0 * ck, r.cy + r.ry * s0 * sk, cz + rz * c0, ck * s0,
                                          sk * s0, c0, u, v0);
            Graphics3DBuilder_ShapeVertex(r.cx + r.rx * s1 * ck, r.cy + r.ry * s1 * sk, cz + rz * c1, ck * s1,
                                          sk * s1, c1, u, v1);
        }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                    float vr)
{
    const float d = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Length is measured in x and y only, so z plays no part. Returning before the shape frame
    // exists also leaves the pending batch unflushed.
    if (d == 0.0f) return;
    CGraphics3DShape frame;
    // The wall's direction turned a quarter in the xy plane: from (0, 0) to (10, 0) the length is
    // 10 and the normal (0, -1, 0). Swapping the end points flips it.
    const float nx = (y2 - y1) / d, ny = -(x2 - x1) / d;
    GR_3D_PrimitiveBegin(kPrimTriangleFan, texture);
    Graphics3DBuilder_ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    Graphics3DBuilder_ShapeVertex(x2, y2, z1, nx, ny, 0, hr, 0);
    Graphics3DBuilder_ShapeVertex(x2, y2, z2, nx, ny, 0, hr, vr);
    Graphics3DBuilder_ShapeVertex(x1, y1, z2, nx, ny, 0, 0, vr);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hr,
                     float vr)
{
    // The floor may slope along x: its edge at x1 has height z1 and the one at x2 has z2. The
    // length is that of the slope, so an equal y1 and y2 is not caught here.
    const float d = std::sqrt((x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1));
    if (d == 0.0f) return;
    CGraphics3DShape frame;
    // Perpendicular to the slope: 4 along x and 3 up gives length 5 and the normal (-0.6, 0, 0.8);
    // a level floor with x2 above x1 points to +z.
    const float nx = -(z2 - z1) / d, nz = (x2 - x1) / d;
    GR_3D_PrimitiveBegin(kPrimTriangleFan, texture);
    Graphics3DBuilder_ShapeVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    Graphics3DBuilder_ShapeVertex(x1, y2, z1, nx, 0, nz, 0, vr);
    Graphics3DBuilder_ShapeVertex(x2, y2, z2, nx, 0, nz, hr, vr);
    Graphics3DBuilder_ShapeVertex(x2, y1, z2, nx, 0, nz, hr, 0);
    GR_3D_PrimitiveEnd();
}
