#pragma once

#include "os/Gpu.h"

#include <cstddef>
#include <cstdint>

struct GPUTexture;

// Built-in vertex layouts; the format value is the vertex size in bytes.
struct VertexPosColour
{
    float x, y, z;
    uint32_t colour;
};
struct VertexPosColourTex
{
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct VertexPosNormColourTex
{
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(VertexPosColour) == 16 && sizeof(VertexPosColourTex) == 24 &&
              sizeof(VertexPosNormColourTex) == 36);

enum {
    kPrimPointList = 1,
    kPrimLineList,
    kPrimLineStrip,
    kPrimTriangleList,
    kPrimTriangleStrip,
    kPrimTriangleFan
};
enum { kVertexFormatPosColour = 16, kVertexFormatPosColourTex = 24, kVertexFormatPosNormColourTex = 36 };

struct GPUVertexBuffer
{
    GPUVertexBuffer* next = nullptr;
    uint32_t flags = 0;  // bit 1: dynamic
    GpuHandle buffer = 0;
    int format = 0;
    int stride = 0;
    size_t used = 0;
    size_t size = 0;
    int64_t fence = -1;

    static GPUVertexBuffer* Create(int format, int vertexCount, uint32_t flags);
    void Update(const void* data, size_t bytes);
    void Release();
};

// Room for count vertices of the primitive, texture and format; valid until the next call
// of any batch routine. Never ask for more than GR_D3D_GetMaxBatchVerts() at once.
void* GR_D3D_AllocVerts(int primitive, GPUTexture* texture, int format, int count);
// Room for the four corners of one textured quad, TL, TR, BR, BL. It counts as six vertices of
// a triangle list, TL, TR, BR, BR, BL, TL, toward the batch's size and in what is drawn: a batch
// of quads alone keeps and uploads four vertices a quad, and the six of each quad are made
// from the corners when the batch takes other vertices too.
VertexPosColourTex* GR_D3D_AllocQuad(GPUTexture* texture);
// The same, for a quad whose writer puts 0xFFFFFFFF in every vertex colour when white says so:
// a batch of such quads alone is known to be white without reading its colours back.
VertexPosColourTex* GR_D3D_AllocQuad(GPUTexture* texture, bool white);
void GR_D3D_FlushBatch();
inline int GR_D3D_GetMaxBatchVerts()
{
    return 0x4000;
}
inline int GR_D3D_GetMaxBatchBytes()
{
    return 0x90000;
}
void GR_D3D_UnreserveVerts(int count);
void GR_D3D_AdvanceFrameFence();
void GR_D3D_DrawBuffer(int primitive, int vertexCount, size_t byteOffset, int format,
                       GPUVertexBuffer* buffer);
void GR_D3D_DrawVertexBuffer(int primitive, int vertexCount, size_t byteOffset, int format,
                             GPUTexture* texture, GPUVertexBuffer* buffer);
bool GR_D3D_CreateBuiltinShaders();
// A script format was deleted: the layout the built-in programs drew it with goes.
void GR_D3D_ForgetFormatLayout(int format);
void GR_D3D_ReleaseBatchObjects();
inline bool GR_D3D_CanDrawFrozen(int primitive)
{
    return primitive != kPrimTriangleFan;
}
inline bool GR_D3D_FrozenBufferValid()
{
    return true;
}
inline bool GR_D3D_FormatHasPositionColour(uint32_t usageMask)
{
    return (usageMask & 6) == 6;
}
// The texture of the pending vertices (null when none or untextured).
GPUTexture* GR_D3D_GetBatchTexture();
void GR_D3D_ForgetBatchTexture(GPUTexture* texture);
// The stage on which the batch binds its texture (a user shader may move it).
void GR_D3D_SetBatchTextureStage(int stage);

struct TBatchCounters
{
    int allocs = 0, draws = 0, ringBuffers = 0;
    int64_t frameFence = 0;
};
const TBatchCounters& GR_D3D_GetBatchCounters();
void GR_D3D_ResetBatchCounters();
