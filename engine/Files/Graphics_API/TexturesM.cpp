/*
 * Manages textures from creation through binding, use as render targets, and release. A GPUTexture
 * holds the lasting description and any CPU-side data, while its record holds the device texture,
 * which is built on first need by GR_D3D_EnsureTexture and can be dropped and rebuilt. Shared
 * state is a linked list of textures, the eight texture stages, and a stack of render target
 * levels. Binding a stage or a target goes through GR_D3D_EnsureTexture first, and a null record
 * afterwards means the build failed. Queued drawing is flushed before targets change or pixels are
 * read, so that it lands where it was meant to.
 */
#include "Files/Graphics_API/TexturesM.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// One entry of the render target stack. The pointers do not own their textures, so flushing or
// freeing a texture has to remove it from here.
struct TexturesLevel
{
    GPUTexture* colour[4] = {};
    GPUTexture* depth = nullptr;
};
GPUTexture* Textures_list = nullptr;
GPUTexture* Textures_stage[8] = {};
int Textures_stageChanges = 0;
// The adjustable cap used when rounding sizes up. It is separate from kTexturesDeviceLimit, the
// fixed limit that SetupD3DTexture enforces.
int Textures_maxSize = 16384;
// Level 0 is the base and up to eight pushes sit above it, which makes nine entries.
TexturesLevel Textures_levels[9];
int Textures_level = 0;
constexpr int kTexturesDeviceLimit = 16384;
constexpr uint32_t kTexturesRawMagic = 0x20574152u;  // "RAW "

uint32_t Textures_ReadU32(const uint8_t* p)
{
    // Assembles the bytes lowest first, so the result does not depend on the machine's byte order
    // or on p being aligned.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Textures_IsRaw(const uint8_t* image, size_t size)
{
    // Requiring 16 bytes covers the whole header, and it keeps the size - 16 in Textures_RawInfo
    // from wrapping around.
    return image && size >= 16 && Textures_ReadU32(image) == kTexturesRawMagic;
}

// Checks the "RAW " header against the data size: a damaged image must not read past its end.
bool Textures_RawInfo(const uint8_t* image, size_t size, int& w, int& h, int& format)
{
    if (!Textures_IsRaw(image, size)) return false;
    const uint32_t rw = Textures_ReadU32(image + 4), rh = Textures_ReadU32(image + 8);
    const uint32_t kind = Textures_ReadU32(image + 12);
    if (rw == 0 || rh == 0 || rw > uint32_t(kTexturesDeviceLimit) || rh > uint32_t(kTexturesDeviceLimit))
        return false;
    // Kind 1 takes two bytes per pixel and other kinds four. A 4 x 4 image of kind 1 needs 32
    // bytes after the header, so at least 48 in total.
    const uint64_t bytes = uint64_t(rw) * rh * (kind == 1 ? 2u : 4u);
    if (bytes > size - 16) return false;
    // The outputs are written once all checks have passed; on failure the caller's values stay as
    // they were.
    w = int(rw);
    h = int(rh);
    format = kind == 1 ? kTexFormatRGB565 : kTexFormatRGBA8;
    return true;
}

EGpuTextureFormat Textures_DeviceFormat(int format)
{
    switch (format) {
        case 1:
        case 2:
            return EGpuTextureFormat::BC1;
        case 3:
        case 4:
            return EGpuTextureFormat::BC2;
        case 5:
            return EGpuTextureFormat::BC3;
        case 6:
            return EGpuTextureFormat::RGBA8;
        case 9:
            return EGpuTextureFormat::R16F;
        case 10:
            return EGpuTextureFormat::R32F;
        case 11:
            return EGpuTextureFormat::RGB565;
        default:
            return EGpuTextureFormat::Unknown;
    }
}

// SetupD3DTexture asks just whether the answer is 4. The block-compressed formats and RGB565 fall
// into the final 1, so this is not a general size calculation.
int Textures_BytesPerPixel(EGpuTextureFormat f)
{
    return f == EGpuTextureFormat::RGBA8 || f == EGpuTextureFormat::R32F ? 4
           : f == EGpuTextureFormat::R16F                                ? 2
                                                                         : 1;
}

void Textures_Link(GPUTexture* t)
{
    t->next = Textures_list;
    Textures_list = t;
}

void Textures_Unlink(GPUTexture* t)
{
    // Walks the links themselves and not the nodes, so removing the head needs no special case. A
    // texture that is not in the list changes nothing.
    for (GPUTexture** p = &Textures_list; *p; p = &(*p)->next)
        if (*p == t) {
            *p = t->next;
            return;
        }
}

void Textures_RemoveFromLevels(GPUTexture* t)
{
    for (TexturesLevel& l : Textures_levels) {
        for (GPUTexture*& c : l.colour)
            if (c == t) c = nullptr;
        if (l.depth == t) l.depth = nullptr;
    }
}

// Rounds down: 256 and 300 both give 8. Values of 1 or less give 0.
int Textures_Log2(int n)
{
    int l = 0;
    while (n > 1) {
        n >>= 1;
        ++l;
    }
    return l;
}
}  // namespace

int GR_D3D_GetMaxTextureSize()
{
    return Textures_maxSize;
}
void GR_D3D_SetMaxTextureSize(int size)
{
    Textures_maxSize = size > 0 ? size : 2048;
}

// Rounds up to a power of two, so 300 becomes 512. The cap wins over the power of two: with a
// maximum of 3000, a request for 2500 reaches 4096 and is returned as 3000.
int GR_D3D_NextTextureSize(int n)
{
    int p = 1;
    while (p < n && p < Textures_maxSize) p <<= 1;
    return p > Textures_maxSize ? Textures_maxSize : p;
}

GPUTexture* GR_D3D_FirstTexture()
{
    return Textures_list;
}

// Creates the description and, for ordinary textures, CPU pixel storage; the device texture comes
// later. With a zero or negative size the result is still a linked texture, but SetupD3DTexture
// refuses to build it.
GPUTexture* GR_D3D_CreateTexture(int width, int height, int mipLimit, uint32_t flags, int format)
{
    auto* t = new GPUTexture;
    t->format = format;
    t->mipLimit = mipLimit;
    if (flags & kTexCreateGroupMips) t->flags |= kTexFlagGroupMips;
    if (flags & kTexCreateNoFlush) t->flags |= kTexFlagNoFlush;
    if (width > 0 && height > 0) {
        if (flags & kTexCreateRenderTarget) {
            // Render targets keep their exact size and get no pixel storage. That absence is what
            // later makes SetupD3DTexture create a target instead of uploading data.
            t->mipLimit = 0;
            t->width = width;
            t->height = height;
            t->flags |= kTexFlagRenderTarget;
            if (flags & kTexCreateDepth) t->flags |= kTexFlagRenderTarget | kTexFlagDepth;
        } else {
            t->width = GR_D3D_NextTextureSize(width);
            t->height = GR_D3D_NextTextureSize(height);
            const size_t bytes = size_t(t->width) * size_t(t->height) * 4 + 16;
            t->pixels = static_cast<uint32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        }
    }
    Textures_Link(t);
    return t;
}

GPUTexture* GR_D3D_CreateTextureFromPixels(const uint32_t* pixels, int width, int height, TTextureInfo& info)
{
    GPUTexture* t = GR_D3D_CreateTexture(width, height, 0, 0, kTexFormatRGBA8);
    Texture_UploadPixels(t, width, height, pixels);
    // Reports the rounded size, not the requested one: a 100 x 60 image yields 128 x 64 under the
    // default cap, and callers need that to work out texture coordinates.
    info.width = t->width;
    info.height = t->height;
    info.bitsPerPixel = 32;
    info.format = kTexFormatRGBA8;
    return t;
}

GPUTexture* GR_D3D_CreateTextureFromImage(const uint8_t* image, size_t size, TTextureInfo& info,
                                          bool allowScaleDown)
{
    int w = 0, h = 0, format = kTexFormatRGBA8;
    // An image with the RAW mark but a bad header is rejected here and not tried as a PNG.
    if (Textures_IsRaw(image, size)) {
        if (!Textures_RawInfo(image, size, w, h, format)) return nullptr;
    } else if (PNG_IsPNG(image, size)) {
        if (!PNG_ReadHeader(image, size, w, h)) {
            g_debugConsole->Output("an error occured\n");
            return nullptr;
        }
    } else {
        return nullptr;
    }
    auto* t = new GPUTexture;
    t->format = format;
    t->width = w;
    t->height = h;
    // Keeps the pointer without copying the image. The bytes have to stay valid as long as the
    // texture can be built, because each rebuild reads them again.
    t->source = image;
    t->sourceSize = size;
    // Remembered for decoding: SetupD3DTexture passes the opposite of this flag to PNG_Decode.
    if (PNG_IsPNG(image, size) && !allowScaleDown) t->flags |= kTexFlagFullSize;
    Textures_Link(t);
    info.width = w;
    info.height = h;
    info.bitsPerPixel = format == kTexFormatRGB565 ? 16 : 32;
    info.format = format;
    return t;
}

// Averages each 2 x 2 block, channel by channel, into one pixel. Sums are cut, not rounded: 10,
// 20, 30 and 41 add up to 101 and give 25. With an odd size the last column or row is left out, so
// a width of 5 gives 2 and reads columns 0 to 3.
void GR_D3D_BuildMipLevel(const uint32_t* src, int w, int h, uint32_t* dst)
{
    const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const int sh = 8 * c;
                uint32_t sum;
                if (w == 1 || h == 1) {
                    // A one-pixel-wide or one-pixel-tall level averages pairs along its longer side.
                    const size_t a = w == 1 ? size_t(2 * y) * size_t(w) : size_t(2 * x);
                    const size_t b = w == 1 ? a + size_t(w) : a + 1;
                    // A 1 x 1 level has no second pixel to read. Its value is doubled here so that
                    // the shift below brings it back unchanged.
                    const bool single = (w == 1 && h == 1);
                    sum = single ? ((src[0] >> sh) & 0xFF) * 2
                                 : ((src[a] >> sh) & 0xFF) + ((src[b] >> sh) & 0xFF);
                    sum >>= 1;
                } else {
                    const size_t a = size_t(2 * y) * size_t(w) + size_t(2 * x);
                    sum = ((src[a] >> sh) & 0xFF) + ((src[a + 1] >> sh) & 0xFF) +
                          ((src[a + size_t(w)] >> sh) & 0xFF) + ((src[a + size_t(w) + 1] >> sh) & 0xFF);
                    sum >>= 2;
                }
                out |= (sum & 0xFF) << sh;
            }
            dst[size_t(y) * size_t(nw) + size_t(x)] = out;
        }
}

// Builds the device texture from the RAW image, the PNG or the CPU pixels, in that order of
// preference. The new record overwrites t->record, so an old one has to be released beforehand, as
// GR_D3D_EnsureTexture does.
bool SetupD3DTexture(GPUTexture* t, int mipWish)
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu || !t) return false;
    const uint8_t* data = nullptr;
    int w = t->width, h = t->height;
    bool decodedPng = false;
    if (t->source && Textures_IsRaw(t->source, t->sourceSize)) {
        int f;
        if (Textures_RawInfo(t->source, t->sourceSize, w, h, f)) data = t->source + 16;
    } else if (t->source && PNG_IsPNG(t->source, t->sourceSize)) {
        const uint32_t* px = PNG_Decode(t->source, t->sourceSize, w, h, !(t->flags & kTexFlagFullSize));
        if (!px) {
            g_debugConsole->Output("an error occured\n");
            return false;
        }
        data = reinterpret_cast<const uint8_t*>(px);
        // The decoded pixels belong to the PNG reader and are still needed for the upload and the
        // mip levels, so PNG_Release waits until those are done or creation has failed.
        decodedPng = true;
    } else if (t->pixels) {
        data = reinterpret_cast<const uint8_t*>(t->pixels);
    }
    if (w > kTexturesDeviceLimit || h > kTexturesDeviceLimit) {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
            "maximum allowable dimension (%d)\n",
            t->width, t->height, kTexturesDeviceLimit);
        Graphics_MessageBox(text);
        if (decodedPng) PNG_Release();
        return false;
    }
    if (w <= 0 || h <= 0) return false;
    auto* rec = new D3DTextureRecord;
    rec->desc.width = w;
    rec->desc.height = h;
    rec->desc.format = Textures_DeviceFormat(t->format);
    const int bpp = Textures_BytesPerPixel(rec->desc.format);
    // 0x4 says a mip chain can be made from this data. GR_D3D_EnsureTexture reads it as canMips.
    if (bpp == 4 && data) rec->flags |= 0x4;
    int levels = 1;
    // A wish of 1 asks for mips outright, 2 leaves it to the texture's group flag, and other
    // values give a single level.
    if ((rec->flags & 0x4) && (mipWish == 1 || (mipWish == 2 && (t->flags & kTexFlagGroupMips)))) {
        // The longer side decides: 256 x 64 gives 1 + 8 = 9 levels. A mipLimit of 3 cuts that to
        // 4, the base plus three, while 0 means no cut.
        levels = 1 + Textures_Log2(w > h ? w : h);
        if (t->mipLimit > 0 && levels > t->mipLimit + 1) levels = t->mipLimit + 1;
    }
    rec->desc.levels = levels;
    // With nothing to upload, the texture is made as a render target. Multisampling is considered
    // for this case alone.
    if (!data) {
        rec->desc.renderTarget = true;
        rec->desc.depth =
            (t->flags & (kTexFlagRenderTarget | kTexFlagDepth)) == (kTexFlagRenderTarget | kTexFlagDepth);
        const int aa = GR_D3D_GetAALevel();
        // The sample count doubles as its own bit in the mask, so 4 samples are used if bit value
        // 4 is set; otherwise the target stays single-sampled.
        if (aa >= 1 && (gpu->MultisampleMask() & uint32_t(aa))) {
            rec->desc.samples = aa;
            rec->flags |= 0x2;
        }
    }
    std::string why;
    rec->texture = gpu->CreateTexture(rec->desc, why);
    GR_D3D_CheckResult(rec->texture != 0, why, "GR_D3D_Device->CreateTexture2D", __FILE__, __LINE__);
    if (!rec->texture) {
        delete rec;
        if (decodedPng) PNG_Release();
        return false;
    }
    if (data) {
        gpu->UploadTexture(rec->texture, 0, 0, 0, w, h, data);
        if (levels > 1) {
            // Works on a copy so that the two buffers can be swapped: each level is made from the
            // one before it, not from the full image.
            std::vector<uint32_t> cur(reinterpret_cast<const uint32_t*>(data),
                                      reinterpret_cast<const uint32_t*>(data) + size_t(w) * size_t(h));
            std::vector<uint32_t> next;
            int lw = w, lh = h;
            for (int l = 1; l < levels && (lw > 1 || lh > 1); ++l) {
                const int nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
                next.resize(size_t(nw) * size_t(nh));
                GR_D3D_BuildMipLevel(cur.data(), lw, lh, next.data());
                gpu->UploadTexture(rec->texture, l, 0, 0, nw, nh, next.data());
                cur.swap(next);
                lw = nw;
                lh = nh;
            }
            rec->flags |= 0x8;
        }
    }
    t->record = rec;
    if (decodedPng) PNG_Release();
    // Pairs with GR_D3D_FlushTexture, which sends the opposite message if this flag was set.
    t->flags |= kTexFlagResident;
    Resource_TextureMessage(t, false);
    return true;
}

// Builds the record if it is absent or if its mips do not suit mipWish; -1 accepts whatever is
// there. The function returns nothing, so callers have to check t->record for failure.
void GR_D3D_EnsureTexture(GPUTexture* t, bool resolve, int mipWish)
{
    if (!t) return;
    D3DTextureRecord* r = t->record;
    bool rebuild = r == nullptr;
    if (r && mipWish != -1) {
        const bool hasMips = r->flags & 0x8, canMips = r->flags & 0x4,
                   groupMips = t->flags & kTexFlagGroupMips;
        // Textures that cannot have mips are left alone. Render targets are among them, and
        // rebuilding one would lose what was drawn.
        if (mipWish == 1 && canMips && !hasMips) rebuild = true;
        if (mipWish == 2 && ((groupMips && !hasMips) || (!groupMips && hasMips))) rebuild = true;
        if (mipWish == 0 && hasMips) rebuild = true;
    }
    if (rebuild) {
        GR_D3D_ReleaseTextureObjects(t);
        SetupD3DTexture(t, mipWish);
    }
    // 0x1 is raised when a multisampled target is bound for drawing. Resolving before the texture
    // is sampled or read makes that drawing visible, and clearing the bit avoids doing it twice.
    if (resolve && t->record && (t->record->flags & 0x1)) {
        if (IGpu* gpu = GR_D3D_Device()) gpu->ResolveTexture(t->record->texture);
        t->record->flags &= ~0x1u;
    }
}

// Drops the device side and keeps size, flags, source and pixels, so an image texture can be built
// again. What was drawn into a render target is gone.
void GR_D3D_ReleaseTextureObjects(GPUTexture* t)
{
    if (!t) return;
    t->flags &= ~kTexFlagResident;
    if (!t->record) return;
    if (IGpu* gpu = GR_D3D_Device(); gpu && t->record->texture) gpu->ReleaseTexture(t->record->texture);
    delete t->record;
    t->record = nullptr;
}

void GR_D3D_FlushTexture(GPUTexture* t)
{
    if (!t) return;
    GR_D3D_ForgetBatchTexture(t);
    Textures_RemoveFromLevels(t);
    // Read before the release below, which clears the flag.
    const bool resident = (t->flags & kTexFlagResident) != 0;
    GR_D3D_ReleaseTextureObjects(t);
    if (resident) Resource_TextureMessage(t, true);
}

// Unlike a flush, this ends the texture's life, and t is invalid afterwards. If the texture is a
// colour target on a level in use, an error is raised and it stays allocated; the screen texture
// is exempt from that check.
void GR_D3D_FreeTexture(GPUTexture* t)
{
    if (!t) return;
    GR_D3D_ForgetBatchTexture(t);
    if (t != GR_D3D_GetScreenTexture()) {
        for (int l = 0; l <= Textures_level; ++l)
            for (GPUTexture* c : Textures_levels[l].colour)
                if (c == t) {
                    Graphics_RuntimeError(
                        "Cannot free this surface - call surface_reset_target before calling surface_free\n");
                    return;
                }
    }
    Textures_RemoveFromLevels(t);
    // Stages showing this texture are switched to the white one before its device objects go away.
    for (int s = 0; s < 8; ++s)
        if (Textures_stage[s] == t) GR_D3D_SetTextureStage(s, nullptr, true);
    GR_D3D_ReleaseTextureObjects(t);
    // The source may belong to someone else, so it is freed only if the texture owns it.
    if (t->ownsSource) MemoryManager::Free(const_cast<uint8_t*>(t->source));
    MemoryManager::Free(t->pixels);
    Textures_Unlink(t);
    delete t;
}

void GR_D3D_PrefetchTexture(GPUTexture* t)
{
    // Uses the mip setting of stage 0, since no stage has been chosen yet. If the texture is later
    // bound to a stage with another setting, it may be rebuilt.
    GR_D3D_EnsureTexture(t, true, int(g_GPUState.GetSamplerState(0, 9)));
}

// Drops device objects but deletes no texture. Without all, textures marked as not to be flushed
// are skipped. The count includes textures that had no device objects.
int GR_D3D_FlushAllTextures(bool all)
{
    int n = 0;
    for (GPUTexture* t = Textures_list; t; t = t->next) {
        if (!all && (t->flags & kTexFlagNoFlush)) continue;
        GR_D3D_FlushTexture(t);
        ++n;
    }
    return n;
}

// Binds t, or the white texture if t is null or cannot be built. With force, the checks for an
// unchanged texture and for one that is also a render target are skipped, which the unbinding code
// relies on.
void GR_D3D_SetTextureStage(int stage, GPUTexture* t, bool force)
{
    if (stage < 0 || stage > 7) return;
    if (!force) {
        if (Textures_stage[stage] == t) return;
        // The base level is not checked; the test applies to pushed levels.
        if (t && Textures_level > 0) {
            // Colour targets are tested first: target 0 is also the level's depth target, and
            // a surface bound as target 0 is reported as a surface.
            const TexturesLevel& l = Textures_levels[Textures_level];
            for (GPUTexture* c : l.colour)
                if (c == t) {
                    g_debugConsole->Output(
                        "Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
            if (l.depth == t) {
                g_debugConsole->Output(
                    "Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
        }
    }
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) return;
    // Sampler changes made while the stage was empty were stored but not flagged, so they are
    // flagged now.
    if (!Textures_stage[stage] && t) g_StateManager.MarkSamplerDirty(stage);
    Textures_stage[stage] = t;
    GPUTexture* bind = t;
    if (t) {
        GR_D3D_EnsureTexture(t, true, int(g_GPUState.GetAppliedSamplerState(stage, 9)));
        if (!t->record) {
            bind = nullptr;
            // A failed build leaves the stage recorded as empty, so setting the same texture again
            // makes a new attempt and is not dismissed as unchanged.
            Textures_stage[stage] = nullptr;
        }
    }
    if (!bind) {
        bind = GR_D3D_GetWhiteTexture();
        if (bind) GR_D3D_EnsureTexture(bind, true, int(g_GPUState.GetAppliedSamplerState(stage, 9)));
    }
    gpu->BindTexture(stage, bind && bind->record ? bind->record->texture : 0);
    ++Textures_stageChanges;
}

void GR_D3D_SetTexture(int stage, GPUTexture* t)
{
    GR_D3D_SetTextureStage(stage, t, false);
}
int GR_D3D_GetStageChangeCount()
{
    return Textures_stageChanges;
}
void GR_D3D_ResetStageChangeCount()
{
    Textures_stageChanges = 0;
}
GPUTexture* GR_D3D_GetStageTexture(int stage)
{
    return stage < 0 || stage > 7 ? nullptr : Textures_stage[stage];
}

void GR_D3D_UnbindAllStages()
{
    for (int s = 0; s < 8; ++s) {
        // Cleared here as well because GR_D3D_SetTextureStage returns before storing anything if
        // there is no device.
        Textures_stage[s] = nullptr;
        GR_D3D_SetTextureStage(s, nullptr, true);
    }
}

// The new level starts as a copy of the current one, so the device's targets are still right and
// nothing needs binding. The ninth push without a pop returns false.
bool GR_D3D_PushRenderTargets()
{
    if (Textures_level >= 8) return false;
    Textures_levels[Textures_level + 1] = Textures_levels[Textures_level];
    ++Textures_level;
    return true;
}

void GR_D3D_PopRenderTargets()
{
    // Queued drawing belongs to the targets being left, so it has to go out before the level
    // changes.
    GR_D3D_FlushBatch();
    if (Textures_level > 0) --Textures_level;
    GR_D3D_BindRenderTargets();
}

bool GR_D3D_SetRenderTarget(int index, GPUTexture* t)
{
    if (index < 0 || index > 3) return false;
    GR_D3D_FlushBatch();
    Textures_levels[Textures_level].colour[index] = t;
    // Target 0 also supplies the depth buffer, so replacing or clearing it replaces or clears the
    // depth target too.
    if (index == 0) Textures_levels[Textures_level].depth = t;
    GR_D3D_BindRenderTargets();
    return true;
}

void GR_D3D_BindRenderTargets()
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) return;
    TexturesLevel& l = Textures_levels[Textures_level];
    GpuHandle colour[4] = {};
    for (int i = 0; i < 4; ++i) {
        GPUTexture* t = l.colour[i];
        if (!t) continue;
        // No resolve and no wish about mips: the texture is about to be drawn to, and a rebuild
        // would discard its contents.
        GR_D3D_EnsureTexture(t, false, -1);
        if (!t->record) continue;
        // Turns multisampled (0x2) into needs resolving (0x1); a single-sampled target gets no
        // mark.
        t->record->flags |= (t->record->flags & 0x2) ? 0x1u : 0u;
        colour[i] = t->record->texture;
        // A texture cannot be sampled while it is being drawn to, so it is taken off the stages
        // before the targets are set.
        for (int s = 0; s < 8; ++s)
            if (Textures_stage[s] == t) GR_D3D_SetTextureStage(s, nullptr, true);
    }
    GpuHandle depth = 0;
    if (l.depth && l.depth->record && l.depth->record->desc.depth) depth = l.depth->record->texture;
    gpu->SetRenderTargets(colour, depth);
}

int GR_D3D_GetRenderTargetLevel()
{
    return Textures_level;
}
GPUTexture* GR_D3D_GetRenderTarget(int index)
{
    return index < 0 || index > 3 ? nullptr : Textures_levels[Textures_level].colour[index];
}

// Resets the bookkeeping without calling the device or freeing textures. GR_D3D_BindRenderTargets
// has to follow if the device should match.
void GR_D3D_ResetRenderTargets()
{
    for (TexturesLevel& l : Textures_levels) l = TexturesLevel{};
    Textures_level = 0;
    for (GPUTexture*& s : Textures_stage) s = nullptr;
}

// Copies a changed rectangle of the CPU pixels to the device, so the caller has to have written
// t->pixels first. Textures without CPU pixels return false.
bool GR_D3D_UpdateTextureRegion(GPUTexture* t, int x, int y, int width, int height)
{
    if (!t || !t->pixels) return false;
    // Without a device texture there is nothing to refresh; the later build uploads the current
    // pixels.
    if (!t->record) return true;
    if (x >= t->width || y >= t->height || x + width <= 0 || y + height <= 0) return true;
    // The rectangle is clipped to the texture: x = -4 with width 10 becomes columns 0 to 5.
    int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int x1 = x + width > t->width ? t->width : x + width,
        y1 = y + height > t->height ? t->height : y + height;
    // UploadTexture takes no row length, so the rows are packed tightly instead of keeping the
    // full texture width between them.
    std::vector<uint32_t> packed(size_t(x1 - x0) * size_t(y1 - y0));
    for (int row = y0; row < y1; ++row)
        std::memcpy(&packed[size_t(row - y0) * size_t(x1 - x0)],
                    t->pixels + size_t(row) * size_t(t->width) + size_t(x0), size_t(x1 - x0) * 4);
    if (IGpu* gpu = GR_D3D_Device())
        gpu->UploadTexture(t->record->texture, 0, x0, y0, x1 - x0, y1 - y0, packed.data());
    return true;
}

bool GR_D3D_ReadTexturePixels(GPUTexture* t, int x, int y, int width, int height, uint32_t* out)
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu || !t || !out || width <= 0 || height <= 0) return false;
    // Pending drawing has to reach the texture first, and the resolve below then brings
    // multisampled results into what is read.
    GR_D3D_FlushBatch();
    GR_D3D_EnsureTexture(t, true, -1);
    // Unlike the region update, this does not clip: a rectangle reaching outside fails. The bounds
    // come from the size the device texture was created with.
    if (!t->record || x < 0 || y < 0 || x + width > t->record->desc.width ||
        y + height > t->record->desc.height)
        return false;
    return gpu->ReadPixels(t->record->texture, x, y, width, height, out);
}
