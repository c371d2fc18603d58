/*
 * Records GPU calls in memory and renders nothing: resource calls fill maps keyed by handle, state
 * calls overwrite the current state, and Draw stores a snapshot of part of that state with the
 * vertex bytes. Textures, programs, layouts and buffers take their handles from one counter, so a
 * number never stands for two objects, and 0 means failure or nothing bound. Clear and Draw leave
 * texture pixels alone, so ReadPixels gives back what UploadTexture wrote, or zeros.
 */
#include "os/null/NullGpu.h"

#include <algorithm>
#include <cstring>

bool NullGpu::Open(IWindow*, std::string&)
{
    return true;
}

GpuHandle NullGpu::CreateTexture(const TGpuTextureDesc& desc, std::string& why)
{
    if (desc.width <= 0 || desc.height <= 0 || desc.width > MaxTextureSize() ||
        desc.height > MaxTextureSize()) {
        why = "null: texture size out of range";
        return 0;
    }
    TNullGpuTexture t;
    t.desc = desc;
    // Other formats get a handle and a description but no pixels. The empty vector is what later
    // makes UploadTexture ignore them and ReadPixels return false.
    if (desc.format == EGpuTextureFormat::RGBA8) t.pixels.assign(size_t(desc.width) * size_t(desc.height), 0);
    const GpuHandle h = m_next++;
    m_textures[h] = std::move(t);
    return h;
}

void NullGpu::UploadTexture(GpuHandle texture, int level, int x, int y, int w, int h, const void* pixels)
{
    auto it = m_textures.find(texture);
    if (it == m_textures.end() || level != 0 || it->second.pixels.empty() || !pixels) return;
    const TGpuTextureDesc& d = it->second.desc;
    // A rectangle that sticks out is dropped whole, not clipped: at x 2 with w 3 in a texture 4
    // wide, 5 > 4 and nothing is copied.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > d.width || y + h > d.height) return;
    const auto* src = static_cast<const uint32_t*>(pixels);
    // Source rows are packed w pixels apart, destination rows d.width apart. In a texture 8 wide,
    // an upload at x 2, y 1 starts at index 1 * 8 + 2 = 10.
    for (int row = 0; row < h; ++row)
        std::memcpy(&it->second.pixels[size_t(y + row) * size_t(d.width) + size_t(x)],
                    src + size_t(row) * size_t(w), size_t(w) * 4);
}

void NullGpu::ReleaseTexture(GpuHandle texture)
{
    m_textures.erase(texture);
    // Stages that still hold the handle go back to 0, so later draws do not record a texture that
    // is gone.
    for (GpuHandle& s : m_stageTextures)
        if (s == texture) s = 0;
}

bool NullGpu::ReadPixels(GpuHandle texture, int x, int y, int w, int h, void* out)
{
    auto it = m_textures.find(texture);
    if (it == m_textures.end() || it->second.pixels.empty()) return false;
    const TGpuTextureDesc& d = it->second.desc;
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > d.width || y + h > d.height) return false;
    auto* dst = static_cast<uint32_t*>(out);
    for (int row = 0; row < h; ++row)
        std::memcpy(dst + size_t(row) * size_t(w),
                    &it->second.pixels[size_t(y + row) * size_t(d.width) + size_t(x)], size_t(w) * 4);
    return true;
}

void NullGpu::SetRenderTargets(const GpuHandle colour[4], GpuHandle)
{
    // Reads four handles whatever the number in use, so the caller must pass a full array. The
    // depth target is not kept.
    std::copy(colour, colour + 4, m_targets);
}

void NullGpu::SetViewport(int x, int y, int w, int h)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = w;
    m_viewport[3] = h;
}

void NullGpu::Clear(uint32_t flags, const float[4], float, uint8_t)
{
    m_clears.push_back(flags);
}

void NullGpu::SetSamplerState(int stage, const TGpuSamplerState& state)
{
    if (stage >= 0 && stage < 8) m_samplers[stage] = state;
}

void NullGpu::BindTexture(int stage, GpuHandle texture)
{
    if (stage >= 0 && stage < 8) m_stageTextures[stage] = texture;
}

void NullGpu::SetUniformBlock(int slot, const void* data, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // Copies the bytes, so the caller may reuse its memory at once. The block takes the size of
    // the latest call, and nothing of a longer earlier one remains.
    m_uniformBlocks[slot].assign(p, p + bytes);
}

GpuHandle NullGpu::CreateProgram(const TGpuProgramDesc& desc, std::string& why)
{
    // Sources are only checked for being there, never compiled, so shader errors do not show up
    // here.
    if (!desc.vertexSource || !desc.pixelSource) {
        why = "null: no shader source";
        return 0;
    }
    ++m_programs;
    return m_next++;
}

GpuHandle NullGpu::CreateVertexLayout(const TGpuVertexElement*, int, int stride)
{
    const GpuHandle h = m_next++;
    // Draw needs the stride to turn vertex counts into bytes; the elements themselves are not
    // kept.
    m_layoutStrides[h] = stride;
    return h;
}

GpuHandle NullGpu::CreateVertexBuffer(size_t bytes)
{
    const GpuHandle h = m_next++;
    m_buffers[h].assign(bytes, 0);
    return h;
}

void NullGpu::WriteVertexBuffer(GpuHandle buffer, size_t offset, const void* data, size_t bytes, bool)
{
    auto it = m_buffers.find(buffer);
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes held and
    // offset 90, a write of 20 exceeds the 10 left and is ignored.
    if (it == m_buffers.end() || offset > it->second.size() || bytes > it->second.size() - offset) return;
    std::memcpy(it->second.data() + offset, data, bytes);
}

void NullGpu::ReleaseObject(GpuHandle object)
{
    // Handles are unique across kinds, so at most one of the two erases finds anything. A program
    // is in neither map.
    m_buffers.erase(object);
    m_layoutStrides.erase(object);
}

void NullGpu::Draw(const TGpuDraw& draw)
{
    TNullGpuDraw d;
    // State is copied by value, so later state calls do not alter draws already recorded.
    d.draw = draw;
    d.blend = m_blend;
    d.depth = m_depth;
    d.raster = m_raster;
    d.sampler0 = m_samplers[0];
    d.texture0 = m_stageTextures[0];
    d.target0 = m_targets[0];
    auto b = m_buffers.find(draw.buffer);
    auto l = m_layoutStrides.find(draw.layout);
    if (b != m_buffers.end() && l != m_layoutStrides.end()) {
        const size_t stride = size_t(l->second);
        const bool quads = draw.quads && draw.topology == EGpuTopology::Triangles;
        // Quads are kept as four corners and recorded as the six vertices drawn.
        const size_t held = quads ? (size_t(draw.vertexCount) + 5) / 6 * 4 : size_t(draw.vertexCount);
        // For 12 quad vertices, (12 + 5) / 6 * 4 gives 8 corners; at a stride of 20 the buffer
        // must hold 160 bytes from the offset on.
        const size_t bytes = held * stride;
        if (draw.byteOffset <= b->second.size() && bytes <= b->second.size() - draw.byteOffset) {
            const uint8_t* from = b->second.data() + draw.byteOffset;
            if (quads) {
                // Two triangles share corners 0 and 2 of each quad. Vertex 10 lies in the second
                // quad: 10 / 6 * 4 = 4, plus entry 4, which is 3, reads corner 7.
                static const size_t kFromCorners[6] = {0, 1, 2, 2, 3, 0};
                d.vertices.resize(size_t(draw.vertexCount) * stride);
                for (size_t i = 0; i < size_t(draw.vertexCount); ++i)
                    std::memcpy(d.vertices.data() + i * stride,
                                from + (i / 6 * 4 + kFromCorners[i % 6]) * stride, stride);
            } else {
                d.vertices.assign(from, from + bytes);
            }
        }
    }
    // The draw is recorded even if its buffer or layout is unknown or its range does not fit;
    // vertices is then empty.
    m_draws.push_back(std::move(d));
}

std::unique_ptr<IGpu> NullGpu_Create()
{
    return std::make_unique<NullGpu>();
}
