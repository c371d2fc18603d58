#pragma once

#include "os/Gpu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The device objects behind a game shader: the program made from the two blobs of its record,
// one constant buffer per declared block (with a CPU copy), the uniform, sampler and vertex
// input tables, and a vertex layout per vertex format the shader is drawn with.
//
// A blob is 13 little-endian words (reserved, buffer, uniform, sampler, texture and input
// counts, bytecode size, then the offsets of the five tables and of the bytecode, from the
// blob's start). The bytecode is GLSL 330 source; each constant buffer is a std140 uniform
// block of that name, each sampler a sampler2D of that name, and vertex input i of the
// table is read at attribute location i.

struct ShaderBlobBuffer
{
    std::string name;
    int slot = 0;
    int size = 0;
};
struct ShaderBlobUniform
{
    std::string name;
    int buffer = 0;
    int offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
};
struct ShaderBlobSampler
{
    std::string name;
    int slot = 0;
};
struct ShaderBlobInput
{
    std::string semantic;
    int index = 0;
};
// An owned copy of everything a blob says, so that the device objects can be rebuilt.
struct ShaderBlob
{
    uint32_t reserved = 0;
    std::vector<ShaderBlobBuffer> buffers;
    std::vector<ShaderBlobUniform> uniforms;
    std::vector<ShaderBlobSampler> samplers;
    std::vector<ShaderBlobInput> inputs;
    std::string source;
};
// Parses a blob of at most size bytes; false with the reason when it runs past its end.
bool ShaderBlob_Parse(const uint8_t* data, size_t size, ShaderBlob& out, std::string& why);

struct ShaderConstantBuffer
{
    std::string name;
    int slot = 0;  // the blob's bind slot
    int size = 0;
    int stage = 0;  // 0 vertex, 1 pixel
    std::vector<uint8_t> copy;
    int deviceSlot = 0;  // the uniform-block slot it is bound at
    bool dirty = true;
};
struct ShaderUniform
{
    std::string name;
    int buffer = 0;
    int offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
};
struct ShaderSampler
{
    std::string name;
    int slot = 0;
    int stage = 0;
};
struct ShaderInput
{
    int usage = 0;
    int semanticIndex = 0;
};
struct GeneratedLayout
{
    int format = 0;
    GpuHandle layout = 0;  // 0 when it could not be made
};

class ShaderObject
{
public:
    GpuHandle m_program = 0;
    ShaderBlob m_vertexBlob, m_pixelBlob;
    // The vertex stage's buffers, then the pixel stage's. A block both stages declare, of one
    // name and size, is one block of the program: one buffer serves both.
    std::vector<ShaderConstantBuffer> m_buffers;
    std::vector<int> m_pixelBuffers;  // the buffer of each of the pixel blob's blocks
    std::vector<ShaderSampler> m_samplers;
    std::vector<ShaderUniform> m_uniforms;
    std::vector<ShaderInput> m_inputs;
    std::vector<GeneratedLayout> m_layouts;
    int m_lastLayout = -1;
    int m_shaderType = 0;  // the owning shader's kind word

    // Uploads the buffers written since the last draw and binds every buffer.
    void BindConstantBuffers();
    // The layout of this shader's inputs for a vertex format (16, 24, 36 or a user format's
    // id), 0 when none can be made.
    GpuHandle GetInputLayout(int format);
};

// The uniform-block slots the device keeps for game shaders (the engine's own use 0..3).
constexpr int kShaderFirstBlockSlot = 4;
constexpr int kShaderMaxBlocks = 4;

// Index of the new object; -1 when the vertex stage cannot be made, -2 the pixel stage.
// why gets the compiler's message.
int ShaderObject_Create(const uint8_t* vertexBlob, size_t vertexSize, const uint8_t* pixelBlob,
                        size_t pixelSize, int shaderType, std::string& why);
ShaderObject* ShaderObject_Get(int index);
void ShaderObject_ReleaseDeviceObjects();
void ShaderObject_RecreateAll();
void ShaderObject_FreeAll();
// First uniform named name or "_" + name; -1 when none.
int ShaderObject_GetUniform(const ShaderObject* shader, const char* name);
// Slot of the first sampler named name or "sampler__" + name; -1 when none.
int ShaderObject_GetSamplerIndex(const ShaderObject* shader, const char* name);
// Writes into a uniform of the object; false for a bad index. bytes of data follow the
// packing of its block.
bool ShaderObject_WriteUniform(ShaderObject* shader, int uniform, const void* data, size_t bytes);
// Usage code of a semantic name (any case); unknown names are texture coordinates.
int ShaderObject_UsageFromSemantic(const char* name);
const char* ShaderObject_SemanticName(int usage);
