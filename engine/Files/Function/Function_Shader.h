#pragma once

#include <cstddef>

struct TBuiltinReg;
struct RValue;
class CInstance;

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

// The checked vertex writers, bound while argument checks are on. Compiled code writes their
// common case in line while a writer's slot still holds one of these (VertexBuffer_WriteReal*).
void F_vertex_position(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_position_3d(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_colour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_argb(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_texcoord(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_normal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_float1(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_float2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_float3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_vertex_float4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
