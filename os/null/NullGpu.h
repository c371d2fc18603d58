/*
 * Declares an IGpu that needs neither a window nor a graphics driver and leaves its records in
 * public members. Draws, clears and presents go to three separate lists, each in call order, so
 * the order between a clear and a draw is not kept. The lists only grow; whoever reads them
 * empties them between runs if needed.
 */
#pragma once

#include "os/Gpu.h"

#include <map>
#include <vector>

// The null GPU accepts every call and keeps what it was given, so tests can look at the
// draws the engine made: their state, their texture and their vertices.
struct TNullGpuDraw
{
    TGpuDraw draw;
    TGpuBlendState blend;
    TGpuDepthStencilState depth;
    TGpuRasterState raster;
    TGpuSamplerState sampler0;
    // Stage 0 only; textures on the other stages are not part of the record. 0 means none was
    // bound.
    GpuHandle texture0 = 0;
    GpuHandle target0 = 0;
    std::vector<uint8_t> vertices;  // the bytes drawn, vertexCount x stride
};

struct TNullGpuTexture
{
    TGpuTextureDesc desc;
    // Row by row from index 0, width x height entries of four bytes each; empty for other formats.
    std::vector<uint32_t> pixels;  // level 0 only, for RGBA8 textures
};

class NullGpu : public IGpu
{
public:
    bool Open(IWindow* window, std::string& why) override;
    std::string RendererName() const override { return m_renderer; }
    // CreateTexture holds both sides to this limit: 16384 is accepted, 16385 refused.
    int MaxTextureSize() const override { return 16384; }
    uint32_t MultisampleMask() const override { return 0; }

    GpuHandle CreateTexture(const TGpuTextureDesc& desc, std::string& why) override;
    void UploadTexture(GpuHandle texture, int level, int x, int y, int w, int h, const void* pixels) override;
    void ReleaseTexture(GpuHandle texture) override;
    void ResolveTexture(GpuHandle) override {}
    bool ReadPixels(GpuHandle texture, int x, int y, int w, int h, void* out) override;

    void SetRenderTargets(const GpuHandle colour[4], GpuHandle depth) override;
    void SetViewport(int x, int y, int w, int h) override;
    void Clear(uint32_t flags, const float rgba[4], float depth, uint8_t stencil) override;

    void SetBlendState(const TGpuBlendState& state) override { m_blend = state; }
    void SetDepthStencilState(const TGpuDepthStencilState& state) override { m_depth = state; }
    void SetRasterState(const TGpuRasterState& state) override { m_raster = state; }
    void SetSamplerState(int stage, const TGpuSamplerState& state) override;
    void BindTexture(int stage, GpuHandle texture) override;
    void SetUniformBlock(int slot, const void* data, size_t bytes) override;

    GpuHandle CreateProgram(const TGpuProgramDesc& desc, std::string& why) override;
    GpuHandle CreateVertexLayout(const TGpuVertexElement* elements, int count, int stride) override;
    GpuHandle CreateVertexBuffer(size_t bytes) override;
    void WriteVertexBuffer(GpuHandle buffer, size_t offset, const void* data, size_t bytes,
                           bool discard) override;
    void ReleaseObject(GpuHandle object) override;
    void Draw(const TGpuDraw& draw) override;

    // Returns at once whatever the interval, so frames are not paced here.
    void Present(int interval) override { m_presents.push_back(interval); }
    float DisplayRefreshRate(int& displayIndex) const override
    {
        displayIndex = 0;
        return m_refreshRate;
    }
    bool WaitForVerticalBlank() override { return m_vblank; }

    // What the engine handed over.
    std::string m_renderer = "null";
    // What DisplayRefreshRate reports; it can be set to try other rates.
    float m_refreshRate = 60.0f;
    // The result of WaitForVerticalBlank, which does not actually wait.
    bool m_vblank = false;
    std::vector<TNullGpuDraw> m_draws;
    std::vector<int> m_presents;
    std::vector<uint32_t> m_clears;  // flags of each clear
    std::map<GpuHandle, TNullGpuTexture> m_textures;
    std::map<GpuHandle, std::vector<uint8_t>> m_buffers;
    // The stride in bytes for each vertex layout, looked up by Draw.
    std::map<GpuHandle, int> m_layoutStrides;
    std::map<int, std::vector<uint8_t>> m_uniformBlocks;
    // The eight entries here and in m_samplers match the stage check in BindTexture and
    // SetSamplerState; change them together.
    GpuHandle m_stageTextures[8] = {};
    TGpuSamplerState m_samplers[8];
    TGpuBlendState m_blend;
    TGpuDepthStencilState m_depth;
    TGpuRasterState m_raster;
    // The colour targets of the last SetRenderTargets call; a recorded draw keeps only the first.
    GpuHandle m_targets[4] = {};
    int m_viewport[4] = {};
    // Counts programs created with success; releasing one does not lower it.
    int m_programs = 0;

private:
    // Starts at 1 so that 0 stays free for failure and for nothing bound.
    GpuHandle m_next = 1;
};
