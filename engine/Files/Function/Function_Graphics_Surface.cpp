// The surface, texture and texture-query members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Class.h"

#include <iterator>

namespace {
float FunctionGraphicsSurface_F(const RValue* a, int i)
{
    return Arg_GetFloat(a, i);
}
uint32_t FunctionGraphicsSurface_C(const RValue* a, int i)
{
    return uint32_t(Arg_GetInt32(a, i));
}

// The surface of a draw member, or -1 after reporting a missing one.
int FunctionGraphicsSurface_Checked(const RValue* a)
{
    const int id = Arg_GetInt32(a, 0);
    if (GR_Surface_Exists(id)) return id;
    Error_ReportFatal("Trying to use non-existing surface.", false);
    return -1;
}

void FunctionGraphicsSurface_Drawn(bool ok)
{
    if (!ok) Error_ReportFatal("Trying to use non-existing surface.", false);
}

void FunctionGraphicsSurface_Tiled(int id, float x, float y, float xs, float ys, uint32_t colour, float alpha)
{
    const CRoom* room = Room_Current();
    const float w = room ? float(room->m_width) : 0.0f, h = room ? float(room->m_height) : 0.0f;
    FunctionGraphicsSurface_Drawn(
        GR_Surface_DrawTiled(id, x, y, xs, ys, true, true, 0, 0, w, h, colour, alpha));
}
}  // namespace

void F_draw_surface(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id >= 0)
        FunctionGraphicsSurface_Drawn(
            GR_Surface_Draw(id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2)));
}
void F_draw_surface_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawExt(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_C(a, 6),
        FunctionGraphicsSurface_F(a, 7)));
}
void F_draw_surface_general(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawGeneral(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_F(a, 6),
        FunctionGraphicsSurface_F(a, 7), FunctionGraphicsSurface_F(a, 8), FunctionGraphicsSurface_F(a, 9),
        FunctionGraphicsSurface_C(a, 10), FunctionGraphicsSurface_C(a, 11), FunctionGraphicsSurface_C(a, 12),
        FunctionGraphicsSurface_C(a, 13), FunctionGraphicsSurface_F(a, 14)));
}
void F_draw_surface_part(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawPartExt(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_F(a, 6), 1,
        1, 0xFFFFFFu, GR_Draw_GetAlpha()));
}
void F_draw_surface_part_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawPartExt(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_F(a, 6),
        FunctionGraphicsSurface_F(a, 7), FunctionGraphicsSurface_F(a, 8), FunctionGraphicsSurface_C(a, 9),
        FunctionGraphicsSurface_F(a, 10)));
}
void F_draw_surface_stretched(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawStretched(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), 0xFFFFFFu, GR_Draw_GetAlpha()));
}
void F_draw_surface_stretched_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawStretched(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_C(a, 5), FunctionGraphicsSurface_F(a, 6)));
}
void F_draw_surface_tiled(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id >= 0)
        FunctionGraphicsSurface_Tiled(id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), 1,
                                      1, 0xFFFFFFu, GR_Draw_GetAlpha());
}
void F_draw_surface_tiled_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id >= 0)
        FunctionGraphicsSurface_Tiled(id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2),
                                      FunctionGraphicsSurface_F(a, 3), FunctionGraphicsSurface_F(a, 4),
                                      FunctionGraphicsSurface_C(a, 5), FunctionGraphicsSurface_F(a, 6));
}

namespace {
// TODO(the surfaces-and-GPU issue): uvs and texture handles of sprites, backgrounds and fonts.
const TBuiltinReg kGraphicsTextureQueryRows[] = {
    {"sprite_get_uvs", FunctionGraphics_Zero, 2},
    {"background_get_uvs", FunctionGraphics_Zero, 2},
    {"font_get_uvs", FunctionGraphics_Zero, 2},
    {"sprite_get_texture", FunctionGraphics_MinusOne, 2},
    {"background_get_texture", FunctionGraphics_MinusOne, 1},
    {"font_get_texture", FunctionGraphics_MinusOne, 1},
};
// TODO(the surfaces-and-GPU issue): the texture members.
const TBuiltinReg kGraphicsTextureRows[] = {
    {"texture_exists", FunctionGraphics_Zero, 1},
    {"texture_set_interpolation", FunctionGraphics_Undefined, 1},
    {"texture_set_interpolation_ext", FunctionGraphics_Undefined, 2},
    {"texture_set_blending", FunctionGraphics_Undefined, 1},
    {"texture_set_repeat", FunctionGraphics_Undefined, 1},
    {"texture_set_repeat_ext", FunctionGraphics_Undefined, 2},
    {"texture_get_width", FunctionGraphics_Zero, 1},
    {"texture_get_height", FunctionGraphics_Zero, 1},
    {"texture_preload", FunctionGraphics_Undefined, 1},
    {"texture_set_priority", FunctionGraphics_Undefined, 2},
    {"texture_global_scale", FunctionGraphics_Undefined, 1},
    {"texture_get_uvs", FunctionGraphics_Zero, 1},
};
// TODO(the surfaces-and-GPU issue): every surface member but the drawers.
const TBuiltinReg kGraphicsSurfaceRows[] = {
    {"surface_create", FunctionGraphics_MinusOne, 2},
    {"surface_create_ext", FunctionGraphics_MinusOne, 3},
    {"surface_create_special", FunctionGraphics_MinusOne, 3},
    {"surface_resize", FunctionGraphics_Undefined, 3},
    {"surface_free", FunctionGraphics_Undefined, 1},
    {"surface_exists", FunctionGraphics_Zero, 1},
    {"surface_get_width", FunctionGraphics_Zero, 1},
    {"surface_get_height", FunctionGraphics_Zero, 1},
    {"surface_get_texture", FunctionGraphics_MinusOne, 1},
    {"surface_get_target", FunctionGraphics_MinusOne, 0},
    {"surface_set_target", FunctionGraphics_Undefined, 1},
    {"surface_get_target_ext", FunctionGraphics_MinusOne, 1},
    {"surface_set_target_ext", FunctionGraphics_Undefined, 2},
    {"surface_reset_target", FunctionGraphics_Undefined, 0},
    {"surface_depth_disable", FunctionGraphics_Undefined, 1},
    {"surface_get_depth_disable", FunctionGraphics_Zero, 0},
    {"draw_surface", F_draw_surface, 3},
    {"draw_surface_ext", F_draw_surface_ext, 8},
    {"draw_surface_stretched", F_draw_surface_stretched, 5},
    {"draw_surface_stretched_ext", F_draw_surface_stretched_ext, 7},
    {"draw_surface_part", F_draw_surface_part, 7},
    {"draw_surface_part_ext", F_draw_surface_part_ext, 11},
    {"draw_surface_general", F_draw_surface_general, 15},
    {"draw_surface_tiled", F_draw_surface_tiled, 3},
    {"draw_surface_tiled_ext", F_draw_surface_tiled_ext, 7},
    {"surface_save", FunctionGraphics_Undefined, 2},
    {"surface_save_part", FunctionGraphics_Undefined, 6},
    {"surface_getpixel", FunctionGraphics_Zero, 3},
    {"surface_getpixel_ext", FunctionGraphics_Zero, 3},
    {"surface_copy", FunctionGraphics_Undefined, 4},
    {"surface_copy_part", FunctionGraphics_Undefined, 8},
};
}  // namespace

const TGraphicsTable kGraphicsTextureQueryBuiltins = {kGraphicsTextureQueryRows,
                                                      std::size(kGraphicsTextureQueryRows)};
const TGraphicsTable kGraphicsTextureBuiltins = {kGraphicsTextureRows, std::size(kGraphicsTextureRows)};
const TGraphicsTable kGraphicsSurfaceBuiltins = {kGraphicsSurfaceRows, std::size(kGraphicsSurfaceRows)};
