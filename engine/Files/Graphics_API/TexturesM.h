#pragma once

#include "os/Gpu.h"

#include <cstdint>

// What the engine knows about one texture, with its device objects made on demand.
enum : uint32_t {
    kTexFlagFullSize = 0x2,  // decode the source at full size
    kTexFlagRenderTarget = 0x1,
    kTexFlagDepth = 0x8,  // with kTexFlagRenderTarget: its own depth buffer
    kTexFlagGroupMips = 0x10,
    kTexFlagNoFlush = 0x100,
    kTexFlagResident = 0x80,
};
// Creation flags of GR_D3D_CreateTexture.
enum : uint32_t {
    kTexCreateRenderTarget = 0x2,
    kTexCreateDepth = 0x4,
    kTexCreateGroupMips = 0x20,
    kTexCreateNoFlush = 0x40,
};
// Engine texture formats.
enum { kTexFormatRGBA8 = 6, kTexFormatRGB565 = 11 };

struct D3DTextureRecord
{
    TGpuTextureDesc desc;
    GpuHandle texture = 0;
    uint32_t flags = 0;  // 0x1 multisampled newer, 0x2 multisampled, 0x4 can have mips, 0x8 has mips
};

struct GPUTexture
{
    int format = kTexFormatRGBA8;
    int width = 0, height = 0;
    int mipLimit = 0;
    int slotId = -1;
    uint32_t flags = 0;
    D3DTextureRecord* record = nullptr;
    uint32_t* pixels = nullptr;  // CPU copy, width x height (plus 16 bytes), owned
    const uint8_t* source = nullptr;
    size_t sourceSize = 0;
    bool ownsSource = false;  // the source was copied for this texture
    GPUTexture* next = nullptr;
};

struct TTextureInfo
{
    int width = 0, height = 0, bitsPerPixel = 0, format = 0;
};

GPUTexture* GR_D3D_CreateTexture(int width, int height, int mipLimit, uint32_t flags, int format);
GPUTexture* GR_D3D_CreateTextureFromPixels(const uint32_t* pixels, int width, int height, TTextureInfo& info);
GPUTexture* GR_D3D_CreateTextureFromImage(const uint8_t* image, size_t size, TTextureInfo& info,
                                          bool allowScaleDown);
bool SetupD3DTexture(GPUTexture* texture, int mipWish);
void GR_D3D_EnsureTexture(GPUTexture* texture, bool resolve, int mipWish);
void GR_D3D_ReleaseTextureObjects(GPUTexture* texture);
void GR_D3D_FlushTexture(GPUTexture* texture);
void GR_D3D_FreeTexture(GPUTexture* texture);
void GR_D3D_PrefetchTexture(GPUTexture* texture);
// Flushes every texture (all) or those that may be flushed; returns the count flushed.
int GR_D3D_FlushAllTextures(bool all);
GPUTexture* GR_D3D_FirstTexture();

void GR_D3D_SetTexture(int stage, GPUTexture* texture);
// Texture binds since the last reset (the overlay's per-frame figure).
int GR_D3D_GetStageChangeCount();
void GR_D3D_ResetStageChangeCount();
void GR_D3D_SetTextureStage(int stage, GPUTexture* texture, bool force);
GPUTexture* GR_D3D_GetStageTexture(int stage);
void GR_D3D_UnbindAllStages();

bool GR_D3D_PushRenderTargets();
void GR_D3D_PopRenderTargets();
bool GR_D3D_SetRenderTarget(int index, GPUTexture* texture);
void GR_D3D_BindRenderTargets();
int GR_D3D_GetRenderTargetLevel();
GPUTexture* GR_D3D_GetRenderTarget(int index);
// Forgets every render-target level (device start-up and release).
void GR_D3D_ResetRenderTargets();

bool GR_D3D_UpdateTextureRegion(GPUTexture* texture, int x, int y, int width, int height);
// Reads a rectangle of level 0 (top row first) into out; false when it lies outside.
bool GR_D3D_ReadTexturePixels(GPUTexture* texture, int x, int y, int width, int height, uint32_t* out);
int GR_D3D_GetMaxTextureSize();
void GR_D3D_SetMaxTextureSize(int size);
int GR_D3D_NextTextureSize(int n);
// Box-filters one mip level: w x h 32-bit pixels into max(w/2,1) x max(h/2,1).
void GR_D3D_BuildMipLevel(const uint32_t* src, int w, int h, uint32_t* dst);
