#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RValue;

// A game shader from the data file's shader chunk. Program pointers point into the data file;
// the last two are the vertex and pixel blobs the device objects are made from.
class CShader
{
public:
    int m_index = 0;
    std::string m_name;
    uint32_t m_type = 0;
    const uint8_t* m_programs[8] = {};
    size_t m_programSizes[8] = {};  // bytes from the pointer to the end of the data file
    const uint8_t* m_extraBlobs[6] = {};
    uint32_t m_extraSizes[4] = {};
    std::string m_error;  // empty when usable
    bool m_hasError = false;
    int m_failingStage = 0;  // 0 vertex, 1 pixel
    std::vector<std::string> m_attributes;
    int m_object = -1;  // the device object, -1 when none
    int m_baseTextureSampler = -1;
    int m_uMatrices = -1, m_uLightsDirection = -1, m_uLightsPosRange = -1, m_uLightsColour = -1;
    int m_uAmbientColour = -1, m_uLightingEnabled = -1;
};

// Reads the shader chunk (payload of length bytes; offsets count from image, which holds
// imageSize bytes). False with the reason when the chunk is damaged; shaders that cannot be
// made stay in the table with their error text.
bool Shader_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize,
                      std::string& why);
void Shader_FreeAll();

int Shader_Count();
int Shader_FindByName(const char* name);
CShader* Shader_Get(int index);
bool Shader_Exists(int index);

void Shader_SetPending(CShader* shader);
// -1 selects no shader; a bad index reports "Illegal shader handle".
void Shader_Set(int index);
void Shader_Reset();
void Shader_Apply();
// The shader scripts asked for (pending), and the one draws use.
CShader* Shader_GetPending();
CShader* Shader_GetCurrent();

// Writers on the current shader; values go to the shader that draws next.
void Shader_WriteFloats(int handle, const float* values, int count);
void Shader_WriteInts(int handle, const int32_t* values, int count);
// Entries compiled game code calls for shader_set_uniform_f and shader_set_uniform_i.
void Shader_SetUniformF(int argc, RValue* args);
void Shader_SetUniformI(int argc, RValue* args);

// Draw hook of the batcher: the program and vertex layout of the current game shader for a
// format; false when no game shader is current (draw with the built-in programs). A current
// shader whose layout cannot be made gives true with layout 0.
bool Shader_GetDrawObjects(int format, uint32_t& program, uint32_t& layout);

// The chunk walk's reader of "SHDR" (the payload, its length and the data-file image).
bool SHDR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
