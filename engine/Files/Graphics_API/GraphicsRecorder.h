#pragma once

#include <cstdint>

struct GPUTexture;
struct GPUVertexBuffer;
struct VertexPosNormColourTex;

// One recording of a 3D model: the lists its commands produced, turned into triangle, line
// and point arrays of 36-byte vertices, with a static GPU vertex buffer for each once drawn.
// A model keeps one recording per texture handle it was drawn with and owns it.
class GraphicsRecorder
{
public:
    // Colour of a recording that used no draw colour: never recoloured.
    static constexpr uint32_t kNoDrawColour = 1;
    enum { kTriangles = 0, kLines = 1, kPoints = 2 };

    GraphicsRecorder() = default;
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;
    ~GraphicsRecorder();

    // Adds a submitted list of a primitive kind (1..6): strips and fans become lists. Only
    // whole primitives are kept, so a stray vertex never shifts the ones after it.
    void Append(int kind, int count, const VertexPosNormColourTex* vertices);
    // Vertices in the recorded draw colour take the new one (bit 0 clear) and the GPU copies
    // go; nothing for a recording that used no draw colour.
    void Recolour(uint32_t colour);
    // Draws the arrays at (x, y, z) on top of the world matrix, with texture repeat on; an
    // array without a GPU buffer is uploaded first.
    void Submit(float x, float y, float z);
    void ReleaseBuffers();

    int Count(int group) const { return m_groups[group].count; }
    const VertexPosNormColourTex* Vertices(int group) const { return m_groups[group].vertices; }
    bool HasBuffer(int group) const { return m_groups[group].buffer != nullptr; }

    GraphicsRecorder* m_next = nullptr;
    GraphicsRecorder* m_previous = nullptr;
    uint32_t m_colour = uint32_t(-2);    // the draw colour recorded with, bit 0 clear
    intptr_t m_textureHandle = -1;       // the handle the model was drawn with
    GPUTexture* m_gpuTexture = nullptr;  // borrowed from the texture table

private:
    struct TGroup
    {
        VertexPosNormColourTex* vertices = nullptr;  // engine block, owned
        GPUVertexBuffer* buffer = nullptr;           // owned
        int count = 0, capacity = 0;
    };
    // Room for n more vertices in the group; null when it cannot grow.
    VertexPosNormColourTex* Reserve(TGroup& g, int n);
    TGroup m_groups[3];
};
