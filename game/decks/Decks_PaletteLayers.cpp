// Palettes for part of a scene, on top of the palette swapper: a room layer drawn with a
// palette of its own (its begin script binds, its end script releases, the layers served in
// turn from a queue by depth), and a pair of marker instances whose Draw events bind and release
// at two depths and which live only while they are renewed every step.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
constexpr double kDecksLayersDrawEvent = 8;

CValueHolder DecksLayers_Undefined()
{
    RValue raw;
    RValue_InitUnset(&raw);
    RValue_SetUndefined(&raw);
    return CValueHolder::Adopt(raw);
}

bool DecksLayers_InDrawPass(CInstance* self)
{
    return Game_Eq(Game_Get<"event_type">(self), kDecksLayersDrawEvent);
}

// The palette data list of a layer, undefined when the layer has none.
CValueHolder DecksLayers_LayerData(CInstance* self, CInstance* other, const TGameArg& layer)
{
    return Game_Builtin<"ds_map_find_value">(self, other, {Game_GetGlobal<"Pal_Layer_Map">(), layer});
}

// Renews the marker of object at depth, or makes one there; set runs on it either way.
template <class F>
void DecksLayers_RenewMarker(CInstance* self, CInstance* other, int32_t object, double depth, F&& set)
{
    bool found = false;
    CInstance* s = self;
    CInstance* o = other;
    Game_With(s, o, object, [&] {
        if (!Game_Eq(Game_Get<"depth">(s), depth)) return;
        found = true;
        Game_Set<"active">(s, 1);
        set(Game_Get<"id">(s));
    });
    if (found) return;
    const CValueHolder made = Game_Builtin<"instance_create_depth">(self, other, {0, 0, 0, object});
    const int32_t id = int32_t(Game_Real(made));
    Game_SetVarOf(id, Game_VarId<"active">(), 1);
    Game_SetVarOf(id, Game_VarId<"depth">(), depth);
    set(made);
}
}  // namespace

void qbs_Script_pal_swap_enable_layer(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_enable_layer");
    const RValue* layer = Game_Arg(argc, args, 0);
    frame.SetLine(1);
    if (!Game_True(Game_Builtin<"layer_exists">(self, other, {layer}))) return;
    frame.SetLine(2);
    const CValueHolder list = Game_Builtin<"ds_list_create">(self, other);
    const CValueHolder undefined = DecksLayers_Undefined();
    Game_Builtin<"ds_list_add">(self, other, {list, undefined, undefined, undefined});
    frame.SetLine(3);
    Game_Builtin<"layer_script_begin">(
        self, other, {layer, Game_Builtin<"asset_get_index">(self, other, {"_pal_swap_layer_start"})});
    Game_Builtin<"layer_script_end">(
        self, other, {layer, Game_Builtin<"asset_get_index">(self, other, {"_pal_swap_layer_end"})});
    frame.SetLine(4);
    Game_Builtin<"ds_map_add_list">(self, other, {Game_GetGlobal<"Pal_Layer_Map">(), layer, list});
    frame.SetLine(5);
    Game_Builtin<"ds_priority_add">(self, other,
                                    {Game_GetGlobal<"Pal_Layer_Priority">(), layer,
                                     Game_Builtin<"layer_get_depth">(self, other, {layer})});
}

void qbs_Script_pal_swap_set_layer(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_set_layer");
    const RValue* palette = Game_Arg(argc, args, 0);
    const RValue* index = Game_Arg(argc, args, 1);
    const RValue* layer = Game_Arg(argc, args, 2);
    const RValue* isSurface = Game_Arg(argc, args, 3);
    frame.SetLine(1);
    const CValueHolder list = DecksLayers_LayerData(self, other, layer);
    if (list.Get()->Kind() == VALUE_UNDEFINED) return;
    frame.SetLine(2);
    Game_Builtin<"ds_list_clear">(self, other, {list});
    Game_Builtin<"ds_list_add">(self, other, {list, palette, index, isSurface});
}

void qbs_Script_pal_swap_layer_reset(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_pal_swap_layer_reset");
    frame.SetLine(1);
    Game_Builtin<"ds_map_clear">(self, other, {Game_GetGlobal<"Pal_Layer_Map">()});
    Game_Builtin<"ds_priority_clear">(self, other, {Game_GetGlobal<"Pal_Layer_Priority">()});
    Game_Builtin<"ds_priority_clear">(self, other, {Game_GetGlobal<"Pal_Layer_Temp_Priority">()});
}

// Binds the next palette layer's palette before its elements. A layer drawn when none is
// waiting (after a reset or a new set-up), or one whose data is gone, binds nothing.
void qbs_Script_pal_swap_layer_start(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script__pal_swap_layer_start");
    frame.SetLine(1);
    if (!DecksLayers_InDrawPass(self)) return;
    frame.SetLine(2);
    const CValueHolder queue = Game_GetGlobal<"Pal_Layer_Priority">();
    if (Game_True(Game_Builtin<"ds_priority_empty">(self, other, {queue}))) return;
    const CValueHolder layer = Game_Builtin<"ds_priority_delete_min">(self, other, {queue});
    frame.SetLine(3);
    const CValueHolder list = DecksLayers_LayerData(self, other, layer);
    if (list.Get()->Kind() == VALUE_UNDEFINED) return;
    // A layer whose palette is not complete binds nothing and leaves the rotation.
    frame.SetLine(4);
    if (Game_Ne(Game_Builtin<"ds_list_find_index">(self, other, {list, DecksLayers_Undefined()}), -1)) return;
    frame.SetLine(5);
    auto entry = [&](int i) { return Game_Builtin<"ds_list_find_value">(self, other, {list, i}); };
    Game_CallScript(qbs_Script_pal_swap_set, self, other, {entry(0), entry(1), entry(2)});
    frame.SetLine(6);
    Game_Builtin<"ds_priority_add">(self, other,
                                    {Game_GetGlobal<"Pal_Layer_Temp_Priority">(), layer,
                                     Game_Builtin<"layer_get_depth">(self, other, {layer})});
}

// Releases after a palette layer's elements; once every layer of the cycle is served, the
// served ones wait again for the next.
void qbs_Script_pal_swap_layer_end(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script__pal_swap_layer_end");
    frame.SetLine(1);
    if (!DecksLayers_InDrawPass(self)) return;
    frame.SetLine(2);
    Game_CallScript(qbs_Script_pal_swap_reset, self, other);
    frame.SetLine(3);
    const CValueHolder queue = Game_GetGlobal<"Pal_Layer_Priority">();
    if (!Game_True(Game_Builtin<"ds_priority_empty">(self, other, {queue}))) return;
    const CValueHolder served = Game_GetGlobal<"Pal_Layer_Temp_Priority">();
    Game_Builtin<"ds_priority_copy">(self, other, {queue, served});
    Game_Builtin<"ds_priority_clear">(self, other, {served});
}

// Places or renews the markers just inside the two depths: the start marker binds, the end
// marker releases, each in its own Draw event.
void qbs_Script_pal_swap_set_depth(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_pal_swap_set_depth");
    const RValue* palette = Game_Arg(argc, args, 0);
    const RValue* index = Game_Arg(argc, args, 1);
    const double a = Game_Real(Game_Arg(argc, args, 2));
    const double b = Game_Real(Game_Arg(argc, args, 3));
    const RValue* isSurface = Game_Arg(argc, args, 4);
    frame.SetLine(1);
    if (Game_Eq(index, 0)) return;
    frame.SetLine(2);
    Game_SetGlobal<"Pal_Shader_Is_Set">(1);
    frame.SetLine(3);
    const double start = (a < b ? a : b) + 1;
    const double end = (a < b ? b : a) - 1;
    frame.SetLine(4);
    DecksLayers_RenewMarker(self, other, Game_Obj<"obj_depth_swapper_start">(), start,
                            [&](const CValueHolder& marker) {
                                const int32_t id = int32_t(Game_Real(marker));
                                Game_SetVarOf(id, Game_VarId<"pal_sprite">(), palette);
                                Game_SetVarOf(id, Game_VarId<"pal_index">(), index);
                                Game_SetVarOf(id, Game_VarId<"pal_is_surface">(), isSurface);
                            });
    frame.SetLine(6);
    DecksLayers_RenewMarker(self, other, Game_Obj<"obj_depth_swapper_end">(), end,
                            [](const CValueHolder&) {});
}

void qbs_Object_obj_depth_swapper_start_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_depth_swapper_start_Create_0");
    frame.SetLine(1);
    Game_Set<"active">(self, 0);
    Game_Set<"pal_sprite">(self, kGameNoone);
    Game_Set<"pal_index">(self, 0);
    Game_Set<"pal_is_surface">(self, 0);
}

// A marker not renewed since its last End Step goes.
void qbs_Object_obj_depth_swapper_start_Step_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_depth_swapper_start_Step_2");
    frame.SetLine(1);
    if (Game_True(Game_Get<"active">(self)))
        Game_Set<"active">(self, 0);
    else
        Game_Builtin<"instance_destroy">(self, other);
}

void qbs_Object_obj_depth_swapper_start_Draw_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_depth_swapper_start_Draw_0");
    frame.SetLine(1);
    Game_CallScript(
        qbs_Script_pal_swap_set, self, other,
        {Game_Get<"pal_sprite">(self), Game_Get<"pal_index">(self), Game_Get<"pal_is_surface">(self)});
}

void qbs_Object_obj_depth_swapper_start_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_depth_swapper_start_PreCreate_0");
}

void qbs_Object_obj_depth_swapper_end_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_depth_swapper_end_Create_0");
    frame.SetLine(1);
    Game_Set<"active">(self, 0);
}

void qbs_Object_obj_depth_swapper_end_Step_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_depth_swapper_end_Step_2");
    frame.SetLine(1);
    if (!Game_True(Game_Get<"active">(self)))
        Game_Builtin<"instance_destroy">(self, other);
    else
        Game_Set<"active">(self, 0);
}

void qbs_Object_obj_depth_swapper_end_Draw_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_depth_swapper_end_Draw_0");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_pal_swap_reset, self, other);
}

void qbs_Object_obj_depth_swapper_end_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_depth_swapper_end_PreCreate_0");
}
