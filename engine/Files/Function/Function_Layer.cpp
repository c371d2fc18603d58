// The room-layer family: shared helpers, the general layer built-ins, the built-ins of
// instances on layers, and the registrar.
#include "Files/Function/Function_Layer.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

// Stores the preset before checking the count, so a caller that gives up early already has its
// failure result in place. The match is exact: too many arguments are refused just like too few.
bool FunctionLayer_Count(RValue& result, double preset, int argc, int want, const char* text)
{
    RValue_SetReal(&result, preset);
    if (argc == want) return true;
    Error_Show(text, false);
    return false;
}

// A string is looked up as a layer name and everything else is converted to an id, so the text "5"
// finds a layer named 5 while the number 5 finds the layer with id 5.
CLayer* FunctionLayer_Layer(CRoom* room, const RValue* args, int index)
{
    if (args[index].Kind() == VALUE_STRING) return Layer_GetFromName(room, Arg_GetString(args, index));
    return Layer_GetFromID(room, Arg_GetInt32(args, index));
}

// A kind of 0 accepts every element. The owning layer is reported through the last parameter,
// which may be null when the caller has no use for it. Test the returned element and not the
// layer, because a mismatch of kind gives null after the lookup has already run.
CLayerElement* FunctionLayer_Element(CRoom* room, const RValue* args, int index, int32_t kind, CLayer** layer)
{
    CLayerElement* e = Layer_GetElementFromID(room, Arg_GetInt32(args, index), layer);
    return e && (kind == 0 || e->kind == kind) ? e : nullptr;
}

void FunctionLayer_Console(const char* line)
{
    // The line goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    g_debugConsole->Output("%s", line);
}

bool FunctionLayer_IsRunning(const CRoom* room)
{
    // The null test comes first so that a null room does not count as running when there is no
    // current room either.
    return room && room == Room_Current();
}

namespace {
// The room's layers in list order: ascending depth, layers of equal depth in the order made.
std::vector<CLayer*> LayerGeneral_Ordered(CRoom* room)
{
    // The pointers lead into the room's own list, so they hold only until a layer is destroyed.
    // The callers here copy ids out at once. A room without a draw state gives an empty list.
    std::vector<CLayer*> out;
    if (TRoomDrawState* state = Room_DrawState(room))
        for (CLayer& layer : state->layers) out.push_back(&layer);
    return out;
}

void LayerGeneral_ReturnIds(RValue& result, const std::vector<double>& ids)
{
    // The ids are gathered as doubles because the array is filled from a plain block of reals.
    Function_ReturnRealArray(result, int(ids.size()), ids.data());
}

// The layer of a one-argument built-in, after the count check; null (with the line, when
// given) for none.
CLayer* LayerGeneral_Arg(RValue& result, double preset, int argc, RValue* args, int want,
                         const char* countText, const char* missing)
{
    // Every null return leaves the preset in the result, so callers write to it only after
    // success. A wrong count shows an error, a missing room is silent, and a missing layer prints
    // only if the caller passed a line for it.
    if (!FunctionLayer_Count(result, preset, argc, want, countText)) return nullptr;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer && missing) FunctionLayer_Console(missing);
    return layer;
}

void F_layer_get_id(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 1, "layer_get_id() - wrong number of arguments")) return;
    // The argument is always taken as a name here, even a number. An unknown name leaves -1
    // without a message.
    if (CLayer* layer = Layer_GetFromName(Layer_GetTargetRoom(), Arg_GetString(args, 0)))
        RValue_SetReal(&result, layer->id);
}

// The answer is an array in all cases. A wrong count, a missing room and a depth with no matching
// layer all end as an array holding the single entry -1, so a script can read entry 0 without
// testing the length first.
void F_layer_get_id_at_depth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<double> ids;
    CRoom* room = Layer_GetTargetRoom();
    if (argc != 1) {
        Error_Show("layer_get_id_at_depth() - takes a single argument", false);
    } else if (room) {
        const int32_t depth = Arg_GetInt32(args, 0);
        // Several layers may share a depth, so the search goes through the whole list. Dynamic
        // layers are left out, as they are in layer_get_all().
        for (CLayer* layer : LayerGeneral_Ordered(room))
            if (layer->depth == depth && !layer->dynamic) ids.push_back(layer->id);
    }
    if (ids.empty()) ids.push_back(-1);
    LayerGeneral_ReturnIds(result, ids);
}

void F_layer_get_depth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* l =
            LayerGeneral_Arg(result, -1, argc, args, 1, "layer_get_depth() - wrong number of arguments",
                             "layer_get_depth() - layer not found in current room\n"))
        RValue_SetReal(&result, l->depth);
}

void F_layer_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set first, so each failure below returns -1.
    RValue_SetReal(&result, -1);
    if (argc < 1) {
        Error_Show("layer_create() - must have at least 1 argument", false);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const int32_t depth = Arg_GetInt32(args, 0);
    const std::string name = argc > 1 ? Arg_GetString(args, 1) : "";
    // A null name marks the one-argument form, which is kept apart from an empty name given by the
    // script.
    CLayer* layer = Layer_Create(room, depth, argc > 1 ? name.c_str() : nullptr);
    if (!layer) {
        Error_Show("layer_create() - can't create layer", false);
        return;
    }
    // The default name is built from the id, which is known only once the layer exists, so it is
    // set afterwards. A layer with id 26 is named "_layer_1a". The prefix, eight hex digits at
    // most and the terminator need 16 bytes, well within the buffer.
    if (argc < 2) {
        char text[32];
        std::snprintf(text, sizeof text, "%s_%x", "_layer", unsigned(layer->id));
        Layer_SetName(layer, text);
    }
    RValue_SetReal(&result, layer->id);
}

void F_layer_destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result stays -1 on success too, so a script can't tell from it whether a layer was
    // destroyed. The pointer must not be used after the call.
    if (CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 1, "layer_destroy() - wrong number of arguments",
                                     "layer_destroy() - layer not found in current room\n"))
        Layer_Destroy(Layer_GetTargetRoom(), l->id);
}

void F_layer_set_visible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* l =
            LayerGeneral_Arg(result, -1, argc, args, 2, "layer_set_visible() - wrong number of arguments",
                             "layer_set_visible() - could not find specified layer in current room\n"))
        l->visible = Arg_GetBool(args, 1);
}

void F_layer_get_visible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The preset is 0, so a missing layer reads the same as a hidden one, with only the console
    // line to tell them apart.
    if (CLayer* l =
            LayerGeneral_Arg(result, 0, argc, args, 1, "layer_get_visible() - wrong number of arguments",
                             "layer_get_visible() - could not find specified layer in current room\n"))
        RValue_SetReal(&result, l->visible ? 1 : 0);
}

void F_layer_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Not finding the layer is an ordinary answer here, so no console line is passed.
    if (LayerGeneral_Arg(result, 0, argc, args, 1, "layer_exists() - wrong number of arguments", nullptr))
        RValue_SetReal(&result, 1);
}

// The float setters and getters of a layer's offset and speed; a missing layer is silent.
template <float CLayer::*Field>
void LayerGeneral_SetFloat(RValue& result, int argc, RValue* args, const char* countText)
{
    // The field is a template argument, which lets the offset and speed setters share one body.
    // The result stays -1 whether or not the value was stored.
    if (CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 2, countText, nullptr))
        l->*Field = Arg_GetFloat(args, 1);
}

// The preset is 0, not the -1 of the index getters, so a missing layer can't be told from one with
// a zero offset or speed. layer_exists() makes the difference clear.
template <float CLayer::*Field>
void LayerGeneral_GetFloat(RValue& result, int argc, RValue* args, const char* countText)
{
    if (CLayer* l = LayerGeneral_Arg(result, 0, argc, args, 1, countText, nullptr))
        RValue_SetReal(&result, l->*Field);
}

void F_layer_x(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_SetFloat<&CLayer::x>(r, argc, args, "layer_x() - wrong number of arguments");
}
void F_layer_y(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_SetFloat<&CLayer::y>(r, argc, args, "layer_y() - wrong number of arguments");
}
void F_layer_get_x(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetFloat<&CLayer::x>(r, argc, args, "layer_get_x() - wrong number of arguments");
}
void F_layer_get_y(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetFloat<&CLayer::y>(r, argc, args, "layer_get_y() - wrong number of arguments");
}
void F_layer_hspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_SetFloat<&CLayer::hspeed>(r, argc, args, "layer_hspeed() - wrong number of arguments");
}
void F_layer_vspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_SetFloat<&CLayer::vspeed>(r, argc, args, "layer_vspeed() - wrong number of arguments");
}
void F_layer_get_hspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetFloat<&CLayer::hspeed>(r, argc, args, "layer_get_hspeed() - wrong number of arguments");
}
void F_layer_get_vspeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetFloat<&CLayer::vspeed>(r, argc, args, "layer_get_vspeed() - wrong number of arguments");
}

// Stores a script or shader index without checking that it names anything. For scripts it also
// calls Layer_MakeScriptInstance(), but not for -1, which stands for no script: setting 7 stores 7
// and makes the call, while setting -1 just clears the field.
template <int32_t CLayer::*Field>
void LayerGeneral_SetIndex(RValue& result, int argc, RValue* args, const char* countText, bool script)
{
    CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 2, countText, nullptr);
    if (!l) return;
    l->*Field = Arg_GetInt32(args, 1);
    if (script && l->*Field != -1) Layer_MakeScriptInstance();
}

// A result of -1 has two meanings: no such layer, or a layer whose field holds -1.
template <int32_t CLayer::*Field>
void LayerGeneral_GetIndex(RValue& result, int argc, RValue* args, const char* countText)
{
    if (CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 1, countText, nullptr))
        RValue_SetReal(&result, l->*Field);
}

void F_layer_script_begin(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_SetIndex<&CLayer::beginScript>(r, argc, args,
                                                "layer_script_begin() - wrong number of arguments", true);
}
void F_layer_script_end(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_SetIndex<&CLayer::endScript>(r, argc, args, "layer_script_end() - wrong number of arguments",
                                              true);
}
void F_layer_shader(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // The last argument is false because a shader index does not call for the script instance.
    LayerGeneral_SetIndex<&CLayer::shader>(r, argc, args, "layer_shader() - wrong number of arguments",
                                           false);
}
void F_layer_get_script_begin(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetIndex<&CLayer::beginScript>(r, argc, args,
                                                "layer_get_script_begin() - wrong number of arguments");
}
void F_layer_get_script_end(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetIndex<&CLayer::endScript>(r, argc, args,
                                              "layer_get_script_end() - wrong number of arguments");
}
void F_layer_get_shader(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    LayerGeneral_GetIndex<&CLayer::shader>(r, argc, args, "layer_get_shader() - wrong number of arguments");
}

// No check that the room exists: a missing room means the running room when the room is used.
void F_layer_set_target_room(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The number is stored as given. It is shared state, so it steers the later layer built-ins
    // that ask for the target room, until it is set again or reset.
    if (argc >= 1) Layer_System().targetRoom = Arg_GetInt32(args, 0);
}

void F_layer_get_target_room(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Layer_System().targetRoom);
}

void F_layer_reset_target_room(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // -1 names no room, which brings back the running room as the target.
    Layer_System().targetRoom = -1;
}

void F_layer_get_all(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    // Failure leaves the number -1 and not an array, unlike layer_get_id_at_depth(), so scripts
    // need to test the kind of the result. A room that has only dynamic layers hands over a list
    // of zero ids.
    if (!FunctionLayer_Count(result, -1, argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    std::vector<double> ids;
    for (CLayer* layer : LayerGeneral_Ordered(room))
        if (!layer->dynamic) ids.push_back(layer->id);
    LayerGeneral_ReturnIds(result, ids);
}

void F_layer_get_all_elements(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 1, "layer_get_all_elements() - takes one argument",
                                 "layer_get_all_elements() - can't find specified layer\n");
    if (!l) return;
    std::vector<double> ids;
    // Elements of all kinds are listed, in the layer's own order; layer_get_element_type() tells
    // them apart.
    for (const CLayerElement& e : l->elements) ids.push_back(e.id);
    LayerGeneral_ReturnIds(result, ids);
}

void F_layer_get_name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 1, "layer_get_name() - takes a layer name or ID",
                                     "layer_get_name() - can't find specified layer\n")) {
        // The result already holds the preset -1, so it is released before the name takes its
        // place.
        RValue_Free(&result);
        RValue_CreateString(&result, l->name.c_str());
    }
}

void F_layer_depth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 2, "layer_depth() - wrong number of parameters",
                                 "layer_depth() - can't find specified layer\n");
    // The depth is not written straight into the layer: the room's list is kept in order of depth,
    // so a bare assignment would leave the layer at its old place in that list.
    if (l) Layer_ChangeDepthWithInstances(Layer_GetTargetRoom(), l, Arg_GetInt32(args, 1));
}

// The element of the element built-ins, with their room and not-found lines.
CLayerElement* LayerGeneral_ElementArg(RValue& result, int argc, RValue* args, int want,
                                       const char* countText, const char* name, CLayer** layer)
{
    // The preset is always -1 here. The name serves only the two console lines, and a kind of 0 is
    // passed on below so that every sort of element is accepted.
    if (!FunctionLayer_Count(result, -1, argc, want, countText)) return nullptr;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        g_debugConsole->Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElement* e = FunctionLayer_Element(room, args, 0, 0, layer);
    if (!e) g_debugConsole->Output("%s() - can't find specified element\n", name);
    return e;
}

void F_layer_get_element_layer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = nullptr;
    if (!LayerGeneral_ElementArg(result, argc, args, 1,
                                 "layer_get_element_layer() - takes a single parameter",
                                 "layer_get_element_layer", &layer))
        return;
    // The element was found but its layer was not reported, so the result stays -1 and the console
    // line differs from the one for an unknown element.
    if (!layer) {
        FunctionLayer_Console("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    RValue_SetReal(&result, layer->id);
}

void F_layer_get_element_type(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Null is passed for the layer because only the element's kind is wanted.
    if (CLayerElement* e = LayerGeneral_ElementArg(result, argc, args, 1,
                                                   "layer_get_element_type() - takes a single parameter",
                                                   "layer_get_element_type", nullptr))
        RValue_SetReal(&result, e->kind);
}

void F_layer_element_move(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerElement* e = LayerGeneral_ElementArg(
        result, argc, args, 2, "layer_element_move() - takes two parameters", "layer_element_move", nullptr);
    if (!e) return;
    // The target is taken by id only: a name does not find it.
    CRoom* room = Layer_GetTargetRoom();
    CLayer* target = args[1].Kind() == VALUE_STRING ? nullptr : Layer_GetFromID(room, Arg_GetInt32(args, 1));
    if (!target) {
        FunctionLayer_Console("layer_element_move() - can't find target layer\n");
        return;
    }
    // By now both ends of the move are known to exist, so a bad target leaves the element where it
    // was. The result stays -1 after a successful move as well.
    Layer_MoveElement(room, e, target);
}

void F_layer_force_draw_depth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The count is checked by hand because this built-in writes no result at all, not even a
    // preset.
    if (argc != 2) {
        Error_Show("layer_force_draw_depth() - takes two parameters", false);
        return;
    }
    (void)result;
    TLayerSystemState& system = Layer_System();
    system.depthForced = Arg_GetBool(args, 0);
    // The depth is read as an integer and then held within -16000 to 16000: 20000 becomes 16000
    // and -20000 becomes -16000. It is stored even when forcing is switched off, so
    // layer_get_forced_depth() reports it either way.
    system.forcedDepth = std::clamp(float(Arg_GetInt32(args, 1)), -16000.0f, 16000.0f);
}

void F_layer_is_draw_depth_forced(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Layer_System().depthForced ? 1 : 0);
}

void F_layer_get_forced_depth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Layer_System().forcedDepth);
}

// ---- instances on layers ----

void F_layer_destroy_instances(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* l = LayerGeneral_Arg(result, -1, argc, args, 1, "layer_destroy_instances() - takes one argument",
                                 "layer_destroy_instances() - can't find specified layer\n");
    if (!l) return;
    CRoom* room = Layer_GetTargetRoom();
    // Copied out because the loop below may run events that destroy the layer, after which l could
    // no longer be read.
    const int32_t layerId = l->id;
    // Ids are collected before anything is removed, since removal changes the very list being
    // walked.
    std::vector<int32_t> ids;
    for (const CLayerElement& e : l->elements)
        if (e.kind == kLayerElementInstance) ids.push_back(e.id);
    // A Destroy event may change the layer: each element is looked up again by id.
    for (int32_t id : ids) {
        // The element must still be on the layer it was listed from. If an event has moved it to
        // another layer, the ids differ and it is spared; if it is already gone, the lookup finds
        // nothing and the loop carries on.
        CLayer* at = nullptr;
        if (CLayerElement* e = Layer_GetElementFromID(room, id, &at); e && at && at->id == layerId)
            Layer_RemoveElement(room, at, e, true);
    }
}

void F_layer_add_instance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result is -1 on every path, success included, so it does not show whether the instance
    // was added.
    if (!FunctionLayer_Count(result, -1, argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayer* layer = FunctionLayer_Layer(room, args, 0);
    if (!layer) {
        Error_Show("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    // Only the running room is matched against live instances; for another room the id is recorded
    // without a check that such an instance exists.
    if (FunctionLayer_IsRunning(room)) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) {
            Error_Show("layer_add_instance() - could not find specified instance", false);
            return;
        }
        // Kept as a number so that no layer pointer has to be carried across the removal below,
        // which can destroy a layer.
        const int32_t layerId = layer->id;
        // Already there: taking it off first would destroy a dynamic layer it is alone on, and
        // leave it on none.
        if ((instance->m_instanceFlags & kInstanceFlagOnLayer) && instance->m_layerId == layerId) return;
        // Taken off its old layer first, so that the instance is never on two layers at once.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstanceToLayer(room, Layer_GetFromID(room, layerId), instance);
        return;
    }
    // A room that is not running names the instance by id; it is attached when the room starts.
    Layer_AddInstanceIdToTemplate(room, layer, id);
}

// The second argument is either an instance id or an object index, and its size decides which. The
// result is preset to -1 and becomes 1 on a match, so "no" is -1 and not 0; a script that tests
// the bare value for truth should compare it with 1.
void F_layer_has_instance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* l =
        LayerGeneral_Arg(result, -1, argc, args, 2, "layer_has_instance() - wrong number of arguments",
                         "layer_has_instance() - could not find specified layer in current room\n");
    if (!l) return;
    const int32_t which = Arg_GetInt32(args, 1);
    // Values above 99999 are instance ids and the rest are object indices: 100001 asks about that
    // one instance, while 5 asks whether some instance of object 5 is on the layer.
    if (which > 99999) {
        CInstance* instance = Instance_FindById(which);
        if (!instance)
            FunctionLayer_Console("layer_has_instance() - could not find specified instance\n");
        else if ((instance->m_instanceFlags & kInstanceFlagOnLayer) && instance->m_layerId == l->id)
            RValue_SetReal(&result, 1);
        return;
    }
    for (const CLayerElement& e : l->elements) {
        const auto* ie = Layer_As<CLayerInstanceElement>(&e);
        // Elements of other kinds are passed over, and so are instance elements with no live
        // instance attached.
        if (!ie || !ie->instance) continue;
        const CObject* object = Object_Find(ie->instance->m_objectIndex);
        // An instance of a child object counts for its parents too. The direct comparison comes
        // first, so an exact match holds even if the object itself can't be found.
        if (ie->instance->m_objectIndex == which || (object && object->HasAncestor(which))) {
            RValue_SetReal(&result, 1);
            return;
        }
    }
}

// Walks the layer's instance elements from one end while their instances are in the other
// state, switching each (the runner moves them between its lists after the event).
void LayerInstances_SetActive(CLayer* layer, bool activate)
{
    // Collects first and switches afterwards, so the walk sees the states as they were when the
    // call began.
    std::vector<CInstance*> change;
    const auto visit = [&](const CLayerElement* e) {
        const auto* ie = Layer_As<CLayerInstanceElement>(e);
        if (!ie || !ie->instance) return true;
        // Returning false ends the walk at the first instance already in the wanted state. With A
        // active and B and C deactivated, from first to last, activation starts at C, takes C and
        // B, and stops at A. Elements without an instance do not stop it.
        if (ie->instance->IsDeactivated() != activate) return false;
        change.push_back(ie->instance);
        return true;
    };
    // Activation walks backwards from the last element and deactivation forwards from the first,
    // so the end chosen decides which instances are reached before the walk stops.
    CLayerElement* e = activate ? layer->elements.last : layer->elements.first;
    while (e && visit(e)) e = activate ? e->previous : e->next;
    // The flag changes at once, so IsDeactivated() gives the new state right away, while the move
    // between lists waits in the queue filled here.
    for (CInstance* instance : change) {
        instance->SetDeactivated(!activate);
        Room_AddActivationChange(instance);
    }
}

void F_instance_activate_layer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result is 0 in every case, and a missing layer passes without a message.
    if (CLayer* l = LayerGeneral_Arg(result, 0, argc, args, 1,
                                     "instance_activate_layer() - wrong number of arguments", nullptr))
        LayerInstances_SetActive(l, true);
}

void F_instance_deactivate_layer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CLayer* l = LayerGeneral_Arg(result, 0, argc, args, 1,
                                     "instance_deactivate_layer() - wrong number of arguments", nullptr))
        LayerInstances_SetActive(l, false);
}

void F_layer_instance_get_instance(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!FunctionLayer_Count(result, -1, argc, 1,
                             "layer_instance_get_instance() - wrong number of arguments"))
        return;
    // From here on failure is -4 and no longer -1: a wrong argument count returns -1, while an
    // unknown element, or one that is not an instance element, returns -4.
    RValue_SetReal(&result, -4);
    // The id is read from the element and not from a live instance, so it is also available where
    // no instance is attached yet.
    if (auto* e = FunctionLayer_ElementOf<CLayerInstanceElement>(Layer_GetTargetRoom(), args, 0))
        RValue_SetReal(&result, e->instanceId);
}

// Each row ties a script name to its function and an argument count. The functions that need an
// exact count check it themselves, so a change to one has to be made in both places. layer_create
// is listed with 2 but also accepts 1.
const TBuiltinReg kLayerGeneralRows[] = {
    {"layer_get_id", F_layer_get_id, 1},
    {"layer_get_id_at_depth", F_layer_get_id_at_depth, 1},
    {"layer_get_depth", F_layer_get_depth, 1},
    {"layer_create", F_layer_create, 2},
    {"layer_destroy", F_layer_destroy, 1},
    {"layer_set_visible", F_layer_set_visible, 2},
    {"layer_get_visible", F_layer_get_visible, 1},
    {"layer_exists", F_layer_exists, 1},
    {"layer_x", F_layer_x, 2},
    {"layer_y", F_layer_y, 2},
    {"layer_get_x", F_layer_get_x, 1},
    {"layer_get_y", F_layer_get_y, 1},
    {"layer_hspeed", F_layer_hspeed, 2},
    {"layer_vspeed", F_layer_vspeed, 2},
    {"layer_get_hspeed", F_layer_get_hspeed, 1},
    {"layer_get_vspeed", F_layer_get_vspeed, 1},
    {"layer_script_begin", F_layer_script_begin, 2},
    {"layer_script_end", F_layer_script_end, 2},
    {"layer_shader", F_layer_shader, 2},
    {"layer_get_script_begin", F_layer_get_script_begin, 1},
    {"layer_get_script_end", F_layer_get_script_end, 1},
    {"layer_get_shader", F_layer_get_shader, 1},
    {"layer_set_target_room", F_layer_set_target_room, 1},
    {"layer_get_target_room", F_layer_get_target_room, 0},
    {"layer_reset_target_room", F_layer_reset_target_room, 0},
    {"layer_get_all", F_layer_get_all, 0},
    {"layer_get_all_elements", F_layer_get_all_elements, 1},
    {"layer_get_name", F_layer_get_name, 1},
    {"layer_depth", F_layer_depth, 2},
    {"layer_get_element_layer", F_layer_get_element_layer, 1},
    {"layer_get_element_type", F_layer_get_element_type, 1},
    {"layer_element_move", F_layer_element_move, 2},
    {"layer_force_draw_depth", F_layer_force_draw_depth, 2},
    {"layer_is_draw_depth_forced", F_layer_is_draw_depth_forced, 0},
    {"layer_get_forced_depth", F_layer_get_forced_depth, 0},
};

// Kept apart from the general rows so that each group is registered as a table of its own.
const TBuiltinReg kLayerInstanceRows[] = {
    {"layer_destroy_instances", F_layer_destroy_instances, 1},
    {"layer_add_instance", F_layer_add_instance, 2},
    {"layer_has_instance", F_layer_has_instance, 2},
    {"instance_activate_layer", F_instance_activate_layer, 1},
    {"instance_deactivate_layer", F_instance_deactivate_layer, 1},
    {"layer_instance_get_instance", F_layer_instance_get_instance, 1},
};
}  // namespace

// The count is taken from the array itself, so a new row needs no other edit. The rows are private
// to this file and are reached from outside through these tables.
const TLayerTable kLayerGeneralBuiltins = {kLayerGeneralRows, std::size(kLayerGeneralRows)};
const TLayerTable kLayerInstanceBuiltins = {kLayerInstanceRows, std::size(kLayerInstanceRows)};

// Registers the whole family in a fixed order. Besides the two tables above it takes in the
// background, draw, sprite, tile and tilemap tables, so a new group of layer built-ins has to be
// added to this list to become known to scripts.
void RoomLayers_RegisterFunctions()
{
    for (const TLayerTable* table :
         {&kLayerGeneralBuiltins, &kLayerInstanceBuiltins, &kLayerBackgroundBuiltins, &kLayerDrawBuiltins,
          &kLayerSpriteBuiltins, &kLayerTileBuiltins, &kLayerTilemapBuiltins})
        Code_Function_RegisterTable(table->rows, table->count);
    // The tileset names go between the two tilemap tables. The second table is held back for this
    // reason, so its rows should not be merged into the first one.
    LayerTilemap_RegisterTilesetNames();
    Code_Function_RegisterTable(kLayerTilemapBuiltinsAfterTilesets.rows,
                                kLayerTilemapBuiltinsAfterTilesets.count);
}
