// The palette swapper: a palette image holds one palette per column and one colour per row;
// while it is bound, the palette shader draws each column-0 colour as the same row of the
// chosen column. Its state lives in global variables.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include "Files/Support/Support_DS.h"

void qbs_Script_pal_swap_init_system(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_init_system");
    frame.SetLine(1);
    Game_SetGlobal<"Pal_Shader">(Game_Arg(argc, args, 0));
    frame.SetLine(2);
    const CValueHolder shader = Game_GetGlobal<"Pal_Shader">();
    Game_SetGlobal<"Pal_Texel_Size">(
        Game_Builtin<"shader_get_uniform">(self, other, {shader, "u_pixelSize"}));
    Game_SetGlobal<"Pal_UVs">(Game_Builtin<"shader_get_uniform">(self, other, {shader, "u_Uvs"}));
    Game_SetGlobal<"Pal_Index">(Game_Builtin<"shader_get_uniform">(self, other, {shader, "u_paletteId"}));
    Game_SetGlobal<"Pal_Texture">(
        Game_Builtin<"shader_get_sampler_index">(self, other, {shader, "u_palTexture"}));
    Game_SetGlobal<"Pal_Short_Palette">(
        Game_Builtin<"shader_get_uniform">(self, other, {shader, "u_shortPalette"}));
    frame.SetLine(3);
    Game_SetGlobal<"Pal_Shader_Is_Set">(0);
    // A second set-up (each palette room runs one) frees the queues and map of the first
    // before it makes its own, so they do not pile up with every visit.
    frame.SetLine(4);
    struct TDecksOwned
    {
        int32_t id;
        int32_t type;
    };
    const TDecksOwned owned[] = {{Game_VarId<"Pal_Layer_Priority">(), kDSTypePriority},
                                 {Game_VarId<"Pal_Layer_Temp_Priority">(), kDSTypePriority},
                                 {Game_VarId<"Pal_Layer_Map">(), kDSTypeMap}};
    for (const TDecksOwned& o : owned) {
        const CValueHolder held = Game_GetGlobalVar(o.id);
        if (held.Get()->Kind() != VALUE_REAL ||
            !Game_True(Game_Builtin<"ds_exists">(self, other, {held, o.type})))
            continue;
        if (o.type == kDSTypeMap)
            Game_Builtin<"ds_map_destroy">(self, other, {held});
        else
            Game_Builtin<"ds_priority_destroy">(self, other, {held});
    }
    Game_SetGlobal<"Pal_Layer_Priority">(Game_Builtin<"ds_priority_create">(self, other));
    Game_SetGlobal<"Pal_Layer_Temp_Priority">(Game_Builtin<"ds_priority_create">(self, other));
    Game_SetGlobal<"Pal_Layer_Map">(Game_Builtin<"ds_map_create">(self, other));
}

void qbs_Script_pal_swap_set(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_set");
    frame.SetLine(1);
    const RValue* palette = Game_Arg(argc, args, 0);
    const RValue* index = Game_Arg(argc, args, 1);
    const RValue* isSurface = Game_Arg(argc, args, 2);
    // Palette 0 is the image's own colours: nothing is bound, and an earlier binding stays.
    if (Game_Eq(index, 0)) return;
    frame.SetLine(2);
    Game_Builtin<"shader_set">(self, other, {Game_GetGlobal<"Pal_Shader">()});
    Game_SetGlobal<"Pal_Shader_Is_Set">(1);
    frame.SetLine(3);
    const bool surface = Game_True(isSurface);
    CValueHolder texture, uvs;
    if (surface) {
        texture = Game_Builtin<"surface_get_texture">(self, other, {palette});
    } else {
        texture = Game_Builtin<"sprite_get_texture">(self, other, {palette, 0});
        uvs = Game_Builtin<"sprite_get_uvs">(self, other, {palette, 0});
    }
    frame.SetLine(4);
    const CValueHolder stage = Game_GetGlobal<"Pal_Texture">();
    Game_Builtin<"texture_set_stage">(self, other, {stage, texture});
    Game_Builtin<"gpu_set_texfilter_ext">(self, other, {stage, 1});
    frame.SetLine(5);
    const double tw = Game_Real(Game_Builtin<"texture_get_texel_width">(self, other, {texture}));
    const double th = Game_Real(Game_Builtin<"texture_get_texel_height">(self, other, {texture}));
    frame.SetLine(6);
    Game_Builtin<"shader_set_uniform_f">(self, other, {Game_GetGlobal<"Pal_Texel_Size">(), tw, th});
    frame.SetLine(7);
    // The first texel's centre, then the far side of the palette image.
    double top, bottom;
    if (surface) {
        top = th * 0.5;
        bottom = 1 + th * 0.5;
        Game_Builtin<"shader_set_uniform_f">(
            self, other, {Game_GetGlobal<"Pal_UVs">(), tw * 0.5, top, 1 + tw * 0.5, bottom});
    } else {
        auto uv = [&](int i) { return Game_Real(Game_Element(uvs, i)); };
        top = uv(1) + th * 0.5;
        bottom = uv(3);
        Game_Builtin<"shader_set_uniform_f">(
            self, other, {Game_GetGlobal<"Pal_UVs">(), uv(0) + tw * 0.5, top, uv(2), bottom});
    }
    frame.SetLine(8);
    Game_Builtin<"shader_set_uniform_f">(self, other, {Game_GetGlobal<"Pal_Index">(), index});
    // A palette of at most eight rows is wholly read by the shader's vertex stage, and the shader
    // is told so: the device then draws it without the search of the further rows.
    Game_Builtin<"shader_set_uniform_i">(
        self, other, {Game_GetGlobal<"Pal_Short_Palette">(), Decks_PaletteIsShort(top, th, bottom) ? 1 : 0});
}

// The shader's own test, in its single precision: no ninth row's centre lies inside the image.
bool Decks_PaletteIsShort(double top, double texelHeight, double bottom)
{
    return float(top) + 8.0f * float(texelHeight) > float(bottom);
}

void qbs_Script_pal_swap_reset(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_pal_swap_reset");
    frame.SetLine(1);
    if (Game_True(Game_GetGlobal<"Pal_Shader_Is_Set">())) Game_Builtin<"shader_reset">(self, other);
    Game_SetGlobal<"Pal_Shader_Is_Set">(0);
}

// The number of colours of each palette: the image's height; -1 for a missing sprite.
void qbs_Script_pal_swap_get_color_count(CInstance* self, CInstance* other, RValue* result, int argc,
                                         RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_get_color_count");
    frame.SetLine(1);
    Game_Return(result, Game_Builtin<"sprite_get_height">(self, other, {Game_Arg(argc, args, 0)}));
}

// The number of palettes: the image's width; -1 for a missing sprite.
void qbs_Script_pal_swap_get_pal_count(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_get_pal_count");
    frame.SetLine(1);
    Game_Return(result, Game_Builtin<"sprite_get_width">(self, other, {Game_Arg(argc, args, 0)}));
}

// One palette's column as a strip one pixel wide, unscaled, its top pixel at (x, y).
void qbs_Script_pal_swap_draw_palette(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_draw_palette");
    frame.SetLine(1);
    const RValue* sprite = Game_Arg(argc, args, 0);
    const RValue* index = Game_Arg(argc, args, 1);
    const RValue* x = Game_Arg(argc, args, 2);
    const RValue* y = Game_Arg(argc, args, 3);
    const CValueHolder height = Game_Builtin<"sprite_get_height">(self, other, {sprite});
    Game_Builtin<"draw_sprite_part">(self, other, {sprite, 0, index, 0, 1, height, x, y});
}
