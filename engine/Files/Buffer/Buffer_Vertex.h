#pragma once

#include <cstddef>
#include <cstdint>

struct GPUVertexBuffer;

// A vertex buffer that scripts fill element by element in one of their vertex formats.
class VertexBuffer
{
public:
    uint8_t* m_data = nullptr;  // engine block of m_capacity bytes; null once frozen
    uint32_t m_capacity = 0;
    // Checked writing: the start of the vertex being written. Unchecked writing: the next byte.
    uint32_t m_length = 0;
    int32_t m_elementCount = 0;       // elements of the current vertex (unchecked writing)
    int32_t m_elementsPerVertex = 0;  // of the format given to vertex_begin
    uint32_t m_writtenMask = 0;       // element bits of the current vertex (checked writing)
    // Checked writing: the format element expected next while the current vertex has been
    // written in the format's order (its elements before this one exactly); past the last
    // element once it has not.
    uint32_t m_nextElement = 0;
    int32_t m_vertexCount = 0;
    bool m_frozen = false;
    int32_t m_buildingFormat = -1;  // between vertex_begin and vertex_end
    int32_t m_contentFormat = -1;   // of the finished contents
    // The building format's vertex size, kept at vertex_begin: the script may delete the
    // format while the buffer is being filled, so no pointer to its record is kept.
    int32_t m_buildingSize = 0;
    GPUVertexBuffer* m_gpu = nullptr;  // owned; made by freezing

    // The complete vertices of that size that lie inside the data: never more than the vertex
    // count, and never more than the bytes held (the unchecked writers may count vertices
    // of another size than the content format's).
    int32_t StoredVertices(int vertexSize) const;
};

// The buffer of an id, or null for an id outside the table or an empty slot.
VertexBuffer* Vertex_GetBuffer(int id);
// A new buffer with that many bytes of capacity, in the lowest empty slot (the table doubles
// from 32 slots when full); -1 when the bytes cannot be had.
int32_t VertexBuffer_Create(uint32_t capacity);
// Frees the data and the GPU buffer and empties the slot; false for an unknown id.
bool VertexBuffer_Delete(int id);
// Graphics shutdown: the GPU buffer of every buffer goes (frozen buffers then draw nothing).
void VertexBuffer_ReleaseGPUBuffers();
// Runner shutdown: every buffer and the table go.
void VertexBuffer_FreeAll();

// vertex_begin and vertex_end, also called by compiled code; misuse is a runtime error.
void VertexBuffer_Begin(int id, int32_t format);
void VertexBuffer_End(int id);

// The checked writer: name for the order warning; usage 0 takes any element of the type;
// bytes holds the element's VertexFormat_TypeSize(type) bytes. Misuse is a fatal error.
void VertexBuffer_WriteChecked(const char* name, int id, int usage, int type, const void* bytes);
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
int32_t VertexBuffer_CreateFromBuffer(const char* name, int32_t buffer, int32_t format, bool ext, int32_t offset,
                                      int32_t count);
