// Sprite elements of layers: sprites placed on a layer without an instance.
#include "Files/Function/Function_Layer.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Layer/Layer_Main.h"

#include <iterator>
#include <string>

namespace {
// Adds the common ending to the function's name, so callers pass only the bare name. The joined
// string lives until FunctionLayer_Count returns.
bool LayerSprite_Count(RValue& result, double preset, int argc, int want, const char* name)
{
    return FunctionLayer_Count(result, preset, argc, want,
                               (std::string(name) + "() - wrong number of arguments").c_str());
}

// Looks for the element by the name in the second argument, on the given layer only. The answer
// stays -1 when nothing of that name is found or it is of another kind.
void F_layer_sprite_get_id(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerSprite_Count(result, -1, argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = FunctionLayer_Layer(Layer_GetTargetRoom(), args, 0);
    // The first element of that name decides: another kind ends the search.
    const CLayerElement* e = Layer_FindElementByName(layer, Arg_GetString(args, 1));
    if (e && e->kind == kLayerElementSprite) RValue_SetReal(&result, e->id);
}

// Answers 1 only when the sprite element sits on the very layer that was asked about; the preset 0
// covers all other cases.
void F_layer_sprite_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerSprite_Count(result, 0, argc, 2, "layer_sprite_exists")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    CLayer* holder = nullptr;
    // The order of the tests matters: the element lookup fills holder, which is compared only
    // after the lookup has succeeded. A sprite element on another layer of the room therefore
    // gives 0.
    if (layer && FunctionLayer_Element(room, args, 1, kLayerElementSprite, &holder) && holder == layer)
        RValue_SetReal(&result, 1);
}

// Takes the layer, x, y and the sprite, in that order, and answers what Layer_AddElement returns,
// or -1 without a layer.
void F_layer_sprite_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerSprite_Count(result, -1, argc, 4, "layer_sprite_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer) {
        // With no target room at all the call gives up without a console line.
        if (room)
            FunctionLayer_Console("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // Position and sprite are filled in before the add, because the running room sets the element
    // up during that call.
    auto* e = Layer_NewElement<CLayerSpriteElement>();
    e->x = Arg_GetFloat(args, 1);
    e->y = Arg_GetFloat(args, 2);
    e->spriteIndex = Arg_GetInt32(args, 3);
    RValue_SetReal(&result, Layer_AddElement(room, layer, e, FunctionLayer_IsRunning(room)));
}

// The result stays -1 whether or not an element was removed.
void F_layer_sprite_destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!LayerSprite_Count(result, -1, argc, 1, "layer_sprite_destroy")) return;
    Layer_RemoveElementByID(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), true, false);
}

// Common start of the setters and getters below. It presets -1, so a setter answers -1 even on
// success, and a null return means the caller has nothing more to do.
CLayerSpriteElement* LayerSprite_Arg(RValue& result, int argc, RValue* args, int want, const char* name)
{
    if (!LayerSprite_Count(result, -1, argc, want, name)) return nullptr;
    return FunctionLayer_ElementOf<CLayerSpriteElement>(Layer_GetTargetRoom(), args, 0);
}

// The field is a template argument, so each script function gets its own instance that writes one
// float and leaves the rest of the element alone.
template <float CLayerSpriteElement::*Field>
void LayerSprite_SetFloat(RValue& result, int argc, RValue* args, const char* name)
{
    if (CLayerSpriteElement* e = LayerSprite_Arg(result, argc, args, 2, name))
        e->*Field = Arg_GetFloat(args, 1);
}

// A missing element leaves the preset -1, with no fallback per field as the background getters
// have. A script can't tell that from a real value of -1, such as the xscale of a mirrored sprite.
template <float CLayerSpriteElement::*Field>
void LayerSprite_GetFloat(RValue& result, int argc, RValue* args, const char* name)
{
    if (CLayerSpriteElement* e = LayerSprite_Arg(result, argc, args, 1, name))
        RValue_SetReal(&result, e->*Field);
}

// Replaces only the sprite; the image index, speed, scale and the other settings carry over to the
// new one.
void F_layer_sprite_change(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerSpriteElement* e = LayerSprite_Arg(r, argc, args, 2, "layer_sprite_change"))
        e->spriteIndex = Arg_GetInt32(args, 1);
}
// The cast keeps all 32 bits of the argument, so -1 is passed on as 0xFFFFFFFF.
void F_layer_sprite_blend(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerSpriteElement* e = LayerSprite_Arg(r, argc, args, 2, "layer_sprite_blend"))
        e->colour = uint32_t(Arg_GetInt32(args, 1));
}
// Gives the sprite index stored by create or change; -1 is also the answer for a missing element.
void F_layer_sprite_get_sprite(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerSpriteElement* e = LayerSprite_Arg(r, argc, args, 1, "layer_sprite_get_sprite"))
        RValue_SetReal(&r, e->spriteIndex);
}
// Not made by the macro below, because LayerSprite_GetFloat accepts only float members and the
// colour is written as an integer.
void F_layer_sprite_get_blend(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayerSpriteElement* e = LayerSprite_Arg(r, argc, args, 1, "layer_sprite_get_blend"))
        RValue_SetReal(&r, e->colour);
}

// Makes setter and getter from one FIELD, so a pair can't end up on different fields. SET and GET
// also become the names in the error texts.
#define LAYER_SPRITE_FLOAT(SET, GET, FIELD)                                     \
    void F_##SET(RValue& r, CInstance*, CInstance*, int argc, RValue* args)     \
    {                                                                           \
        LayerSprite_SetFloat<&CLayerSpriteElement::FIELD>(r, argc, args, #SET); \
    }                                                                           \
    void F_##GET(RValue& r, CInstance*, CInstance*, int argc, RValue* args)     \
    {                                                                           \
        LayerSprite_GetFloat<&CLayerSpriteElement::FIELD>(r, argc, args, #GET); \
    }
// Each line defines two functions that the table below must list separately, the setter with 2
// arguments and the getter with 1.
LAYER_SPRITE_FLOAT(layer_sprite_index, layer_sprite_get_index, imageIndex)
LAYER_SPRITE_FLOAT(layer_sprite_speed, layer_sprite_get_speed, imageSpeed)
LAYER_SPRITE_FLOAT(layer_sprite_xscale, layer_sprite_get_xscale, xscale)
LAYER_SPRITE_FLOAT(layer_sprite_yscale, layer_sprite_get_yscale, yscale)
LAYER_SPRITE_FLOAT(layer_sprite_angle, layer_sprite_get_angle, angle)
LAYER_SPRITE_FLOAT(layer_sprite_alpha, layer_sprite_get_alpha, alpha)
LAYER_SPRITE_FLOAT(layer_sprite_x, layer_sprite_get_x, x)
LAYER_SPRITE_FLOAT(layer_sprite_y, layer_sprite_get_y, y)
#undef LAYER_SPRITE_FLOAT

const TBuiltinReg kLayerSpriteRows[] = {
    {"layer_sprite_get_id", F_layer_sprite_get_id, 2},
    {"layer_sprite_exists", F_layer_sprite_exists, 2},
    {"layer_sprite_create", F_layer_sprite_create, 4},
    {"layer_sprite_destroy", F_layer_sprite_destroy, 1},
    {"layer_sprite_change", F_layer_sprite_change, 2},
    {"layer_sprite_index", F_layer_sprite_index, 2},
    {"layer_sprite_speed", F_layer_sprite_speed, 2},
    {"layer_sprite_xscale", F_layer_sprite_xscale, 2},
    {"layer_sprite_yscale", F_layer_sprite_yscale, 2},
    {"layer_sprite_angle", F_layer_sprite_angle, 2},
    {"layer_sprite_blend", F_layer_sprite_blend, 2},
    {"layer_sprite_alpha", F_layer_sprite_alpha, 2},
    {"layer_sprite_x", F_layer_sprite_x, 2},
    {"layer_sprite_y", F_layer_sprite_y, 2},
    {"layer_sprite_get_sprite", F_layer_sprite_get_sprite, 1},
    {"layer_sprite_get_index", F_layer_sprite_get_index, 1},
    {"layer_sprite_get_speed", F_layer_sprite_get_speed, 1},
    {"layer_sprite_get_xscale", F_layer_sprite_get_xscale, 1},
    {"layer_sprite_get_yscale", F_layer_sprite_get_yscale, 1},
    {"layer_sprite_get_angle", F_layer_sprite_get_angle, 1},
    {"layer_sprite_get_blend", F_layer_sprite_get_blend, 1},
    {"layer_sprite_get_alpha", F_layer_sprite_get_alpha, 1},
    {"layer_sprite_get_x", F_layer_sprite_get_x, 1},
    {"layer_sprite_get_y", F_layer_sprite_get_y, 1},
};
}  // namespace

// The rows are private to this file and are reached only through this pointer and count. A
// function without a row there can't be found by the registrar.
const TLayerTable kLayerSpriteBuiltins = {kLayerSpriteRows, std::size(kLayerSpriteRows)};
