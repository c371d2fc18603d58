#pragma once

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/VertexFormatM.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

struct GPUVertexBuffer;

// A vertex buffer that scripts fill element by element in one of their vertex formats.
class VertexBuffer
{
public:
    // The common case's cursor points into the buffer itself: never copied.
    VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    uint8_t* m_data = nullptr;  // engine block of m_capacity bytes; null once frozen
    uint32_t m_capacity = 0;
    // Checked writing: the start of the vertex being written. Unchecked writing: the next byte.
    uint32_t m_length = 0;
    int32_t m_elementCount = 0;       // elements of the current vertex (unchecked writing)
    int32_t m_elementsPerVertex = 0;  // of the format given to vertex_begin
    // Checked writing: the element bits of the current vertex once it has been written out
    // of its format's order (WrittenMask gives them in either case).
    uint32_t m_writtenMask = 0;
    // Checked writing, while the writers' common case is not taking the vertex (m_cursor
    // below): the format element expected next while the current vertex has been written in
    // the format's order (its elements before this one exactly, which are then the written
    // ones); past the last element once it has not. NextElement gives it in either case.
    uint32_t m_nextElement = 0;
    int32_t m_vertexCount = 0;
    bool m_frozen = false;
    int32_t m_buildingFormat = -1;  // between vertex_begin and vertex_end
    int32_t m_contentFormat = -1;   // of the finished contents
    // The building format's vertex size, kept at vertex_begin.
    int32_t m_buildingSize = 0;
    // One element of the building format as the writers' common case reads it.
    struct TKey
    {
        uint16_t match = 0;  // type | usage << 8; 0 (no element) matches no writer
        uint8_t last = 0;    // the format's last element: its write completes the vertex
        uint8_t unused = 0;
        uint32_t offset = 0;  // in the vertex
    };
    // The building format's elements (when there are at most kKeptElements), taken while the
    // formats have not changed since (the script may delete the format while the buffer is
    // being filled); the one past them is always empty.
    static constexpr int kKeptElements = 32;
    TKey m_buildingKeys[kKeptElements + 1] = {};
    uint32_t m_buildingGeneration = 0;
    // The checked writers' common case (VertexBuffer_WriteInOrder): the key of the element the
    // current vertex takes next, while its elements are in m_buildingKeys, no format has been
    // deleted since they were taken, the vertex has been written in order and fits in the
    // capacity; else the empty key past them (Taking says which). Everything else goes
    // through VertexBuffer_WriteChecked, which settles it again.
    const TKey* m_cursor = m_buildingKeys + kKeptElements;
    // While the common case takes the vertex: m_data + m_length, where the vertex starts.
    uint8_t* m_vertexAt = nullptr;
    GPUVertexBuffer* m_gpu = nullptr;  // owned; made by freezing

    // The complete vertices of that size that lie inside the data: never more than the vertex
    // count, and never more than the bytes held (the unchecked writers may count vertices
    // of another size than the content format's).
    int32_t StoredVertices(int vertexSize) const;
    bool Taking() const { return m_cursor != m_buildingKeys + kKeptElements; }
    uint32_t NextElement() const { return Taking() ? uint32_t(m_cursor - m_buildingKeys) : m_nextElement; }
    // The common case stops taking the vertex (its place kept in m_nextElement).
    void StopTaking()
    {
        m_nextElement = NextElement();
        m_cursor = m_buildingKeys + kKeptElements;
    }
    // The element bits of the current vertex already written; 0 between vertices. In order,
    // the elements before the next one, whose bits are the low ones (a format's element i has
    // the bit 1 << i, none from the 33rd on).
    uint32_t WrittenMask() const
    {
        const uint32_t next = NextElement();
        if (next >= uint32_t(m_elementsPerVertex)) return m_writtenMask;
        return next >= 32 ? ~0u : (1u << next) - 1;
    }
};

// The buffers by id: slots is an engine block of count pointers, null for an empty slot.
struct TVertexBufferTable
{
    VertexBuffer** slots = nullptr;
    int count = 0;
};
extern TVertexBufferTable g_vertexBuffers;

// The buffer of an id, or null for an id outside the table or an empty slot.
inline VertexBuffer* Vertex_GetBuffer(int id)
{
    return id >= 0 && id < g_vertexBuffers.count ? g_vertexBuffers.slots[id] : nullptr;
}
// A new buffer with that many bytes of capacity, in the lowest empty slot (the table doubles
// from 32 slots when full); -1 when the bytes cannot be had.
int32_t VertexBuffer_Create(uint32_t capacity);
// Frees the data and the GPU buffer and empties the slot; false for an unknown id.
bool VertexBuffer_Delete(int id);
// Graphics shutdown: the GPU buffer of every buffer goes (frozen buffers then draw nothing).
void VertexBuffer_ReleaseGPUBuffers();
// Runner shutdown: every buffer and the table go.
void VertexBuffer_FreeAll();
// A vertex format was deleted: every buffer's next checked write looks its format up again.
void VertexBuffer_FormatsChanged();

// vertex_begin and vertex_end, also called by compiled code; misuse is a runtime error.
void VertexBuffer_Begin(int id, int32_t format);
void VertexBuffer_End(int id);

// The checked writer: name for the order warning; usage 0 takes any element of the type;
// bytes holds the element's VertexFormat_TypeSize(type) bytes. Misuse is a fatal error.
void VertexBuffer_WriteChecked(const char* name, int id, int usage, int type, const void* bytes);
// The checked writer's common case, inlined into the writers (b never null): the next element of a vertex
// written in its format's order so far, with the formats unchanged (a deletion disarms it) and
// room for the vertex (settled once per vertex). Its n bytes go straight to their place; false, with nothing
// done, for everything else, which VertexBuffer_WriteChecked decides (misuse, growth, order
// warnings, a lost format).
template <int N>
[[gnu::always_inline]] inline bool VertexBuffer_WriteInOrder(VertexBuffer* b, int usage, int type,
                                                             const void* bytes)
{
    const VertexBuffer::TKey* key = b->m_cursor;
    // Usage 0 takes any element of the type.
    if (usage != 0 ? key->match != uint16_t(type | usage << 8) : uint8_t(key->match) != uint8_t(type))
        return false;
    uint8_t* const vertex = b->m_vertexAt;
    // Stored as floats (their bits whatever the element), so that the compiler knows the
    // stores change no field of the buffers or the tables and keeps those it has read.
    using TFloatAt = float __attribute__((aligned(1)));
    float values[N / 4];
    std::memcpy(values, bytes, N);
    TFloatAt* const at = reinterpret_cast<TFloatAt*>(vertex + key->offset);
    for (int i = 0; i < N / 4; ++i) at[i] = values[i];
    if (!key->last) {
        b->m_cursor = key + 1;
        return true;
    }
    const uint32_t size = uint32_t(b->m_buildingSize), end = b->m_length + size;
    b->m_cursor = b->m_buildingKeys;
    b->m_vertexAt = vertex + size;
    b->m_length = end;
    ++b->m_vertexCount;
    // The next vertex is settled here: without room for it, its first write grows the data.
    if (uint64_t(end) + size > b->m_capacity) b->StopTaking();
    return true;
}
// The checked writer as the built-ins and engine code call it: an element of n bytes (a
// float type's or a 4-byte one's), its common case inline, the rest VertexBuffer_WriteChecked's.
template <int N>
[[gnu::always_inline]] inline void VertexBuffer_WriteElement(const char* name, int id, int usage, int type,
                                                             const void* bytes)
{
    VertexBuffer* const b = Vertex_GetBuffer(id);
    if (b && VertexBuffer_WriteInOrder<N>(b, usage, type, bytes)) return;
    // The general writer gets a copy: the caller's values then never need to be in memory.
    uint8_t copy[N];
    std::memcpy(copy, bytes, N);
    VertexBuffer_WriteChecked(name, id, usage, type, copy);
}
// The checked writer built-ins' common case from the plain reals of a call, shared by the
// built-ins and by compiled code that writes them in line: the buffer id, then the element's
// values. False, with nothing done, for an id or value the general readers decide and for
// everything VertexBuffer_WriteInOrder leaves to VertexBuffer_WriteChecked.
// Stands for no buffer where the common case looks for one: it never takes a write.
extern VertexBuffer g_vertexBufferNone;
// The buffer a real named last, by the real's bits (a run of writes names one buffer with one
// real): kept while that buffer lives, else g_vertexBufferNone under a NaN's bits, which no
// buffer is kept under.
struct TVertexBufferLast
{
    uint64_t bits = 0x7FF8000000000001ull;
    VertexBuffer* buffer = &g_vertexBufferNone;
};
extern TVertexBufferLast g_vertexBufferLast;
// The buffer a real names when the general reader would read it as the truncation: a real in
// the int32 range; else, and for an id that names no buffer, g_vertexBufferNone, which leaves
// the call to the general reader.
[[gnu::noinline]] VertexBuffer* VertexBuffer_OfRealLookup(double d);
[[gnu::always_inline]] inline VertexBuffer* VertexBuffer_OfReal(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if (bits == g_vertexBufferLast.bits) [[likely]]
        return g_vertexBufferLast.buffer;
    return VertexBuffer_OfRealLookup(d);
}
// A colour or argb word: the truncation of a real in 0..2^32-1.
[[gnu::always_inline]] inline bool VertexBuffer_RealWord(double d, uint32_t& out)
{
    if (!(d > -1.0 && d < 4294967296.0)) return false;
    out = static_cast<uint32_t>(d);
    return true;
}
// A float element of N bytes from N / 4 reals, narrowed.
template <int N>
[[gnu::always_inline]] inline bool VertexBuffer_WriteRealFloats(double buffer, const double* values,
                                                                int usage, int type)
{
    float v[N / 4];
    for (int i = 0; i < N / 4; ++i) v[i] = static_cast<float>(values[i]);
    return VertexBuffer_WriteInOrder<N>(VertexBuffer_OfReal(buffer), usage, type, v);
}
// The colour element: a colour word with its alpha (vertex_colour), or a whole argb word.
[[gnu::always_inline]] inline bool VertexBuffer_WriteRealColour(double buffer, double colour, double alpha)
{
    uint32_t word;
    if (!VertexBuffer_RealWord(colour, word)) return false;
    word = GR_Colour_WithAlpha(word, static_cast<float>(alpha));
    return VertexBuffer_WriteInOrder<4>(VertexBuffer_OfReal(buffer), kVFUsageColour, kVFTypeColour, &word);
}
[[gnu::always_inline]] inline bool VertexBuffer_WriteRealArgb(double buffer, double argb)
{
    uint32_t word;
    if (!VertexBuffer_RealWord(argb, word)) return false;
    return VertexBuffer_WriteInOrder<4>(VertexBuffer_OfReal(buffer), kVFUsageColour, kVFTypeColour, &word);
}

// The unchecked writer: appends size bytes (4, 8, 12 or 16) after a capacity test. Ids that
// name no buffer and frozen buffers are ignored; the data grows by the larger of the element
// and the building vertex, so an element larger than the vertex never writes past the end.
void VertexBuffer_WriteUnchecked(int id, const void* bytes, int size);

// Direct writers for compiled code: the unchecked writer of each element kind.
void VertexBuffer_WriteArgb(int id, uint32_t word);
void VertexBuffer_WriteColour(int id, uint32_t colour, float alpha);
void VertexBuffer_WriteFloat1(int id, float a);
void VertexBuffer_WriteFloat2(int id, float a, float b);
void VertexBuffer_WriteFloat3(int id, float a, float b, float c);
void VertexBuffer_WriteFloat4(int id, float a, float b, float c, float d);
void VertexBuffer_WriteUByte4(int id, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// Moves the vertices into a static GPU buffer and drops the data; nothing for an unknown or
// frozen id. The buffer stays as it was when the GPU buffer cannot be made.
void VertexBuffer_Freeze(int id);
// Draws the buffer: frozen ones (other than as a fan) whole from the GPU buffer, others
// through the vertex batch in requests the batch accepts. texture: -1, a texture id in use
// or a live texture-page entry; anything else is "Illegal texture supplied.". A frozen
// buffer drawn as a fan, and an unknown id, draw nothing.
void VertexBuffer_Submit(int id, int primitive, intptr_t texture);
// Vertices per batch request for a primitive of vertices of that size: a multiple of the
// vertices per primitive for point, line and triangle lists; 0 for strips and fans.
int VertexBuffer_ChunkVertices(int primitive, int vertexSize);

// Buffers made from an engine buffer's bytes (name is the built-in's, for its messages);
// the new id, else -1 after a fatal error. Without ext the whole used part is taken; with
// ext count vertices from offset.
int32_t VertexBuffer_CreateFromBuffer(const char* name, int32_t buffer, int32_t format, bool ext,
                                      int32_t offset, int32_t count);
