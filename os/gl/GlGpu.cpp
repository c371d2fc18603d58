#include "os/Gpu.h"
#include "os/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// OpenGL 3.3 core device on an SDL window. Render targets keep a top-left origin: with
// clip control "upper left", row 0 of a framebuffer object is the top row, so read-backs and
// sampling need no flip. Only the window's own framebuffer (the back buffer) is bottom-up;
// SetRenderTargets switches the origin for it and SetViewport mirrors y there. That is the
// one place where the two conventions meet.

namespace {

struct GlGpuTexture
{
    GLuint name = 0;
    GLuint depth = 0;     // depth-stencil renderbuffer of a render target
    GLuint msColour = 0;  // multisampled colour renderbuffer
    GLuint msDepth = 0;
    int width = 0, height = 0, levels = 1;
    EGpuTextureFormat format = EGpuTextureFormat::RGBA8;
    bool msNewer = false;
    bool bgra = false;  // kept in the window's byte order (see CreateTexture)
    // A clear of the depth-stencil buffer that waits for a draw that tests depth or stencil.
    bool depthOwed = false;
    float owedDepth = 1.0f;
    uint8_t owedStencil = 0;
    // Colour contents not yet written (see GlGpu::Settle): a clear, or a copy of another texture
    // of the same size and format that has not changed since.
    bool clearOwed = false;
    float owedRgba[4] = {};
    GpuHandle copyOwed = 0;
};

bool GlGpu_SameSampler(const TGpuSamplerState& a, const TGpuSamplerState& b)
{
    return a.minLinear == b.minLinear && a.magLinear == b.magLinear && a.mipLinear == b.mipLinear &&
           a.anisotropic == b.anisotropic && a.clampU == b.clampU && a.clampV == b.clampV &&
           a.minLod == b.minLod && a.maxLod == b.maxLod && a.lodBias == b.lodBias &&
           a.maxAnisotropy == b.maxAnisotropy;
}

// An int, unsigned or bool member of a uniform block that a program reads: the program is
// also linked with its value written in, one variant a value, so a branch on it costs nothing.
struct GlGpuFolded
{
    std::string name, block;
    int slot = 0, offset = 0;
    GLenum type = GL_INT;
};

// The folded members' values of one variant, in the order of GlGpuProgram::folded.
constexpr size_t kGlGpuMaxFolded = 4;
constexpr size_t kGlGpuMaxVariants = 8;
using GlGpuFoldedValues = std::array<uint32_t, kGlGpuMaxFolded>;

struct GlGpuProgram
{
    GLuint name = 0;
    // Kept only when the program has folded members, to link its variants.
    std::string vertexSource, pixelSource;
    std::vector<std::string> samplerNames;
    std::vector<int> samplerStages;
    std::vector<std::pair<std::string, int>> blocks;
    std::vector<GlGpuFolded> folded;
    std::vector<std::pair<GlGpuFoldedValues, GLuint>> variants;  // 0: the variant did not link
};

// The members' values written in after the declaration of their block in a stage's source, as
// macros of the members' names; a stage without the block is left as it is.
std::string GlGpu_FoldSource(const std::string& source, const std::vector<GlGpuFolded>& folded,
                             const GlGpuFoldedValues& values)
{
    std::string out = source;
    for (size_t i = folded.size(); i-- > 0;) {
        const GlGpuFolded& f = folded[i];
        size_t at = 0, end = std::string::npos;
        while ((at = out.find(f.block, at)) != std::string::npos) {
            const size_t before = out.rfind("uniform", at);
            const size_t brace = out.find_first_not_of(" \t\r\n", at + f.block.size());
            if (before != std::string::npos && out.find_first_not_of(" \t\r\n", before + 7) == at &&
                brace != std::string::npos && out[brace] == '{') {
                const size_t close = out.find('}', brace);
                end = close == std::string::npos ? close : out.find(';', close);
                break;
            }
            at += f.block.size();
        }
        if (end == std::string::npos) continue;
        std::string value;
        if (f.type == GL_BOOL)
            value = values[i] ? "true" : "false";
        else if (f.type == GL_UNSIGNED_INT)
            value = std::to_string(values[i]) + "u";
        else
            value = std::to_string(int32_t(values[i]));
        out.insert(end + 1, "\n#define " + f.name + " (" + value + ")\n");
    }
    return out;
}

struct GlGpuLayout
{
    std::vector<TGpuVertexElement> elements;
    int stride = 0;
};

struct GlGpuFbo
{
    GLuint name = 0;
    bool standIn = false;  // the depth attached is the device's stand-in (see SetRenderTargets)
};

struct GlGpuBuffer
{
    GLuint name = 0;
    size_t size = 0;
};

GLenum GlGpu_BlendFactor(uint8_t f)
{
    switch (f) {
        case 2:
            return GL_ONE;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_SRC_COLOR;
        case 5:
            return GL_SRC_ALPHA;
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_DST_COLOR;
        case 10:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        case 14:
            return GL_CONSTANT_COLOR;
        case 15:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ZERO;
    }
}

GLenum GlGpu_Compare(uint8_t f)
{
    static const GLenum kCompare[] = {GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    return f >= 1 && f <= 7 ? kCompare[f - 1] : GL_ALWAYS;
}

GLenum GlGpu_StencilOp(uint8_t f)
{
    static const GLenum kOps[] = {GL_ZERO,   GL_REPLACE,   GL_INCR,     GL_DECR,
                                  GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return f >= 2 && f <= 8 ? kOps[f - 2] : GL_KEEP;
}

struct GlGpuFormat
{
    GLenum internal, format, type;
    bool compressed;
    int blockBytes;  // bytes per pixel, or per 4x4 block when compressed
};

GlGpuFormat GlGpu_Format(EGpuTextureFormat f)
{
    switch (f) {
        case EGpuTextureFormat::RGB565:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, 2};
        case EGpuTextureFormat::R16F:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT, false, 2};
        case EGpuTextureFormat::R32F:
            return {GL_R32F, GL_RED, GL_FLOAT, false, 4};
        case EGpuTextureFormat::BC1:
            return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, 8};
        case EGpuTextureFormat::BC2:
            return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, 16};
        case EGpuTextureFormat::BC3:
            return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, 16};
        default:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, 4};
    }
}

class GlGpu : public IGpu
{
public:
    ~GlGpu() override { Close(); }

    bool Open(IWindow* window, std::string& why) override
    {
        m_window = window ? static_cast<SDL_Window*>(window->NativeHandle()) : nullptr;
        if (!m_window) {
            why = "gl: the window has no SDL window to draw into";
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the window only takes finished frames
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            why = std::string("gl: SDL_GL_CreateContext failed: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(m_window, m_context);
        if (epoxy_gl_version() < 33) {
            why = "gl: OpenGL 3.3 core is not available";
            Close();
            return false;
        }
        SDL_GL_SetSwapInterval(0);
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_renderer = renderer ? renderer : "";
        m_clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTexture);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        for (int n = 2; n <= 16; n *= 2)
            if (n <= maxSamples) m_msaaMask |= uint32_t(n);
        m_anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                       epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenSamplers(8, m_samplers);
        glGenSamplers(8, m_flatSamplers);
        for (int i = 0; i < 8; ++i) {
            // A new context holds nothing set before it.
            m_samplerStates[i].reset();
            m_stageBound[i] = false;
            m_stageTextures[i] = 0;
            glBindSampler(GLuint(i), m_samplers[i]);
            SetSamplerState(i, TGpuSamplerState{});
        }
        glGenBuffers(8, m_ubos);
        glGenFramebuffers(1, &m_readFbo);
        glEnable(GL_SCISSOR_TEST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        SDL_GL_GetDrawableSize(m_window, &m_backWidth, &m_backHeight);
        BindBackBuffer();
        return true;
    }

    std::string RendererName() const override { return m_renderer; }
    int MaxTextureSize() const override { return m_maxTexture; }
    uint32_t MultisampleMask() const override { return m_msaaMask; }

    GpuHandle CreateTexture(const TGpuTextureDesc& desc, std::string& why) override
    {
        if (desc.width <= 0 || desc.height <= 0 || desc.width > m_maxTexture || desc.height > m_maxTexture) {
            why = "gl: texture size out of range";
            return 0;
        }
        const GlGpuFormat f = GlGpu_Format(desc.format);
        if (desc.format == EGpuTextureFormat::Unknown) {
            why = "gl: unknown texture format";
            return 0;
        }
        if (f.compressed && !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) {
            why = "gl: compressed textures are not supported";
            return 0;
        }
        GlGpuTexture t;
        // A colour target of 8-bit channels is kept in blue-green-red-alpha order, the window's
        // own: copies between such targets and onto the window are then plain copies of
        // memory for a software rasteriser. Pixels still go in and out in red-first order.
        t.bgra = desc.renderTarget && desc.format == EGpuTextureFormat::RGBA8;
        t.width = desc.width;
        t.height = desc.height;
        t.format = desc.format;
        t.levels = desc.levels < 1 ? 1 : desc.levels;
        glGenTextures(1, &t.name);
        glBindTexture(GL_TEXTURE_2D, t.name);
        const int levels = desc.levels < 1 ? 1 : desc.levels;
        for (int l = 0, w = desc.width, h = desc.height; l < levels; ++l) {
            if (f.compressed) {
                const int bytes = ((w + 3) / 4) * ((h + 3) / 4) * f.blockBytes;
                std::vector<uint8_t> zero(size_t(bytes), 0);
                glCompressedTexImage2D(GL_TEXTURE_2D, l, f.internal, w, h, 0, bytes, zero.data());
            } else {
                if (t.bgra)
                    glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
                else
                    glTexImage2D(GL_TEXTURE_2D, l, GLint(f.internal), w, h, 0, f.format, f.type, nullptr);
            }
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
        if (desc.renderTarget && desc.samples > 1) {
            glGenRenderbuffers(1, &t.msColour);
            glBindRenderbuffer(GL_RENDERBUFFER, t.msColour);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, f.internal, desc.width,
                                             desc.height);
        }
        if (desc.renderTarget && desc.depth) {
            glGenRenderbuffers(1, desc.samples > 1 ? &t.msDepth : &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, desc.samples > 1 ? t.msDepth : t.depth);
            if (desc.samples > 1)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, desc.samples, GL_DEPTH24_STENCIL8,
                                                 desc.width, desc.height);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, desc.width, desc.height);
        }
        RestoreStageBinding();
        if (GLenum err = glGetError(); err != GL_NO_ERROR) {
            why = "gl: texture creation failed: 0x" + std::to_string(err);
            GpuHandle h = Add(std::move(t));
            ReleaseTexture(h);
            return 0;
        }
        return Add(std::move(t));
    }

    void UploadTexture(GpuHandle texture, int level, int x, int y, int w, int h, const void* pixels) override
    {
        FinishPresent();
        auto it = m_textures.find(texture);
        if (it == m_textures.end() || !pixels || w <= 0 || h <= 0) return;
        ApplyPendingClear();
        WillChange(texture);
        Settle(texture);
        const GlGpuFormat f = GlGpu_Format(it->second.format);
        glBindTexture(GL_TEXTURE_2D, it->second.name);
        if (f.compressed) {
            const int bytes = ((w + 3) / 4) * ((h + 3) / 4) * f.blockBytes;
            glCompressedTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, f.internal, bytes, pixels);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, level, x, y, w, h, f.format, f.type, pixels);
        }
        RestoreStageBinding();
    }

    void ReleaseTexture(GpuHandle texture) override
    {
        FinishPresent();
        auto it = m_textures.find(texture);
        if (it == m_textures.end()) return;
        ApplyPendingClear();
        WillChange(texture);
        Forget(it->second);
        GlGpuTexture& t = it->second;
        for (auto fit = m_fbos.begin(); fit != m_fbos.end();) {
            bool uses = fit->first.second == texture;
            for (GpuHandle c : fit->first.first) uses = uses || c == texture;
            if (uses) {
                glDeleteFramebuffers(1, &fit->second.name);
                fit = m_fbos.erase(fit);
            } else {
                ++fit;
            }
        }
        for (int s = 0; s < 8; ++s)
            if (m_stageTextures[s] == texture) {
                m_stageTextures[s] = 0;
                m_stageBound[s] = false;
            }
        glDeleteTextures(1, &t.name);
        GLuint rbs[3] = {t.depth, t.msColour, t.msDepth};
        for (GLuint rb : rbs)
            if (rb) glDeleteRenderbuffers(1, &rb);
        m_textures.erase(it);
    }

    void ResolveTexture(GpuHandle texture) override
    {
        FinishPresent();
        auto it = m_textures.find(texture);
        if (it == m_textures.end() || !it->second.msColour || !it->second.msNewer) return;
        ApplyPendingClear();
        GlGpuTexture& t = it->second;
        GLuint fbos[2];
        glGenFramebuffers(2, fbos);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[0]);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msColour);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glEnable(GL_SCISSOR_TEST);
        glDeleteFramebuffers(2, fbos);
        glBindFramebuffer(GL_FRAMEBUFFER, m_boundFbo);
        t.msNewer = false;
    }

    bool ReadPixels(GpuHandle texture, int x, int y, int w, int h, void* out) override
    {
        FinishPresent();
        auto it = m_textures.find(texture);
        if (it == m_textures.end() || w <= 0 || h <= 0) return false;
        ApplyPendingClear();
        Settle(texture);
        ResolveTexture(texture);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->second.name, 0);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_boundFbo);
        return glGetError() == GL_NO_ERROR;
    }

    void SetRenderTargets(const GpuHandle colour[4], GpuHandle depth) override
    {
        std::array<GpuHandle, 4> key{colour[0], colour[1], colour[2], colour[3]};
        const bool back = !key[0] && !key[1] && !key[2] && !key[3] && !depth;
        // A clear waiting for the back buffer, or the back buffer bound again, comes after
        // the frame that trails.
        if (m_pendingClear.flags || back) FinishPresent();
        ApplyPendingClear();
        if (back) {
            BindBackBuffer();
            return;
        }
        auto fit = m_fbos.find({key, depth});
        GLuint fbo = 0;
        bool standIn = false;
        if (fit == m_fbos.end()) {
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            for (int i = 0; i < 4; ++i) {
                auto t = m_textures.find(key[size_t(i)]);
                if (t == m_textures.end()) continue;
                if (t->second.msColour)
                    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i),
                                              GL_RENDERBUFFER, t->second.msColour);
                else
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D,
                                           t->second.name, 0);
            }
            auto d = m_textures.find(depth);
            GLuint rb = 0;
            if (d != m_textures.end()) rb = d->second.msDepth ? d->second.msDepth : d->second.depth;
            if (rb)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
            // A target in the window's byte order with no depth of its own gets the stand-in:
            // draws then take the rasteriser's general path, whose results are those of the
            // red-first targets, where a software rasteriser has a depthless fast path of its
            // own for that order that rounds some texel positions the other way. Depth and
            // stencil tests stay off while it is bound, as without a depth buffer.
            auto c0 = m_textures.find(key[0]);
            if (!rb && c0 != m_textures.end() && c0->second.bgra && !c0->second.msColour) {
                GrowStandInDepth(c0->second.width, c0->second.height);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                          m_standInDepth);
                standIn = true;
            }
            m_fbos[{key, depth}] = GlGpuFbo{fbo, standIn};
        } else {
            fbo = fit->second.name;
            standIn = fit->second.standIn;
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        }
        GLenum bufs[4];
        int n = 0;
        for (int i = 0; i < 4; ++i) bufs[i] = key[size_t(i)] ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GL_NONE;
        for (int i = 0; i < 4; ++i)
            if (key[size_t(i)]) n = i + 1;
        if (n == 0) {
            glDrawBuffer(GL_NONE);
        } else {
            glDrawBuffers(n, bufs);
        }
        m_boundFbo = fbo;
        for (int i = 0; i < 4; ++i) m_boundColour[i] = key[size_t(i)];
        m_boundDepth = 0;
        if (auto d = m_textures.find(depth); d != m_textures.end() && (d->second.depth || d->second.msDepth))
            m_boundDepth = depth;
        if (standIn != m_depthStandIn) {
            m_depthStandIn = standIn;
            ApplyDepthTests();
        }
        m_targetHeight = 0;
        m_targetTexture = key[0];
        m_colourTargets = 0;
        for (GpuHandle c : key) m_colourTargets += c ? 1 : 0;
        for (GpuHandle c : key) {
            auto t = m_textures.find(c);
            if (t == m_textures.end()) continue;
            if (t->second.msColour) t->second.msNewer = true;
            if (!m_targetHeight) m_targetHeight = t->second.height;
        }
        if (m_clipControl) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        m_onBackBuffer = false;
        ApplyViewport();
    }

    void SetViewport(int x, int y, int w, int h) override
    {
        m_viewport[0] = x;
        m_viewport[1] = y;
        m_viewport[2] = w < 0 ? 0 : w;
        m_viewport[3] = h < 0 ? 0 : h;
        ApplyViewport();
    }

    // A clear waits until the bound target is next used, so that a copy over the whole target
    // that comes first can take its place; a later clear of the same parts replaces it.
    void Clear(uint32_t flags, const float rgba[4], float depth, uint8_t stencil) override
    {
        if (flags & 1) {
            std::memcpy(m_pendingClear.rgba, rgba, sizeof m_pendingClear.rgba);
            m_pendingClear.flags |= 1;
        }
        if (flags & 2) {
            m_pendingClear.depth = depth;
            m_pendingClear.stencil = stencil;
            m_pendingClear.flags |= 2;
        }
    }

    void SetBlendState(const TGpuBlendState& s) override
    {
        m_blend = s;
        if (s.enable)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GlGpu_BlendFactor(s.srcColour), GlGpu_BlendFactor(s.dstColour),
                            GlGpu_BlendFactor(s.srcAlpha), GlGpu_BlendFactor(s.dstAlpha));
        glBlendColor(0, 0, 0, 0);
        glColorMask(s.writeMask & 1, (s.writeMask >> 1) & 1, (s.writeMask >> 2) & 1, (s.writeMask >> 3) & 1);
    }

    void SetDepthStencilState(const TGpuDepthStencilState& s) override
    {
        m_depth = s;
        ApplyDepthTests();
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
        glDepthFunc(GlGpu_Compare(s.depthFunc));
        glStencilFunc(GlGpu_Compare(s.stencilFunc), GLint(s.stencilRef), s.stencilReadMask);
        glStencilMask(s.stencilWriteMask);
        glStencilOp(GlGpu_StencilOp(s.stencilFail), GlGpu_StencilOp(s.stencilDepthFail),
                    GlGpu_StencilOp(s.stencilPass));
    }

    void SetRasterState(const TGpuRasterState& s) override
    {
        m_raster = s;
        glPolygonMode(GL_FRONT_AND_BACK, s.wireframe ? GL_LINE : GL_FILL);
        if (s.cull == 1 || s.cull == 2) {
            glEnable(GL_CULL_FACE);
            glCullFace(s.cull == 1 ? GL_FRONT : GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glFrontFace(GL_CW);
    }

    void SetSamplerState(int stage, const TGpuSamplerState& s) override
    {
        if (stage < 0 || stage > 7) return;
        // Each parameter set is an object lookup and a state change for the driver: a stage
        // given the state it has keeps it.
        std::optional<TGpuSamplerState>& held = m_samplerStates[stage];
        if (held && GlGpu_SameSampler(*held, s)) return;
        held = s;
        // The flat twin serves textures of one level: the same filtering without a mip lookup,
        // which keeps software rasterisers on their fast path.
        const GLuint flat = m_flatSamplers[stage];
        glSamplerParameteri(flat, GL_TEXTURE_MIN_FILTER,
                            (s.minLinear || s.anisotropic) ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(flat, GL_TEXTURE_MAG_FILTER,
                            (s.magLinear || s.anisotropic) ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(flat, GL_TEXTURE_WRAP_S, s.clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glSamplerParameteri(flat, GL_TEXTURE_WRAP_T, s.clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glSamplerParameteri(flat, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        const GLuint smp = m_samplers[stage];
        GLenum minf;
        if (s.anisotropic)
            minf = GL_LINEAR_MIPMAP_LINEAR;
        else if (s.minLinear)
            minf = s.mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        else
            minf = s.mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, GLint(minf));
        glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER,
                            (s.magLinear || s.anisotropic) ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, s.clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, s.clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, s.minLod);
        glSamplerParameterf(smp, GL_TEXTURE_MAX_LOD, s.maxLod);
        glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, s.lodBias);
        if (m_anisotropy)
            glSamplerParameterf(smp, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                s.anisotropic ? float(s.maxAnisotropy) : 1.0f);
    }

    void BindTexture(int stage, GpuHandle texture) override
    {
        if (stage < 0 || stage > 7) return;
        auto it = m_textures.find(texture);
        const GpuHandle h = it == m_textures.end() ? 0 : texture;
        // The stage's bindings follow its texture's storage (see Reattach): a stage given the
        // texture it holds keeps them.
        if (m_stageBound[stage] && m_stageTextures[stage] == h) return;
        m_stageBound[stage] = true;
        m_stageTextures[stage] = h;
        glActiveTexture(GLenum(GL_TEXTURE0 + stage));
        glBindTexture(GL_TEXTURE_2D, it == m_textures.end() ? 0 : it->second.name);
        glActiveTexture(GL_TEXTURE0);
        const bool flat = it == m_textures.end() || it->second.levels == 1;
        glBindSampler(GLuint(stage), flat ? m_flatSamplers[stage] : m_samplers[stage]);
    }

    void SetUniformBlock(int slot, const void* data, size_t bytes) override
    {
        if (slot < 0 || slot > 7) return;
        const uint8_t* bytes8 = static_cast<const uint8_t*>(data);
        std::vector<uint8_t>& held = m_blockBytes[slot];
        // The slot keeps one buffer: the same bytes again leave it as it is.
        if (data && bytes && held.size() == bytes && std::memcmp(held.data(), data, bytes) == 0) return;
        if (data)
            held.assign(bytes8, bytes8 + bytes);
        else
            held.assign(bytes, 0);
        glBindBuffer(GL_UNIFORM_BUFFER, m_ubos[slot]);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(slot), m_ubos[slot]);
    }

    GpuHandle CreateProgram(const TGpuProgramDesc& d, std::string& why) override
    {
        if (!d.vertexSource || !d.pixelSource) {
            why = "gl: no shader source";
            return 0;
        }
        GlGpuProgram prog;
        for (int i = 0; i < d.blockCount; ++i) prog.blocks.emplace_back(d.blockNames[i], d.blockSlots[i]);
        for (int i = 0; i < d.samplerCount; ++i) {
            prog.samplerNames.emplace_back(d.samplerNames[i]);
            prog.samplerStages.push_back(d.samplerStages[i]);
        }
        prog.name = Link(d.vertexSource, d.pixelSource, prog, why);
        if (!prog.name) return 0;
        FindFolded(prog);
        if (!prog.folded.empty()) {
            prog.vertexSource = d.vertexSource;
            prog.pixelSource = d.pixelSource;
        }
        glUseProgram(m_program);
        const GpuHandle h = m_next++;
        m_programs[h] = std::move(prog);
        return h;
    }

    GpuHandle CreateVertexLayout(const TGpuVertexElement* elements, int count, int stride) override
    {
        GlGpuLayout l;
        l.elements.assign(elements, elements + count);
        l.stride = stride;
        const GpuHandle h = m_next++;
        m_layouts[h] = std::move(l);
        return h;
    }

    GpuHandle CreateVertexBuffer(size_t bytes) override
    {
        GlGpuBuffer b;
        b.size = bytes;
        glGenBuffers(1, &b.name);
        glBindBuffer(GL_ARRAY_BUFFER, b.name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
        const GpuHandle h = m_next++;
        m_buffers[h] = b;
        m_boundBuffer = h;
        m_attribKey = {};
        return h;
    }

    void WriteVertexBuffer(GpuHandle buffer, size_t offset, const void* data, size_t bytes,
                           bool discard) override
    {
        auto it = m_buffers.find(buffer);
        if (it == m_buffers.end() || offset > it->second.size || bytes > it->second.size - offset) return;
        glBindBuffer(GL_ARRAY_BUFFER, it->second.name);
        m_boundBuffer = buffer;
        if (discard) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(it->second.size), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
    }

    void ReleaseObject(GpuHandle object) override
    {
        FinishPresent();
        if (auto p = m_programs.find(object); p != m_programs.end()) {
            bool bound = m_program == p->second.name;
            for (const auto& [values, name] : p->second.variants) {
                bound = bound || (name && m_program == name);
                if (name) glDeleteProgram(name);
            }
            if (bound) {
                m_program = 0;
                glUseProgram(0);
            }
            glDeleteProgram(p->second.name);
            m_programs.erase(p);
        } else if (auto b = m_buffers.find(object); b != m_buffers.end()) {
            glDeleteBuffers(1, &b->second.name);
            m_buffers.erase(b);
            if (m_boundBuffer == object) m_boundBuffer = 0;
            m_attribKey = {};
        } else {
            m_layouts.erase(object);
            m_attribKey = {};
        }
    }

    void Draw(const TGpuDraw& d) override
    {
        FinishPresent();
        auto p = m_programs.find(d.program);
        auto l = m_layouts.find(d.layout);
        auto b = m_buffers.find(d.buffer);
        if (p == m_programs.end() || l == m_layouts.end() || b == m_buffers.end() || d.vertexCount <= 0)
            return;
        if (d.copy && CopyOverTarget()) return;
        if (m_owed || m_pendingClear.flags & 1) SettleForDraw();
        ApplyPendingClear(false);
        ApplyOwedDepthClear();
        const GLuint name = p->second.folded.empty() ? p->second.name : Variant(p->second);
        if (m_program != name) {
            m_program = name;
            glUseProgram(m_program);
        }
        const AttribKey key{d.layout, d.buffer, d.byteOffset};
        if (!(key == m_attribKey)) {
            glBindBuffer(GL_ARRAY_BUFFER, b->second.name);
            m_boundBuffer = d.buffer;
            for (int i = 0; i < 8; ++i) glDisableVertexAttribArray(GLuint(i));
            for (const TGpuVertexElement& e : l->second.elements) {
                const void* at = reinterpret_cast<const void*>(d.byteOffset + size_t(e.offset));
                const GLuint loc = GLuint(e.location);
                glEnableVertexAttribArray(loc);
                switch (e.type) {
                    case EGpuAttribType::UByte4Norm:
                        glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, l->second.stride, at);
                        break;
                    case EGpuAttribType::UByte4:
                        glVertexAttribIPointer(loc, 4, GL_UNSIGNED_BYTE, l->second.stride, at);
                        break;
                    default:
                        glVertexAttribPointer(loc, int(e.type) + 1, GL_FLOAT, GL_FALSE, l->second.stride, at);
                        break;
                }
            }
            m_attribKey = key;
        }
        static const GLenum kModes[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
        if (d.quads && d.topology == EGpuTopology::Triangles) {
            // Two triangles a quad from its four corners, through one index buffer.
            BindQuadIndices(d.vertexCount);
            glDrawElements(GL_TRIANGLES, d.vertexCount, GL_UNSIGNED_INT, nullptr);
            return;
        }
        glDrawArrays(kModes[int(d.topology)], 0, d.vertexCount);
    }

    void Present(int interval) override
    {
        if (!m_window) return;
        if (m_trailing && m_trail.from && !m_trail.show && interval == 0 && m_interval == 0 &&
            !m_pendingClear.flags) {
            // The frame's drawing starts on the GPU now; its copy and showing wait.
            glFlush();
            m_trail.show = true;
            return;
        }
        FinishPresent();
        ApplyPendingClear();
        if (interval != m_interval) {
            SDL_GL_SetSwapInterval(interval);
            m_interval = interval;
        }
        Show();
    }

    void SetPresentTrailing(bool on) override { m_trailing = on; }

    void FinishPresent() override
    {
        if (!m_trail.from) return;
        const TrailingPresent t = m_trail;
        m_trail = {};
        // As the copy would have been made: onto the back buffer, every channel written.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        BlitOver(t.from, t.width, t.height, true);
        ApplyColourMask();
        if (t.show) Show();
    }

    bool PresentWaiting() const override { return m_trail.from != 0; }

    float DisplayRefreshRate(int& displayIndex) const override
    {
        displayIndex = m_window ? SDL_GetWindowDisplayIndex(m_window) : -1;
        SDL_DisplayMode mode;
        if (displayIndex < 0 || SDL_GetCurrentDisplayMode(displayIndex, &mode) != 0) return 0.0f;
        return float(mode.refresh_rate);
    }

    // No portable vertical-blank wait exists on Linux; callers fall back to sleep timing.
    bool WaitForVerticalBlank() override { return false; }

private:
    // The copy over the back buffer and the showing that trail (SetPresentTrailing).
    struct TrailingPresent
    {
        GLuint from = 0;  // the texture copied; 0 when nothing waits
        int width = 0, height = 0;
        bool show = false;
    };

    void Show()
    {
        SDL_GL_SwapWindow(m_window);
        SDL_GL_GetDrawableSize(m_window, &m_backWidth, &m_backHeight);
    }

    void ApplyColourMask()
    {
        const TGpuBlendState& b = m_blend;
        glColorMask(b.writeMask & 1, (b.writeMask >> 1) & 1, (b.writeMask >> 2) & 1, (b.writeMask >> 3) & 1);
    }

    struct PendingClear
    {
        uint32_t flags = 0;  // as Clear's
        float rgba[4] = {};
        float depth = 1.0f;
        uint8_t stencil = 0;
    };

    // The clear waiting for the bound target. A colour clear of one single-sampled texture
    // waits on (defer) until that texture's contents are needed, see Settle.
    void ApplyPendingClear(bool defer = true)
    {
        if (!m_pendingClear.flags) return;
        PendingClear c = m_pendingClear;
        m_pendingClear.flags = 0;
        if (m_depthStandIn) c.flags &= ~2u;  // nothing ever reads the stand-in
        if (c.flags & 1) {
            auto t = m_textures.find(m_targetTexture);
            const bool one = !m_onBackBuffer && m_colourTargets == 1 && t != m_textures.end();
            if (one) {
                // Every texel is written: what owed a copy of the old contents takes it now.
                HandOver(m_targetTexture);
                Forget(t->second);
                if (defer && !t->second.msColour) {
                    t->second.clearOwed = true;
                    std::memcpy(t->second.owedRgba, c.rgba, sizeof c.rgba);
                    ++m_owed;
                    c.flags &= ~1u;
                }
            } else {
                for (const GpuHandle h : m_boundColour) {
                    if (!h) continue;
                    HandOver(h);
                    if (auto o = m_textures.find(h); o != m_textures.end()) Forget(o->second);
                }
            }
        }
        // Depth and stencil are read only by draws that test them: the clear of the target's
        // own buffer waits for the first such draw (or goes when another clear replaces it).
        if (c.flags & 2) {
            auto d = m_textures.find(m_boundDepth);
            if (d != m_textures.end()) {
                d->second.depthOwed = true;
                d->second.owedDepth = c.depth;
                d->second.owedStencil = c.stencil;
                c.flags &= ~2u;
            }
        }
        ClearTargets(c);
    }

    // Owed contents. A colour clear of a single-sampled texture target waits until something
    // needs the texels, and a copy of a whole texture onto another of its size and format (the
    // application surface onto the screen) is only noted while neither changes: a copy of the
    // second onto the window then copies the first, and the frame's next clear of the second
    // makes the copy needless. Whatever reads the texels, draws into them in part or changes
    // the source first settles them.

    // Drops what the texture owes (its texels are about to be written over, or it goes).
    void Forget(GlGpuTexture& t)
    {
        if (t.clearOwed || t.copyOwed) --m_owed;
        if (t.copyOwed)
            m_copyOwers.erase(std::find_if(m_copyOwers.begin(), m_copyOwers.end(),
                                           [&t](const auto& o) { return o.first == &t; }));
        t.clearOwed = false;
        t.copyOwed = 0;
    }

    // The texture (handle h) is to owe a copy of the texels of source.
    void OweCopy(GlGpuTexture& t, GpuHandle h, GpuHandle source)
    {
        Forget(t);
        t.copyOwed = source;
        m_copyOwers.emplace_back(&t, h);
        ++m_owed;
    }

    // Writes what the texture owes into it.
    void Settle(GpuHandle texture)
    {
        if (!m_owed) return;
        auto it = m_textures.find(texture);
        if (it == m_textures.end() || !(it->second.clearOwed || it->second.copyOwed)) return;
        GlGpuTexture& t = it->second;
        const bool clear = t.clearOwed;
        float rgba[4];
        std::memcpy(rgba, t.owedRgba, sizeof rgba);
        auto src = m_textures.find(t.copyOwed);
        Forget(t);
        if (!m_settleFbo) glGenFramebuffers(1, &m_settleFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_settleFbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
        glDisable(GL_SCISSOR_TEST);
        if (clear) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearBufferfv(GL_COLOR, 0, rgba);
            ApplyColourMask();
        } else if (src != m_textures.end()) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, src->second.name,
                                   0);
            glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        }
        glEnable(GL_SCISSOR_TEST);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_boundFbo);
    }

    // The texture's texels are about to change: a texture owing a copy of them takes it first.
    void WillChange(GpuHandle texture)
    {
        if (m_copyOwers.empty() || !texture) return;
        for (size_t i = 0; i < m_copyOwers.size();) {
            if (m_copyOwers[i].first->copyOwed == texture)
                Settle(m_copyOwers[i].second);  // takes it off the list
            else
                ++i;
        }
    }

    // The texture's texels are about to be written over whole. A texture owing a copy of them
    // that is alike (size, format, order, one level, single-sampled) takes them as they are by
    // trading its storage for the texture's, whose new storage is written over anyway; others
    // owing the copy then owe it of that texture, and any not alike takes its copy now.
    void HandOver(GpuHandle texture)
    {
        if (m_copyOwers.empty() || !texture) return;
        auto src = m_textures.find(texture);
        if (src == m_textures.end()) return;
        GlGpuTexture& s = src->second;
        for (size_t i = 0; i < m_copyOwers.size(); ++i) {
            GlGpuTexture& o = *m_copyOwers[i].first;
            const GpuHandle owner = m_copyOwers[i].second;
            if (o.copyOwed != texture || o.width != s.width || o.height != s.height || o.format != s.format ||
                o.bgra != s.bgra || o.levels != 1 || s.levels != 1 || o.msColour || s.msColour)
                continue;
            Forget(o);
            std::swap(o.name, s.name);
            Reattach(texture, owner);
            for (auto& other : m_copyOwers)
                if (other.first->copyOwed == texture) other.first->copyOwed = owner;
            break;
        }
        WillChange(texture);
    }

    // The framebuffers and stages that hold textures a or b take their storage as it is now.
    void Reattach(GpuHandle a, GpuHandle b)
    {
        bool rebound = false;
        for (auto& [key, fbo] : m_fbos) {
            for (size_t i = 0; i < 4; ++i) {
                const GpuHandle h = key.first[i];
                if (h != a && h != b) continue;
                glBindFramebuffer(GL_FRAMEBUFFER, fbo.name);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D,
                                       m_textures.find(h)->second.name, 0);
                rebound = true;
            }
        }
        if (rebound) glBindFramebuffer(GL_FRAMEBUFFER, m_boundFbo);
        for (int stage = 0; stage < 8; ++stage) {
            const GpuHandle h = m_stageTextures[size_t(stage)];
            if (!h || (h != a && h != b)) continue;
            glActiveTexture(GLenum(GL_TEXTURE0 + stage));
            glBindTexture(GL_TEXTURE_2D, m_textures.find(h)->second.name);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Before a draw: the bound targets get what they owe (a colour clear waiting for them
    // writes every texel over it) and are about to change; the textures it samples get what
    // they owe.
    void SettleForDraw()
    {
        for (const GpuHandle h : m_boundColour) {
            if (!h) continue;
            if (m_pendingClear.flags & 1) {
                HandOver(h);
                if (auto t = m_textures.find(h); t != m_textures.end()) Forget(t->second);
            } else {
                WillChange(h);
                Settle(h);
            }
        }
        for (const GpuHandle h : m_stageTextures)
            if (h) Settle(h);
    }

    // A draw that tests depth or stencil first gets the clear its depth buffer waits for.
    void ApplyOwedDepthClear()
    {
        if (!(m_depth.depthEnable || m_depth.stencilEnable) || m_depthStandIn) return;
        auto d = m_textures.find(m_boundDepth);
        if (d == m_textures.end() || !d->second.depthOwed) return;
        d->second.depthOwed = false;
        PendingClear c;
        c.flags = 2;
        c.depth = d->second.owedDepth;
        c.stencil = d->second.owedStencil;
        ClearTargets(c);
    }

    void ClearTargets(const PendingClear& c)
    {
        if (!c.flags) return;
        GLbitfield mask = 0;
        glDisable(GL_SCISSOR_TEST);
        if (c.flags & 1) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (c.flags & 2) {
            glDepthMask(GL_TRUE);
            glStencilMask(0xFF);
            glClearDepth(c.depth);
            glClearStencil(c.stencil);
            mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        glClear(mask);
        glEnable(GL_SCISSOR_TEST);
        ApplyColourMask();
        glDepthMask(m_depth.depthWrite ? GL_TRUE : GL_FALSE);
        glStencilMask(m_depth.stencilWriteMask);
    }

    // The depth and stencil tests as set, both off on the depth stand-in.
    void ApplyDepthTests()
    {
        if (m_depth.depthEnable && !m_depthStandIn)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        if (m_depth.stencilEnable && !m_depthStandIn)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
    }

    // One depth buffer, as large as the largest target that needs it, stands in for all of
    // them (a framebuffer's drawing area is the smallest of its attachments').
    void GrowStandInDepth(int w, int h)
    {
        if (m_standInDepth && w <= m_standInWidth && h <= m_standInHeight) return;
        m_standInWidth = std::max(w, m_standInWidth);
        m_standInHeight = std::max(h, m_standInHeight);
        GLuint grown = 0;
        glGenRenderbuffers(1, &grown);
        glBindRenderbuffer(GL_RENDERBUFFER, grown);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, m_standInWidth, m_standInHeight);
        GLint drawn = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
        for (auto& f : m_fbos) {
            if (!f.second.standIn) continue;
            glBindFramebuffer(GL_FRAMEBUFFER, f.second.name);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, grown);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(drawn));
        if (m_standInDepth) glDeleteRenderbuffers(1, &m_standInDepth);
        m_standInDepth = grown;
    }

    // A copy draw into a framebuffer object, made as a copy of the texels when the state lets
    // the draw change nothing on the way: it writes what the draw would, and stands for a
    // colour clear still waiting for the target. False: the draw is to be made.
    bool CopyOverTarget()
    {
        if (m_blend.enable || m_blend.writeMask != 15 || m_depth.depthEnable || m_depth.stencilEnable ||
            m_raster.cull != 0 || m_raster.wireframe || m_colourTargets != 1)
            return false;
        auto src = m_textures.find(m_stageTextures[0]);
        if (src == m_textures.end()) return false;
        const GlGpuTexture& s = src->second;
        int tw = m_backWidth, th = m_backHeight;
        if (m_onBackBuffer) {
            // The window is bottom-up: the texture's top row goes to its top. Only a texture in
            // the window's byte order is copied there as memory; any other is drawn.
            if (!s.bgra) return false;
        } else {
            auto dst = m_textures.find(m_targetTexture);
            if (dst == m_textures.end() || src == dst || dst->second.msColour ||
                s.format != dst->second.format || s.bgra != dst->second.bgra)
                return false;
            tw = dst->second.width;
            th = dst->second.height;
        }
        if (s.width != tw || s.height != th || m_viewport[0] != 0 || m_viewport[1] != 0 ||
            m_viewport[2] != tw || m_viewport[3] != th)
            return false;
        m_pendingClear.flags &= ~1u;
        ApplyPendingClear();
        GLuint from = s.name;
        if (m_onBackBuffer) {
            // A texture that owes a copy of another holds, once settled, that other's texels.
            auto owed = m_textures.find(s.copyOwed);
            if (owed != m_textures.end())
                from = owed->second.name;
            else
                Settle(m_stageTextures[0]);
        } else {
            GlGpuTexture& d = m_textures.find(m_targetTexture)->second;
            WillChange(m_targetTexture);
            if (!s.msColour) {
                // Noted, not made: what the source owes, the target owes too.
                if (s.copyOwed) {
                    OweCopy(d, m_targetTexture, s.copyOwed);
                } else if (s.clearOwed) {
                    Forget(d);
                    d.clearOwed = true;
                    std::memcpy(d.owedRgba, s.owedRgba, sizeof d.owedRgba);
                    ++m_owed;
                } else {
                    OweCopy(d, m_targetTexture, m_stageTextures[0]);
                }
                return true;
            }
            Forget(d);
        }
        if (m_onBackBuffer && m_trailing) {
            m_trail = {from, s.width, s.height, false};
            return true;
        }
        BlitOver(from, s.width, s.height, m_onBackBuffer);
        return true;
    }

    // Copies the texture over the bound target from its top left, turned over onto the back
    // buffer (whose rows run bottom-up).
    void BlitOver(GLuint from, int width, int height, bool backBuffer)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
        glDisable(GL_SCISSOR_TEST);
        if (backBuffer)
            glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        else
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glEnable(GL_SCISSOR_TEST);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, m_boundFbo);
    }

    struct AttribKey
    {
        GpuHandle layout = 0, buffer = 0;
        size_t offset = 0;
        bool operator==(const AttribKey& o) const
        {
            return layout == o.layout && buffer == o.buffer && offset == o.offset;
        }
    };

    // The element buffer (held by the one vertex array) lists, for each quad of four corners,
    // 0 1 2 2 3 0 from its first; it grows to the largest draw.
    void BindQuadIndices(int vertexCount)
    {
        if (!m_quadIndices) glGenBuffers(1, &m_quadIndices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIndices);
        if (vertexCount <= m_quadIndexCount) return;
        std::vector<GLuint> indices(static_cast<size_t>(vertexCount));
        static const GLuint kCorners[6] = {0, 1, 2, 2, 3, 0};
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = GLuint(i / 6 * 4) + kCorners[i % 6];
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
        m_quadIndexCount = vertexCount;
    }

    GpuHandle Add(GlGpuTexture&& t)
    {
        const GpuHandle h = m_next++;
        m_textures[h] = std::move(t);
        return h;
    }

    void RestoreStageBinding()
    {
        auto it = m_textures.find(m_stageTextures[0]);
        glBindTexture(GL_TEXTURE_2D, it == m_textures.end() ? 0 : it->second.name);
    }

    void BindBackBuffer()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        m_boundFbo = 0;
        for (GpuHandle& h : m_boundColour) h = 0;
        m_boundDepth = 0;
        m_onBackBuffer = true;
        if (m_depthStandIn) {
            m_depthStandIn = false;
            ApplyDepthTests();
        }
        m_targetTexture = 0;
        m_colourTargets = 1;
        m_targetHeight = m_backHeight;
        if (m_clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        ApplyViewport();
    }

    void ApplyViewport()
    {
        int y = m_viewport[1];
        if (m_onBackBuffer) y = m_targetHeight - m_viewport[1] - m_viewport[3];
        glViewport(m_viewport[0], y, m_viewport[2], m_viewport[3]);
        glScissor(m_viewport[0], y, m_viewport[2], m_viewport[3]);
    }

    // Links the two stages and binds the program's blocks and samplers to their slots and stages.
    GLuint Link(const char* vertexSource, const char* pixelSource, const GlGpuProgram& prog, std::string& why)
    {
        GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, why);
        if (!vs) return 0;
        GLuint fs = Compile(GL_FRAGMENT_SHADER, pixelSource, why);
        if (!fs) {
            glDeleteShader(vs);
            return 0;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {0};
            glGetProgramInfoLog(p, sizeof log, nullptr, log);
            why = std::string("gl: link failed: ") + log;
            glDeleteProgram(p);
            return 0;
        }
        for (const auto& [block, slot] : prog.blocks) {
            GLuint idx = glGetUniformBlockIndex(p, block.c_str());
            if (idx != GL_INVALID_INDEX) glUniformBlockBinding(p, idx, GLuint(slot));
        }
        glUseProgram(p);
        for (size_t i = 0; i < prog.samplerNames.size(); ++i) {
            GLint loc = glGetUniformLocation(p, prog.samplerNames[i].c_str());
            if (loc >= 0) glUniform1i(loc, prog.samplerStages[i]);
        }
        return p;
    }

    // The int, unsigned and bool members, one value each, of the blocks bound to slots that the
    // linked program reads (at most four, so the variants stay few).
    void FindFolded(GlGpuProgram& prog)
    {
        GLint count = 0;
        glGetProgramiv(prog.name, GL_ACTIVE_UNIFORMS, &count);
        for (GLuint i = 0; i < GLuint(count); ++i) {
            GLint type = 0, size = 0, block = -1, offset = -1;
            glGetActiveUniformsiv(prog.name, 1, &i, GL_UNIFORM_TYPE, &type);
            glGetActiveUniformsiv(prog.name, 1, &i, GL_UNIFORM_SIZE, &size);
            glGetActiveUniformsiv(prog.name, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
            glGetActiveUniformsiv(prog.name, 1, &i, GL_UNIFORM_OFFSET, &offset);
            if ((type != GL_INT && type != GL_UNSIGNED_INT && type != GL_BOOL) || size != 1 || block < 0 ||
                offset < 0)
                continue;
            char name[256] = {0}, blockName[256] = {0};
            glGetActiveUniformName(prog.name, i, sizeof name, nullptr, name);
            glGetActiveUniformBlockName(prog.name, GLuint(block), sizeof blockName, nullptr, blockName);
            // A member of a block with an instance name is read through that name: left alone.
            if (std::strchr(name, '.') || std::strchr(name, '[')) continue;
            for (const auto& [b, slot] : prog.blocks)
                if (b == blockName) {
                    prog.folded.push_back({name, blockName, slot, offset, GLenum(type)});
                    break;
                }
        }
        if (prog.folded.size() > kGlGpuMaxFolded) prog.folded.clear();
    }

    // The program linked with the folded members' values as the bound blocks hold them; the
    // program itself once eight variants exist or when a variant does not link.
    GLuint Variant(GlGpuProgram& prog)
    {
        GlGpuFoldedValues values{};
        for (size_t i = 0; i < prog.folded.size(); ++i) {
            const std::vector<uint8_t>& bytes = m_blockBytes[prog.folded[i].slot];
            const size_t at = size_t(prog.folded[i].offset);
            if (at + 4 <= bytes.size()) std::memcpy(&values[i], bytes.data() + at, 4);
            if (prog.folded[i].type == GL_BOOL) values[i] = values[i] != 0;
        }
        for (const auto& [held, name] : prog.variants)
            if (held == values) return name ? name : prog.name;
        if (prog.variants.size() >= kGlGpuMaxVariants) return prog.name;
        const std::string vs = GlGpu_FoldSource(prog.vertexSource, prog.folded, values);
        const std::string fs = GlGpu_FoldSource(prog.pixelSource, prog.folded, values);
        std::string why;
        const GLuint name = Link(vs.c_str(), fs.c_str(), prog, why);
        prog.variants.emplace_back(values, name);
        return name ? name : prog.name;
    }

    GLuint Compile(GLenum kind, const char* source, std::string& why)
    {
        if (!source) {
            why = "gl: no shader source";
            return 0;
        }
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {0};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            why = std::string(kind == GL_VERTEX_SHADER ? "gl: vertex shader: " : "gl: pixel shader: ") + log;
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    void Close()
    {
        if (!m_context) return;
        m_trail = {};  // a frame still trailing is not shown as the device goes
        SDL_GL_MakeCurrent(m_window, m_context);
        while (!m_textures.empty()) ReleaseTexture(m_textures.begin()->first);
        while (!m_programs.empty()) ReleaseObject(m_programs.begin()->first);
        while (!m_buffers.empty()) ReleaseObject(m_buffers.begin()->first);
        glDeleteSamplers(8, m_samplers);
        glDeleteSamplers(8, m_flatSamplers);
        glDeleteBuffers(8, m_ubos);
        for (std::vector<uint8_t>& held : m_blockBytes) held.clear();
        glDeleteFramebuffers(1, &m_readFbo);
        if (m_settleFbo) glDeleteFramebuffers(1, &m_settleFbo);
        m_settleFbo = 0;
        if (m_standInDepth) glDeleteRenderbuffers(1, &m_standInDepth);
        m_standInDepth = 0;
        m_standInWidth = m_standInHeight = 0;
        m_depthStandIn = false;
        if (m_quadIndices) glDeleteBuffers(1, &m_quadIndices);
        m_quadIndices = 0;
        m_quadIndexCount = 0;
        glDeleteVertexArrays(1, &m_vao);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    std::string m_renderer;
    bool m_clipControl = false;
    bool m_anisotropy = false;
    GLint m_maxTexture = 2048;
    uint32_t m_msaaMask = 0;
    GLuint m_vao = 0, m_readFbo = 0;
    GLuint m_quadIndices = 0;
    int m_quadIndexCount = 0;
    GLuint m_samplers[8] = {};
    GLuint m_flatSamplers[8] = {};
    GLuint m_ubos[8] = {};
    std::vector<uint8_t> m_blockBytes[8];  // what each uniform slot's buffer holds
    GpuHandle m_next = 1;
    std::unordered_map<GpuHandle, GlGpuTexture> m_textures;
    std::unordered_map<GpuHandle, GlGpuProgram> m_programs;
    std::unordered_map<GpuHandle, GlGpuLayout> m_layouts;
    std::unordered_map<GpuHandle, GlGpuBuffer> m_buffers;
    std::map<std::pair<std::array<GpuHandle, 4>, GpuHandle>, GlGpuFbo> m_fbos;
    GLuint m_standInDepth = 0;
    int m_standInWidth = 0, m_standInHeight = 0;
    bool m_depthStandIn = false;  // the bound framebuffer's depth is the stand-in
    GpuHandle m_stageTextures[8] = {};
    bool m_stageBound[8] = {};  // the stage's texture and sampler were bound by BindTexture
    std::optional<TGpuSamplerState> m_samplerStates[8];  // as last set
    GLuint m_boundFbo = 0;
    GpuHandle m_boundColour[4] = {};  // the colour targets of the bound framebuffer object
    int m_owed = 0;                   // textures owing colour contents
    std::vector<std::pair<GlGpuTexture*, GpuHandle>> m_copyOwers;  // those owing a copy
    GLuint m_settleFbo = 0;
    GpuHandle m_boundDepth = 0;  // the texture whose depth-stencil buffer the bound target has
    GLuint m_program = 0;
    GpuHandle m_boundBuffer = 0;
    AttribKey m_attribKey;
    bool m_onBackBuffer = true;
    int m_backWidth = 0, m_backHeight = 0, m_targetHeight = 0;
    int m_viewport[4] = {0, 0, 0, 0};
    int m_interval = 0;
    bool m_trailing = false;
    TrailingPresent m_trail;
    TGpuBlendState m_blend;
    TGpuDepthStencilState m_depth;
    TGpuRasterState m_raster;
    PendingClear m_pendingClear;
    GpuHandle m_targetTexture = 0;  // colour target 0 of the bound framebuffer object
    int m_colourTargets = 1;
};

}  // namespace

std::unique_ptr<IGpu> GlGpu_Create()
{
    return std::make_unique<GlGpu>();
}
