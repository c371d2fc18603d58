#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Writers of the graphics chunks: shaders (SHDR), texture groups (TGIN) and embedded images
// (EMBI).

// A shader blob: the tables of one stage and its GLSL 330 source. Constant buffers are std140
// uniform blocks of those names; uniform offsets are std140 offsets inside their block; vertex
// input i is read at attribute location i.
struct TShaderBlobDesc
{
    struct TBuffer
    {
        std::string name;
        uint32_t slot = 0, size = 0;
    };
    struct TUniform
    {
        std::string name;
        uint32_t buffer = 0, offset = 0, size = 0, kind = 3, columns = 1, rows = 1, elements = 0;
    };
    struct TSampler
    {
        std::string name;
        uint32_t slot = 0;
    };
    struct TInput
    {
        std::string semantic;
        uint32_t index = 0;
    };
    std::vector<TBuffer> buffers;
    std::vector<TUniform> uniforms;
    std::vector<TSampler> samplers;
    std::vector<TInput> inputs;
    std::string source;
};
std::vector<uint8_t> DataFile_MakeShaderBlob(const TShaderBlobDesc& desc);
// The tables of a stage read from its GLSL 330 source: "layout(std140) uniform B { ... };"
// blocks of float, vec2, vec3, vec4, mat4 and bool members (arrays too) laid out by std140 rules,
// "uniform sampler2D" samplers in order, and, for a vertex stage, "layout(location = N) in"
// inputs whose names give the semantics (in_Position POSITION, in_Colour COLOR,
// in_TextureCoord TEXCOORD, in_Normal NORMAL; a trailing digit is the semantic index).
// False, with the reason, for a member type or input name it does not know.
bool DataFile_ShaderBlobFromSource(const std::string& source, bool vertexStage, TShaderBlobDesc& out,
                                   std::vector<std::string>& attributes, std::string& why);

struct TShaderDesc
{
    bool present = true;  // false: a 0 entry in the chunk's list
    std::string name;
    uint32_t type = 2;
    int32_t extensionVersion = -1;  // 0 and up: the record carries the extension (bit 31)
    // The two device entries: a blob each, or a compiler message in one of them alone; empty
    // entries are written as offset 0.
    std::vector<uint8_t> vertex, pixel;
    std::vector<std::string> attributes;
};
void DataFile_WriteSHDR(CDataFileWriter& file, const std::vector<TShaderDesc>& shaders);

// TGIN: groups of data-file texture numbers, sprite, skeletal sprite, font and tileset indices.
struct TTextureGroupDesc
{
    std::string name;
    std::vector<uint32_t> textures, sprites, skeletons, fonts, tilesets;
};
void DataFile_WriteTGIN(CDataFileWriter& file, const std::vector<TTextureGroupDesc>& groups,
                        uint32_t version = 1);

// EMBI: named images ("RAW " or PNG bytes).
struct TEmbeddedImageDesc
{
    std::string name;
    std::vector<uint8_t> image;
};
void DataFile_WriteEMBI(CDataFileWriter& file, const std::vector<TEmbeddedImageDesc>& images,
                        uint32_t version = 1);
