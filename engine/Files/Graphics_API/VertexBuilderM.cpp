#include "Files/Graphics_API/VertexBuilderM.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilder_Shaders.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
struct VertexBuilderBatch
{
    int primitive = -1;
    GPUTexture* texture = nullptr;
    int format = 0;
    int stride = 1;
    bool breakAfter = true;
    bool quads = false;    // every request of the batch was one quad (GR_D3D_AllocQuad)
    bool white = false;    // every request was a quad its writer declared white
    bool corners = false;  // the memory holds four corners a quad (a batch of quads alone)
    int count = 0;         // the vertices drawn: six a quad
    int stored = 0;        // the vertices held in memory: four a quad while corners
    int pendingQuad = -1;  // a quad's first vertex in a batch of six a quad, its corners not yet spread
    uint8_t* memory = nullptr;
    size_t memorySize = 0;
    int capacity = 0;
    GPUVertexBuffer* ringHead = nullptr;
    GPUVertexBuffer* current = nullptr;
    int textureStage = 0;
    uint8_t* fanScratch = nullptr;
    size_t fanScratchSize = 0;
};
VertexBuilderBatch VertexBuilder_batch;
TBatchCounters VertexBuilder_counters;

// Built-in programs: 0 position-colour, 1 textured, 2 unlit 3D, 3 lit 3D, then 4 and 5 the
// position-colour and textured pairs for draws without fog and alpha test, and 6 the textured
// pair for such draws whose vertices are all opaque white; layouts by size.
constexpr int kVertexBuilderPrograms = 7;
bool VertexBuilder_whiteBatch = false;    // set by the batch flush for the draw it makes
bool VertexBuilder_quadBatch = false;     // likewise: the draw is quads only
bool VertexBuilder_copyBatch = false;     // likewise: the draw lays its texture over the target
bool VertexBuilder_drawTextured = false;  // a texture is bound for the draw being made
GpuHandle VertexBuilder_programs[kVertexBuilderPrograms] = {};
GpuHandle VertexBuilder_layout16 = 0, VertexBuilder_layout24 = 0, VertexBuilder_layout36 = 0;

// Script vertex formats drawn without a game shader feed the built-in programs: their first
// position, colour and texture coordinate go to the built-in attribute slots.
struct TVertexBuilder_UserLayout
{
    int format = 0;
    GpuHandle layout = 0;  // 0 when the format lacks a position or a colour
    bool textured = false;
};
std::vector<TVertexBuilder_UserLayout> VertexBuilder_userLayouts;

EGpuAttribType VertexBuilder_AttribType(int type)
{
    switch (type) {
        case kVFTypeFloat1:
            return EGpuAttribType::Float1;
        case kVFTypeFloat2:
            return EGpuAttribType::Float2;
        case kVFTypeFloat3:
            return EGpuAttribType::Float3;
        case kVFTypeFloat4:
            return EGpuAttribType::Float4;
        default:
            return EGpuAttribType::UByte4Norm;  // the programs read bytes as 0..1
    }
}

const TVertexBuilder_UserLayout* VertexBuilder_UserLayout(IGpu* gpu, int format)
{
    for (const TVertexBuilder_UserLayout& l : VertexBuilder_userLayouts)
        if (l.format == format) return &l;
    const VertexFormat* f = (format & kVertexFormatIdBit) ? VertexFormat_Find(format) : nullptr;
    if (!f) return nullptr;
    TGpuVertexElement elements[3] = {};
    bool seen[3] = {};
    int n = 0;
    for (const TVertexElement& e : f->m_elements) {
        const int loc = e.usage == kVFUsagePosition   ? 0
                        : e.usage == kVFUsageColour   ? 1
                        : e.usage == kVFUsageTexcoord ? 2
                                                      : -1;
        if (loc < 0 || seen[loc]) continue;
        seen[loc] = true;
        elements[n++] = {loc, VertexBuilder_AttribType(e.type), e.offset};
    }
    TVertexBuilder_UserLayout l;
    l.format = format;
    l.textured = seen[2];
    if (seen[0] && seen[1]) l.layout = gpu->CreateVertexLayout(elements, n, f->m_size);
    VertexBuilder_userLayouts.push_back(l);
    return &VertexBuilder_userLayouts.back();
}

// Stride of a format: the built-in sizes or a user format's, else 1 with a log line.
int VertexBuilder_Stride(int format)
{
    if (format == kVertexFormatPosColour || format == kVertexFormatPosColourTex ||
        format == kVertexFormatPosNormColourTex)
        return format;
    if (const VertexFormat* f = (format & kVertexFormatIdBit) ? VertexFormat_Find(format) : nullptr)
        if (f->m_size > 0) return f->m_size;
    g_debugConsole->Output("Invalid vertex format: 0x%x\n", unsigned(format));
    return 1;
}

size_t VertexBuilder_NextPow2(size_t n)
{
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

GpuHandle VertexBuilder_MakeProgram(IGpu* gpu, const char* vs, const char* ps)
{
    static const char* const kBlocks[] = {"ModelViewProjectionConstantBuffer", "MaterialConstantBuffer",
                                          "LightingConstantBuffer", "PixelMaterialConstantBuffer"};
    static const int kSlots[] = {kSMSlotMatrices, kSMSlotFog, kSMSlotLights, kSMSlotPixel};
    static const char* const kSamplers[] = {"simpleTexture"};
    static const int kStages[] = {0};
    TGpuProgramDesc d;
    d.vertexSource = vs;
    d.pixelSource = ps;
    d.blockNames = kBlocks;
    d.blockSlots = kSlots;
    d.blockCount = 4;
    d.samplerNames = kSamplers;
    d.samplerStages = kStages;
    d.samplerCount = 1;
    std::string why;
    const GpuHandle h = gpu->CreateProgram(d, why);
    GR_D3D_CheckResult(h != 0, why, "", __FILE__, __LINE__);
    return h;
}

EGpuTopology VertexBuilder_Topology(int primitive)
{
    switch (primitive) {
        case kPrimLineList:
            return EGpuTopology::Lines;
        case kPrimLineStrip:
            return EGpuTopology::LineStrip;
        case kPrimTriangleList:
            return EGpuTopology::Triangles;
        case kPrimTriangleStrip:
            return EGpuTopology::TriangleStrip;
        default:
            return EGpuTopology::Points;
    }
}
}  // namespace

GPUVertexBuffer* GPUVertexBuffer::Create(int format, int vertexCount, uint32_t flags)
{
    auto* b = new GPUVertexBuffer;
    b->format = format;
    b->stride = VertexBuilder_Stride(format);
    b->flags = flags;
    b->size = size_t(vertexCount > 0 ? vertexCount : 0) * size_t(b->stride);
    if (IGpu* gpu = GR_D3D_Device()) {
        b->buffer = gpu->CreateVertexBuffer(b->size);
        GR_D3D_CheckResult(b->buffer != 0, "vertex buffer", "GR_D3D_Device->CreateBuffer", __FILE__,
                           __LINE__);
    }
    return b;
}

void GPUVertexBuffer::Update(const void* data, size_t bytes)
{
    IGpu* gpu = GR_D3D_Device();
    if (gpu && buffer) gpu->WriteVertexBuffer(buffer, 0, data, bytes < size ? bytes : size, true);
}

void GPUVertexBuffer::Release()
{
    if (IGpu* gpu = GR_D3D_Device(); gpu && buffer) gpu->ReleaseObject(buffer);
    buffer = 0;
}

namespace {
// The six vertices TL, TR, BR, BR, BL, TL of a quad from its corners TL, TR, BR, BL at v[0..3].
void VertexBuilder_SpreadQuad(VertexPosColourTex* v)
{
    const VertexPosColourTex tl = v[0], bl = v[3];
    v[3] = v[2];
    v[4] = bl;
    v[5] = tl;
}

// A quad written into a batch of six vertices a quad gets its six before anything reads them.
void VertexBuilder_SettleQuad(VertexBuilderBatch& b)
{
    if (b.pendingQuad < 0) return;
    VertexBuilder_SpreadQuad(reinterpret_cast<VertexPosColourTex*>(b.memory) + b.pendingQuad);
    b.pendingQuad = -1;
}

// A batch of four corners a quad becomes one of six vertices a quad, in place, last quad first
// (quad i moves from 4i up to 6i, past no corner still to move).
void VertexBuilder_SpreadCorners(VertexBuilderBatch& b)
{
    if (!b.corners) return;
    auto* v = reinterpret_cast<VertexPosColourTex*>(b.memory);
    for (int i = b.stored / 4 - 1; i >= 0; --i) {
        const VertexPosColourTex c[4] = {v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3]};
        VertexPosColourTex* q = v + 6 * i;
        q[0] = c[0];
        q[1] = c[1];
        q[2] = c[2];
        q[3] = c[3];
        VertexBuilder_SpreadQuad(q);
    }
    b.corners = false;
    b.stored = b.count;
}

// The other way: a batch of quads alone that holds six vertices a quad keeps their corners.
void VertexBuilder_GatherCorners(VertexBuilderBatch& b)
{
    auto* v = reinterpret_cast<VertexPosColourTex*>(b.memory);
    for (int i = 0; i < b.count / 6; ++i) {
        const VertexPosColourTex c[4] = {v[6 * i], v[6 * i + 1], v[6 * i + 2], v[6 * i + 4]};
        for (int k = 0; k < 4; ++k) v[4 * i + k] = c[k];
    }
    b.corners = true;
    b.stored = b.count / 6 * 4;
}

// A request joins the pending batch when it matches it and fits; quad says that it is one quad
// of GR_D3D_AllocQuad, and the batch stays one of quads only while each of its requests is.
// The room a request takes from the batch's size is its count, six for a quad, wherever its
// corners are kept.
void* VertexBuilder_Alloc(int primitive, GPUTexture* texture, int format, int count, bool quad,
                          bool white = false)
{
    VertexBuilderBatch& b = VertexBuilder_batch;
    ++VertexBuilder_counters.allocs;
    if (count < 0) count = 0;
    VertexBuilder_SettleQuad(b);
    if (b.texture == texture && b.primitive == primitive && b.format == format && !g_GPUState.AnyDirty() &&
        !b.breakAfter && b.count + count <= b.capacity) {
        b.quads = b.quads && quad;
        b.white = b.white && white;
        if (b.corners && quad) {
            uint8_t* at = b.memory + size_t(b.stored) * size_t(b.stride);
            b.count += count;
            b.stored += 4;
            return at;
        }
        VertexBuilder_SpreadCorners(b);
        uint8_t* at = b.memory + size_t(b.count) * size_t(b.stride);
        if (quad) b.pendingQuad = b.count;
        b.count += count;
        b.stored = b.count;
        return at;
    }
    const int old = b.count;
    GR_D3D_FlushBatch();
    b.primitive = primitive;
    b.texture = texture;
    b.format = format;
    b.stride = VertexBuilder_Stride(format);
    b.breakAfter =
        primitive == kPrimLineStrip || primitive == kPrimTriangleStrip || primitive == kPrimTriangleFan;
    // The memory grows to the largest run that was drawn, up to the per-request maximum.
    const int want =
        (old + count > b.capacity && old + count <= GR_D3D_GetMaxBatchVerts()) ? old + count : count;
    const size_t bytes = size_t(want) * size_t(b.stride);
    if (bytes > b.memorySize) {
        // Starts at 64 KiB so that ordinary runs of sprites merge from the first frame.
        b.memorySize = VertexBuilder_NextPow2(bytes < 0x10000 ? 0x10000 : bytes);
        MemoryManager::SetLength(b.memory, b.memorySize, __FILE__, __LINE__);
    }
    b.capacity = int(b.memorySize / size_t(b.stride));
    b.count = count;
    b.quads = quad;
    b.white = white;
    b.corners = quad;
    b.stored = quad ? 4 : count;
    return b.memory;
}
}  // namespace

void* GR_D3D_AllocVerts(int primitive, GPUTexture* texture, int format, int count)
{
    return VertexBuilder_Alloc(primitive, texture, format, count, false);
}

VertexPosColourTex* GR_D3D_AllocQuad(GPUTexture* texture)
{
    return GR_D3D_AllocQuad(texture, false);
}

VertexPosColourTex* GR_D3D_AllocQuad(GPUTexture* texture, bool white)
{
    // One more quad of a batch of quads kept as corners: what VertexBuilder_Alloc does for it,
    // without its other cases.
    VertexBuilderBatch& b = VertexBuilder_batch;
    if (b.corners && b.pendingQuad < 0 && b.texture == texture && b.primitive == kPrimTriangleList &&
        b.format == kVertexFormatPosColourTex && !g_GPUState.AnyDirty() && !b.breakAfter &&
        b.count + 6 <= b.capacity) [[likely]] {
        ++VertexBuilder_counters.allocs;
        b.white = b.white && white;
        uint8_t* at = b.memory + size_t(b.stored) * size_t(b.stride);
        b.count += 6;
        b.stored += 4;
        return reinterpret_cast<VertexPosColourTex*>(at);
    }
    return static_cast<VertexPosColourTex*>(
        VertexBuilder_Alloc(kPrimTriangleList, texture, kVertexFormatPosColourTex, 6, true, white));
}

void GR_D3D_UnreserveVerts(int count)
{
    VertexBuilderBatch& b = VertexBuilder_batch;
    VertexBuilder_SettleQuad(b);
    if (count % 6 != 0) VertexBuilder_SpreadCorners(b);  // whole quads go as their corners
    b.count = count > b.count ? 0 : b.count - count;
    b.stored = b.corners ? b.count / 6 * 4 : b.count;
}

namespace {
// The corner (0 top left, 1 top right, 2 bottom left, 3 bottom right) that texture coordinates
// name, or -1 for a point inside or outside the texture.
int VertexBuilder_TextureCorner(float u, float v)
{
    if ((u != 0.0f && u != 1.0f) || (v != 0.0f && v != 1.0f)) return -1;
    return (u == 1.0f ? 1 : 0) + (v == 1.0f ? 2 : 0);
}

// The one corner a triangle of three corners leaves out, or -1 when it repeats one.
int VertexBuilder_MissingCorner(int a, int b, int c)
{
    return a != b && b != c && a != c ? 6 - a - b - c : -1;
}

// Whether the batch is one quad (a strip of four, or a list of six) that lays the whole of its
// texture over the whole current target, one texel a pixel and upright: the viewport is the
// target, the texture has the target's size, each vertex lands on the target's corner that
// its texture coordinates name, in front of the eye, and the quad's two triangles cover it.
bool VertexBuilder_CopiesTextureOverTarget(const VertexBuilderBatch& b)
{
    if (b.format != kVertexFormatPosColourTex || b.textureStage != 0 || !b.texture || !b.texture->record)
        return false;
    const bool strip = b.primitive == kPrimTriangleStrip && b.count == 4;
    if (!strip && !(b.primitive == kPrimTriangleList && b.count == 6)) return false;
    for (int i = 1; i < 4; ++i)
        if (GR_D3D_GetRenderTarget(i)) return false;
    int tw = GR_D3D_GetBackBufferWidth(), th = GR_D3D_GetBackBufferHeight();
    if (GPUTexture* t0 = GR_D3D_GetRenderTarget(0)) {
        if (!t0->record || t0 == b.texture) return false;
        tw = t0->record->desc.width;
        th = t0->record->desc.height;
    }
    int vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    if (vx != 0 || vy != 0 || vw != tw || vh != th || tw <= 0 || th <= 0) return false;
    if (b.texture->record->desc.width != tw || b.texture->record->desc.height != th) return false;
    const float* m = GR_D3D_GetWVP().m[kMatrixWorldViewProj].m;
    const auto* memory = reinterpret_cast<const VertexPosColourTex*>(b.memory);
    static const int kFromCorners[6] = {0, 1, 2, 2, 3, 0};  // a quad's six from its corners
    int corner[6];
    for (int i = 0; i < b.count; ++i) {
        const VertexPosColourTex& v = memory[b.corners ? kFromCorners[i] : i];
        const float x = v.x, y = v.y, z = v.z;
        const float cx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float cy = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float cz = x * m[2] + y * m[6] + z * m[10] + m[14];
        const float cw = x * m[3] + y * m[7] + z * m[11] + m[15];
        if (!(cw > 0.0f) || !(cz >= 0.0f && cz <= cw)) return false;
        corner[i] = VertexBuilder_TextureCorner(v.u, v.v);
        if (corner[i] < 0) return false;
        // Target pixels from the top left; a thousandth of a pixel moves no sample.
        const float px = (cx / cw + 1.0f) * 0.5f * float(tw), py = (1.0f - cy / cw) * 0.5f * float(th);
        if (std::fabs(px - float(tw * (corner[i] & 1))) > 1e-3f ||
            std::fabs(py - float(th * (corner[i] >> 1))) > 1e-3f)
            return false;
    }
    const int first = VertexBuilder_MissingCorner(corner[0], corner[1], corner[2]);
    const int second = strip ? VertexBuilder_MissingCorner(corner[1], corner[2], corner[3])
                             : VertexBuilder_MissingCorner(corner[3], corner[4], corner[5]);
    return first >= 0 && second >= 0 && first + second == 3;
}
}  // namespace

void GR_D3D_FlushBatch()
{
    VertexBuilderBatch& b = VertexBuilder_batch;
    IGpu* gpu = GR_D3D_Device();
    VertexBuilder_SettleQuad(b);
    if (b.primitive == -1 || !gpu) {
        b.primitive = -1;
        b.count = b.stored = 0;
        b.corners = false;
        g_GPUState.Flush();
        return;
    }
    const bool fan = b.primitive == kPrimTriangleFan;
    const int drawCount = fan ? (b.count >= 3 ? (b.count - 2) * 3 : 0) : b.count;
    const bool quadBatch = b.quads && b.primitive == kPrimTriangleList && drawCount % 6 == 0;
    if (quadBatch && !b.corners) VertexBuilder_GatherCorners(b);
    if (!quadBatch) VertexBuilder_SpreadCorners(b);
    // A batch of quads alone is uploaded as its corners and drawn six vertices a quad.
    const size_t bytes = size_t(b.stride) * size_t(quadBatch ? b.stored : drawCount);
    const int64_t fence = VertexBuilder_counters.frameFence;
    GPUVertexBuffer* vb = nullptr;
    size_t offset = 0;
    if (b.current) {
        offset = (b.current->used + size_t(b.stride) - 1) / size_t(b.stride) * size_t(b.stride);
        if (offset + bytes <= b.current->size) vb = b.current;
    }
    if (!vb && b.current) {
        GPUVertexBuffer* p = b.current->next ? b.current->next : b.ringHead;
        for (int guard = 0; p && guard < 1 << 16; ++guard) {
            if (p->size >= bytes && p->fence < fence) {
                vb = p;
                offset = 0;
                break;
            }
            if (p == b.current) break;
            p = p->next ? p->next : b.ringHead;
        }
    }
    if (!vb) {
        const size_t size =
            bytes > size_t(GR_D3D_GetMaxBatchBytes()) ? bytes : size_t(GR_D3D_GetMaxBatchBytes());
        vb = new GPUVertexBuffer;
        vb->format = b.format;
        vb->stride = b.stride;
        vb->flags = 2;
        vb->size = size;
        vb->buffer = gpu->CreateVertexBuffer(size);
        GR_D3D_CheckResult(vb->buffer != 0, "vertex buffer", "GR_D3D_Device->CreateBuffer", __FILE__,
                           __LINE__);
        GPUVertexBuffer** tail = &b.ringHead;
        while (*tail) tail = &(*tail)->next;
        *tail = vb;
        offset = 0;
        ++VertexBuilder_counters.ringBuffers;
    }
    b.current = vb;
    vb->fence = fence;
    const uint8_t* src = b.memory;
    if (fan && drawCount > 0) {
        if (bytes > b.fanScratchSize) {
            b.fanScratchSize = VertexBuilder_NextPow2(bytes);
            MemoryManager::SetLength(b.fanScratch, b.fanScratchSize, __FILE__, __LINE__);
        }
        const size_t s = size_t(b.stride);
        uint8_t* out = b.fanScratch;
        for (int i = 1; i + 1 < b.count; ++i) {
            std::memcpy(out, b.memory, s);
            std::memcpy(out + s, b.memory + size_t(i) * s, 2 * s);
            out += 3 * s;
        }
        src = b.fanScratch;
    }
    if (bytes) gpu->WriteVertexBuffer(vb->buffer, offset, src, bytes, offset == 0);
    GR_D3D_SetTexture(b.textureStage, b.texture);
    VertexBuilder_drawTextured = b.texture != nullptr;
    if (b.format == kVertexFormatPosColourTex) {
        bool white = true;
        for (int i = 0; i < b.stored && white && !b.white; ++i)
            white = reinterpret_cast<const VertexPosColourTex*>(b.memory)[i].colour == 0xFFFFFFFFu;
        VertexBuilder_whiteBatch = white;
        VertexBuilder_copyBatch = white && VertexBuilder_CopiesTextureOverTarget(b);
    }
    VertexBuilder_quadBatch = quadBatch;
    GR_D3D_DrawBuffer(fan ? kPrimTriangleList : b.primitive, drawCount, offset, b.format, vb);
    VertexBuilder_quadBatch = false;
    VertexBuilder_whiteBatch = false;
    VertexBuilder_copyBatch = false;
    VertexBuilder_drawTextured = false;
    vb->used = offset + bytes;
    ++VertexBuilder_counters.draws;
    b.primitive = -1;
    b.breakAfter = true;
    b.quads = false;
    b.white = false;
    b.corners = false;
    b.count = b.stored = 0;
    g_GPUState.Flush();
}

void GR_D3D_AdvanceFrameFence()
{
    VertexBuilderBatch& b = VertexBuilder_batch;
    ++VertexBuilder_counters.frameFence;
    b.primitive = -1;
    b.count = b.stored = 0;
    b.corners = false;
    b.pendingQuad = -1;
}

namespace {
// The built-in program and layout that draw the format under the current render state.
void VertexBuilder_BuiltInObjects(IGpu* gpu, int format, TGpuDraw& d)
{
    const bool plain = !g_StateManager.Values().fogEnable && !g_StateManager.Values().alphaTestEnable;
    switch (format) {
        case kVertexFormatPosColour:
            d.program = VertexBuilder_programs[plain ? 4 : 0];
            d.layout = VertexBuilder_layout16;
            break;
        case kVertexFormatPosColourTex:
            d.program = VertexBuilder_programs[plain ? (VertexBuilder_whiteBatch ? 6 : 5) : 1];
            d.layout = VertexBuilder_layout24;
            break;
        case kVertexFormatPosNormColourTex:
            d.program = VertexBuilder_programs[g_StateManager.Values().lightingEnable ? 3 : 2];
            d.layout = VertexBuilder_layout36;
            break;
        default:
            if (const TVertexBuilder_UserLayout* u = VertexBuilder_UserLayout(gpu, format)) {
                const bool textured = u->textured && VertexBuilder_drawTextured;
                d.program = VertexBuilder_programs[textured ? (plain ? 5 : 1) : (plain ? 4 : 0)];
                d.layout = u->layout;
            }
            break;
    }
}
}  // namespace

void GR_D3D_DrawBuffer(int primitive, int vertexCount, size_t byteOffset, int format, GPUVertexBuffer* buffer)
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu || !buffer) return;
    VertexBuilder_Stride(format);
    TGpuDraw d;
    // A game shader that is current draws, or nothing does; else the format's built-in program.
    const bool shaded = Shader_GetDrawObjects(format, d.program, d.layout);
    if (!shaded) VertexBuilder_BuiltInObjects(gpu, format, d);
    if (!d.layout || (!shaded && !d.program)) {
        g_debugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    d.buffer = buffer->buffer;
    d.topology = VertexBuilder_Topology(primitive);
    d.byteOffset = byteOffset;
    d.vertexCount = vertexCount;
    d.quads = VertexBuilder_quadBatch;
    d.copy = VertexBuilder_copyBatch && !shaded && d.program == VertexBuilder_programs[6];
    g_StateManager.Flush(true);
    gpu->Draw(d);
}

void GR_D3D_DrawVertexBuffer(int primitive, int vertexCount, size_t byteOffset, int format,
                             GPUTexture* texture, GPUVertexBuffer* buffer)
{
    GR_D3D_FlushBatch();
    GR_D3D_SetTexture(VertexBuilder_batch.textureStage, texture);
    VertexBuilder_drawTextured = texture != nullptr;
    GR_D3D_DrawBuffer(primitive, vertexCount, byteOffset, format, buffer);
    VertexBuilder_drawTextured = false;
}

void GR_D3D_ForgetFormatLayout(int format)
{
    IGpu* gpu = GR_D3D_Device();
    for (size_t i = 0; i < VertexBuilder_userLayouts.size(); ++i) {
        if (VertexBuilder_userLayouts[i].format != format) continue;
        if (gpu && VertexBuilder_userLayouts[i].layout)
            gpu->ReleaseObject(VertexBuilder_userLayouts[i].layout);
        VertexBuilder_userLayouts.erase(VertexBuilder_userLayouts.begin() + std::ptrdiff_t(i));
        return;
    }
}

bool GR_D3D_CreateBuiltinShaders()
{
    GR_D3D_ReleaseBatchObjects();
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) return false;
    VertexBuilder_programs[0] = VertexBuilder_MakeProgram(gpu, kBuiltinVSPosColour, kBuiltinPSUntextured);
    VertexBuilder_programs[1] = VertexBuilder_MakeProgram(gpu, kBuiltinVSTextured, kBuiltinPSTextured);
    VertexBuilder_programs[2] = VertexBuilder_MakeProgram(gpu, kBuiltinVSUnlit3D, kBuiltinPSTextured);
    VertexBuilder_programs[3] = VertexBuilder_MakeProgram(gpu, kBuiltinVSLit3D, kBuiltinPSTextured);
    VertexBuilder_programs[4] =
        VertexBuilder_MakeProgram(gpu, kBuiltinVSPosColour, kBuiltinPSUntexturedPlain);
    VertexBuilder_programs[5] =
        VertexBuilder_MakeProgram(gpu, kBuiltinVSTexturedPlain, kBuiltinPSTexturedPlain);
    VertexBuilder_programs[6] =
        VertexBuilder_MakeProgram(gpu, kBuiltinVSTexturedPlain, kBuiltinPSTextureOnly);
    const TGpuVertexElement e16[] = {{0, EGpuAttribType::Float3, 0}, {1, EGpuAttribType::UByte4Norm, 12}};
    const TGpuVertexElement e24[] = {
        {0, EGpuAttribType::Float3, 12}, {1, EGpuAttribType::UByte4Norm, 8}, {2, EGpuAttribType::Float2, 0}};
    const TGpuVertexElement e36[] = {{0, EGpuAttribType::Float3, 0},
                                     {3, EGpuAttribType::Float3, 12},
                                     {1, EGpuAttribType::UByte4Norm, 24},
                                     {2, EGpuAttribType::Float2, 28}};
    VertexBuilder_layout16 = gpu->CreateVertexLayout(e16, 2, 16);
    VertexBuilder_layout24 = gpu->CreateVertexLayout(e24, 3, 24);
    VertexBuilder_layout36 = gpu->CreateVertexLayout(e36, 4, 36);
    for (GpuHandle p : VertexBuilder_programs)
        if (!p) return false;
    return true;
}

void GR_D3D_ReleaseBatchObjects()
{
    VertexBuilderBatch& b = VertexBuilder_batch;
    IGpu* gpu = GR_D3D_Device();
    for (GPUVertexBuffer* p = b.ringHead; p;) {
        GPUVertexBuffer* next = p->next;
        if (gpu && p->buffer) gpu->ReleaseObject(p->buffer);
        delete p;
        p = next;
    }
    b.ringHead = b.current = nullptr;
    b.primitive = -1;
    b.count = b.stored = 0;
    b.corners = false;
    b.pendingQuad = -1;
    b.texture = nullptr;
    for (GpuHandle& p : VertexBuilder_programs) {
        if (gpu && p) gpu->ReleaseObject(p);
        p = 0;
    }
    for (const TVertexBuilder_UserLayout& l : VertexBuilder_userLayouts)
        if (gpu && l.layout) gpu->ReleaseObject(l.layout);
    VertexBuilder_userLayouts.clear();
    GpuHandle* objects[] = {&VertexBuilder_layout16, &VertexBuilder_layout24, &VertexBuilder_layout36};
    for (GpuHandle* h : objects) {
        if (gpu && *h) gpu->ReleaseObject(*h);
        *h = 0;
    }
    MemoryManager::Free(b.memory);
    MemoryManager::Free(b.fanScratch);
    b.memory = b.fanScratch = nullptr;
    b.memorySize = b.fanScratchSize = 0;
    b.capacity = 0;
    VertexBuilder_counters.ringBuffers = 0;
}

GPUTexture* GR_D3D_GetBatchTexture()
{
    return VertexBuilder_batch.texture;
}

void GR_D3D_ForgetBatchTexture(GPUTexture* texture)
{
    if (VertexBuilder_batch.texture != texture) return;
    // The pending vertices still refer to it: draw them while it exists.
    GR_D3D_FlushBatch();
    VertexBuilder_batch.texture = nullptr;
}

void GR_D3D_SetBatchTextureStage(int stage)
{
    VertexBuilder_batch.textureStage = stage < 0 || stage > 7 ? 0 : stage;
}
const TBatchCounters& GR_D3D_GetBatchCounters()
{
    return VertexBuilder_counters;
}
void GR_D3D_ResetBatchCounters()
{
    VertexBuilder_counters.allocs = 0;
    VertexBuilder_counters.draws = 0;
}
