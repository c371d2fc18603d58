// The 3D model members of legacy projects. An id that names no model makes a member do nothing.
#include "Files/Function/Function_D3D.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_3D_Model.h"

#include <iterator>

namespace {
// Lets legacy projects create, fill, load, save and draw 3D models that they refer to by a
// whole-number id. Create answers with the id, and the other members take it as argument 0 and,
// apart from destroy, turn it into a C3DModel through this lookup. The vertex and shape members
// draw nothing: they go through D3DModel_Append, which packs their arguments into a ModelCommand
// and adds it to the model. Drawing is a separate call on the model, with a position and a
// texture.
C3DModel* D3DModel_Get(RValue* a)
{
    return Model_Get(Arg_GetInt32(a, 0));
}

// Appends a command of the kind whose values are the arguments after the model id, read as
// floats except the whole numbers of the kind (colours, closed, steps).
void D3DModel_Append(RValue* a, int kind, int values)
{
    C3DModel* m = D3DModel_Get(a);
    if (!m) return;
    // Only the first values slots of p are written below, so the number must match the kind.
    ModelCommand c;
    c.kind = kind;
    for (int i = 0; i < values; ++i) {
        // Slot 8 is argument 9, because the id takes argument 0. For a cylinder, slots 0 to 5 are
        // the corners, 6 and 7 the repeats, 8 closed and 9 the steps. The kind is tested too, as
        // slot 8 means something else in other kinds.
        const bool closed = (kind == kModelCylinder || kind == kModelCone) && i == 8;
        // The kind and slot decide whether f or i is written, so code that reads the command back
        // has to follow the same Model_IsInteger rule.
        if (!Model_IsInteger(kind, i))
            c.p[i].f = Arg_GetFloat(a, i + 1);
        else if (closed)
            c.p[i].i = Arg_GetBool(a, i + 1) ? 1 : 0;
        else
            c.p[i].i = Arg_GetInt32(a, i + 1);
    }
    m->AddCommand(c);
}

void F_d3d_model_create(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, Model_Create());
}
// Hands over the id without looking it up, which leaves an unknown id to Model_Destroy.
void F_d3d_model_destroy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Model_Destroy(Arg_GetInt32(a, 0));
}
void F_d3d_model_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (C3DModel* m = D3DModel_Get(a)) m->Clear();
}

// An id without a model returns before r is written, so an answer of 0 comes only from
// Model_LoadFile returning false.
void F_d3d_model_load(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    C3DModel* m = D3DModel_Get(a);
    if (!m) return;
    // Kept on purpose: a file that is found answers 1 whatever it holds.
    RValue_SetReal(&r, Model_LoadFile(m, Arg_GetString(a, 1)) ? 1 : 0);
}

// Gives the caller no answer, so a project cannot learn from this member whether the file was
// written.
void F_d3d_model_save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (const C3DModel* m = D3DModel_Get(a)) Model_SaveFile(m, Arg_GetString(a, 1));
}

// The console line appears only once the model is found. Unlike the file form, this gives no
// answer.
void F_d3d_model_load_buffer(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    C3DModel* m = D3DModel_Get(a);
    if (!m) return;
    g_debugConsole->Output("Calling d3d_model_load_buffer");
    m->LoadFromBuffer(Arg_GetInt32(a, 1));
}

void F_d3d_model_save_buffer(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (const C3DModel* m = D3DModel_Get(a)) m->SaveToBuffer(Arg_GetInt32(a, 1));
}

void F_d3d_model_draw(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    C3DModel* m = D3DModel_Get(a);
    if (!m) return;
    // The position goes into locals first because C++ does not fix the order in which call
    // arguments are evaluated; this way arguments 1 to 4 are read in order.
    const float x = Arg_GetFloat(a, 1), y = Arg_GetFloat(a, 2), z = Arg_GetFloat(a, 3);
    m->Draw(x, y, z, Arg_GetPtr(a, 4));
}

// The last number passed to D3DModel_Append counts the values after the id, so it is one less than
// the count in the table row: 1 here, 2 there.
void F_d3d_model_primitive_begin(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelPrimitiveBegin, 1);
}
// Nothing follows the id, so the command is its kind alone.
void F_d3d_model_primitive_end(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelPrimitiveEnd, 0);
}
void F_d3d_model_vertex(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertex, 3);
}
// Five values: three for the position, then colour and alpha.
void F_d3d_model_vertex_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexColour, 5);
}
void F_d3d_model_vertex_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexTexture, 5);
}
void F_d3d_model_vertex_texture_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexTextureColour, 7);
}
void F_d3d_model_vertex_normal(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexNormal, 6);
}
void F_d3d_model_vertex_normal_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexNormalColour, 8);
}
void F_d3d_model_vertex_normal_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexNormalTexture, 8);
}
// The longest vertex form: 3 position, 3 normal, 2 texture coordinates, colour and alpha make 10.
void F_d3d_model_vertex_normal_texture_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelVertexNormalTextureColour, 10);
}
// Six corner values and two repeats. There is no texture among them, unlike d3d_draw_block, since
// a model gets its texture when it is drawn.
void F_d3d_model_block(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelBlock, 8);
}
void F_d3d_model_cylinder(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelCylinder, 10);
}
void F_d3d_model_cone(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelCone, 10);
}
// Has steps but no closed flag, so slot 8 holds the steps here and must not be read as a boolean.
void F_d3d_model_ellipsoid(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelEllipsoid, 9);
}
void F_d3d_model_wall(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelWall, 8);
}
void F_d3d_model_floor(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    D3DModel_Append(a, kModelFloor, 8);
}

// Counts include the id. The color and colour spellings share a body and need the same count.
const TBuiltinReg kD3DModelRows[] = {
    {"d3d_model_create", F_d3d_model_create, 0},
    {"d3d_model_destroy", F_d3d_model_destroy, 1},
    {"d3d_model_clear", F_d3d_model_clear, 1},
    {"d3d_model_load", F_d3d_model_load, 2},
    {"d3d_model_save", F_d3d_model_save, 2},
    {"d3d_model_load_buffer", F_d3d_model_load_buffer, 2},
    {"d3d_model_save_buffer", F_d3d_model_save_buffer, 2},
    {"d3d_model_draw", F_d3d_model_draw, 5},
    {"d3d_model_primitive_begin", F_d3d_model_primitive_begin, 2},
    {"d3d_model_primitive_end", F_d3d_model_primitive_end, 1},
    {"d3d_model_vertex", F_d3d_model_vertex, 4},
    {"d3d_model_vertex_color", F_d3d_model_vertex_colour, 6},
    {"d3d_model_vertex_colour", F_d3d_model_vertex_colour, 6},
    {"d3d_model_vertex_texture", F_d3d_model_vertex_texture, 6},
    {"d3d_model_vertex_texture_color", F_d3d_model_vertex_texture_colour, 8},
    {"d3d_model_vertex_texture_colour", F_d3d_model_vertex_texture_colour, 8},
    {"d3d_model_vertex_normal", F_d3d_model_vertex_normal, 7},
    {"d3d_model_vertex_normal_color", F_d3d_model_vertex_normal_colour, 9},
    {"d3d_model_vertex_normal_colour", F_d3d_model_vertex_normal_colour, 9},
    {"d3d_model_vertex_normal_texture", F_d3d_model_vertex_normal_texture, 9},
    {"d3d_model_vertex_normal_texture_color", F_d3d_model_vertex_normal_texture_colour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_d3d_model_vertex_normal_texture_colour, 11},
    {"d3d_model_block", F_d3d_model_block, 9},
    {"d3d_model_cylinder", F_d3d_model_cylinder, 11},
    {"d3d_model_cone", F_d3d_model_cone, 11},
    {"d3d_model_ellipsoid", F_d3d_model_ellipsoid, 10},
    {"d3d_model_wall", F_d3d_model_wall, 9},
    {"d3d_model_floor", F_d3d_model_floor, 9},
};
}  // namespace

// The whole family is a single table, so every model member becomes available in one call.
void D3D_RegisterModelFunctions()
{
    Code_Function_RegisterTable(kD3DModelRows, std::size(kD3DModelRows));
}
