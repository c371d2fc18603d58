// The legacy 3D members of legacy projects: the mode and its switches, the projections and
// the world transforms with their stack.
#include "Files/Function/Function_D3D.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_3D.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Math/Math_Convert.h"

#include <iterator>

namespace {
// Exposes the 3D mode, its render switches, the projections and the world transform of legacy
// projects as callable members. The bodies unpack their argument array with the Arg_Get readers
// and pass the values on, nearly all to a GR_ function; those with an answer write it to r. They
// keep no state of their own: mode, projection, current transform and transform stack live behind
// those calls. Three tables bind names to bodies, and each has its own register function at the
// end, which must run before its names can be found.
void D3DLegacy_Real(RValue& r, double v)
{
    RValue_SetReal(&r, v);
}

// Copies n consecutive arguments, starting at index first, into out, which must have room for n
// floats. Nothing checks how many arguments there are, so the count in the member's table row has
// to cover first + n.
void D3DLegacy_Floats(RValue* a, int first, int n, float* out)
{
    for (int i = 0; i < n; ++i) out[i] = Arg_GetFloat(a, first + i);
}

// Start and end share GR_Set3DMode and differ only in the flag. The answer is 1 or 0 from its
// return value, not the mode that is now set.
void F_d3d_start(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_Set3DMode(true) ? 1 : 0);
}
void F_d3d_end(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_Set3DMode(false) ? 1 : 0);
}
void F_d3d_set_perspective(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetPerspective(Arg_GetBool(a, 0));
}
void F_d3d_set_hidden(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetDepthTest(Arg_GetBool(a, 0));
}
// Takes a number where the neighbouring switches take a boolean, and is separate from the depth
// test and depth write switches.
void F_d3d_set_depth(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_SetDepth(Arg_GetFloat(a, 0));
}
void F_d3d_set_zwriteenable(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetDepthWrite(Arg_GetBool(a, 0));
}
void F_d3d_set_culling(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetCulling(Arg_GetBool(a, 0));
}
void F_d3d_set_shading(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetShading(Arg_GetBool(a, 0));
}

void F_d3d_set_fog(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const bool on = Arg_GetBool(a, 0);
    // Read as a real and rounded, unlike the distances. The cast wraps a negative value, so -1
    // becomes 0xFFFFFFFF.
    const uint32_t colour = uint32_t(Math_RoundToInt32(Arg_GetReal(a, 1)));
    GR_D3D_SetFog(on, colour, double(Arg_GetInt32(a, 2)), double(Arg_GetInt32(a, 3)));
}

// The nine floats are handed on as three triples, v[0..2], v[3..5] and v[6..8], by pointers into
// one local array. That array ends with this call, so the callee has to copy whatever it keeps.
void F_d3d_set_projection(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    float v[9];
    D3DLegacy_Floats(a, 0, 9, v);
    GR_3D_SetProjection(v, v + 3, v + 6);
}

// Same three triples as the plain form, then four single values at indices 9 to 12, which makes
// the 13 of the table row.
void F_d3d_set_projection_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    float v[13];
    D3DLegacy_Floats(a, 0, 13, v);
    GR_3D_SetProjectionExt(v, v + 3, v + 6, v[9], v[10], v[11], v[12]);
}

// Five single values in argument order, with no triples; the perspective form below has the same
// layout but a different GR_ call.
void F_d3d_set_projection_ortho(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    float v[5];
    D3DLegacy_Floats(a, 0, 5, v);
    GR_3D_SetProjectionOrtho(v[0], v[1], v[2], v[3], v[4]);
}

void F_d3d_set_projection_perspective(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    float v[5];
    D3DLegacy_Floats(a, 0, 5, v);
    GR_3D_SetProjectionPerspective(v[0], v[1], v[2], v[3], v[4]);
}

// ---- world transforms: M from the arguments, then set or added ----
Matrix D3DLegacy_Translation(RValue* a)
{
    return GR_3D_TranslationMatrix(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
// The factors are used as given, with no default of 1, so a factor of 0 flattens that axis.
Matrix D3DLegacy_Scaling(RValue* a)
{
    return GR_3D_ScalingMatrix(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
// The builder fills m in place and m is returned by value, so one helper serves both the set and
// the add member. The angle goes in unchanged for x, y and z, unlike the axis form.
Matrix D3DLegacy_RotationX(RValue* a)
{
    Matrix m;
    Matrix::BuildRotationX(m, Arg_GetFloat(a, 0));
    return m;
}
Matrix D3DLegacy_RotationY(RValue* a)
{
    Matrix m;
    Matrix::BuildRotationY(m, Arg_GetFloat(a, 0));
    return m;
}
Matrix D3DLegacy_RotationZ(RValue* a)
{
    Matrix m;
    Matrix::BuildRotationZ(m, Arg_GetFloat(a, 0));
    return m;
}
// The angle goes in negated, so that about (0, 0, 1) it turns as the z rotation does.
Matrix D3DLegacy_RotationAxis(RValue* a)
{
    float axis[3];
    // The axis is passed on as given; nothing here scales it to unit length.
    D3DLegacy_Floats(a, 0, 3, axis);
    Matrix m;
    // With arguments 0, 0, 1, 30 the builder receives -30, while the z member passes 30 as it is.
    // Dropping the sign would make the two turn opposite ways.
    Matrix::BuildRotationAxis(m, axis, -Arg_GetFloat(a, 3));
    return m;
}

// The identity is set explicitly, so the result does not depend on what a fresh Matrix holds.
void F_d3d_transform_set_identity(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Matrix m;
    m.SetIdentity();
    GR_3D_TransformSet(m);
}
// Each set member has an add twin below that uses the same D3DLegacy_ helper, so a change to a
// helper reaches both.
void F_d3d_transform_set_translation(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSet(D3DLegacy_Translation(a));
}
void F_d3d_transform_set_scaling(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSet(D3DLegacy_Scaling(a));
}
void F_d3d_transform_set_rotation_x(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSet(D3DLegacy_RotationX(a));
}
void F_d3d_transform_set_rotation_y(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSet(D3DLegacy_RotationY(a));
}
void F_d3d_transform_set_rotation_z(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSet(D3DLegacy_RotationZ(a));
}
void F_d3d_transform_set_rotation_axis(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformSet(D3DLegacy_RotationAxis(a));
}
// Rotation and translation do not commute, so the order in which a project makes its add calls can
// change the resulting transform.
void F_d3d_transform_add_translation(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAdd(D3DLegacy_Translation(a));
}
void F_d3d_transform_add_scaling(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAdd(D3DLegacy_Scaling(a));
}
void F_d3d_transform_add_rotation_x(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAdd(D3DLegacy_RotationX(a));
}
void F_d3d_transform_add_rotation_y(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAdd(D3DLegacy_RotationY(a));
}
void F_d3d_transform_add_rotation_z(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAdd(D3DLegacy_RotationZ(a));
}
void F_d3d_transform_add_rotation_axis(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_TransformAdd(D3DLegacy_RotationAxis(a));
}

// The one stack member that leaves r alone; the others answer 1 or 0.
void F_d3d_transform_stack_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GR_3D_TransformStackClear();
}
void F_d3d_transform_stack_empty(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_3D_TransformStackEmpty() ? 1 : 0);
}
// Push, pop, top and discard raise no error themselves. They turn the bool of their GR_ call into
// 1 or 0, and a caller that ignores it will not notice a false.
void F_d3d_transform_stack_push(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_3D_TransformStackPush() ? 1 : 0);
}
void F_d3d_transform_stack_pop(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_3D_TransformStackPop() ? 1 : 0);
}
void F_d3d_transform_stack_top(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_3D_TransformStackTop() ? 1 : 0);
}
void F_d3d_transform_stack_discard(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    D3DLegacy_Real(r, GR_3D_TransformStackDiscard() ? 1 : 0);
}

// Answers with an array of three reals, the transformed x, y and z.
void F_d3d_transform_vertex(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    float out[3];
    GR_3D_TransformVertex(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), out);
    // Function_ReturnRealArray is given doubles, so the floats are widened. The values keep single
    // precision: a float 0.1 comes back as about 0.100000001.
    const double v[3] = {double(out[0]), double(out[1]), double(out[2])};
    Function_ReturnRealArray(r, 3, v);
}

// Writes the render state directly on g_GPUState instead of going through a GR_ function. The
// argument is passed as an integer and not reduced to 0 or 1, so a 2 arrives as 2.
void F_Zuvo_EnableAlphaBlend(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    g_GPUState.SetRenderState(12, uint32_t(Arg_GetInt32(a, 0)));
}

// Each row is name, body and argument count. The bodies ignore the argc they receive, so the count
// must cover the highest index read: fog reads a[3] and therefore has 4.
const TBuiltinReg kD3DLegacyModeRows[] = {
    {"d3d_start", F_d3d_start, 0},
    {"d3d_end", F_d3d_end, 0},
    {"d3d_set_perspective", F_d3d_set_perspective, 1},
    {"d3d_set_hidden", F_d3d_set_hidden, 1},
    {"d3d_set_depth", F_d3d_set_depth, 1},
    {"d3d_set_zwriteenable", F_d3d_set_zwriteenable, 1},
    {"d3d_set_culling", F_d3d_set_culling, 1},
    {"d3d_set_shading", F_d3d_set_shading, 1},
    {"d3d_set_fog", F_d3d_set_fog, 4},
};
// The counts follow the reads in the bodies, such as 4 for the axis rotations: three for the axis
// and one for the angle.
const TBuiltinReg kD3DLegacyTransformRows[] = {
    {"d3d_set_projection", F_d3d_set_projection, 9},
    {"d3d_set_projection_ext", F_d3d_set_projection_ext, 13},
    {"d3d_set_projection_ortho", F_d3d_set_projection_ortho, 5},
    {"d3d_set_projection_perspective", F_d3d_set_projection_perspective, 5},
    {"d3d_transform_set_identity", F_d3d_transform_set_identity, 0},
    {"d3d_transform_set_translation", F_d3d_transform_set_translation, 3},
    {"d3d_transform_set_scaling", F_d3d_transform_set_scaling, 3},
    {"d3d_transform_set_rotation_x", F_d3d_transform_set_rotation_x, 1},
    {"d3d_transform_set_rotation_y", F_d3d_transform_set_rotation_y, 1},
    {"d3d_transform_set_rotation_z", F_d3d_transform_set_rotation_z, 1},
    {"d3d_transform_set_rotation_axis", F_d3d_transform_set_rotation_axis, 4},
    {"d3d_transform_add_translation", F_d3d_transform_add_translation, 3},
    {"d3d_transform_add_scaling", F_d3d_transform_add_scaling, 3},
    {"d3d_transform_add_rotation_x", F_d3d_transform_add_rotation_x, 1},
    {"d3d_transform_add_rotation_y", F_d3d_transform_add_rotation_y, 1},
    {"d3d_transform_add_rotation_z", F_d3d_transform_add_rotation_z, 1},
    {"d3d_transform_add_rotation_axis", F_d3d_transform_add_rotation_axis, 4},
    {"d3d_transform_stack_clear", F_d3d_transform_stack_clear, 0},
    {"d3d_transform_stack_empty", F_d3d_transform_stack_empty, 0},
    {"d3d_transform_stack_push", F_d3d_transform_stack_push, 0},
    {"d3d_transform_stack_pop", F_d3d_transform_stack_pop, 0},
    {"d3d_transform_stack_top", F_d3d_transform_stack_top, 0},
    {"d3d_transform_stack_discard", F_d3d_transform_stack_discard, 0},
    {"d3d_transform_vertex", F_d3d_transform_vertex, 3},
};
// Two names share one body, so they cannot drift apart.
const TBuiltinReg kD3DLegacyBlendRows[] = {
    {"Zuvo_EnableAlphaBlend", F_Zuvo_EnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_Zuvo_EnableAlphaBlend, 1},
};
}  // namespace

// std::size takes the length from the array itself, so a new row needs no count changed here.
void D3D_RegisterLegacyModeFunctions()
{
    Code_Function_RegisterTable(kD3DLegacyModeRows, std::size(kD3DLegacyModeRows));
}

// Separate from the mode table because the header's order places the primitive table between the
// two.
void D3D_RegisterLegacyTransformFunctions()
{
    Code_Function_RegisterTable(kD3DLegacyTransformRows, std::size(kD3DLegacyTransformRows));
}

void D3D_RegisterLegacyBlendFunctions()
{
    Code_Function_RegisterTable(kD3DLegacyBlendRows, std::size(kD3DLegacyBlendRows));
}
