/*
 * Builds vertex layouts one element at a time and keeps the finished ones in a registry under
 * their ids. A single builder is open at a time: begin creates it, the add calls append elements
 * at growing offsets, and end derives the input elements, gives the layout its id and moves it
 * into the registry. Lookups go through a one-entry cache that deletion has to clear. Deleting
 * flushes the pending batch first, then raises the generation counter and tells the vertex
 * buffers, so that records kept elsewhere can be renewed.
 */
#include "Files/Graphics_API/VertexFormatM.h"

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>

namespace {
// Owns the formats; pointers handed out by VertexFormat_Find last until the entry is erased.
std::map<int32_t, std::unique_ptr<VertexFormat>> VertexFormat_registry;
VertexFormat* VertexFormat_lastFound = nullptr;
std::unique_ptr<VertexFormat> VertexFormat_building;
// The single-bit mask the next element gets: 1 after begin, shifted left by each add, and 0 once
// 32 elements have used up the bits.
uint32_t VertexFormat_nextBit = 0;
// Not reset on shutdown, so that an old id does not come to name a newer format.
int32_t VertexFormat_nextNumber = 0;

// kVFTypeFloat4 has no case of its own and takes the default. Colours are read as normalised
// values, UByte4 as plain integers.
EVertexElementFormat VertexFormat_DeviceFormat(int type)
{
    switch (type) {
        case kVFTypeFloat1:
            return EVertexElementFormat::R32;
        case kVFTypeFloat2:
            return EVertexElementFormat::R32G32;
        case kVFTypeFloat3:
            return EVertexElementFormat::R32G32B32;
        case kVFTypeColour:
            return EVertexElementFormat::R8G8B8A8Unorm;
        case kVFTypeUByte4:
            return EVertexElementFormat::R8G8B8A8Uint;
        default:
            return EVertexElementFormat::R32G32B32A32;
    }
}

void VertexFormat_Swap4(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
}  // namespace

uint32_t g_vertexFormatGeneration = 0;

int VertexFormat_TypeSize(int type)
{
    static const int kSizes[] = {0, 4, 8, 12, 16, 4, 4};
    return type >= 1 && type <= 6 ? kSizes[type] : 0;
}

// Colour and UByte4 count as one component because their four bytes are swapped together as one
// 32-bit word.
int VertexFormat_TypeComponents(int type)
{
    static const int kCounts[] = {0, 1, 2, 3, 4, 1, 1};
    return type >= 1 && type <= 6 ? kCounts[type] : 0;
}

// Elements are packed without padding: a Float3, a colour and a Float2 land at offsets 0, 12 and
// 16 and make a size of 24.
void VertexFormat::AddElement(int type, int usage, uint32_t bit)
{
    TVertexElement e;
    e.offset = m_size;
    e.type = type;
    e.usage = usage;
    e.bit = bit;
    m_elements.push_back(e);
    m_size += VertexFormat_TypeSize(type);
    m_elementBits |= bit;
    // The range test keeps the shift defined for a 32-bit value. Position and colour set bits 1
    // and 2, the mask 6 that GR_D3D_FormatHasPositionColour looks for.
    if (usage >= 0 && usage < 32) m_usageMask |= 1u << usage;
}

void VertexFormat::BuildInputElements()
{
    m_inputElements.clear();
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const TVertexElement& e = m_elements[i];
        TVertexInputElement in;
        in.usage = e.usage;
        // The index counts earlier elements of the same usage, so two texcoords get 0 and 1.
        for (size_t j = 0; j < i; ++j)
            if (m_elements[j].usage == e.usage) ++in.semanticIndex;
        in.format = VertexFormat_DeviceFormat(e.type);
        in.offset = e.offset;
        m_inputElements.push_back(in);
    }
}

void VertexFormat::SwapElementBytes(uint8_t* data, int count, int offset, int bufferSize, bool wrap) const
{
    // An empty format must stop here, since m_size divides further down.
    if (!data || m_size <= 0 || count <= 0) return;
    if (wrap) {
        if (bufferSize <= 0) return;
        for (int v = 0; v < count; ++v)
            for (const TVertexElement& e : m_elements)
                for (int c = 0; c < VertexFormat_TypeComponents(e.type); ++c) {
                    uint8_t b[4];
                    const int64_t at = int64_t(offset) + int64_t(v) * m_size + e.offset + 4 * c;
                    // Bytes are fetched singly because a component may straddle the end of the
                    // ring: at position 8 of 10 it covers 8, 9, 0 and 1.
                    for (int k = 0; k < 4; ++k) b[k] = data[(at + k) % bufferSize];
                    VertexFormat_Swap4(b);
                    for (int k = 0; k < 4; ++k) data[(at + k) % bufferSize] = b[k];
                }
        return;
    }
    if (offset < 0 || offset >= bufferSize) return;
    // Only whole vertices count: 100 bytes from offset 10 on with a size of 24 hold 3.
    const int fit = (bufferSize - offset) / m_size;
    if (count > fit) count = fit;
    for (int v = 0; v < count; ++v)
        for (const TVertexElement& e : m_elements)
            for (int c = 0; c < VertexFormat_TypeComponents(e.type); ++c)
                VertexFormat_Swap4(data + offset + v * m_size + e.offset + 4 * c);
}

VertexFormat* VertexFormat_Find(int32_t id)
{
    if (VertexFormat_lastFound && VertexFormat_lastFound->m_id == id) return VertexFormat_lastFound;
    const auto it = VertexFormat_registry.find(id);
    // A miss stores null, so the next call searches the map again.
    VertexFormat_lastFound = it == VertexFormat_registry.end() ? nullptr : it->second.get();
    return VertexFormat_lastFound;
}

bool VertexFormat_Building()
{
    return VertexFormat_building != nullptr;
}

bool VertexFormat_Begin(const char*& why)
{
    if (VertexFormat_building) {
        why = "vertex_format_begin(): Can't start a new format, still creating another one.";
        return false;
    }
    VertexFormat_building = std::make_unique<VertexFormat>();
    VertexFormat_nextBit = 1;
    return true;
}

bool VertexFormat_AddFixed(const char* name, int type, int usage, const char*& why)
{
    // The text outlives the call because it is static, but the next refusal on the same thread
    // overwrites it.
    static thread_local char text[128];
    if (!VertexFormat_building) {
        std::snprintf(text, sizeof text, "%s(): haven't started a new format.", name);
        why = text;
        return false;
    }
    if (VertexFormat_nextBit == 0) {
        std::snprintf(text, sizeof text, "%s(): Too many elements", name);
        why = text;
        return false;
    }
    VertexFormat_building->AddElement(type, usage, VertexFormat_nextBit);
    VertexFormat_nextBit <<= 1;
    return true;
}

bool VertexFormat_AddCustom(int type, int usage, const char*& why)
{
    if (type < 1 || type > 6) {
        why = "vertex_format_add_custom(): illegal types";
        return false;
    }
    if (usage < 1 || usage > 14) {
        why = "vertex_format_add_custom(): illegal usage";
        return false;
    }
    // Refused like the other adds: there is no format to add to.
    if (!VertexFormat_building) {
        why = "vertex_format_add_custom(): haven't started a new format.";
        return false;
    }
    // Usages 5 and 6 become texcoords and share their numbering: usage 4 followed by 5 gives
    // semantic indices 0 and 1.
    if (usage == 5 || usage == 6) usage = kVFUsageTexcoord;
    // No element-count check on purpose: after 32 elements the bit is 0.
    VertexFormat_building->AddElement(type, usage, VertexFormat_nextBit);
    VertexFormat_nextBit <<= 1;
    return true;
}

bool VertexFormat_End(int32_t& id, const char*& why)
{
    if (!VertexFormat_building) {
        why = "vertex_format_end(): Can't end format, you haven't started one yet.";
        return false;
    }
    // Moving the format out empties the builder, which lets the next begin succeed. A format
    // without elements is accepted, with size 0.
    std::unique_ptr<VertexFormat> f = std::move(VertexFormat_building);
    // The third format made gets 2 | 0x1000000 = 0x1000002.
    f->m_id = VertexFormat_nextNumber++ | kVertexFormatIdBit;
    f->BuildInputElements();
    id = f->m_id;
    VertexFormat_registry[id] = std::move(f);
    return true;
}

void VertexFormat_Delete(int32_t id)
{
    // Pending vertices may still use the format, so they are drawn before it goes. This happens
    // for unknown ids too.
    GR_D3D_FlushBatch();
    const auto it = VertexFormat_registry.find(id);
    if (it == VertexFormat_registry.end()) return;
    // The cache does not own its format and would dangle after the erase.
    if (VertexFormat_lastFound == it->second.get()) VertexFormat_lastFound = nullptr;
    VertexFormat_registry.erase(it);
    ++g_vertexFormatGeneration;
    VertexBuffer_FormatsChanged();
    GR_D3D_ForgetFormatLayout(id);
}

void VertexFormat_FreeAll()
{
    GR_D3D_FlushBatch();
    VertexFormat_registry.clear();
    // One step covers all the formats; holders need only see that the value differs.
    ++g_vertexFormatGeneration;
    VertexBuffer_FormatsChanged();
    VertexFormat_lastFound = nullptr;
    VertexFormat_building.reset();
    VertexFormat_nextBit = 0;
}
