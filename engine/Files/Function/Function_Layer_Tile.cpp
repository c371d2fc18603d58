// Tile elements of layers: one rectangle of a sprite's first image placed on a layer.
#include "Files/Function/Function_Layer.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Layer/Layer_Main.h"

#include <cmath>
#include <iterator>
#include <string>

namespace {
// Most tile members name themselves in double quotes in their count error; kept on purpose.
bool LayerTile_Count(RValue& result, double preset, int argc, int want, const char* name, bool quoted)
{
    // The text is built on each call, even when the count is right. For layer_tile_x with quoting
    // it reads "layer_tile_x"() - wrong number of arguments, quotes included. The string is a
    // local, so its pointer is valid only during the call below.
    const std::string text = quoted ? "\"" + std::string(name) + "\"() - wrong number of arguments"
                                    : std::string(name) + "() - wrong number of arguments";
    return FunctionLayer_Count(result, preset, argc, want, text.c_str());
}

// Shared start of the members that work on an existing tile: it checks the count, then looks up
// args[0] as a tile in the target room. Both failures come back as nullptr, so callers need a
// single test, and args[0] is read only once the count has passed. Setters never write the result
// themselves.
CLayerTileElement* LayerTile_Arg(RValue& result, int argc, RValue* args, int want, const char* name,
                                 bool quoted = true)
{
    if (!LayerTile_Count(result, -1, argc, want, name, quoted)) return nullptr;
    return FunctionLayer_ElementOf<CLayerTileElement>(Layer_GetTargetRoom(), args, 0);
}

void F_layer_tile_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set before the count check, so every early return below answers 0.
    RValue_SetReal(&result, 0);
    if (argc != 1 && argc != 2) {
        Error_Show("layer_tile_exists() - takes one or two parameters", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (argc == 1) {
        // One argument: an element of any kind with that id.
        if (FunctionLayer_Element(room, args, 0, 0)) RValue_SetReal(&result, 1);
        return;
    }
    // With two arguments, args[0] is the layer and args[1] the element, so the id moves one place
    // compared with the one-argument form.
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    CLayer* holder = nullptr;
    // The lookup covers the whole room. Comparing holder with the requested layer turns down a
    // tile that exists but sits on another layer.
    if (layer && FunctionLayer_Element(room, args, 1, kLayerElementTile, &holder) && holder == layer)
        RValue_SetReal(&result, 1);
}

void F_layer_tile_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerTile_Count(result, -1, argc, 8, "layer_tile_create", false)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer) {
        // Without a target room the call ends silently; the console line is only for a room that
        // lacks the layer.
        if (room)
            FunctionLayer_Console("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // The element is filled in before it joins the layer. Scale and alpha are not arguments here,
    // so they keep whatever Layer_NewElement gave them.
    auto* t = Layer_NewElement<CLayerTileElement>();
    t->x = Arg_GetFloat(args, 1);
    t->y = Arg_GetFloat(args, 2);
    t->spriteIndex = Arg_GetInt32(args, 3);
    t->sourceX = Arg_GetInt32(args, 4);
    t->sourceY = Arg_GetInt32(args, 5);
    t->width = Arg_GetInt32(args, 6);
    t->height = Arg_GetInt32(args, 7);
    t->colour = 0xFFFFFFFFu;
    t->visible = true;
    // The new element's id becomes the result, and is what the other members expect as args[0].
    RValue_SetReal(&result, Layer_AddElement(room, layer, t, FunctionLayer_IsRunning(room)));
}

void F_layer_tile_destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerTile_Count(result, -1, argc, 1, "layer_tile_destroy", false)) return;
    // Removal goes by id alone, without the typed lookup used by the setters and getters, and the
    // result is not written afterwards.
    Layer_RemoveElementByID(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), true, false);
}

void F_layer_tile_change(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTileElement* t = LayerTile_Arg(r, argc, args, 2, "layer_tile_change"))
        t->spriteIndex = Arg_GetInt32(args, 1);
}

// The member pointer is a template argument, so one body serves all five float setters and the
// field is fixed at compile time.
template <float CLayerTileElement::*Field>
void LayerTile_SetFloat(RValue& result, int argc, RValue* args, const char* name)
{
    if (CLayerTileElement* t = LayerTile_Arg(result, argc, args, 2, name)) t->*Field = Arg_GetFloat(args, 1);
}

// A missing tile leaves the result untouched. A tile whose field really is -1 therefore can't be
// told from the -1 passed as preset.
template <float CLayerTileElement::*Field>
void LayerTile_GetFloat(RValue& result, int argc, RValue* args, const char* name)
{
    if (CLayerTileElement* t = LayerTile_Arg(result, argc, args, 1, name)) RValue_SetReal(&result, t->*Field);
}

// SET and GET are pasted into the function names and also turned into the error text, so the two
// can't drift apart. The line for x defines F_layer_tile_x and F_layer_tile_get_x, both bound to
// CLayerTileElement::x.
#define LAYER_TILE_FLOAT(SET, GET, FIELD)                                   \
    void F_##SET(RValue& r, CInstance*, CInstance*, int argc, RValue* args) \
    {                                                                       \
        LayerTile_SetFloat<&CLayerTileElement::FIELD>(r, argc, args, #SET); \
    }                                                                       \
    void F_##GET(RValue& r, CInstance*, CInstance*, int argc, RValue* args) \
    {                                                                       \
        LayerTile_GetFloat<&CLayerTileElement::FIELD>(r, argc, args, #GET); \
    }
LAYER_TILE_FLOAT(layer_tile_xscale, layer_tile_get_xscale, xscale)
LAYER_TILE_FLOAT(layer_tile_yscale, layer_tile_get_yscale, yscale)
LAYER_TILE_FLOAT(layer_tile_alpha, layer_tile_get_alpha, alpha)
LAYER_TILE_FLOAT(layer_tile_x, layer_tile_get_x, x)
LAYER_TILE_FLOAT(layer_tile_y, layer_tile_get_y, y)
#undef LAYER_TILE_FLOAT

// Kept on purpose: the colour goes through single precision, so only 24 bits of it are exact
// (4294967295 rounds to 2^32, whose low 32 bits are 0).
void F_layer_tile_blend(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTileElement* t = LayerTile_Arg(r, argc, args, 2, "layer_tile_blend");
    if (!t) return;
    const float f = Arg_GetFloat(args, 1);
    // Out of the 64-bit range (and NaN) the conversion would be undefined; such values give 0.
    const int64_t wide = std::isfinite(f) && std::fabs(f) < 9.2e18f ? int64_t(f) : 0;
    // Only the low 32 bits survive, and negative values wrap: -1 stores 0xFFFFFFFF, while
    // 5000000000 stores 705032704.
    t->colour = uint32_t(uint64_t(wide));
}

void F_layer_tile_visible(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // Any value but 0 shows the tile, NaN included.
    if (CLayerTileElement* t = LayerTile_Arg(r, argc, args, 2, "layer_tile_visible"))
        t->visible = Arg_GetFloat(args, 1) != 0;
}

void F_layer_tile_region(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTileElement* t = LayerTile_Arg(r, argc, args, 5, "layer_tile_region", false);
    if (!t) return;
    // Same order as arguments 4 to 7 of layer_tile_create. The values are stored as given, with no
    // check against the sprite's size.
    t->sourceX = Arg_GetInt32(args, 1);
    t->sourceY = Arg_GetInt32(args, 2);
    t->width = Arg_GetInt32(args, 3);
    t->height = Arg_GetInt32(args, 4);
}

void F_layer_tile_get_sprite(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTileElement* t = LayerTile_Arg(r, argc, args, 1, "layer_tile_get_sprite"))
        RValue_SetReal(&r, t->spriteIndex);
}

void F_layer_tile_get_blend(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // The colour is unsigned, so 0xFFFFFFFF is returned as 4294967295 and stays distinct from the
    // -1 preset.
    if (CLayerTileElement* t = LayerTile_Arg(r, argc, args, 1, "layer_tile_get_blend"))
        RValue_SetReal(&r, t->colour);
}

void F_layer_tile_get_visible(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerTileElement* t = LayerTile_Arg(r, argc, args, 1, "layer_tile_get_visible"))
        RValue_SetReal(&r, t->visible ? 1 : 0);
}

void F_layer_tile_get_region(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTileElement* t = LayerTile_Arg(r, argc, args, 1, "layer_tile_get_region", false);
    if (!t) return;
    // Listed in the order layer_tile_region takes them, so a script can pass the four entries back
    // as arguments 1 to 4. On failure no array is made, so the result is not always an array.
    const double region[4] = {double(t->sourceX), double(t->sourceY), double(t->width), double(t->height)};
    Function_ReturnRealArray(r, 4, region);
}

// The number in each row matches the count its function checks, except for layer_tile_exists,
// which takes one argument as well as the two given here.
const TBuiltinReg kLayerTileRows[] = {
    {"layer_tile_exists", F_layer_tile_exists, 2},
    {"layer_tile_create", F_layer_tile_create, 8},
    {"layer_tile_destroy", F_layer_tile_destroy, 1},
    {"layer_tile_change", F_layer_tile_change, 2},
    {"layer_tile_xscale", F_layer_tile_xscale, 2},
    {"layer_tile_yscale", F_layer_tile_yscale, 2},
    {"layer_tile_blend", F_layer_tile_blend, 2},
    {"layer_tile_alpha", F_layer_tile_alpha, 2},
    {"layer_tile_x", F_layer_tile_x, 2},
    {"layer_tile_y", F_layer_tile_y, 2},
    {"layer_tile_region", F_layer_tile_region, 5},
    {"layer_tile_visible", F_layer_tile_visible, 2},
    {"layer_tile_get_sprite", F_layer_tile_get_sprite, 1},
    {"layer_tile_get_xscale", F_layer_tile_get_xscale, 1},
    {"layer_tile_get_yscale", F_layer_tile_get_yscale, 1},
    {"layer_tile_get_blend", F_layer_tile_get_blend, 1},
    {"layer_tile_get_alpha", F_layer_tile_get_alpha, 1},
    {"layer_tile_get_x", F_layer_tile_get_x, 1},
    {"layer_tile_get_y", F_layer_tile_get_y, 1},
    {"layer_tile_get_region", F_layer_tile_get_region, 1},
    {"layer_tile_get_visible", F_layer_tile_get_visible, 1},
};
}  // namespace

// The length is taken from the array, so adding a row needs no other change here.
const TLayerTable kLayerTileBuiltins = {kLayerTileRows, std::size(kLayerTileRows)};
