#include "Files/Layer/Layer_Main.h"

#include "Files/Command/Command_Layer.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>
#include <cmath>

int32_t Layer_HighestFileId();

namespace {
// Layer ids given out so far; a new one is also above every id the room already has, so it
// cannot meet a layer read from the room's record or a saved game.
int32_t LayerMain_lastId = 0;
int32_t LayerMain_lastElementId = 0;

int32_t LayerMain_FreshId(const TRoomDrawState& state)
{
    int32_t highest = std::max(LayerMain_lastId, Layer_HighestFileId());
    for (const CLayer& layer : state.layers) highest = std::max(highest, layer.id);
    LayerMain_lastId = highest + 1;
    return LayerMain_lastId;
}

bool LayerMain_HoldsInstance(const CLayerElement& e, const CInstance* instance)
{
    return e.kind == kLayerElementInstance && e.instance == instance;
}

// The layer's index in the room's list, or the list's size.
size_t LayerMain_IndexOf(const TRoomDrawState& state, int32_t id)
{
    size_t n = 0;
    while (n < state.layers.size() && state.layers[n].id != id) ++n;
    return n;
}

// Where a layer of that depth goes: after the layers of greater or equal depth.
size_t LayerMain_PlaceFor(const TRoomDrawState& state, int32_t depth)
{
    size_t n = 0;
    while (n < state.layers.size() && state.layers[n].depth >= depth) ++n;
    return n;
}

// Attaches the instance to the element: its flag, its layer id and, unless kept, its depth.
void LayerMain_Attach(CLayer& layer, CLayerElement& e, CInstance* instance, bool keepDepth)
{
    e.instance = instance;
    e.instanceId = instance->m_id;
    e.setUp = true;
    instance->m_instanceFlags |= kInstanceFlagOnLayer;
    instance->m_layerId = layer.id;
    if (!keepDepth && instance->m_depth != float(layer.depth)) {
        instance->m_depth = float(layer.depth);
        Room_AddPendingDepth(instance);
    }
}

bool LayerMain_Deactivated(const CLayerElement& e)
{
    return e.kind == kLayerElementInstance && e.instance && (e.instance->m_instanceFlags & kInstanceFlagDeactivated);
}

// Instances of deactivated instances go to the end of the list, in the order they had.
void LayerMain_SortDeactivated(CLayer& layer)
{
    std::stable_partition(layer.elements.begin(), layer.elements.end(),
                          [](const CLayerElement& e) { return !LayerMain_Deactivated(e); });
}
}  // namespace

int32_t Layer_NextElementId()
{
    return ++LayerMain_lastElementId;
}

void Layer_CopyRoomLayers(CRoom* running, const CRoom* source)
{
    TRoomDrawState* to = Room_DrawState(running);
    const TRoomDrawState* from = Room_DrawState(source);
    if (!to || !from || to == from) return;
    to->layers = from->layers;
    for (CLayer& layer : to->layers) {
        layer.dynamic = false;
        layer.deleting = false;
        for (CLayerElement& e : layer.elements) {
            e.instance = nullptr;
            e.setUp = false;
            // A script may have changed the template's mask; the room starts with all bits.
            if (e.kind == kLayerElementTilemap) e.tilemapWord = 0x7FFFFFFFu;
        }
    }
}

int32_t Layer_GetInstanceLayerID(const CRoom* room, int32_t instanceId)
{
    const TRoomDrawState* state = Room_DrawState(room);
    if (!state) return -1;
    for (const CLayer& layer : state->layers)
        for (const CLayerElement& e : layer.elements)
            if (e.kind == kLayerElementInstance && e.instanceId == instanceId) return layer.id;
    return -1;
}

void Layer_SetUpRoom(CRoom* room)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !g_loader.version2) return;
    for (size_t l = 0; l < state->layers.size(); ++l) {
        for (size_t k = 0; k < state->layers[l].elements.size(); ++k) {
            CLayerElement& e = state->layers[l].elements[k];
            if (e.setUp) continue;
            if (e.kind != kLayerElementInstance) {
                e.setUp = true;
                continue;
            }
            CInstance* instance = e.instanceId >= 0 ? Instance_FindById(e.instanceId) : nullptr;
            if (!instance) continue;
            const int32_t id = e.id;
            // Already on a layer of this room through another element: that one goes.
            if (instance->m_instanceFlags & kInstanceFlagOnLayer)
                if (CLayer* other = Layer_GetFromID(room, instance->m_layerId))
                    std::erase_if(other->elements, [&](const CLayerElement& o) {
                        return o.id != id && o.kind == kLayerElementInstance && o.instance == instance;
                    });
            CLayer& layer = state->layers[l];
            auto it = std::find_if(layer.elements.begin(), layer.elements.end(),
                                   [id](const CLayerElement& o) { return o.id == id; });
            k = size_t(it - layer.elements.begin());
            LayerMain_Attach(layer, *it, instance, true);
        }
    }
    // Instance elements without an instance stay for a later start; every instance of the room
    // not placed by its element goes onto a layer of its own depth.
    std::vector<CInstance*> all;
    for (CInstance* i = room->m_active.head; i; i = i->m_next) all.push_back(i);
    for (CInstance* i = room->m_inactive.head; i; i = i->m_next) all.push_back(i);
    for (CInstance* i : all) Layer_AddInstance(room, i);
    for (CLayer& layer : state->layers) LayerMain_SortDeactivated(layer);
}

void Layer_ResetRoom(CRoom* room)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return;
    for (CLayer& layer : state->layers)
        for (CLayerElement& e : layer.elements) {
            if (e.kind == kLayerElementInstance && e.instance) {
                e.instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
                e.instance->m_layerId = -1;
                e.instance = nullptr;
            }
            e.setUp = false;
        }
}

void Layer_AddInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !g_loader.version2 || (instance->m_instanceFlags & kInstanceFlagOnLayer)) return;
    CLayer* layer = instance->m_layerId != -1 ? Layer_GetFromID(room, instance->m_layerId) : nullptr;
    if (!layer) {
        const float d = instance->m_depth;
        const int32_t depth = std::isfinite(d) && std::fabs(d) < 2147483520.0f ? int32_t(d) : 0;
        TRoomDrawState* state = Room_DrawState(room);
        for (CLayer& l : state->layers)
            if (l.dynamic && !l.deleting && l.depth == depth) {
                layer = &l;
                break;
            }
        if (!layer) layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AddInstanceToLayer(room, layer, instance);
}

CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth)
{
    CLayer* layer = Layer_Create(room, depth, nullptr);
    if (layer) layer->dynamic = true;
    return layer;
}

void Layer_Destroy(CRoom* room, int32_t id)
{
    TRoomDrawState* state = Room_DrawState(room);
    CLayer* layer = Layer_GetFromID(room, id);
    if (!layer || layer->deleting) return;
    layer->deleting = true;
    // The instances' Destroy events may change the room's layers: the layer is found again by
    // id after each.
    for (;;) {
        layer = Layer_GetFromID(room, id);
        if (!layer || layer->elements.empty()) break;
        CLayerElement e = std::move(layer->elements.front());
        layer->elements.erase(layer->elements.begin());
        if (e.kind == kLayerElementInstance && e.instance) {
            CInstance* instance = e.instance;
            instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
            instance->m_layerId = -1;
            // Deactivated instances are only taken off the layer.
            if (!(instance->m_instanceFlags & kInstanceFlagDeactivated)) Command_DestroyInstance(instance);
        }
    }
    const size_t at = LayerMain_IndexOf(*state, id);
    if (at < state->layers.size()) state->layers.erase(state->layers.begin() + std::ptrdiff_t(at));
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || layer->depth == depth) return;
    const size_t from = LayerMain_IndexOf(*state, layer->id);
    if (from >= state->layers.size()) return;
    const bool deeper = depth > layer->depth;
    CLayer moving = std::move(state->layers[from]);
    state->layers.erase(state->layers.begin() + std::ptrdiff_t(from));
    moving.depth = depth;
    if (merge && moving.dynamic) {
        // A dynamic layer of exactly that depth takes its elements over.
        for (CLayer& other : state->layers) {
            if (other.depth != depth || !other.dynamic || other.deleting) continue;
            for (CLayerElement& e : moving.elements) {
                if (e.kind == kLayerElementInstance && e.instance) e.instance->m_layerId = other.id;
                other.elements.push_back(std::move(e));
            }
            LayerMain_SortDeactivated(other);
            return;
        }
    }
    // Going back (a greater depth) it lands after the layers of equal depth, going forward
    // before them.
    size_t at = 0;
    if (deeper) {
        at = LayerMain_PlaceFor(*state, depth);
    } else {
        while (at < state->layers.size() && state->layers[at].depth > depth) ++at;
    }
    state->layers.insert(state->layers.begin() + std::ptrdiff_t(at), std::move(moving));
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance)
{
    if (!instance || !(instance->m_instanceFlags & kInstanceFlagOnLayer)) return;
    CLayer* layer = Layer_GetFromID(room, instance->m_layerId);
    if (!layer) return;
    const float d = instance->m_depth;
    const int32_t depth = std::isfinite(d) && std::fabs(d) < 2147483520.0f ? int32_t(d) : 0;
    if (depth == layer->depth) return;
    if (std::fabs(d - float(layer->depth)) < 20.0f && layer->dynamic && layer->elements.size() == 1 &&
        layer->elements.front().instance == instance) {
        Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    instance->m_layerId = -1;
    Layer_AddInstance(room, instance);
}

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
    CLayer* emptied = nullptr;
    if (instance->m_instanceFlags & kInstanceFlagOnLayer) {
        if (CLayer* layer = Layer_GetFromID(room, instance->m_layerId)) {
            const size_t removed = std::erase_if(layer->elements, [instance](const CLayerElement& e) {
                return LayerMain_HoldsInstance(e, instance);
            });
            if (removed && layer->dynamic && layer->elements.empty()) emptied = layer;
        }
    }
    instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
    instance->m_layerId = -1;
    // A layer the system made for instances goes with its last one.
    if (emptied) Layer_Destroy(room, emptied->id);
}

void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || !instance) return;
    const int32_t layerId = layer->id;
    // An instance is drawn from one layer only: it leaves the one it was on.
    if ((instance->m_instanceFlags & kInstanceFlagOnLayer) && instance->m_layerId != layer->id)
        Layer_RemoveInstance(room, instance);
    // Leaving the old layer may have destroyed a layer, which moves the others.
    layer = Layer_GetFromID(room, layerId);
    if (!layer) return;
    // An element naming the instance by id (room start) is reused where it is.
    auto it = std::find_if(layer->elements.begin(), layer->elements.end(), [instance](const CLayerElement& e) {
        return e.kind == kLayerElementInstance && (e.instance == instance || (!e.instance && e.instanceId == instance->m_id));
    });
    if (it == layer->elements.end()) {
        CLayerElement e;
        e.kind = kLayerElementInstance;
        e.id = Layer_NextElementId();
        // Active instances are drawn first: a deactivated one goes to the end.
        if (instance->m_instanceFlags & kInstanceFlagDeactivated)
            it = layer->elements.insert(layer->elements.end(), std::move(e));
        else
            it = layer->elements.insert(layer->elements.begin(), std::move(e));
    }
    LayerMain_Attach(*layer, *it, instance, false);
}
