#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Vertex layouts that scripts describe with the vertex_format_* built-ins. Their ids have bit
// 24 set, so that they never collide with the batcher's built-in formats 16, 24 and 36.
constexpr int32_t kVertexFormatIdBit = 0x1000000;

enum : int {
    kVFTypeFloat1 = 1,
    kVFTypeFloat2,
    kVFTypeFloat3,
    kVFTypeFloat4,
    kVFTypeColour,
    kVFTypeUByte4,
};
enum : int { kVFUsagePosition = 1, kVFUsageColour, kVFUsageNormal, kVFUsageTexcoord };

// Device formats of an element, as the input layouts name them.
enum class EVertexElementFormat : uint8_t {
    R32,
    R32G32,
    R32G32B32,
    R32G32B32A32,
    R8G8B8A8Unorm,
    R8G8B8A8Uint
};

struct TVertexElement
{
    int offset = 0;
    int type = 0;
    int usage = 0;
    uint32_t bit = 0;
};

struct TVertexInputElement
{
    int usage = 0;
    int semanticIndex = 0;
    EVertexElementFormat format = EVertexElementFormat::R32G32B32A32;
    int slot = 0;
    int offset = 0;
};

class VertexFormat
{
public:
    int32_t m_id = -1;
    std::vector<TVertexElement> m_elements;
    std::vector<TVertexInputElement> m_inputElements;  // built by BuildInputElements
    uint32_t m_elementBits = 0;
    int m_size = 0;
    uint32_t m_usageMask = 0;

    void AddElement(int type, int usage, uint32_t bit);
    void BuildInputElements();
    // Reverses the bytes of every 4-byte component of count vertices from offset on. Without
    // wrap the count is cut to what fits below bufferSize; with wrap positions are taken
    // modulo bufferSize (a ring). Nothing for null data or a negative size in wrap mode.
    void SwapElementBytes(uint8_t* data, int count, int offset, int bufferSize, bool wrap) const;
};

// Size in bytes and component count of an element type; 0 outside 1..6.
int VertexFormat_TypeSize(int type);
int VertexFormat_TypeComponents(int type);

// The format with that id, or null; remembers the last one found.
VertexFormat* VertexFormat_Find(int32_t id);
// Counts the formats deleted so far: while it stands still, every format found before is
// still there (a format never changes once made), so its record may be kept.
extern uint32_t g_vertexFormatGeneration;

// The builder behind the built-ins. Each returns false, with the text to report, when it
// refuses; a refusal changes nothing.
bool VertexFormat_Begin(const char*& why);
// name is the built-in's name, used in the refusal texts.
bool VertexFormat_AddFixed(const char* name, int type, int usage, const char*& why);
bool VertexFormat_AddCustom(int type, int usage, const char*& why);
// The new id in id.
bool VertexFormat_End(int32_t& id, const char*& why);
bool VertexFormat_Building();
// Unknown ids are ignored.
void VertexFormat_Delete(int32_t id);
// Runner shutdown: every format goes, the builder is cleared; ids keep counting on.
void VertexFormat_FreeAll();
