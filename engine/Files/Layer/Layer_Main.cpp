#include "Files/Layer/Layer_Main.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>

namespace {
// Layer ids given out so far; a new one is also above every id the room already has, so it
// cannot meet a layer read from the room's record or a saved game.
int32_t LayerMain_lastId = 0;

int32_t LayerMain_FreshId(const TRoomDrawState& state)
{
    int32_t highest = LayerMain_lastId;
    for (const CLayer& layer : state.layers) highest = std::max(highest, layer.id);
    LayerMain_lastId = highest + 1;
    return LayerMain_lastId;
}

bool LayerMain_HoldsInstance(const CLayerElement& e, const CInstance* instance)
{
    return e.kind == kLayerElementInstance && e.instance == instance;
}
}  // namespace

TRoomDrawState* Room_DrawState(const CRoom* room)
{
    return room ? room->m_layerState.get() : nullptr;
}

CLayer* Layer_GetFromID(const CRoom* room, int32_t id)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    for (CLayer& layer : state->layers)
        if (layer.id == id) return &layer;
    return nullptr;
}

CLayer* Layer_GetFromName(const CRoom* room, const char* name)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !name) return nullptr;
    for (CLayer& layer : state->layers)
        if (!layer.deleting && UTF8_CompareNoCase(layer.name.c_str(), name) == 0) return &layer;
    return nullptr;
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    CLayer layer;
    layer.id = LayerMain_FreshId(*state);
    layer.depth = depth;
    layer.name = name ? name : "";
    const auto at = std::find_if(state->layers.begin(), state->layers.end(),
                                 [depth](const CLayer& l) { return l.depth < depth; });
    return &*state->layers.insert(at, std::move(layer));
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!instance) return;
    if (instance->m_instanceFlags & kInstanceFlagOnLayer) {
        if (CLayer* layer = Layer_GetFromID(room, instance->m_layerId))
            std::erase_if(layer->elements, [instance](const CLayerElement& e) {
                return LayerMain_HoldsInstance(e, instance);
            });
    }
    instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
    instance->m_layerId = -1;
}

void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || !instance) return;
    // An instance is drawn from one layer only: it leaves the one it was on.
    if ((instance->m_instanceFlags & kInstanceFlagOnLayer) && instance->m_layerId != layer->id)
        Layer_RemoveInstance(room, instance);
    const bool present = std::any_of(layer->elements.begin(), layer->elements.end(),
                                     [instance](const CLayerElement& e) { return LayerMain_HoldsInstance(e, instance); });
    if (!present) {
        CLayerElement& e = layer->elements.emplace_back();
        e.kind = kLayerElementInstance;
        e.id = ++state->lastElementId;
        e.instance = instance;
    }
    instance->m_instanceFlags |= kInstanceFlagOnLayer;
    instance->m_layerId = layer->id;
    if (instance->m_depth != float(layer->depth)) {
        instance->m_depth = float(layer->depth);
        Room_AddPendingDepth(instance);
    }
}
