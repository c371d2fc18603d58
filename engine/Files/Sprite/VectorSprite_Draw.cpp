// Drawing vector sprites: a frame's objects through the vertex batch, with fills (solid,
// gradient, bitmap), lines, anti-aliased edges and clipping through the stencil buffer; tiled
// frames; the draw_shape sequences with their mask queue; and the point test of
// collision_shape.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/VectorSprite_Data.h"

#include "Files/Base/Console.h"
#include "Files/Collision/Collision_Geometry.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {
// Multiplying by this turns twips into pixels, so 200 twips become 10. Dividing by it goes the
// other way: an origin of 8 pixels becomes 160 twips.
constexpr float kVectorDraw_Twip = 0.05f;
// The shared buffers hold this many points and never grow. VectorDraw_Run refuses a mesh with
// more, and CollisionShape cuts its points off here.
constexpr size_t kVectorDraw_MaxPoints = 65536;
constexpr size_t kVectorDraw_MaxShapeMasks = 256;

// Render states of the stencil clip: reference, enable, function, pass operation; colour
// writes and depth writes. Stencil functions 8 always, 3 equal; operations 1 keep, 7
// increment, 8 decrement.
enum {
    kVDStencilRef = 30,
    kVDStencil = 25,
    kVDStencilFunc = 29,
    kVDStencilPass = 28,
    kVDColourWrite = 24,
    kVDDepthWrite = 4
};
// TVectorSavedStates keeps its values in the order of this list. A render state that the mask or
// clip code changes has to be listed here, or Restore leaves it changed.
constexpr int kVectorDraw_SavedStates[] = {kVDStencilRef,  kVDStencil,     kVDStencilFunc,
                                           kVDStencilPass, kVDColourWrite, kVDDepthWrite};
// Sampler kinds of the address modes (0 repeat, 1 clamp).
enum { kVDAddressU = 2, kVDAddressV = 3 };

// x' = x a + y c + tx, y' = x b + y d + ty: the 2D part of a matrix for row vectors.
struct TVectorAffine
{
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Takes the x and y rows and the translation row; z and w play no part in a flat shape.
    static TVectorAffine From(const Matrix& m) { return {m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]}; }
    float X(float x, float y) const { return x * a + y * c + tx; }
    float Y(float x, float y) const { return x * b + y * d + ty; }
    // This, then o.
    TVectorAffine Then(const TVectorAffine& o) const
    {
        // The order matters. Scaling by 0.05 and then moving by 100 takes x = 200 to 110, while
        // moving first and then scaling takes it to 15.
        return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
};

struct TVectorColourTransform
{
    // Fixed point with 8 fraction bits: VectorDraw_Colour shifts the product right by 8, so 128
    // halves a channel.
    int32_t multiply[4] = {256, 256, 256, 256};
    int32_t add[4] = {};
};

// The saved render states of one drawing, put back at its end.
struct TVectorSavedStates
{
    uint32_t render[std::size(kVectorDraw_SavedStates)] = {};
    uint32_t addressU = 0, addressV = 0;

    // Restore must be given the same flag as Save. After a Save without samplers, the two address
    // fields still hold older values or their initial zeros.
    void Save(bool samplers)
    {
        for (size_t i = 0; i < std::size(kVectorDraw_SavedStates); ++i)
            render[i] = g_GPUState.GetRenderState(kVectorDraw_SavedStates[i]);
        if (!samplers) return;
        addressU = g_GPUState.GetSamplerState(0, kVDAddressU);
        addressV = g_GPUState.GetSamplerState(0, kVDAddressV);
    }
    void Restore(bool samplers) const
    {
        for (size_t i = 0; i < std::size(kVectorDraw_SavedStates); ++i)
            g_GPUState.SetRenderState(kVectorDraw_SavedStates[i], render[i]);
        if (!samplers) return;
        g_GPUState.SetSamplerState(0, kVDAddressU, addressU);
        g_GPUState.SetSamplerState(0, kVDAddressV, addressV);
    }
    // The value a state had at Save, found by searching the list, or 0 for a state that is not in
    // it.
    uint32_t Saved(int state) const
    {
        for (size_t i = 0; i < std::size(kVectorDraw_SavedStates); ++i)
            if (kVectorDraw_SavedStates[i] == state) return render[i];
        return 0;
    }
};

// What one object's meshes are drawn with.
struct TVectorDrawCall
{
    const CSprite* sprite = nullptr;
    uint32_t fill = 0xFFFFFFFFu;  // the tint of inner points: the colour with its alpha
    uint32_t edge = 0x00FFFFFFu;  // the tint of the outer edge points: the same with alpha 0
    float depth = 0;
};

// Where textured vertices take their texture and coordinates from.
struct TVectorPaint
{
    // Stays null for plain colour, where the vertices also carry no coordinates.
    GPUTexture* texture = nullptr;
    bool textured = false;
    TVectorAffine uv;  // object space to texture coordinates
    // Final vertex colours, with style, tint and colour transform already applied: inner for the
    // mesh's own points, outer for the faded points beyond its edge.
    uint32_t inner = 0, outer = 0;
};

// The fixed point buffers: object points transformed, outer edge points, their coordinates.
struct TVectorDrawBuffers
{
    // Point i sits at i * 2 and i * 2 + 1 in each buffer, so one index serves points, coordinates
    // and outer points alike. The contents last only until the next run or collision test
    // overwrites them.
    std::vector<float> points, uvs, outer, outerUvs;
    TVectorDrawBuffers()
    {
        for (auto* v : {&points, &uvs, &outer, &outerUvs}) v->resize(kVectorDraw_MaxPoints * 2);
    }
};
TVectorDrawBuffers& VectorDraw_Buffers()
{
    // Built on the first call and then shared by drawing and by CollisionShape, so no mesh
    // allocates memory for its points.
    static TVectorDrawBuffers buffers;
    return buffers;
}

// Works on each 8-bit channel by itself: style times tint, then the multiplier, then the addition.
// With style and tint at 255, 65025 >> 8 gives 254; a multiplier of 128 makes that 127, and an
// addition of 20 makes it 147.
uint32_t VectorDraw_Colour(uint32_t style, uint32_t tint, const TVectorColourTransform& t, bool edge)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int64_t v = int64_t(((style >> (8 * c)) & 0xFF) * ((tint >> (8 * c)) & 0xFF)) >> 8;
        // The outer edge takes no added alpha, so that it always fades out.
        const int64_t add = edge && c == 3 ? 0 : t.add[c];
        // The multiplier is a full 32-bit value from the sprite data, so the product is taken in
        // 64 bits. The clamp keeps a large or negative result from spilling into the neighbouring
        // channels.
        out |= uint32_t(std::clamp<int64_t>(add + ((int64_t(t.multiply[c]) * v) >> 8), 0, 255)) << (8 * c);
    }
    return out;
}

// Object units per the half pixel of the screen over which edges fade, times the level: the
// longer of the object's unit vectors as the screen shows them.
float VectorDraw_AAFactor(const TVectorAffine& m)
{
    const Matrix& wvp = GR_D3D_GetWVP().m[kMatrixWorldViewProj];
    int vx = 0, vy = 0, vw = 0, vh = 0;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    float longest = 0;
    for (int axis = 0; axis < 2; ++axis) {
        // The rows (a, b) and (c, d) are what the object's unit vectors become. The translation is
        // left out because it has no effect on length.
        const float wx = axis == 0 ? m.a : m.c, wy = axis == 0 ? m.b : m.d;
        // Clip space is 2 units wide across the viewport, so half the viewport's width turns a
        // clip length into pixels.
        const float cx = (wx * wvp.m[0] + wy * wvp.m[4]) * float(vw) * 0.5f;
        const float cy = (wx * wvp.m[1] + wy * wvp.m[5]) * float(vh) * 0.5f;
        longest = std::max(longest, std::sqrt(cx * cx + cy * cy));
    }
    // With a level of 1 and 0.05 pixels to a twip the factor is 1 / 0.025 = 40 object units. An
    // object scaled down to nothing gives 0, which turns its edges off instead of dividing by
    // zero.
    return longest > 0 ? Graphics_VectorAALevel() / (longest * 0.5f) : 0;
}

void VectorDraw_Vertex(VertexPosColour& v, float x, float y, float z, uint32_t c)
{
    v.x = x, v.y = y, v.z = z, v.colour = c;
}
void VectorDraw_Vertex(VertexPosColourTex& v, float x, float y, float z, uint32_t c, float u, float t)
{
    v.u = u, v.v = t, v.colour = c, v.x = x, v.y = y, v.z = z;
}

// Triangles of point indices, in batch-sized runs.
void VectorDraw_Triangles(const TVectorPaint& p, const uint32_t* tris, size_t count, float z)
{
    const TVectorDrawBuffers& b = VectorDraw_Buffers();
    // Counted in whole triangles, so none is split between two batches: a limit of 1000 vertices
    // gives runs of 333 triangles. The limit must be at least 3, or the loop would not advance.
    const size_t run = size_t(GR_D3D_GetMaxBatchVerts() / 3);
    for (size_t start = 0; start < count; start += run) {
        const size_t n = std::min(run, count - start);
        const uint32_t* t = tris + start * 3;
        if (p.textured) {
            auto* v = static_cast<VertexPosColourTex*>(
                GR_D3D_AllocVerts(kPrimTriangleList, p.texture, kVertexFormatPosColourTex, int(n * 3)));
            for (size_t i = 0; i < n * 3; ++i)
                VectorDraw_Vertex(v[i], b.points[t[i] * 2], b.points[t[i] * 2 + 1], z, p.inner,
                                  b.uvs[t[i] * 2], b.uvs[t[i] * 2 + 1]);
        } else {
            // Without a texture the smaller vertex format is used, and the coordinate buffer,
            // which was not filled for this run, is not read.
            auto* v = static_cast<VertexPosColour*>(
                GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColour, int(n * 3)));
            for (size_t i = 0; i < n * 3; ++i)
                VectorDraw_Vertex(v[i], b.points[t[i] * 2], b.points[t[i] * 2 + 1], z, p.inner);
        }
    }
}

// Each edge (i0, i1) as the triangles (inner i0, inner i1, outer i0) and (outer i0, inner i1,
// outer i1): the fill fading out across it.
void VectorDraw_Edges(const TVectorPaint& p, const uint32_t* edges, size_t count, float z)
{
    const TVectorDrawBuffers& b = VectorDraw_Buffers();
    // An edge takes six vertices, two triangles, and must stay whole within its batch.
    const size_t run = size_t(GR_D3D_GetMaxBatchVerts() / 6);
    for (size_t start = 0; start < count; start += run) {
        const size_t n = std::min(run, count - start);
        const uint32_t* e = edges + start * 2;
        if (p.textured) {
            auto* v = static_cast<VertexPosColourTex*>(
                GR_D3D_AllocVerts(kPrimTriangleList, p.texture, kVertexFormatPosColourTex, int(n * 6)));
            for (size_t i = 0; i < n; ++i, v += 6) {
                // Edges name points by index and the buffers hold pairs of floats, hence the
                // doubling. The same index finds both the inner point and its outer partner.
                const uint32_t i0 = e[i * 2] * 2, i1 = e[i * 2 + 1] * 2;
                VectorDraw_Vertex(v[0], b.points[i0], b.points[i0 + 1], z, p.inner, b.uvs[i0], b.uvs[i0 + 1]);
                VectorDraw_Vertex(v[1], b.points[i1], b.points[i1 + 1], z, p.inner, b.uvs[i1], b.uvs[i1 + 1]);
                VectorDraw_Vertex(v[2], b.outer[i0], b.outer[i0 + 1], z, p.outer, b.outerUvs[i0],
                                  b.outerUvs[i0 + 1]);
                // The two triangles share the diagonal from inner i1 to outer i0. Copying those
                // vertices keeps both corners identical, so no gap opens along it.
                v[3] = v[2];
                v[4] = v[1];
                VectorDraw_Vertex(v[5], b.outer[i1], b.outer[i1 + 1], z, p.outer, b.outerUvs[i1],
                                  b.outerUvs[i1 + 1]);
            }
        } else {
            auto* v = static_cast<VertexPosColour*>(
                GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColour, int(n * 6)));
            for (size_t i = 0; i < n; ++i, v += 6) {
                const uint32_t i0 = e[i * 2] * 2, i1 = e[i * 2 + 1] * 2;
                VectorDraw_Vertex(v[0], b.points[i0], b.points[i0 + 1], z, p.inner);
                VectorDraw_Vertex(v[1], b.points[i1], b.points[i1 + 1], z, p.inner);
                VectorDraw_Vertex(v[2], b.outer[i0], b.outer[i0 + 1], z, p.outer);
                v[3] = v[2];
                v[4] = v[1];
                VectorDraw_Vertex(v[5], b.outer[i1], b.outer[i1 + 1], z, p.outer);
            }
        }
    }
}

// One run of a mesh: its points placed, then its triangles and, with a factor, its edges.
void VectorDraw_Run(const TVectorPaint& p, const TVectorAffine& m, const std::vector<float>& points,
                    const std::vector<uint32_t>& tris, const std::vector<uint32_t>& edges,
                    const std::vector<float>& offsets, float factor, float z)
{
    // The checks below come before any write because the buffers have a fixed size; exactly 65536
    // points still pass. A refused run draws nothing at all, but the item's other meshes go on.
    const size_t n = points.size() / 2;
    if (n > kVectorDraw_MaxPoints) {
        g_debugConsole->Output("SWF subshape has too many verts!!\n");
        return;
    }
    // Masks and drawing without anti-aliasing arrive with a factor of 0, so they stop after the
    // triangles.
    const bool aa = factor > 0 && !edges.empty();
    if (aa && offsets.size() / 2 > kVectorDraw_MaxPoints) {
        g_debugConsole->Output("SWF subshape has too many aa verts!!\n");
        return;
    }
    TVectorDrawBuffers& b = VectorDraw_Buffers();
    for (size_t i = 0; i < n; ++i) {
        const float x = points[i * 2], y = points[i * 2 + 1];
        b.points[i * 2] = m.X(x, y), b.points[i * 2 + 1] = m.Y(x, y);
        // Coordinates come from the untransformed point, since the paint's mapping starts in
        // object space. The placement therefore moves a fill together with its shape.
        if (p.textured) b.uvs[i * 2] = p.uv.X(x, y), b.uvs[i * 2 + 1] = p.uv.Y(x, y);
    }
    // The edges read the same inner points and coordinates again, so nothing may refill the
    // buffers between the two calls.
    VectorDraw_Triangles(p, tris.data(), tris.size() / 3, z);
    if (!aa) return;
    // Outer points lie a factor's step along the edge offset, in object space.
    for (size_t i = 0; i < offsets.size() / 2 && i < n; ++i) {
        // With a factor of 40, a point at (100, 0) whose offset is (1, 0) gets its outer point at
        // (140, 0). Only then does the placement apply, so the outer point turns and scales with
        // the shape.
        const float x = points[i * 2] + factor * offsets[i * 2],
                    y = points[i * 2 + 1] + factor * offsets[i * 2 + 1];
        b.outer[i * 2] = m.X(x, y), b.outer[i * 2 + 1] = m.Y(x, y);
        // Mapping the moved point as well lets a gradient or bitmap run on across the faded
        // border.
        if (p.textured) b.outerUvs[i * 2] = p.uv.X(x, y), b.outerUvs[i * 2 + 1] = p.uv.Y(x, y);
    }
    VectorDraw_Edges(p, edges.data(), edges.size() / 2, z);
}

// Texture coordinates inside a page entry's rectangle, or false when its page is gone.
bool VectorDraw_OnPage(const CSprite* s, int index, TVectorPaint& p)
{
    const TPageEntry* e = s->GetPageEntry(index);
    // The texture is checked for existence before its slot is asked for, and a slot without a
    // texture counts as gone too.
    const TextureSlot* slot = e && GR_Texture_Exists(e->tp) ? GR_Texture_GetSlot(e->tp) : nullptr;
    if (!slot || !slot->texture) return false;
    p.texture = slot->texture;
    // Expects coordinates that run from 0 to 1 over the entry. For an entry 64 wide at x = 128 on
    // a page 1024 wide, 0.5 becomes (32 + 128) / 1024 = 0.15625. On failure the paint is left as
    // it was.
    const TVectorAffine rect = {
        float(e->w) * slot->texelWidth, 0, 0, float(e->h) * slot->texelHeight, float(e->x) * slot->texelWidth,
        float(e->y) * slot->texelHeight};
    p.uv = p.uv.Then(rect);
    return true;
}

GPUTexture* VectorDraw_Texture(int id)
{
    // An id of -1, meaning no texture, is turned away before the texture table is asked.
    const TextureSlot* slot = id >= 0 && GR_Texture_Exists(id) ? GR_Texture_GetSlot(id) : nullptr;
    return slot ? slot->texture : nullptr;
}

// The paint of a fill, or false when the fill draws nothing (no fill, or no texture).
bool VectorDraw_FillPaint(const TVectorDrawCall& call, const TVectorData& d, const TVectorFill& f,
                          const TVectorColourTransform& t, TVectorPaint& p)
{
    // A gradient or bitmap brings its own colours, so its style is white and only the tint and the
    // colour transform act on it.
    const uint32_t style = f.type == kVectorFillSolid ? f.colour : 0xFFFFFFFFu;
    p.inner = VectorDraw_Colour(style, call.fill, t, false);
    p.outer = VectorDraw_Colour(style, call.edge, t, true);
    if (f.type == kVectorFillSolid) {
        // A shader may expect a texture: it gets the first page entry's top-left texel.
        const TPageEntry* e = Shader_GetCurrent() ? call.sprite->GetPageEntry(0) : nullptr;
        const TextureSlot* slot = e && GR_Texture_Exists(e->tp) ? GR_Texture_GetSlot(e->tp) : nullptr;
        if (slot && slot->texture) {
            p.textured = true;
            p.texture = slot->texture;
            // The linear part is zero, so every vertex gets the same coordinates. The half texel
            // puts them at the texel's centre, where filtering mixes in no neighbour.
            p.uv = {0,
                    0,
                    0,
                    0,
                    (float(e->x) + 0.5f) * slot->texelWidth,
                    (float(e->y) + 0.5f) * slot->texelHeight};
        }
        // Leaves before the address modes are set, so a solid fill does not change them.
        return true;
    }
    p.textured = true;
    p.uv = TVectorAffine::From(f.matrix);
    uint32_t address = 0;
    if (f.type == kVectorFillGradient) {
        // Brings gradient space to 0..1: -16384 becomes 0, 0 becomes 0.5 and 16384 becomes 1. This
        // has to come before VectorDraw_OnPage, which squeezes that range into the entry's
        // rectangle.
        p.uv = p.uv.Then({1.0f / 32768, 0, 0, 1.0f / 32768, 0.5f, 0.5f});
        if (f.pageIndex >= 0) {
            if (!VectorDraw_OnPage(call.sprite, f.pageIndex, p)) return false;
        } else if (!(p.texture = VectorDraw_Texture(f.texture))) {
            return false;
        }
    } else if (f.type == kVectorFillBitmap) {
        // The index is used without a test because it was checked against the item table when the
        // data was read.
        const TVectorItem& bitmap = d.items[size_t(f.bitmapItem)];
        // The fill matrix yields bitmap pixels; on a bitmap 64 wide, pixel 16 becomes 0.25.
        p.uv = p.uv.Then({1.0f / float(bitmap.width), 0, 0, 1.0f / float(bitmap.height), 0, 0});
        if (bitmap.pageIndex >= 0) {
            if (!VectorDraw_OnPage(call.sprite, bitmap.pageIndex, p)) return false;
        } else if (!(p.texture = VectorDraw_Texture(bitmap.texture))) {
            return false;
        }
        address = f.repeat ? 0 : 1;
    } else {
        return false;
    }
    // Set before the caller asks for vertices, and left in force afterwards. DrawVector puts the
    // earlier modes back once the whole frame is drawn.
    g_GPUState.SetSamplerState(0, kVDAddressU, address);
    g_GPUState.SetSamplerState(0, kVDAddressV, address);
    return true;
}

// An item through the placement m (object space to the room), with or without edges.
void VectorDraw_Item(const TVectorDrawCall& call, const TVectorData& d, const TVectorItem& item,
                     const TVectorAffine& m, const TVectorColourTransform& t, bool aa)
{
    if (item.type != kVectorItemShape) return;
    // The factor depends only on the placement, so one value serves every mesh of the item.
    const float factor = aa ? VectorDraw_AAFactor(m) : 0;
    for (const TVectorSubshape& sub : item.subshapes)
        for (const TVectorMesh& mesh : sub.meshes) {
            TVectorPaint p;
            // The order of the tests matters: a style of -1 must not reach the fills table, and a
            // mesh without triangles should not change the sampler states.
            if (mesh.fillStyle >= 0 && !mesh.triangles.empty() &&
                VectorDraw_FillPaint(call, d, sub.fills[size_t(mesh.fillStyle)], t, p))
                VectorDraw_Run(p, m, mesh.points, mesh.triangles, mesh.fillEdges, mesh.fillOffsets, factor,
                               call.depth);
            // Lines come after the fill of their mesh, at the same depth. Their paint stays
            // untextured, since a line style is only a colour.
            if (mesh.lineStyle >= 0 && !mesh.lineTriangles.empty()) {
                const uint32_t colour = sub.lineColours[size_t(mesh.lineStyle)];
                TVectorPaint line;
                line.inner = VectorDraw_Colour(colour, call.fill, t, false);
                line.outer = VectorDraw_Colour(colour, call.edge, t, true);
                VectorDraw_Run(line, m, mesh.linePoints, mesh.lineTriangles, mesh.lineEdges, mesh.lineOffsets,
                               factor, call.depth);
            }
        }
}

// Scale by the scales in pixels (of twips), turn counter-clockwise on the screen, then move:
// the placement of a sprite's shapes whose origin is (ox, oy).
TVectorAffine VectorDraw_Placement(float ox, float oy, float x, float y, float xs, float ys, float angle)
{
    Matrix turn;
    Matrix::BuildRotationZ(turn, angle);
    const TVectorAffine r = TVectorAffine::From(turn);
    // The origin is given in pixels but the points are in twips, so it is converted before being
    // subtracted.
    const TVectorAffine origin = {1, 0, 0, 1, -ox / kVectorDraw_Twip, -oy / kVectorDraw_Twip};
    const TVectorAffine scale = {xs * kVectorDraw_Twip, 0, 0, ys * kVectorDraw_Twip, 0, 0};
    // With origin (8, 8), scale 2, no turn and position (100, 50), the point (200, 0) becomes (40,
    // -160) twips, then (4, -16) pixels, and lands at (104, 34). The origin itself always lands
    // exactly on the position.
    return origin.Then(scale).Then(r).Then({1, 0, 0, 1, x, y});
}

TVectorColourTransform VectorDraw_ObjectTransform(const TVectorObject& o)
{
    TVectorColourTransform t;
    std::copy(std::begin(o.multiply), std::end(o.multiply), t.multiply);
    std::copy(std::begin(o.add), std::end(o.add), t.add);
    return t;
}

// The stencil states of the clip stack. A mask counts itself in (or out of) the stencil
// without touching colours or depth; everything else is drawn where every mask is counted.
void VectorDraw_MaskStates(bool pushing)
{
    // Every pixel of a mask must count whatever the stencil already holds, so the test passes
    // without regard to the reference.
    g_GPUState.SetRenderState(kVDStencilFunc, 8);
    // Taking a mask out is the same drawing with the opposite operation, so it must cover the same
    // pixels as when it was put in.
    g_GPUState.SetRenderState(kVDStencilPass, pushing ? 7 : 8);
    g_GPUState.SetRenderState(kVDColourWrite, 0);
    g_GPUState.SetRenderState(kVDDepthWrite, 0);
}
void VectorDraw_ClipStates(size_t clips, const TVectorSavedStates& saved)
{
    // A pixel passes only when its count equals the number of active masks. With two masks, a
    // pixel inside both holds 2 and is drawn, while one inside a single mask holds 1 and is not.
    g_GPUState.SetRenderState(kVDStencilRef, uint32_t(clips));
    g_GPUState.SetRenderState(kVDStencilFunc, 3);
    // What is drawn through the masks must not change their count.
    g_GPUState.SetRenderState(kVDStencilPass, 1);
    // VectorDraw_MaskStates switched both writes off. They return to the values found at Save, not
    // simply to on.
    g_GPUState.SetRenderState(kVDColourWrite, saved.Saved(kVDColourWrite));
    g_GPUState.SetRenderState(kVDDepthWrite, saved.Saved(kVDDepthWrite));
}

// The queue of draw_shape masks: each is drawn again to take it out of the stencil.
struct TVectorShapeMask
{
    // The sprite is held by index and looked up again at the redraw, because it may be gone by
    // then. The other fields are copies of all that the redraw needs.
    int32_t sprite = -1, shape = 0, clipDepth = 0;
    TVectorAffine placement;
    TVectorColourTransform transform;
    uint32_t fill = 0, edge = 0;
};
struct TVectorShapeQueue
{
    TVectorSavedStates saved;
    // The length of the queue is also the stencil reference, so an entry is added or erased before
    // VectorDraw_ClipStates is called.
    std::vector<TVectorShapeMask> masks;
};
TVectorShapeQueue& VectorDraw_ShapeQueue()
{
    // One queue serves all sprites, so a mask drawn from one sprite also clips shapes drawn from
    // another.
    static TVectorShapeQueue queue;
    return queue;
}

void VectorDraw_RedrawMask(const TVectorShapeMask& m)
{
    const CSprite* s = Sprite_Data(m.sprite);
    const TVectorItem* item = s ? s->FindVectorItem(m.shape) : nullptr;
    if (!item || item->type != kVectorItemShape) return;
    TVectorDrawCall call;
    call.sprite = s, call.fill = m.fill, call.edge = m.edge, call.depth = GR_Draw_GetDepth();
    // Drawn without edges, just as when it was put in; a faded border would count out pixels that
    // were never counted in.
    VectorDraw_Item(call, *s->VectorData(), *item, m.placement, m.transform, false);
}
}  // namespace

void CSprite::DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha)
{
    if (!m_vector || m_vector->items.empty() || m_vector->frames.empty()) return;
    const TVectorData& d = *m_vector;
    TVectorSavedStates saved;
    saved.Save(true);
    const int count = int(d.frames.size());
    // The remainder keeps the sign of the frame. Of 5 frames, 7 becomes 2, while -1 stays -1 and
    // is lifted to 4 below.
    frame %= count;
    if (frame < 0) frame += count;
    TVectorDrawCall call;
    call.sprite = this;
    call.fill = GR_Colour_WithAlpha(colour, alpha);
    call.edge = colour & 0xFFFFFFu;
    call.depth = GR_Draw_GetDepth();
    const bool aa = Graphics_VectorAAOn();
    const TVectorAffine placement = VectorDraw_Placement(xorigin, yorigin, x, y, xscale, yscale, angle);
    // Pointers into the frame's own objects, which stay put while it is drawn, so erasing an entry
    // does not disturb the object it names.
    std::vector<const TVectorObject*> clips;
    // The object's matrix comes first, as it places the object within the sprite; the placement
    // then takes the sprite into the room.
    auto place = [&](const TVectorObject& o) { return TVectorAffine::From(o.matrix).Then(placement); };
    auto draw = [&](const TVectorObject& o, bool withEdges) {
        if (o.kind != 0)
            VectorDraw_Item(call, d, d.items[size_t(o.item)], place(o), VectorDraw_ObjectTransform(o),
                            withEdges);
    };
    // Masks whose depth range ends below the next depth are counted out again.
    auto unclip = [&](int32_t below) {
        // After an erase the next mask moves into slot i, so i advances only past a mask that is
        // kept.
        for (size_t i = 0; i < clips.size();) {
            // The clip depth is inclusive: a mask with clip depth 5 still clips an object at depth
            // 5 and is taken out before one at depth 6.
            if (clips[i]->clipDepth >= below) {
                ++i;
                continue;
            }
            const TVectorObject& mask = *clips[i];
            clips.erase(clips.begin() + std::ptrdiff_t(i));
            VectorDraw_MaskStates(false);
            draw(mask, false);
            // The mask has already left the list, so the reference drops by one to match the
            // lowered stencil counts.
            VectorDraw_ClipStates(clips.size(), saved);
        }
    };
    for (const TVectorObject& o : d.frames[size_t(frame)].objects) {
        unclip(o.depth);
        // Has to follow unclip, which needs the stencil still enabled to count masks out.
        if (clips.empty()) g_GPUState.SetRenderState(kVDStencil, 0);
        if (o.clipDepth > 0) {
            // Added before its clip states are set, so that the reference includes it: the first
            // mask raises its pixels to 1 and the reference becomes 1.
            clips.push_back(&o);
            g_GPUState.SetRenderState(kVDStencil, 1);
            VectorDraw_MaskStates(true);
            draw(o, false);
            VectorDraw_ClipStates(clips.size(), saved);
            continue;
        }
        draw(o, aa);
    }
    // No object follows, so the masks still open are counted out here, before the saved states
    // return.
    unclip(INT32_MAX);
    saved.Restore(true);
}

void CSprite::DrawVectorTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                              float left, float top, float width, float height, uint32_t colour, float alpha)
{
    if (xscale == 0 || yscale == 0) return;
    const float tw = std::fabs(xscale) * float(m_width), th = std::fabs(yscale) * float(m_height);
    // A mirrored tile reaches to the other side of its origin. With origin 8, width 32 and scale
    // -1 this gives -8 + 32 = 24, the distance from the tile's left edge to its origin.
    const float sox = float(m_xorigin) * xscale + (xscale < 0 ? tw : 0);
    const float soy = float(m_yorigin) * yscale + (yscale < 0 ? th : 0);
    // The first tile and the count along one axis.
    auto axis = [](bool tile, float at, float start, float extent, float size, float scaledOrigin,
                   float& first, int& count) {
        // Written as a negation so that a size that is not a number is caught along with zero,
        // which would be divided by below.
        if (!tile || !(size > 0)) {
            first = at, count = 1;
            return;
        }
        // For x = 100, a region from 0 to 640, tiles of 32 and origin 8: s is 92, wrapped to 28,
        // and first becomes 8 + 28 - 32 = 4. That tile's left edge is at -4, so the region's start
        // is covered.
        float s = at - start - scaledOrigin;
        s -= std::floor(s / size) * size;
        first = scaledOrigin + start + (s > 0 ? s - size : s);
        // The extra tile makes up for the first one starting early. In the same example 21 tiles
        // run from -4 to 668, past the region's end at 640.
        const float n = std::ceil(extent / size) + 1;
        // The cap keeps the conversion to int within range, yet is still large enough for the tile
        // limit below to reject it.
        count = n > 0 ? int(std::min(n, 65537.0f)) : 0;
    };
    float fx = 0, fy = 0;
    int nx = 0, ny = 0;
    axis(tileX, x, left, width, tw, sox, fx, nx);
    axis(tileY, y, top, height, th, soy, fy, ny);
    // Tiles that small would stall the frame: nothing is drawn.
    if (double(nx) * double(ny) > 65536.0) return;
    // The first position already includes the scaled origin, so each call passes the sprite's own
    // origin and the tile's left edge falls into place.
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            DrawVector(frame, float(m_xorigin), float(m_yorigin), fx + float(i) * tw, fy + float(j) * th,
                       xscale, yscale, 0, colour, alpha);
}

void CSprite::DrawShape(int shape, int depth, int clipDepth, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour1, uint32_t colour2, float alpha)
{
    TVectorShapeQueue& q = VectorDraw_ShapeQueue();
    // Shape -1 opens a sequence and must come before its shapes: the saved colour and depth writes
    // are what VectorDraw_ClipStates puts back after each mask.
    if (shape == -1) {
        q.saved.Save(false);
        return;
    }
    auto unmask = [&](const TVectorShapeMask& m) {
        VectorDraw_MaskStates(false);
        VectorDraw_RedrawMask(m);
    };
    if (shape == -2) {
        // The masks are counted out before the states are restored, because that still needs the
        // stencil enabled.
        for (const TVectorShapeMask& m : q.masks) unmask(m);
        q.masks.clear();
        q.saved.Restore(false);
        return;
    }
    for (size_t i = 0; i < q.masks.size();) {
        if (q.masks[i].clipDepth >= depth) {
            ++i;
            continue;
        }
        // Copied because the erase would otherwise destroy or overwrite the entry before it is
        // redrawn.
        const TVectorShapeMask m = q.masks[i];
        q.masks.erase(q.masks.begin() + std::ptrdiff_t(i));
        unmask(m);
        VectorDraw_ClipStates(q.masks.size(), q.saved);
    }
    // Looked up only after expired masks are closed, so an unknown shape still ends the masks that
    // lie below its depth.
    const TVectorItem* item = FindVectorItem(shape);
    if (!item || item->type != kVectorItemShape) return;
    TVectorShapeMask m;
    m.sprite = m_index, m.shape = shape, m.clipDepth = clipDepth;
    m.placement = VectorDraw_Placement(0, 0, x, y, xscale, yscale, angle);
    // Slightly below one: a channel of 254 becomes 254 * 255 >> 8 = 253 before the second colour
    // is added.
    for (int c = 0; c < 4; ++c) m.transform.multiply[c] = 255;
    const uint32_t add = GR_Colour_WithAlpha(colour2, alpha);
    // All four channels of the second colour are added, alpha included, though the outer edge
    // points leave the alpha out.
    for (int c = 0; c < 4; ++c) m.transform.add[c] = int32_t((add >> (8 * c)) & 0xFF);
    m.fill = GR_Colour_WithAlpha(colour1, alpha);
    m.edge = colour1 & 0xFFFFFFu;
    TVectorDrawCall call;
    call.sprite = this, call.fill = m.fill, call.edge = m.edge, call.depth = GR_Draw_GetDepth();
    if (clipDepth >= 1) {
        // Past the queue's room a mask is not kept, and so it does not clip.
        if (q.masks.size() >= kVectorDraw_MaxShapeMasks) return;
        q.masks.push_back(m);
        g_GPUState.SetRenderState(kVDStencil, 1);
        VectorDraw_MaskStates(true);
        VectorDraw_Item(call, *m_vector, *item, m.placement, m.transform, false);
        VectorDraw_ClipStates(q.masks.size(), q.saved);
        return;
    }
    // With masks open, the states left by the last VectorDraw_ClipStates still hold, so the shape
    // is clipped without setting them again.
    if (q.masks.empty()) g_GPUState.SetRenderState(kVDStencil, 0);
    VectorDraw_Item(call, *m_vector, *item, m.placement, m.transform, Graphics_VectorAAOn());
}

bool CSprite::CollisionShape(int shape, float x, float y, float angle, float xscale, float yscale, float px,
                             float py) const
{
    const TVectorItem* item = FindVectorItem(shape);
    if (!item || item->type != kVectorItemShape) return false;
    Matrix turn;
    Matrix::BuildRotationZ(turn, angle);
    // The same steps as VectorDraw_Placement with a zero origin, so the test matches where
    // DrawShape puts the shape. The points are moved into the room instead of the tested point
    // into the shape, so a zero scale needs no inverse.
    const TVectorAffine m = TVectorAffine{xscale * kVectorDraw_Twip, 0, 0, yscale * kVectorDraw_Twip, 0, 0}
                                .Then(TVectorAffine::From(turn))
                                .Then({1, 0, 0, 1, x, y});
    TVectorDrawBuffers& b = VectorDraw_Buffers();
    for (const TVectorSubshape& sub : item->subshapes)
        for (const TVectorMesh& mesh : sub.meshes) {
            // Only filled triangles count as a hit; lines and the faded edges do not.
            if (mesh.fillStyle < 0 || mesh.triangles.empty()) continue;
            const size_t n = std::min(mesh.points.size() / 2, kVectorDraw_MaxPoints);
            for (size_t i = 0; i < n; ++i) {
                const float ox = mesh.points[i * 2], oy = mesh.points[i * 2 + 1];
                b.points[i * 2] = m.X(ox, oy), b.points[i * 2 + 1] = m.Y(ox, oy);
            }
            for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
                const uint32_t i0 = mesh.triangles[t], i1 = mesh.triangles[t + 1], i2 = mesh.triangles[t + 2];
                // Points beyond the buffer were not placed, so a triangle that names one is
                // skipped and the rest of the mesh is still tested.
                if (i0 >= n || i1 >= n || i2 >= n) continue;
                if (Geom_PointInTriangle(px, py, b.points[i0 * 2], b.points[i0 * 2 + 1], b.points[i1 * 2],
                                         b.points[i1 * 2 + 1], b.points[i2 * 2], b.points[i2 * 2 + 1]))
                    return true;
            }
        }
    return false;
}
