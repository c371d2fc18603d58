/*
 * Script built-ins for shaders and texture stages, with the table that registers them by name. A
 * built-in reads its arguments from args, calls the shader or graphics layer and writes any answer
 * into result; nothing is remembered here between calls. The helpers in the unnamed namespace turn
 * a raw argument into an array row, a texture id or a shader, and signal failure with null or -1,
 * after which the caller stops or falls back. The two register functions at the end hand over the
 * tables, the second going on to the vertex-buffer set.
 */
#include "Files/Function/Function_Shader.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/ShaderM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <cstdio>
#include <vector>

namespace {
// The first row of an array argument, or null after reporting a wrong kind or an empty row.
const RefArrayRow* FunctionShader_ArrayRow(RValue* args, int index, int least)
{
    const RValue& v = args[index];
    if (v.Kind() != VALUE_ARRAY || !v.m_arr) {
        Error_ReportFatal("Illegal argument type", false);
        return nullptr;
    }
    const RefArray* a = v.m_arr;
    // The row count is tested first, so m_rows[0] is read only when a row exists. With least at
    // 16, a row of 15 items is refused and one of 16 passes. Rows after the first are not looked
    // at.
    if (a->m_rowCount < 1 || a->m_rows[0].m_length < least) {
        Error_ReportFatal("Illegal array count", false);
        return nullptr;
    }
    return &a->m_rows[0];
}

// A texture id, or the texture page of a live texture-page entry; -1 for anything else.
int FunctionShader_TextureId(const RValue& v)
{
    // A pointer is passed on as its address and any other kind is converted to int32, so both
    // reach the resolver as one integer type.
    const intptr_t handle = v.Kind() == VALUE_PTR ? reinterpret_cast<intptr_t>(v.m_ptr) : RValue_ToInt32(&v);
    const TTextureHandle h = GR_Texture_ResolveHandle(handle);
    return h.kind == ETextureHandle::Slot || h.kind == ETextureHandle::PageEntry ? h.slot : -1;
}

// Looks up the shader named by args[0]. Null comes back after the report, so callers must test the
// pointer before they use it.
CShader* FunctionShader_Checked(RValue* args)
{
    CShader* s = Shader_Get(Arg_GetInt32(args, 0));
    if (!s) Error_ReportFatal("Illegal shader handle", false);
    return s;
}
}  // namespace

void F_shader_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Shader_Set(Arg_GetInt32(args, 0));
}

void F_shader_get_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = Arg_GetInt32(args, 0);
    const CShader* s = Shader_Get(index);
    if (!s) {
        // The longest text is 21 characters plus 11 for the lowest int, so 64 bytes hold it with
        // its terminator.
        char text[64];
        std::snprintf(text, sizeof text, "Illegal shader index %d", index);
        Error_ReportFatal(text, false);
        return;
    }
    RValue_CreateString(&result, s->m_name.c_str());
}

void F_shader_reset(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Shader_Reset();
}

void F_shader_current(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const CShader* s = Shader_GetPending();
    RValue_SetReal(&result, s ? s->m_index : -1);
}

void F_shader_get_uniform(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Stored first, so that the script gets -1 when the handle is refused and nothing more is
    // written.
    RValue_SetReal(&result, -1);
    if (const CShader* s = FunctionShader_Checked(args))
        RValue_SetReal(&result,
                       ShaderObject_GetUniform(ShaderObject_Get(s->m_object), Arg_GetString(args, 1)));
}

void F_shader_get_sampler_index(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (const CShader* s = FunctionShader_Checked(args))
        RValue_SetReal(&result,
                       ShaderObject_GetSamplerIndex(ShaderObject_Get(s->m_object), Arg_GetString(args, 1)));
}

void F_shader_set_uniform_i(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The number of values varies from call to call, so argc goes along with the arguments.
    Shader_SetUniformI(argc, args);
}

void F_shader_set_uniform_i_array(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const RefArrayRow* row = FunctionShader_ArrayRow(args, 1, 1);
    if (!row) return;
    // The items are RValues while the writer takes packed 32-bit values, hence the copy. The row
    // has at least one item, so the vector is not empty.
    std::vector<int32_t> values(size_t(row->m_length));
    for (int i = 0; i < row->m_length; ++i) values[size_t(i)] = RValue_ToInt32(&row->m_items[i]);
    Shader_WriteInts(Arg_GetInt32(args, 0), values.data(), row->m_length);
}

void F_shader_set_uniform_f(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Shader_SetUniformF(argc, args);
}

void F_shader_set_uniform_f_array(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const RefArrayRow* row = FunctionShader_ArrayRow(args, 1, 1);
    if (!row) return;
    std::vector<float> values(size_t(row->m_length));
    // Each item is read as a real and then narrowed to float, so digits beyond float precision are
    // lost.
    for (int i = 0; i < row->m_length; ++i) values[size_t(i)] = float(RValue_ToReal(&row->m_items[i]));
    Shader_WriteFloats(Arg_GetInt32(args, 0), values.data(), row->m_length);
}

void F_shader_set_uniform_matrix(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The script passes only the uniform's handle. The 16 floats are those of the world matrix at
    // the time of the call, so a later change of that matrix needs another call.
    const WVPMatrices& wvp = GR_D3D_GetWVP();
    Shader_WriteFloats(Arg_GetInt32(args, 0), wvp.m[kMatrixWorld].m, 16);
}

void F_shader_set_uniform_matrix_array(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const RefArrayRow* row = FunctionShader_ArrayRow(args, 1, 16);
    if (!row) return;
    // The division drops an unfinished last matrix: 35 items give 35 / 16 = 2, so 32 floats are
    // sent and the last three are ignored. The minimum of 16 above keeps count from being 0.
    const int count = row->m_length / 16 * 16;
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values[size_t(i)] = float(RValue_ToReal(&row->m_items[i]));
    Shader_WriteFloats(Arg_GetInt32(args, 0), values.data(), count);
}

void F_shader_is_compiled(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (const CShader* s = FunctionShader_Checked(args)) RValue_SetReal(&result, s->m_hasError ? 0 : 1);
}

void F_shaders_are_supported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 1);
}

void F_texture_set_stage(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Draws batched so far must go out with the textures bound at this moment, so the flush comes
    // before the change.
    GR_D3D_FlushBatch();
    const int stage = Arg_GetInt32(args, 0);
    // A pointer that names no texture page in use changes nothing.
    if (args[1].Kind() == VALUE_PTR && FunctionShader_TextureId(args[1]) < 0) return;
    const int id = FunctionShader_TextureId(args[1]);
    // Stages 0 to 7 are accepted; another number is ignored without a report.
    if (stage < 0 || stage > 7) return;
    // A number that resolves to no texture gets here as -1 and sets the stage to null, whereas
    // such a pointer has already returned above.
    GR_D3D_SetTexture(stage, id < 0 ? nullptr : GR_Texture_GetGPUTexture(id));
}

void F_texture_get_texel_width(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = FunctionShader_TextureId(args[0]);
    const TextureSlot* slot = id < 0 ? nullptr : GR_Texture_GetSlot(id);
    // The answer is 1 when the id, its slot or a positive width is lacking, so a script that
    // divides by it does not meet zero.
    RValue_SetReal(&result, slot && slot->texelWidth > 0 ? slot->texelWidth : 1);
}

void F_texture_get_texel_height(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = FunctionShader_TextureId(args[0]);
    const TextureSlot* slot = id < 0 ? nullptr : GR_Texture_GetSlot(id);
    RValue_SetReal(&result, slot && slot->texelHeight > 0 ? slot->texelHeight : 1);
}

// A row holds the script name, the function and its argument count; -1 goes with the two functions
// that pass argc on. The others index args without testing argc, so a row's count must cover the
// highest index its function reads.
const TBuiltinReg kShaderBuiltins[] = {
    {"shader_set", F_shader_set, 1},
    {"shader_get_name", F_shader_get_name, 1},
    {"shader_reset", F_shader_reset, 1},
    {"shader_current", F_shader_current, 0},
    {"shader_get_uniform", F_shader_get_uniform, 2},
    {"shader_get_sampler_index", F_shader_get_sampler_index, 2},
    {"shader_set_uniform_i", F_shader_set_uniform_i, -1},
    {"shader_set_uniform_i_array", F_shader_set_uniform_i_array, 2},
    {"shader_set_uniform_f", F_shader_set_uniform_f, -1},
    {"shader_set_uniform_f_array", F_shader_set_uniform_f_array, 2},
    {"shader_set_uniform_matrix", F_shader_set_uniform_matrix, 1},
    {"shader_set_uniform_matrix_array", F_shader_set_uniform_matrix_array, 2},
    {"shader_is_compiled", F_shader_is_compiled, 1},
    {"shaders_are_supported", F_shaders_are_supported, 0},
    {"texture_set_stage", F_texture_set_stage, 2},
    {"texture_get_texel_width", F_texture_get_texel_width, 1},
    {"texture_get_texel_height", F_texture_get_texel_height, 1},
};
// Taken from the array itself, so a new row needs no other edit.
const size_t kShaderBuiltinCount = sizeof kShaderBuiltins / sizeof kShaderBuiltins[0];

void Shader_RegisterFunctions()
{
    Code_Function_RegisterTable(kShaderBuiltins, kShaderBuiltinCount);
}

void VertexFormat_RegisterFunctions()
{
    Code_Function_RegisterTable(kVertexFormatBuiltins, kVertexFormatBuiltinCount);
    VertexBuffer_RegisterFunctions();
}
