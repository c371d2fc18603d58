#pragma once

#include <cstddef>

struct TBuiltinReg;

// The shaders family: the shader built-ins, then the vertex-format built-ins.
void Shader_RegisterFunctions();
void VertexFormat_RegisterFunctions();

extern const TBuiltinReg kShaderBuiltins[];
extern const size_t kShaderBuiltinCount;
extern const TBuiltinReg kVertexFormatBuiltins[];
extern const size_t kVertexFormatBuiltinCount;
