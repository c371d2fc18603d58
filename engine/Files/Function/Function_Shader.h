#pragma once

#include <cstddef>

struct TBuiltinReg;

// The shaders family: the shader built-ins, then the vertex-format and vertex-buffer built-ins.
void Shader_RegisterFunctions();
void VertexFormat_RegisterFunctions();
// The vertex-buffer built-ins, registered right after the vertex-format ones; binds the
// checked writers and names both sets for the release-mode switch.
void VertexBuffer_RegisterFunctions();

extern const TBuiltinReg kShaderBuiltins[];
extern const size_t kShaderBuiltinCount;
extern const TBuiltinReg kVertexFormatBuiltins[];
extern const size_t kVertexFormatBuiltinCount;
