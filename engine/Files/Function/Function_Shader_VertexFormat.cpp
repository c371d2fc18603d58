/*
 * Script built-ins that assemble a vertex format step by step and register themselves through the
 * table at the end. The format being built lives in the VertexFormat_ layer and is shared by the
 * calls, so a script must begin, add its elements and then end, which yields the id. When a step
 * of that sequence fails, the layer supplies a message through why, and the built-in reports it.
 */
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics_API/VertexFormatM.h"

namespace {
// Common body of the add functions with a fixed type and usage. The callee sets why through a
// reference, and it is read only after a false return.
void ShaderVertexFormat_Add(const char* name, int type, int usage)
{
    const char* why = nullptr;
    if (!VertexFormat_AddFixed(name, type, usage, why)) Error_ReportFatal(why, false);
}
}  // namespace

void F_vertex_format_begin(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    // Stays the answer even on success: begin has no id to give yet, and the script gets it from
    // vertex_format_end.
    RValue_SetReal(&result, -1);
    if (argc != 0) {
        Error_ReportFatal("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    const char* why = nullptr;
    if (!VertexFormat_Begin(why)) Error_ReportFatal(why, false);
}

void F_vertex_format_add_position(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ShaderVertexFormat_Add("vertex_format_add_position", kVFTypeFloat2, kVFUsagePosition);
}

void F_vertex_format_add_position_3d(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ShaderVertexFormat_Add("vertex_format_add_position_3d", kVFTypeFloat3, kVFUsagePosition);
}

// Both spellings report under the name vertex_format_add_colour.
void F_vertex_format_add_colour(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ShaderVertexFormat_Add("vertex_format_add_colour", kVFTypeColour, kVFUsageColour);
}

void F_vertex_format_add_normal(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ShaderVertexFormat_Add("vertex_format_add_normal", kVFTypeFloat3, kVFUsageNormal);
}

// Both spellings report under the name vertex_format_add_textcoord.
void F_vertex_format_add_textcoord(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ShaderVertexFormat_Add("vertex_format_add_textcoord", kVFTypeFloat2, kVFUsageTexcoord);
}

void F_vertex_format_add_custom(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Both numbers come straight from the script and are not tested here; VertexFormat_AddCustom
    // decides, and a refusal is reported with its message.
    const int type = Arg_GetInt32(args, 0);
    const int usage = Arg_GetInt32(args, 1);
    const char* why = nullptr;
    if (!VertexFormat_AddCustom(type, usage, why)) Error_ReportFatal(why, false);
}

void F_vertex_format_end(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int32_t id = -1;
    const char* why = nullptr;
    if (!VertexFormat_End(id, why)) {
        Error_ReportFatal(why, false);
        return;
    }
    // Reached only on success, so the starting -1 in id is not handed to the script on failure.
    RValue_SetReal(&result, id);
}

void F_vertex_format_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    VertexFormat_Delete(Arg_GetInt32(args, 0));
}

// The add functions other than the custom one take no arguments, as type and usage follow from the
// name. The two spellings of colour and of texcoord share a function each.
const TBuiltinReg kVertexFormatBuiltins[] = {
    {"vertex_format_begin", F_vertex_format_begin, 0},
    {"vertex_format_add_position", F_vertex_format_add_position, 0},
    {"vertex_format_add_position_3d", F_vertex_format_add_position_3d, 0},
    {"vertex_format_add_colour", F_vertex_format_add_colour, 0},
    {"vertex_format_add_color", F_vertex_format_add_colour, 0},
    {"vertex_format_add_normal", F_vertex_format_add_normal, 0},
    {"vertex_format_add_textcoord", F_vertex_format_add_textcoord, 0},
    {"vertex_format_add_texcoord", F_vertex_format_add_textcoord, 0},
    {"vertex_format_add_custom", F_vertex_format_add_custom, 2},
    {"vertex_format_end", F_vertex_format_end, 0},
    {"vertex_format_delete", F_vertex_format_delete, 1},
};
const size_t kVertexFormatBuiltinCount = sizeof kVertexFormatBuiltins / sizeof kVertexFormatBuiltins[0];
