// The light members: the same bodies under d3d_ names in legacy projects and draw_ names in
// version-2 projects.
#include "Files/Function/Function_D3D.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics_API/Graphics_3D_Light.h"

#include <iterator>

namespace {
// The light index of a define or enable member, or -1 after the report.
int D3DLight_Index(RValue* a)
{
    // Only argument 0 is read here, so the define and enable members can call this before touching
    // their other arguments.
    const int32_t index = Arg_GetInt32(a, 0);
    if (Light_IndexValid(index)) return index;
    Error_ReportFatal("Light index out of range - must be between 0 and 7 (inclusive)", false);
    // Error_ReportFatal may return, so -1 tells the caller to stop before the index is used.
    return -1;
}

// The ambient colour belongs to no single light, so there is no index to check.
void F_draw_light_define_ambient(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Light_DefineAmbient(uint32_t(Arg_GetInt32(a, 0)));
}

// Argument 0 is the index, 1 to 3 are floats and 4 is the colour. After a bad index nothing is
// defined.
void F_draw_light_define_direction(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = D3DLight_Index(a);
    if (index < 0) return;
    Light_DefineDirection(index, Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3),
                          uint32_t(Arg_GetInt32(a, 4)));
}

// One float more than the direction form, which moves the colour from argument 4 to 5.
void F_draw_light_define_point(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = D3DLight_Index(a);
    if (index < 0) return;
    Light_DefinePoint(index, Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                      uint32_t(Arg_GetInt32(a, 5)));
}

void F_draw_light_enable(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = D3DLight_Index(a);
    if (index >= 0) Light_Enable(index, Arg_GetBool(a, 1));
}

void F_draw_set_lighting(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Light_SetLighting(Arg_GetBool(a, 0));
}

void F_draw_get_lighting(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, Light_GetLighting() ? 1 : 0);
}

// A double holds every 32-bit whole number exactly, so a colour of that width survives the
// conversion.
void F_draw_light_get_ambient(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, double(Light_GetAmbient()));
}

// Checks argc itself and reports under its own name, so it does not use D3DLight_Index. On either
// error it returns without writing r.
void F_draw_light_get(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    if (argc != 1) {
        Error_ReportFatal("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int32_t index = Arg_GetInt32(a, 0);
    if (!Light_IndexValid(index)) {
        Error_ReportFatal("draw_light_get() - light index out of range", false);
        return;
    }
    // The size must agree with what Light_GetValues fills and with the 7 passed on below.
    double values[7];
    Light_GetValues(index, values);
    Function_ReturnRealArray(r, 7, values);
}

// Legacy projects get the five setters only.
const TBuiltinReg kD3DLightLegacyRows[] = {
    {"d3d_light_define_ambient", F_draw_light_define_ambient, 1},
    {"d3d_light_define_direction", F_draw_light_define_direction, 5},
    {"d3d_light_define_point", F_draw_light_define_point, 6},
    {"d3d_light_enable", F_draw_light_enable, 2},
    {"d3d_set_lighting", F_draw_set_lighting, 1},
};
// The same five setters under draw_ names, plus three getters that have no d3d_ counterpart.
const TBuiltinReg kD3DLightVersion2Rows[] = {
    {"draw_light_define_ambient", F_draw_light_define_ambient, 1},
    {"draw_light_define_direction", F_draw_light_define_direction, 5},
    {"draw_light_define_point", F_draw_light_define_point, 6},
    {"draw_light_enable", F_draw_light_enable, 2},
    {"draw_set_lighting", F_draw_set_lighting, 1},
    {"draw_light_get_ambient", F_draw_light_get_ambient, 0},
    {"draw_light_get", F_draw_light_get, 1},
    {"draw_get_lighting", F_draw_get_lighting, 0},
};
}  // namespace

// One call registers exactly one of the two tables, so the d3d_ and draw_ names are not both
// added.
void D3D_RegisterLightFunctions(bool version2)
{
    if (version2)
        Code_Function_RegisterTable(kD3DLightVersion2Rows, std::size(kD3DLightVersion2Rows));
    else
        Code_Function_RegisterTable(kD3DLightLegacyRows, std::size(kD3DLightLegacyRows));
}
