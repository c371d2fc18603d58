/*
 * Keeps vertex data under integer ids, from filling to drawing. Begin chooses a format and resets
 * the record, the writers append elements, and End turns the building format into the content
 * format that Freeze and Submit use. The checked writers have a short cut, m_cursor over
 * m_buildingKeys, which holds for one format generation and for the room available when it was
 * armed. Code that moves the data or the length, or changes formats, must therefore stop or re-arm
 * it. Submit copies unfrozen vertices into the batch and draws frozen ones from their GPU buffer.
 */
#include "Files/Buffer/Buffer_Vertex.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

namespace {
// Capacity bytes that a buffer may hold: lengths and offsets stay within int32.
constexpr uint64_t kBufferVertex_MaxCapacity = 0x7FFFFFFFu;

void BufferVertex_Fatal(const char* text)
{
    Error_ReportFatal(text, true);
}

void BufferVertex_Fatal(const char* name, const char* text)
{
    // Puts the calling function's name in front, so one message text serves several callers.
    Error_ReportFatal((std::string(name) + ": " + text).c_str(), true);
}

// Makes room for need more bytes after the length: capacity grows by half plus step. False
// when the bytes cannot be had (the buffer is then unchanged).
bool BufferVertex_Reserve(VertexBuffer& b, uint32_t need, uint32_t step)
{
    // Added in 64 bits, so a length near the limit cannot wrap round and seem to fit.
    if (uint64_t(b.m_capacity) >= uint64_t(b.m_length) + need) return true;
    // Capacity 100 with step 24 grows to 100 + 50 + 24 = 174. If length 100 needs 200 more, that
    // is raised to 300.
    uint64_t grown = uint64_t(b.m_capacity) + b.m_capacity / 2 + step;
    if (grown < uint64_t(b.m_length) + need) grown = uint64_t(b.m_length) + need;
    if (grown > kBufferVertex_MaxCapacity) return false;
    // The block may move, which leaves m_vertexAt pointing into the old one. Callers must stop the
    // short cut or arm it again.
    void* p = MemoryManager::ReAlloc(b.m_data, size_t(grown), __FILE__, __LINE__);
    if (!p) return false;
    b.m_data = static_cast<uint8_t*>(p);
    b.m_capacity = uint32_t(grown);
    return true;
}

// Takes the building format's elements for the writers' common case, when it has few enough.
void BufferVertex_KeepElements(VertexBuffer& b, const VertexFormat& f)
{
    // Recorded even when the elements are too many to keep. BufferVertex_Arm tests the count as
    // well, so old keys are not used for such a format.
    b.m_buildingGeneration = g_vertexFormatGeneration;
    const size_t count = f.m_elements.size();
    if (count > size_t(VertexBuffer::kKeptElements)) return;
    for (size_t i = 0; i < count; ++i) {
        const TVertexElement& e = f.m_elements[i];
        VertexBuffer::TKey& key = b.m_buildingKeys[i];
        // Type in the low byte and usage in the high one, so a single comparison checks both: type
        // 3 with usage 2 gives 0x0203.
        key.match = uint16_t(uint32_t(e.type & 0xFF) | uint32_t(e.usage & 0xFF) << 8);
        key.last = i + 1 == count ? 1 : 0;
        key.offset = uint32_t(e.offset);
    }
}

// Lets the writers' common case take the current vertex, from its next element in the
// format's order, when its elements are kept and the vertex fits; else every write goes
// through VertexBuffer_WriteChecked. m_nextElement holds the vertex's place.
void BufferVertex_Arm(VertexBuffer& b, const VertexFormat& f)
{
    const size_t count = f.m_elements.size();
    const bool kept = count > 0 && count <= size_t(VertexBuffer::kKeptElements) &&
                      b.m_buildingGeneration == g_vertexFormatGeneration;
    // Room is tested for the whole vertex at once, so its elements need no capacity test of their
    // own.
    const bool fits = b.m_data && uint64_t(b.m_length) + uint64_t(b.m_buildingSize) <= b.m_capacity;
    // After an out-of-order write m_nextElement equals count, which keeps the short cut off until
    // that vertex is complete.
    if (kept && fits && b.m_nextElement < count) {
        b.m_cursor = b.m_buildingKeys + b.m_nextElement;
        b.m_vertexAt = b.m_data + b.m_length;
    } else {
        // Parked just past the kept keys, the place that sends the next write to the checked path.
        b.m_cursor = b.m_buildingKeys + VertexBuffer::kKeptElements;
    }
}

GPUTexture* BufferVertex_Texture(intptr_t texture, bool& ok)
{
    // Null is also the answer for no texture at all, so ok is what tells an illegal handle apart.
    ok = true;
    const TTextureHandle h = GR_Texture_ResolveHandle(texture);
    switch (h.kind) {
        case ETextureHandle::None:
            return nullptr;
        case ETextureHandle::Slot:
        case ETextureHandle::PageEntry:
            return GR_Texture_GetGPUTexture(h.slot);
        default:
            // Neither a texture in use nor a live page entry: never followed as an address.
            ok = false;
            Runtime_Error("Illegal texture supplied.");
            return nullptr;
    }
}

int BufferVertex_PerPrimitive(int primitive)
{
    switch (primitive) {
        case kPrimPointList:
            return 1;
        case kPrimLineList:
            return 2;
        case kPrimTriangleList:
            return 3;
        default:
            // Other primitives, such as strips and fans, share vertices between neighbours and
            // cannot be cut into independent pieces.
            return 0;
    }
}

void BufferVertex_CopyToBatch(int primitive, GPUTexture* texture, int32_t format, const uint8_t* data,
                              int count, int vertexSize)
{
    // Without room in the batch these vertices are dropped and nothing is reported.
    void* at = GR_D3D_AllocVerts(primitive, texture, format, count);
    if (at) std::memcpy(at, data, size_t(count) * size_t(vertexSize));
}
}  // namespace

TVertexBufferTable g_vertexBuffers;
// Returned by VertexBuffer_OfRealLookup for a bad id, so its callers get a record and not null.
VertexBuffer g_vertexBufferNone;
// The last id found, as the bits of its real, with its buffer. VertexBuffer_Delete clears it when
// that buffer goes.
TVertexBufferLast g_vertexBufferLast;

VertexBuffer* VertexBuffer_OfRealLookup(double d)
{
    // Written as a negated range so that NaN fails too. Converting such a value to int32 would be
    // undefined.
    if (!(d > -2147483648.0 && d < 2147483648.0)) return &g_vertexBufferNone;
    // The fraction is cut off: 3.7 finds buffer 3.
    VertexBuffer* b = Vertex_GetBuffer(static_cast<int32_t>(d));
    if (!b) return &g_vertexBufferNone;
    std::memcpy(&g_vertexBufferLast.bits, &d, sizeof d);
    g_vertexBufferLast.buffer = b;
    return b;
}

int32_t VertexBuffer::StoredVertices(int vertexSize) const
{
    if (!m_data || vertexSize <= 0 || m_vertexCount <= 0) return 0;
    // The count alone is not proof of stored bytes, since the unchecked writers count elements
    // whatever their size. With capacity 100 and 24-byte vertices at most 4 are reported, even for
    // a count of 10.
    const uint32_t held = m_capacity / uint32_t(vertexSize);
    return uint32_t(m_vertexCount) < held ? m_vertexCount : int32_t(held);
}

int32_t VertexBuffer_Create(uint32_t capacity)
{
    if (capacity > kBufferVertex_MaxCapacity) return -1;
    uint8_t* data = nullptr;
    // Capacity 0 is allowed: the data stays null and the first write allocates it through
    // BufferVertex_Reserve.
    if (capacity > 0) {
        data = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
        if (!data) return -1;
    }
    TVertexBufferTable& t = g_vertexBuffers;
    int slot = 0;
    while (slot < t.count && t.slots[slot]) ++slot;
    if (slot == t.count) {
        // The search found no free slot, so slot is the first index of the part added here: 32
        // entries at first, then doubling.
        const int grown = t.count ? t.count * 2 : 32;
        void* p = MemoryManager::ReAlloc(t.slots, sizeof(VertexBuffer*) * size_t(grown), __FILE__, __LINE__);
        if (!p) {
            // The vertex block is not yet owned by a record, so it must be released here.
            MemoryManager::Free(data);
            return -1;
        }
        t.slots = static_cast<VertexBuffer**>(p);
        // Null marks a free slot, and ReAlloc is not relied on to clear the added part.
        for (int i = t.count; i < grown; ++i) t.slots[i] = nullptr;
        t.count = grown;
    }
    auto* b = new VertexBuffer;
    b->m_data = data;
    b->m_capacity = capacity;
    t.slots[slot] = b;
    return slot;
}

bool VertexBuffer_Delete(int id)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b) return false;
    // The batch may still hold a copy of its vertices, never a pointer to them.
    if (b->m_gpu) {
        GR_D3D_FlushBatch();
        b->m_gpu->Release();
        delete b->m_gpu;
    }
    MemoryManager::Free(b->m_data);
    // Otherwise the same real id would still lead to the deleted record.
    if (g_vertexBufferLast.buffer == b) g_vertexBufferLast = {};
    delete b;
    // The slot is free again, so a later create can hand out the same id for another buffer.
    g_vertexBuffers.slots[id] = nullptr;
    return true;
}

void VertexBuffer_ReleaseGPUBuffers()
{
    const TVertexBufferTable& t = g_vertexBuffers;
    for (int i = 0; i < t.count; ++i) {
        VertexBuffer* b = t.slots[i];
        if (!b || !b->m_gpu) continue;
        b->m_gpu->Release();
        delete b->m_gpu;
        // Cleared so that VertexBuffer_Delete does not release the same GPU buffer a second time.
        b->m_gpu = nullptr;
    }
}

// Turns off the short cut in every buffer. The next checked write compares generations and keeps
// the elements again if its format still exists.
void VertexBuffer_FormatsChanged()
{
    const TVertexBufferTable& t = g_vertexBuffers;
    for (int i = 0; i < t.count; ++i)
        if (t.slots[i]) t.slots[i]->StopTaking();
}

void VertexBuffer_FreeAll()
{
    TVertexBufferTable& t = g_vertexBuffers;
    for (int i = 0; i < t.count; ++i)
        if (t.slots[i]) VertexBuffer_Delete(i);
    // Freed after the loop, because each deletion still looks up and clears its slot. A count of 0
    // lets a later create build the table anew.
    MemoryManager::Free(t.slots);
    t.slots = nullptr;
    t.count = 0;
}

void VertexBuffer_Begin(int id, int32_t format)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b || b->m_frozen) return Runtime_Error("Illegal vertex buffer specified");
    // Found before anything is reset, so an unknown format leaves the old contents in place.
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f) return Runtime_Error("Illegal vertex format specified");
    b->m_writtenMask = 0;
    b->m_nextElement = 0;
    b->m_buildingFormat = format;
    // Only the length goes back to 0. The block and its capacity stay, so refilling a buffer each
    // frame need not allocate.
    b->m_length = 0;
    b->m_vertexCount = 0;
    b->m_elementCount = 0;
    b->m_elementsPerVertex = int32_t(f->m_elements.size());
    b->m_buildingSize = f->m_size;
    BufferVertex_KeepElements(*b, *f);
    BufferVertex_Arm(*b, *f);
}

void VertexBuffer_End(int id)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b || b->m_frozen) return Runtime_Error("Illegal vertex buffer specified.");
    // A mask other than 0 means the checked writers have begun a vertex and not filled all its
    // elements. The buffer then stays in building state.
    if (b->WrittenMask() != 0) return Runtime_Error("Must finish writing vertex before end.");
    b->m_contentFormat = b->m_buildingFormat;
    // With -1 here, a checked write before the next VertexBuffer_Begin is a fatal error.
    b->m_buildingFormat = -1;
    b->m_buildingSize = 0;
    b->StopTaking();
}

// Places one element in the current vertex: find a fitting element of the format, copy the bytes
// to its offset, and close the vertex once all its elements are written. It then tries to arm the
// short cut for the next write.
void VertexBuffer_WriteChecked(const char* name, int id, int usage, int type, const void* bytes)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b || b->m_frozen) return BufferVertex_Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
    // Done before BufferVertex_Reserve can move the block that the short cut points into.
    b->StopTaking();
    if (b->m_buildingFormat == -1)
        return BufferVertex_Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    // Looked up by id on every write: the script may have deleted the format meanwhile.
    const VertexFormat* f = VertexFormat_Find(b->m_buildingFormat);
    if (!f) return BufferVertex_Fatal("VERTEX BUILDER: vertex format invalid\n\n");
    // Still there after a deletion: the writers' common case may take it again.
    if (b->m_buildingGeneration != g_vertexFormatGeneration) BufferVertex_KeepElements(*b, *f);
    const uint32_t size = uint32_t(f->m_size);
    uint32_t written = b->WrittenMask();
    // Room is made once, at the first element, for the whole vertex. Later elements of that vertex
    // then have their place already.
    if (written == 0 && !BufferVertex_Reserve(*b, size, size))
        return BufferVertex_Fatal("VERTEX BUILDER: Out of memory growing the vertex buffer");
    const size_t count = f->m_elements.size();
    const TVertexElement* taken = nullptr;
    size_t index = b->m_nextElement;
    // Written in the format's order so far: every element before the next one is written, so
    // the search below would take the next one if it fits, and nothing is out of order.
    if (index < count) {
        const TVertexElement& e = f->m_elements[index];
        // Usage 0 accepts an element of any usage, so only the type has to match.
        if (e.type == type && (usage == 0 || e.usage == usage) && !(e.bit & written)) taken = &e;
    }
    if (!taken) {
        bool matched = false;
        // Takes the first fitting element not yet written, so with two elements of the same type
        // and usage the second write goes to the second one. matched separates a type that is
        // absent from one already used up.
        for (index = 0; index < count; ++index) {
            const TVertexElement& e = f->m_elements[index];
            if (e.type != type || (usage != 0 && e.usage != usage)) continue;
            matched = true;
            if (e.bit & written) continue;
            taken = &e;
            break;
        }
        if (!taken) {
            return BufferVertex_Fatal(
                matched ? "VERTEX BUILDER: element already written, must write the whole "
                          "vertex first\n\n"
                        : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        }
        // One warning for each earlier element still unwritten; the write goes ahead all the same.
        // Writes with usage 0 are not checked for order.
        if (usage != 0)
            for (size_t i = 0; i < index; ++i)
                if (!(f->m_elements[i].bit & written))
                    g_debugConsole->Output(
                        "warning - %s - vertex buffer is being filled out of order, should be "
                        "filled in same order as format declaration\n",
                        name);
    }
    written |= taken->bit;
    b->m_writtenMask = written;
    // Out of order, the written elements are no longer the ones before the next: search again
    // until the vertex is complete.
    b->m_nextElement = index == b->m_nextElement ? uint32_t(index + 1) : uint32_t(count);
    // m_length stays at the start of the current vertex until it is complete: length 48 and
    // element offset 12 give byte 60.
    const uint64_t at = uint64_t(b->m_length) + uint64_t(taken->offset);
    const int n = VertexFormat_TypeSize(type);
    if (b->m_data && at + uint64_t(n) <= b->m_capacity) {
        uint8_t* to = b->m_data + at;
        // Fixed sizes, so that each copy is a few moves and not a library call.
        switch (n) {
            case 4:
                std::memcpy(to, bytes, 4);
                break;
            case 8:
                std::memcpy(to, bytes, 8);
                break;
            case 12:
                std::memcpy(to, bytes, 12);
                break;
            case 16:
                std::memcpy(to, bytes, 16);
                break;
            default:
                std::memcpy(to, bytes, size_t(n));
                break;
        }
    }
    // Length and count move together by a whole vertex, so a partly written one is not counted and
    // the next VertexBuffer_Begin drops it.
    if (written == f->m_elementBits) {
        b->m_writtenMask = 0;
        b->m_nextElement = 0;
        b->m_length += size;
        ++b->m_vertexCount;
    }
    BufferVertex_Arm(*b, *f);
}

// Appends bytes without looking at the format. A bad id, a frozen buffer or failed growth drops
// the write without a message.
void VertexBuffer_WriteUnchecked(int id, const void* bytes, int size)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b || b->m_frozen) return;
    const uint32_t vertex = uint32_t(b->m_buildingSize);
    // Asks for at least a whole vertex: a 4-byte colour in a 24-byte vertex reserves 24, so its
    // other elements seldom need growth.
    const uint32_t need = uint32_t(size) > vertex ? uint32_t(size) : vertex;
    if (uint64_t(b->m_capacity) < uint64_t(b->m_length) + need && !BufferVertex_Reserve(*b, need, need))
        return;
    std::memcpy(b->m_data + b->m_length, bytes, size_t(size));
    // Unlike the checked path, the length moves with each element, so the calls must follow the
    // format's order and sizes.
    b->m_length += uint32_t(size);
    // The checked writers' room for the vertex was settled at another length.
    b->StopTaking();
    // Vertices are counted by calls: with three elements in the format, each third write completes
    // one.
    if (++b->m_elementCount == b->m_elementsPerVertex) {
        ++b->m_vertexCount;
        b->m_elementCount = 0;
    }
}

void VertexBuffer_WriteArgb(int id, uint32_t word)
{
    VertexBuffer_WriteUnchecked(id, &word, 4);
}

void VertexBuffer_WriteColour(int id, uint32_t colour, float alpha)
{
    VertexBuffer_WriteArgb(id, GR_Colour_WithAlpha(colour, alpha));
}

void VertexBuffer_WriteFloat1(int id, float a)
{
    VertexBuffer_WriteUnchecked(id, &a, 4);
}

void VertexBuffer_WriteFloat2(int id, float a, float b)
{
    // Sent as one array because each unchecked write counts as one element. Two separate floats
    // would count as two.
    const float v[2] = {a, b};
    VertexBuffer_WriteUnchecked(id, v, 8);
}

void VertexBuffer_WriteFloat3(int id, float a, float b, float c)
{
    const float v[3] = {a, b, c};
    VertexBuffer_WriteUnchecked(id, v, 12);
}

void VertexBuffer_WriteFloat4(int id, float a, float b, float c, float d)
{
    const float v[4] = {a, b, c, d};
    VertexBuffer_WriteUnchecked(id, v, 16);
}

void VertexBuffer_WriteUByte4(int id, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Each number keeps its low eight bits, so 256 is stored as 0.
    const uint8_t v[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    VertexBuffer_WriteUnchecked(id, v, 4);
}

void VertexBuffer_Freeze(int id)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    // An empty buffer has nothing to move: it stays as it is.
    if (!b || b->m_frozen || b->m_vertexCount <= 0) return;
    // Uses the content format, which VertexBuffer_End sets, so freezing belongs after the end of
    // building.
    GPUVertexBuffer* gpu = GPUVertexBuffer::Create(b->m_contentFormat, b->m_vertexCount, 0);
    // Without a device (the call harness) the record stands in for the buffer it would hold.
    if (GR_D3D_Device() && !gpu->buffer) {
        delete gpu;
        return;
    }
    // The bytes must be handed over before the block is freed on the next line.
    gpu->Update(b->m_data, b->m_length);
    MemoryManager::Free(b->m_data);
    // With null data StoredVertices answers 0, and m_frozen below makes begin, end and the writers
    // refuse the buffer.
    b->m_data = nullptr;
    b->m_capacity = 0;
    b->StopTaking();
    b->m_gpu = gpu;
    b->m_frozen = true;
}

int VertexBuffer_ChunkVertices(int primitive, int vertexSize)
{
    const int per = BufferVertex_PerPrimitive(primitive);
    if (per == 0 || vertexSize <= 0) return 0;
    int chunk = GR_D3D_GetMaxBatchBytes() / vertexSize;
    if (chunk > GR_D3D_GetMaxBatchVerts()) chunk = GR_D3D_GetMaxBatchVerts();
    // Rounded down to whole primitives: a limit of 1000 bytes at 24 per vertex gives 41, which
    // becomes 39 for triangles.
    return chunk / per * per;
}

void VertexBuffer_Submit(int id, int primitive, intptr_t texture)
{
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b) return;
    bool ok = true;
    GPUTexture* t = BufferVertex_Texture(texture, ok);
    // The illegal handle has been reported already, so nothing is drawn. A null texture with ok
    // set goes on.
    if (!ok) return;
    if (b->m_frozen) {
        // The vertices live only in the GPU buffer, which cannot be drawn as a fan.
        if (!GR_D3D_CanDrawFrozen(primitive)) return;
        GR_D3D_FlushBatch();
        GR_D3D_DrawVertexBuffer(primitive, b->m_vertexCount, 0, b->m_contentFormat, t, b->m_gpu);
        return;
    }
    const VertexFormat* f = VertexFormat_Find(b->m_contentFormat);
    if (!f) return BufferVertex_Fatal("vertex_submit: vertex format invalid");
    // The position and colour rule applies only without a pending shader, as a shader brings its
    // own handling of the format.
    if (!Shader_GetPending() && !GR_D3D_FormatHasPositionColour(f->m_usageMask))
        return BufferVertex_Fatal(
            "vertex_submit: vertex format not supported by fixed function emulation (at a "
            "minimum you need position and colour)");
    const int size = f->m_size;
    const int count = b->StoredVertices(size);
    if (count <= 0) return;
    // What fits below both batch limits goes in one piece, and this path takes strips and fans as
    // well.
    if (int64_t(size) * count < GR_D3D_GetMaxBatchBytes() && count < GR_D3D_GetMaxBatchVerts())
        return BufferVertex_CopyToBatch(primitive, t, b->m_contentFormat, b->m_data, count, size);
    const int chunk = VertexBuffer_ChunkVertices(primitive, size);
    // Primitives that cannot be split give 0, so a strip or fan too large for one batch is not
    // drawn.
    if (chunk <= 0) return;
    // 99 vertices in chunks of 39 go out as 39, 39 and 21, and each piece starts on a whole
    // triangle.
    for (int done = 0; done < count; done += chunk) {
        const int n = count - done < chunk ? count - done : chunk;
        BufferVertex_CopyToBatch(primitive, t, b->m_contentFormat, b->m_data + size_t(done) * size_t(size), n,
                                 size);
    }
}

int32_t VertexBuffer_CreateFromBuffer(const char* name, int32_t buffer, int32_t format, bool ext,
                                      int32_t offset, int32_t count)
{
    IBuffer* source = Buffer_Get(buffer);
    // The comma reports the error first and then yields the -1 that is returned.
    if (!source) return BufferVertex_Fatal(name, "specified buffer doesn't exists"), -1;
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f) return BufferVertex_Fatal(name, "specified vertex format doesn't exist"), -1;
    // With ext the size comes from the vertex count asked for, else from the used bytes. The
    // product is made in 64 bits, so a huge count cannot wrap and a negative one fails the range
    // test below.
    const int64_t bytes = ext ? int64_t(f->m_size) * count : source->UsedSize();
    int32_t id = -1;
    if (bytes >= 0 && uint64_t(bytes) <= kBufferVertex_MaxCapacity)
        id = VertexBuffer_Create(ext ? uint32_t(bytes) : uint32_t(bytes < 256 ? 256 : bytes));
    VertexBuffer* b = Vertex_GetBuffer(id);
    if (!b) return BufferVertex_Fatal(name, "could not create vertex buffer"), -1;
    if (ext) {
        if (bytes > 0)
            Buffer_CopyMemoryToMemory(b->m_data, int32_t(bytes), source->Data(), source->Size(), offset,
                                      int32_t(bytes), 0, false, source->Kind() == BUFFER_WRAP);
        b->m_vertexCount = count;
    } else {
        // Without ext the copy runs from the source's start, and offset and count play no part.
        if (bytes > 0) std::memcpy(b->m_data, source->Data(), size_t(bytes));
        // Only whole vertices count: 100 bytes of 24-byte vertices give 4.
        b->m_vertexCount = f->m_size > 0 ? int32_t(bytes / f->m_size) : 0;
    }
    b->m_length = uint32_t(bytes);
    // Set directly, as VertexBuffer_End would do, so the new buffer can be submitted or frozen
    // without a begin and end.
    b->m_contentFormat = format;
    b->m_elementsPerVertex = int32_t(f->m_elements.size());
    return id;
}
