// The legacy 3D primitive builder and solid shapes of legacy projects.
#include "Files/Function/Function_D3D.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/Graphics_3D.h"

#include <iterator>

namespace {
// The arguments of a vertex form: position, then normal, texture coordinates and colour as
// the form has them, in that order.
struct TD3DPrimitive_Vertex
{
    float p[3];
    // The initial values of n, uv, colour and alpha stand when a form lacks that part; p has none
    // because every form reads a position.
    float n[3] = {0, 0, 0};
    float uv[2] = {0, 0};
    uint32_t colour = 0;
    float alpha = 1;
};
// The three flags say which parts the form has, and the parts that are present follow each other
// without gaps. With all three, the position is at 0 to 2, normal 3 to 5, texture coordinates 6
// and 7, colour 8 and alpha 9. With colour alone, colour is at 3 and alpha at 4.
TD3DPrimitive_Vertex D3DPrimitive_Read(RValue* a, bool normal, bool texture, bool colour)
{
    TD3DPrimitive_Vertex v;
    // One running index for all parts, so the blocks below must stay in argument order.
    int i = 0;
    for (float& c : v.p) c = Arg_GetFloat(a, i++);
    if (normal)
        for (float& c : v.n) c = Arg_GetFloat(a, i++);
    if (texture)
        for (float& c : v.uv) c = Arg_GetFloat(a, i++);
    if (colour) {
        v.colour = uint32_t(Arg_GetInt32(a, i++));
        // The last read, so i is not advanced; a part added after it would need the increment.
        v.alpha = Arg_GetFloat(a, i);
    }
    return v;
}

// Shares GR_3D_PrimitiveBegin with the textured form and passes -1 in the texture's place.
void F_d3d_primitive_begin(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_3D_PrimitiveBegin(Arg_GetInt32(a, 0), -1);
}
void F_d3d_primitive_begin_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Read into a local first, so the kind is read before the texture whatever order the compiler
    // picks for call arguments.
    const int kind = Arg_GetInt32(a, 0);
    GR_3D_PrimitiveBegin(kind, Arg_GetPtr(a, 1));
}
// These bodies keep no record of the open primitive; which one is ended is known only behind the
// GR_3D_ calls.
void F_d3d_primitive_end(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GR_3D_PrimitiveEnd();
}

// The vertex members differ in their flags and in the GR_3D_ call, and the two must agree. Calling
// a colour form with the colour flag off would silently send colour 0 and alpha 1.
void F_d3d_vertex(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, false, false, false);
    GR_3D_Vertex(v.p[0], v.p[1], v.p[2]);
}
void F_d3d_vertex_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, false, false, true);
    GR_3D_VertexColour(v.p[0], v.p[1], v.p[2], v.colour, v.alpha);
}
void F_d3d_vertex_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, false, true, false);
    GR_3D_VertexTexture(v.p[0], v.p[1], v.p[2], v.uv[0], v.uv[1]);
}
// Without a normal the texture coordinates move up to arguments 3 and 4, and colour and alpha to 5
// and 6, hence the 7 in the table.
void F_d3d_vertex_texture_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, false, true, true);
    GR_3D_VertexTextureColour(v.p[0], v.p[1], v.p[2], v.uv[0], v.uv[1], v.colour, v.alpha);
}
void F_d3d_vertex_normal(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, true, false, false);
    GR_3D_VertexNormal(v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2]);
}
void F_d3d_vertex_normal_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, true, false, true);
    GR_3D_VertexNormalColour(v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.colour, v.alpha);
}
void F_d3d_vertex_normal_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, true, true, false);
    GR_3D_VertexNormalTexture(v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], v.uv[1]);
}
// The only form that sets all three flags, so none of the defaults of TD3DPrimitive_Vertex remain.
void F_d3d_vertex_normal_texture_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto v = D3DPrimitive_Read(a, true, true, true);
    GR_3D_VertexNormalTextureColour(v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], v.uv[1],
                                    v.colour, v.alpha);
}

// The shapes' arguments: two corners, the texture, the repeats, then closed and steps.
struct TD3DPrimitive_Shape
{
    // The first corner is c[0..2] and the second c[3..5]. No field here has a default;
    // D3DPrimitive_Shape fills them all.
    float c[6];
    intptr_t texture;
    float hr, vr;
};
// Reads arguments 0 to 8, which all six shapes share. Closed and steps are left to the callers
// because their places differ: steps is argument 10 for the cylinder and cone but 9 for the
// ellipsoid.
TD3DPrimitive_Shape D3DPrimitive_Shape(RValue* a)
{
    TD3DPrimitive_Shape s;
    for (int i = 0; i < 6; ++i) s.c[i] = Arg_GetFloat(a, i);
    s.texture = Arg_GetPtr(a, 6);
    s.hr = Arg_GetFloat(a, 7);
    s.vr = Arg_GetFloat(a, 8);
    return s;
}

void F_d3d_draw_block(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto s = D3DPrimitive_Shape(a);
    GR_3D_DrawBlock(s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.texture, s.hr, s.vr);
}
void F_d3d_draw_cylinder(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto s = D3DPrimitive_Shape(a);
    // Taken before the call, so closed is read ahead of the steps in argument order.
    const bool closed = Arg_GetBool(a, 9);
    GR_3D_DrawCylinder(s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.texture, s.hr, s.vr, closed,
                       Arg_GetInt32(a, 10));
}
void F_d3d_draw_cone(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto s = D3DPrimitive_Shape(a);
    const bool closed = Arg_GetBool(a, 9);
    GR_3D_DrawCone(s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.texture, s.hr, s.vr, closed,
                   Arg_GetInt32(a, 10));
}
// No closed flag, so the steps come directly after the nine shared arguments.
void F_d3d_draw_ellipsoid(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto s = D3DPrimitive_Shape(a);
    GR_3D_DrawEllipsoid(s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.texture, s.hr, s.vr,
                        Arg_GetInt32(a, 9));
}
// Wall and floor take the same nine arguments as the block, with no closed or steps; only the
// GR_3D_ call tells them apart.
void F_d3d_draw_wall(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto s = D3DPrimitive_Shape(a);
    GR_3D_DrawWall(s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.texture, s.hr, s.vr);
}
void F_d3d_draw_floor(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const auto s = D3DPrimitive_Shape(a);
    GR_3D_DrawFloor(s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], s.texture, s.hr, s.vr);
}

// The bodies do not look at argc, so each count must cover the last index read: 9 for the shared
// shape arguments, 10 with steps, 11 with closed and steps. Both spellings of colour point to the
// same body.
const TBuiltinReg kD3DPrimitiveRows[] = {
    {"d3d_primitive_begin", F_d3d_primitive_begin, 1},
    {"d3d_primitive_begin_texture", F_d3d_primitive_begin_texture, 2},
    {"d3d_primitive_end", F_d3d_primitive_end, 0},
    {"d3d_vertex", F_d3d_vertex, 3},
    {"d3d_vertex_color", F_d3d_vertex_colour, 5},
    {"d3d_vertex_colour", F_d3d_vertex_colour, 5},
    {"d3d_vertex_texture", F_d3d_vertex_texture, 5},
    {"d3d_vertex_texture_color", F_d3d_vertex_texture_colour, 7},
    {"d3d_vertex_texture_colour", F_d3d_vertex_texture_colour, 7},
    {"d3d_vertex_normal", F_d3d_vertex_normal, 6},
    {"d3d_vertex_normal_color", F_d3d_vertex_normal_colour, 8},
    {"d3d_vertex_normal_colour", F_d3d_vertex_normal_colour, 8},
    {"d3d_vertex_normal_texture", F_d3d_vertex_normal_texture, 8},
    {"d3d_vertex_normal_texture_color", F_d3d_vertex_normal_texture_colour, 10},
    {"d3d_vertex_normal_texture_colour", F_d3d_vertex_normal_texture_colour, 10},
    {"d3d_draw_block", F_d3d_draw_block, 9},
    {"d3d_draw_cylinder", F_d3d_draw_cylinder, 11},
    {"d3d_draw_cone", F_d3d_draw_cone, 11},
    {"d3d_draw_ellipsoid", F_d3d_draw_ellipsoid, 10},
    {"d3d_draw_wall", F_d3d_draw_wall, 9},
    {"d3d_draw_floor", F_d3d_draw_floor, 9},
};
}  // namespace

// The table is a namespace-scope constant, so its rows stay valid after this call returns.
void D3D_RegisterPrimitiveFunctions()
{
    Code_Function_RegisterTable(kD3DPrimitiveRows, std::size(kD3DPrimitiveRows));
}
