// Elements found, added, moved and removed by id, and the layer settings of the whole run.
#include "Files/Layer/Layer_Main.h"

#include "Files/Command/Command_Layer.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>
#include <iterator>

namespace {
bool LayerElements_ActiveInstance(const CLayerElement& e)
{
    return e.kind == kLayerElementInstance && e.instance && !(e.instance->m_instanceFlags & kInstanceFlagDeactivated);
}

// Where a new element goes: an instance element at the front, any other after the leading run
// of active instance elements.
size_t LayerElements_LinkPlace(const CLayer& layer, const CLayerElement& e)
{
    if (e.kind == kLayerElementInstance) return 0;
    size_t at = 0;
    while (at < layer.elements.size() && LayerElements_ActiveInstance(layer.elements[at])) ++at;
    return at;
}

size_t LayerElements_IndexOf(const CLayer& layer, int32_t elementId)
{
    size_t n = 0;
    while (n < layer.elements.size() && layer.elements[n].id != elementId) ++n;
    return n;
}
}  // namespace

TLayerSystemState& Layer_System()
{
    static TLayerSystemState state;
    return state;
}

CRoom* Layer_GetTargetRoom()
{
    const int32_t target = Layer_System().targetRoom;
    if (target != -1)
        if (CRoom* room = Room_Data(target)) return room;
    return Room_Current();
}

CLayerElement* Layer_GetElementFromID(const CRoom* room, int32_t id, CLayer** layer)
{
    if (layer) *layer = nullptr;
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    // The last element found, by its place: scripts walking a tilemap ask for one id many times.
    // The place is checked before use, so a list changed since cannot mislead it.
    static const TRoomDrawState* cachedState = nullptr;
    static size_t cachedLayer = 0, cachedElement = 0;
    if (cachedState == state && cachedLayer < state->layers.size() &&
        cachedElement < state->layers[cachedLayer].elements.size() &&
        state->layers[cachedLayer].elements[cachedElement].id == id) {
        if (layer) *layer = &state->layers[cachedLayer];
        return &state->layers[cachedLayer].elements[cachedElement];
    }
    for (size_t l = 0; l < state->layers.size(); ++l)
        for (size_t k = 0; k < state->layers[l].elements.size(); ++k)
            if (state->layers[l].elements[k].id == id) {
                cachedState = state;
                cachedLayer = l;
                cachedElement = k;
                if (layer) *layer = &state->layers[l];
                return &state->layers[l].elements[k];
            }
    return nullptr;
}

CLayer* Layer_FindAtDepth(const CRoom* room, int32_t depth, bool dynamicOnly)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    // Layers of equal depth stand in the order they were made: the first met is the oldest.
    for (CLayer& layer : state->layers)
        if (layer.depth == depth && !layer.deleting && (!dynamicOnly || layer.dynamic)) return &layer;
    return nullptr;
}

CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name)
{
    if (!layer || !name) return nullptr;
    for (CLayerElement& e : layer->elements)
        if (UTF8_CompareNoCase(e.name.c_str(), name) == 0) return &e;
    return nullptr;
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement&& element, bool setUp)
{
    if (!room || !layer) return -1;
    element.id = Layer_NextElementId();
    element.setUp = setUp;
    const size_t at = LayerElements_LinkPlace(*layer, element);
    layer->elements.insert(layer->elements.begin() + std::ptrdiff_t(at), std::move(element));
    return layer->elements[at].id;
}

void Layer_RemoveElement(CRoom* room, int32_t elementId, bool destroyInstances)
{
    CLayer* layer = nullptr;
    if (!Layer_GetElementFromID(room, elementId, &layer)) return;
    const size_t at = LayerElements_IndexOf(*layer, elementId);
    CLayerElement e = std::move(layer->elements[at]);
    layer->elements.erase(layer->elements.begin() + std::ptrdiff_t(at));
    if (e.kind != kLayerElementInstance) return;
    CInstance* instance = e.instance ? e.instance : Instance_FindById(e.instanceId);
    if (!instance) return;
    instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
    instance->m_layerId = -1;
    // Kept on purpose: -14 is never handed to the destroyer, and deactivated instances are only
    // taken off the layer.
    if (destroyInstances && e.instanceId != -14 && !(instance->m_instanceFlags & kInstanceFlagDeactivated) &&
        !(instance->m_instanceFlags & kInstanceFlagDestroyed))
        Command_DestroyInstance(instance);
}

void Layer_RemoveElementByID(CRoom* room, int32_t elementId, bool destroyEmptyDynamic, bool destroyInstances)
{
    CLayer* layer = nullptr;
    if (!Layer_GetElementFromID(room, elementId, &layer)) return;
    const int32_t layerId = layer->id;
    Layer_RemoveElement(room, elementId, destroyInstances);
    // Found again: a Destroy event may have changed the room's layers.
    layer = Layer_GetFromID(room, layerId);
    if (destroyEmptyDynamic && layer && layer->dynamic && layer->elements.empty()) Layer_Destroy(room, layerId);
}

void Layer_MoveElement(CRoom* room, int32_t elementId, CLayer* target)
{
    CLayer* from = nullptr;
    if (!target || !Layer_GetElementFromID(room, elementId, &from) || from == target) return;
    const size_t at = LayerElements_IndexOf(*from, elementId);
    CLayerElement e = std::move(from->elements[at]);
    from->elements.erase(from->elements.begin() + std::ptrdiff_t(at));
    CInstance* instance = e.kind == kLayerElementInstance ? e.instance : nullptr;
    if (instance) {
        instance->m_layerId = target->id;
        instance->m_instanceFlags |= kInstanceFlagOnLayer;
    }
    const size_t place = LayerElements_LinkPlace(*target, e);
    target->elements.insert(target->elements.begin() + std::ptrdiff_t(place), std::move(e));
    if (instance) Layer_ResortInstance(room, instance);
}

void Layer_ResortInstance(CRoom* room, CInstance* instance)
{
    CLayer* layer = instance ? Layer_GetFromID(room, instance->m_layerId) : nullptr;
    if (!layer) return;
    const auto it = std::find_if(layer->elements.begin(), layer->elements.end(), [instance](const CLayerElement& e) {
        return e.kind == kLayerElementInstance && e.instance == instance;
    });
    if (it == layer->elements.end()) return;
    if (instance->m_instanceFlags & kInstanceFlagDeactivated)
        std::rotate(it, it + 1, layer->elements.end());
    else
        std::rotate(layer->elements.begin(), it, it + 1);
}

void Layer_ChangeDepthWithInstances(CRoom* room, CLayer* layer, int32_t depth)
{
    if (!layer || layer->depth == depth) return;
    const int32_t id = layer->id;
    Layer_SetDepth(room, layer, depth, false);
    layer = Layer_GetFromID(room, id);
    if (!layer) return;
    for (CLayerElement& e : layer->elements)
        if (e.kind == kLayerElementInstance && e.instance) {
            e.instance->m_depth = float(depth);
            Room_AddPendingDepth(e.instance);
        }
}

void Layer_AddInstanceIdToTemplate(CRoom* room, CLayer* layer, int32_t instanceId)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer) return;
    for (CLayer& l : state->layers)
        std::erase_if(l.elements, [instanceId](const CLayerElement& e) {
            return e.kind == kLayerElementInstance && e.instanceId == instanceId;
        });
    CLayerElement e;
    e.kind = kLayerElementInstance;
    e.instanceId = instanceId;
    e.id = Layer_NextElementId();
    layer->elements.insert(layer->elements.begin(), std::move(e));
}

bool Tilemap_Resize(CLayerElement& tilemap, int32_t width, int32_t height)
{
    if (width == tilemap.cellsWide && height == tilemap.cellsHigh) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (int64_t(width) * int64_t(height) > kTilemapMaxCells) return false;
    std::vector<uint32_t> cells(size_t(width) * size_t(height), 0u);
    // The old grid may be smaller than its stated size only when it has no cells at all.
    const int32_t oldW = std::max(tilemap.cellsWide, 0), oldH = std::max(tilemap.cellsHigh, 0);
    if (tilemap.cells.size() >= size_t(oldW) * size_t(oldH)) {
        const int32_t keepW = std::min(width, oldW), keepH = std::min(height, oldH);
        for (int32_t r = 0; r < keepH; ++r)
            std::copy_n(tilemap.cells.begin() + std::ptrdiff_t(size_t(r) * size_t(oldW)), keepW,
                        cells.begin() + std::ptrdiff_t(size_t(r) * size_t(width)));
    }
    tilemap.cells = std::move(cells);
    tilemap.cellsWide = width;
    tilemap.cellsHigh = height;
    return true;
}
