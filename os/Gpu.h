#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IWindow;

// The GPU device: one context on the game window, with textures, render targets, vertex
// buffers, programs and fixed-function state. Main thread only; no call blocks except
// Present (which may wait for the display) and ReadPixels (which waits for the GPU).
//
// Conventions shared by every backend:
// - Render targets have a top-left origin: row 0 of a target is its top row, and viewport
//   and scissor y count down from the top. Texture row 0 is sampled at v = 0.
// - Depth runs from 0 at the near plane to 1 at the far plane.
// - Handles are non-zero; 0 means none (for render targets: the window's back buffer).
// - Colours in memory are 32-bit words with red in the low byte, alpha in the top byte.

using GpuHandle = uint32_t;

enum class EGpuTextureFormat : uint8_t { RGBA8, RGB565, R16F, R32F, BC1, BC2, BC3, Unknown };

struct TGpuTextureDesc
{
    int width = 0;
    int height = 0;
    int levels = 1;
    EGpuTextureFormat format = EGpuTextureFormat::RGBA8;
    bool renderTarget = false;
    bool depth = false;  // a render target with its own depth-stencil buffer
    int samples = 0;     // multisample count for a render target; 0 or 1 = none
};

// Blend factors: 1 zero, 2 one, 3 source colour, 4 inverse source colour, 5 source alpha,
// 6 inverse source alpha, 7 destination alpha, 8 inverse destination alpha, 9 destination
// colour, 10 inverse destination colour, 11 source alpha saturated, 14 blend factor,
// 15 inverse blend factor. The operation is always add.
struct TGpuBlendState
{
    bool enable = true;
    uint8_t srcColour = 5, dstColour = 6, srcAlpha = 5, dstAlpha = 6;
    uint8_t writeMask = 15;  // bit 0 red, 1 green, 2 blue, 3 alpha
};

// Comparisons 1 never, 2 less, 3 equal, 4 less-equal, 5 greater, 6 not-equal,
// 7 greater-equal, 8 always. Stencil operations 1 keep, 2 zero, 3 replace, 4 increment
// saturated, 5 decrement saturated, 6 invert, 7 increment, 8 decrement.
struct TGpuDepthStencilState
{
    bool depthEnable = false;
    bool depthWrite = true;
    uint8_t depthFunc = 4;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    uint8_t stencilFail = 1, stencilDepthFail = 1, stencilPass = 1, stencilFunc = 8;
    uint32_t stencilRef = 0;
};

struct TGpuRasterState
{
    bool wireframe = false;
    uint8_t cull = 0;  // 0 none, 1 front, 2 back; front faces wind clockwise on screen
};

struct TGpuSamplerState
{
    bool minLinear = true, magLinear = true, mipLinear = true, anisotropic = false;
    bool clampU = false, clampV = false;  // false: wrap
    float minLod = 0.0f, maxLod = 16.0f, lodBias = 0.0f;
    int maxAnisotropy = 16;
};

enum class EGpuAttribType : uint8_t { Float1, Float2, Float3, Float4, UByte4Norm, UByte4 };

struct TGpuVertexElement
{
    int location;  // attribute location in the program
    EGpuAttribType type;
    int offset;
};

// Programs: GLSL 330 sources; uniform blocks and samplers are bound by name at link.
struct TGpuProgramDesc
{
    const char* vertexSource = nullptr;
    const char* pixelSource = nullptr;
    const char* const* blockNames = nullptr;  // block i is bound at uniform slot blockSlots[i]
    const int* blockSlots = nullptr;
    int blockCount = 0;
    const char* const* samplerNames = nullptr;  // sampler i reads texture stage samplerStages[i]
    const int* samplerStages = nullptr;
    int samplerCount = 0;
};

enum class EGpuTopology : uint8_t { Points, Lines, LineStrip, Triangles, TriangleStrip };

struct TGpuDraw
{
    GpuHandle program = 0;
    GpuHandle layout = 0;
    GpuHandle buffer = 0;
    EGpuTopology topology = EGpuTopology::Triangles;
    size_t byteOffset = 0;  // of the first vertex
    int vertexCount = 0;
    // Triangles only: the buffer holds four vertices a quad from byteOffset, its corners TL, TR,
    // BR, BL, and vertexCount counts six a quad: the draw is the triangle list TL, TR, BR, BR,
    // BL, TL of each.
    bool quads = false;
    // The draw is one quad that lays the whole texture of stage 0 over the whole bound target,
    // one texel a pixel, upright and unchanged by the program: with blending, depth and
    // stencil tests and culling off and every channel written, a backend may copy the texels.
    bool copy = false;
};

class IGpu
{
public:
    virtual ~IGpu() = default;
    // Makes the context on the window (null for the null backend). Fails with the reason.
    virtual bool Open(IWindow* window, std::string& why) = 0;
    // The device's own name ("llvmpipe (LLVM 15...)", "null"); empty before Open.
    virtual std::string RendererName() const = 0;
    virtual int MaxTextureSize() const = 0;
    // Bit n set (n = 2, 4, 8, 16) when colour and depth targets support n samples.
    virtual uint32_t MultisampleMask() const = 0;

    // Returns 0 and the reason on failure (size too large, format not supported).
    virtual GpuHandle CreateTexture(const TGpuTextureDesc& desc, std::string& why) = 0;
    // Rows of w 32-bit pixels (2 bytes for RGB565, the block layout for BC formats), tightly
    // packed; the rectangle lies inside the level.
    virtual void UploadTexture(GpuHandle texture, int level, int x, int y, int w, int h,
                               const void* pixels) = 0;
    virtual void ReleaseTexture(GpuHandle texture) = 0;
    // Copies multisampled contents into the texture that is sampled; nothing without samples.
    virtual void ResolveTexture(GpuHandle texture) = 0;
    // Reads w x h RGBA8 pixels of level 0, top row first, into out (w x h x 4 bytes).
    virtual bool ReadPixels(GpuHandle texture, int x, int y, int w, int h, void* out) = 0;

    // Up to 4 colour targets (0 = none); all none and no depth = the back buffer.
    virtual void SetRenderTargets(const GpuHandle colour[4], GpuHandle depth) = 0;
    // Viewport and the matching scissor rectangle, in the bound target's pixels.
    virtual void SetViewport(int x, int y, int w, int h) = 0;
    // flags bit 0 colour, bit 1 depth and stencil; clears the whole bound target.
    virtual void Clear(uint32_t flags, const float rgba[4], float depth, uint8_t stencil) = 0;

    virtual void SetBlendState(const TGpuBlendState& state) = 0;
    virtual void SetDepthStencilState(const TGpuDepthStencilState& state) = 0;
    virtual void SetRasterState(const TGpuRasterState& state) = 0;
    virtual void SetSamplerState(int stage, const TGpuSamplerState& state) = 0;
    virtual void BindTexture(int stage, GpuHandle texture) = 0;
    // Copies bytes into the uniform block bound at slot (0..7) for later draws.
    virtual void SetUniformBlock(int slot, const void* data, size_t bytes) = 0;

    virtual GpuHandle CreateProgram(const TGpuProgramDesc& desc, std::string& why) = 0;
    virtual GpuHandle CreateVertexLayout(const TGpuVertexElement* elements, int count, int stride) = 0;
    virtual GpuHandle CreateVertexBuffer(size_t bytes) = 0;
    // Writes at offset; discard = the old contents are no longer needed (offset 0).
    virtual void WriteVertexBuffer(GpuHandle buffer, size_t offset, const void* data, size_t bytes,
                                   bool discard) = 0;
    // Releases a program, layout or vertex buffer.
    virtual void ReleaseObject(GpuHandle object) = 0;
    virtual void Draw(const TGpuDraw& draw) = 0;

    // Shows the back buffer; interval 0 = at once, 1 = on the next vertical blank.
    virtual void Present(int interval) = 0;
    // While on, a copy of a texture over the whole back buffer and a Present at interval 0
    // after it may trail: the frame goes to the GPU, and the copy and the showing are made at
    // the next call that draws, reads, uploads or releases (or at FinishPresent), so the
    // caller's own work meanwhile runs beside the GPU's. Every result is as without it; only
    // the moment the frame is shown moves. Backends that cannot trail show at once.
    virtual void SetPresentTrailing(bool) {}
    // Makes a trailing copy and present now; nothing when none waits.
    virtual void FinishPresent() {}
    virtual bool PresentWaiting() const { return false; }
    // Refresh rate of the window's display in hertz, 0 when unknown; the display index
    // changes when the window moves to another monitor.
    virtual float DisplayRefreshRate(int& displayIndex) const = 0;
    // Waits for the next vertical blank; false at once when the display cannot do that.
    virtual bool WaitForVerticalBlank() = 0;
};

// Backends, tried in this order by Gpu_CreateBackend (os/Bootstrap.cpp): "gl", then "null".
// ZV_GPU=<name> in the environment asks for one by name first.
std::unique_ptr<IGpu> GlGpu_Create();
std::unique_ptr<IGpu> NullGpu_Create();
// Opens the first backend that works on the window; the null backend when none does,
// with the reasons in why.
std::unique_ptr<IGpu> Gpu_CreateBackend(IWindow* window, std::string& why);
