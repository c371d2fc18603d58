// Background elements of layers, and tiles and tilemaps drawn on demand.
#include "Files/Function/Function_Layer.h"

#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"

#include <iterator>
#include <string>

namespace {
// Returns the text by value. The callers pass its c_str() straight into FunctionLayer_Count, where
// the temporary string lives until that call ends, so the pointer must not be kept any longer.
std::string LayerBackground_CountText(const char* name)
{
    return std::string(name) + "() - wrong number of arguments";
}

// The settings of the background element of a setter or getter, after the count check; null
// when missing.
TLayerBackground* LayerBackground_Arg(RValue& result, int argc, RValue* args, int want, const char* name)
{
    // The preset of -1 is also what a setter answers when it succeeds, since LayerBackground_Set
    // never writes the result again.
    if (!FunctionLayer_Count(result, -1, argc, want, LayerBackground_CountText(name).c_str())) return nullptr;
    auto* e = FunctionLayer_ElementOf<CLayerBackgroundElement>(Layer_GetTargetRoom(), args, 0);
    // The pointer leads into the element itself, so a write through it changes the element
    // directly, and it is good only as long as that element exists.
    return e ? &e->background : nullptr;
}

// Finds a layer's background by the layer's own name, not by a name the script passes in. The
// answer stays at the preset -1 when the layer is missing, has no name, or holds no matching
// element.
void F_layer_background_get_id(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 1, "layer_background_get_id() - wrong number of arguments"))
        return;
    CLayer* layer = FunctionLayer_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer || layer->name.empty()) return;
    // The first element of the layer's own name decides: another kind ends the search.
    const CLayerElement* e = Layer_FindElementByName(layer, layer->name.c_str());
    if (e && e->kind == kLayerElementBackground) RValue_SetReal(&result, e->id);
}

// The preset here is 0, not -1, so each path that leaves early or fails the last test answers
// false.
void F_layer_background_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, 0, argc, 2, "layer_background_exists() - wrong number of arguments"))
        return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    CLayer* holder = nullptr;
    // The element is looked up in the room as a whole and holder receives the layer it was found
    // on. A background that sits on layer A therefore gives 0 when the script asks about layer B.
    const CLayerElement* e = FunctionLayer_Element(room, args, 1, kLayerElementBackground, &holder);
    if (layer && e && holder == layer) RValue_SetReal(&result, 1);
}

// Answers what Layer_AddElement returns for the new element, or -1 when the layer can't be found.
void F_layer_background_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 2, "layer_background_create() - wrong number of arguments"))
        return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer) {
        // The console line is written only when there is a room to search; with no target room the
        // call ends silently with -1.
        if (room)
            FunctionLayer_Console(
                "layer_background_create() - could not find specified layer in current room\n");
        return;
    }
    // The sprite is stored before the element is added, because in the running room the add sets
    // the element up at once and would otherwise do so without its sprite.
    auto* e = Layer_NewElement<CLayerBackgroundElement>();
    e->background.spriteIndex = Arg_GetInt32(args, 1);
    RValue_SetReal(&result, Layer_AddElement(room, layer, e, FunctionLayer_IsRunning(room)));
}

// The answer is the preset -1 in every case, so a script can't tell from it whether an element was
// removed.
void F_layer_background_destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 1, "layer_background_destroy() - wrong number of arguments"))
        return;
    Layer_RemoveElementByID(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), true, false);
}

// Tells LayerBackground_Set which argument reader to use for a field: Arg_GetBool, Arg_GetFloat or
// Arg_GetInt32.
enum TBackgroundValue { kBgBool, kBgFloat, kBgInt };

// One body for all the setters: the field is a member pointer fixed at compile time, so each
// instance writes exactly one field. When the element is missing, nothing is written and the
// script sees -1.
template <typename T, T TLayerBackground::*Field, TBackgroundValue How>
void LayerBackground_Set(RValue& result, int argc, RValue* args, const char* name)
{
    TLayerBackground* e = LayerBackground_Arg(result, argc, args, 2, name);
    if (!e) return;
    // Only the branch for the chosen kind is compiled. The integer branch casts to the field's own
    // type, so an argument of -1 stays -1 in spriteIndex but becomes 0xFFFFFFFF in the unsigned
    // colour.
    if constexpr (How == kBgBool)
        e->*Field = Arg_GetBool(args, 1);
    else if constexpr (How == kBgFloat)
        e->*Field = Arg_GetFloat(args, 1);
    else
        e->*Field = T(Arg_GetInt32(args, 1));
}

// Has two different defaults: a wrong argument count leaves -1, while a missing element gives the
// fallback. For example, layer_background_get_xscale answers 1 for an element that doesn't exist,
// but -1 when called with two arguments.
template <typename T, T TLayerBackground::*Field>
void LayerBackground_Get(RValue& result, int argc, RValue* args, const char* name, double fallback)
{
    if (!FunctionLayer_Count(result, -1, argc, 1, LayerBackground_CountText(name).c_str())) return;
    // Must come after the count check, or the fallback would hide the -1 of a wrong count, and
    // before the lookup, so that it stands when no element is found.
    RValue_SetReal(&result, fallback);
    // A bool field reads back as 0 or 1. The colour is unsigned, so one set with -1 reads back as
    // 4294967295.
    if (const auto* e = FunctionLayer_ElementOf<CLayerBackgroundElement>(Layer_GetTargetRoom(), args, 0))
        RValue_SetReal(&result, double(e->background.*Field));
}

// NAME serves twice: it forms the F_ function that the table refers to and, as a string, the name
// in the error text, so the two can't drift apart.
#define LAYER_BG_SET(NAME, TYPE, FIELD, HOW)                                            \
    void F_##NAME(RValue& r, CInstance*, CInstance*, int argc, RValue* args)            \
    {                                                                                   \
        LayerBackground_Set<TYPE, &TLayerBackground::FIELD, HOW>(r, argc, args, #NAME); \
    }
// FALLBACK is the answer for a missing element only; the count failure is handled in
// LayerBackground_Get.
#define LAYER_BG_GET(NAME, TYPE, FIELD, FALLBACK)                                            \
    void F_##NAME(RValue& r, CInstance*, CInstance*, int argc, RValue* args)                 \
    {                                                                                        \
        LayerBackground_Get<TYPE, &TLayerBackground::FIELD>(r, argc, args, #NAME, FALLBACK); \
    }

// TYPE has to match the declared type of the field exactly, since a pointer to a member of another
// type doesn't convert and the line would not compile.
LAYER_BG_SET(layer_background_visible, bool, visible, kBgBool)
LAYER_BG_SET(layer_background_htiled, bool, tileX, kBgBool)
LAYER_BG_SET(layer_background_vtiled, bool, tileY, kBgBool)
LAYER_BG_SET(layer_background_xscale, float, xscale, kBgFloat)
LAYER_BG_SET(layer_background_yscale, float, yscale, kBgFloat)
LAYER_BG_SET(layer_background_stretch, bool, stretch, kBgBool)
LAYER_BG_SET(layer_background_blend, uint32_t, colour, kBgInt)
LAYER_BG_SET(layer_background_alpha, float, alpha, kBgFloat)
LAYER_BG_SET(layer_background_index, float, imageIndex, kBgFloat)
LAYER_BG_SET(layer_background_speed, float, imageSpeed, kBgFloat)
// layer_background_change is the same function, with this name in its error text.
LAYER_BG_SET(layer_background_sprite, int32_t, spriteIndex, kBgInt)
LAYER_BG_GET(layer_background_get_visible, bool, visible, 1)
LAYER_BG_GET(layer_background_get_sprite, int32_t, spriteIndex, -1)
LAYER_BG_GET(layer_background_get_htiled, bool, tileX, 0)
LAYER_BG_GET(layer_background_get_vtiled, bool, tileY, 0)
LAYER_BG_GET(layer_background_get_xscale, float, xscale, 1)
LAYER_BG_GET(layer_background_get_yscale, float, yscale, 1)
LAYER_BG_GET(layer_background_get_stretch, bool, stretch, 0)
LAYER_BG_GET(layer_background_get_blend, uint32_t, colour, 0)
LAYER_BG_GET(layer_background_get_alpha, float, alpha, 0)
LAYER_BG_GET(layer_background_get_index, float, imageIndex, -1)
LAYER_BG_GET(layer_background_get_speed, float, imageSpeed, 0)
#undef LAYER_BG_SET
#undef LAYER_BG_GET

// The depth of the instance that draws, 0 for global code.
float LayerDraw_Depth(CInstance* self)
{
    const CInstance* instance = FunctionGraphics_Instance(self);
    return instance ? instance->m_depth : 0.0f;
}

// Draws one tile straight from a tileset, with no tilemap element involved. The result stays -1
// whether or not the tile is drawn.
void F_draw_tile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 5, "draw_tile() - wrong number of arguments")) return;
    const int32_t tileset = Arg_GetInt32(args, 0);
    const CBackground* b = Background_Data(tileset);
    if (!b) {
        FunctionLayer_Console("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    // The cast keeps the bit pattern, so a tile value with its top bit set, which arrives as a
    // negative number, still masks correctly below.
    const uint32_t data = uint32_t(Arg_GetInt32(args, 1));
    // The low 19 bits are the tile index, and only they are checked; the higher bits pass on to
    // GR_DrawTile untouched. With a count of 5, data 0x10000004 has index 4 and is drawn, while
    // index 5 is refused. Both sides are widened to 64 bits so the comparison is signed.
    if (int64_t(data & 0x7FFFFu) >= int64_t(b->m_tileCount)) {
        FunctionLayer_Console("draw_tile() - tile index outside tile set count\n");
        return;
    }
    GR_DrawTile(tileset, data, Arg_GetInt32(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                LayerDraw_Depth(self));
}

// Draws an existing tilemap element at the position given by the second and third arguments, at
// the depth of the calling instance.
void F_draw_tilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 3, "draw_tilemap() - wrong number of arguments")) return;
    // The lookup is limited to the tilemap kind, so the id of a sprite or background element
    // counts as not found.
    const auto* e = FunctionLayer_ElementOf<CLayerTilemapElement>(Layer_GetTargetRoom(), args, 0);
    if (!e) {
        FunctionLayer_Console("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    // An element without cells is reported through Error_Show instead of the console, and drawing
    // is skipped.
    if (e->cells.empty()) {
        Error_Show("draw_tilemap() - tilemap element corrupted", false);
        return;
    }
    GR_DrawTilemapElement(GR_GetViewBounds(), nullptr, *e, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                          LayerDraw_Depth(self));
}

// The number in each row equals the count its function checks for itself, so both have to change
// together.
const TBuiltinReg kLayerBackgroundRows[] = {
    {"layer_background_get_id", F_layer_background_get_id, 1},
    {"layer_background_exists", F_layer_background_exists, 2},
    {"layer_background_create", F_layer_background_create, 2},
    {"layer_background_destroy", F_layer_background_destroy, 1},
    {"layer_background_visible", F_layer_background_visible, 2},
    {"layer_background_htiled", F_layer_background_htiled, 2},
    {"layer_background_vtiled", F_layer_background_vtiled, 2},
    {"layer_background_xscale", F_layer_background_xscale, 2},
    {"layer_background_yscale", F_layer_background_yscale, 2},
    {"layer_background_stretch", F_layer_background_stretch, 2},
    {"layer_background_blend", F_layer_background_blend, 2},
    {"layer_background_alpha", F_layer_background_alpha, 2},
    {"layer_background_index", F_layer_background_index, 2},
    {"layer_background_speed", F_layer_background_speed, 2},
    {"layer_background_sprite", F_layer_background_sprite, 2},
    {"layer_background_change", F_layer_background_sprite, 2},
    {"layer_background_get_visible", F_layer_background_get_visible, 1},
    {"layer_background_get_sprite", F_layer_background_get_sprite, 1},
    {"layer_background_get_htiled", F_layer_background_get_htiled, 1},
    {"layer_background_get_vtiled", F_layer_background_get_vtiled, 1},
    {"layer_background_get_xscale", F_layer_background_get_xscale, 1},
    {"layer_background_get_yscale", F_layer_background_get_yscale, 1},
    {"layer_background_get_stretch", F_layer_background_get_stretch, 1},
    {"layer_background_get_blend", F_layer_background_get_blend, 1},
    {"layer_background_get_alpha", F_layer_background_get_alpha, 1},
    {"layer_background_get_index", F_layer_background_get_index, 1},
    {"layer_background_get_speed", F_layer_background_get_speed, 1},
};

// Kept apart from the background rows because the registrar walks the tables in a fixed order and
// takes these as a step of their own.
const TBuiltinReg kLayerDrawRows[] = {
    {"draw_tilemap", F_draw_tilemap, 3},
    {"draw_tile", F_draw_tile, 5},
};
}  // namespace

// The header's extern declaration gives this constant external linkage; without that include it
// would be local to the file. The count comes from the array, so a new row needs no change here.
const TLayerTable kLayerBackgroundBuiltins = {kLayerBackgroundRows, std::size(kLayerBackgroundRows)};
const TLayerTable kLayerDrawBuiltins = {kLayerDrawRows, std::size(kLayerDrawRows)};
