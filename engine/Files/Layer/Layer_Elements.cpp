// Elements of a room's layers: found by id, linked in their order, set up and reset, moved and
// removed.
#include "Files/Layer/Layer_Main.h"

#include "Files/Command/Command_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>

namespace {
// Keeps a layer's element list in step with the room's draw state, where elementMap finds elements
// by id, instanceMap by instance id, and elementCache holds the last one found. Adding gives an
// id, links the element into the list and both maps, then may set it up. Removing runs the other
// way: out of the maps, reset, off the list, and back to the pool last. Instances may be destroyed
// on the way, and their events can change the same layers, so pointers held across that step are
// not used again unchecked.
bool LayerElements_ActiveInstance(const CLayerElement* e)
{
    const auto* ie = Layer_As<CLayerInstanceElement>(e);
    return ie && ie->instance && !ie->instance->IsDeactivated();
}

// The old tile set's records expanded into blocks of 32.
void LayerElements_SetUpOldTilemap(CLayerOldTilemapElement* e)
{
    // Appends to blocks without clearing them, so it must run once per reset; the setUp flag
    // checked in Layer_SetUpElement sees to that. 70 records make three blocks, with 32, 32 and 6
    // used.
    TLegacyTileBlock* block = nullptr;
    for (size_t i = 0; i < e->tiles.size(); ++i) {
        if (i % 32 == 0) {
            block = Layer_TakeTileBlock();
            e->blocks.PushBack(block);
        }
        const TRoomTileRecord& r = e->tiles[i];
        TRoomTile& t = block->tiles[block->used++];
        // The record's colour is split: the low 24 bits stay a colour, the top byte becomes a
        // fraction of 255. 0x40FFFFFF gives 0xFFFFFF and 64 / 255, about 0.25.
        t = TRoomTile{float(r.x),
                      float(r.y),
                      r.background,
                      r.left,
                      r.top,
                      r.width,
                      r.height,
                      float(r.depth),
                      r.id,
                      r.xscale,
                      r.yscale,
                      int32_t(r.colour & 0xFFFFFFu),
                      float(r.colour >> 24) / 255.0f,
                      true};
    }
    e->setUp = true;
}
}  // namespace

CLayerElement* Layer_GetElementFromID(const CRoom* room, int32_t id, CLayer** layer)
{
    // Cleared first, so a caller sees null after a failed search.
    if (layer) *layer = nullptr;
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    // Scripts walking one element (a tilemap cell by cell) ask for one id many times.
    CLayerElement* e = state->elementCache;
    // A matching cached element skips the map, so code that frees an element must clear the cache
    // as well. A failed search leaves the earlier entry in place.
    if (!e || e->id != id) {
        CLayerElement** found = state->elementMap.Find(id);
        if (!found) return nullptr;
        e = *found;
        state->elementCache = e;
    }
    if (layer) *layer = e->layer;
    return e;
}

CLayerElement* Layer_FindElement(CLayer* layer, int32_t id)
{
    if (!layer) return nullptr;
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

// Case is ignored, and of several elements with the same name the first in list order wins.
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name)
{
    if (!layer || !name) return nullptr;
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (UTF8_CompareNoCase(e->name.c_str(), name) == 0) return e;
    return nullptr;
}

// The element must be on no list and have its id, and its instanceId if it has one, since both
// serve as map keys here.
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || !element) return;
    if (atEnd) {
        layer->elements.PushBack(element);
    } else if (element->kind == kLayerElementInstance) {
        layer->elements.PushFront(element);
    } else {
        // After the leading run of active instances, which are drawn first.
        CLayerElement* after = nullptr;
        // With active instances A and B, then a tilemap, a new sprite goes between B and the
        // tilemap. An instance element still without its instance ends the run too.
        for (CLayerElement* e = layer->elements.first; e && LayerElements_ActiveInstance(e); e = e->next)
            after = e;
        layer->elements.InsertAfter(after, element);
    }
    element->layer = layer;
    state->elementMap.Insert(element->id, element);
    if (auto* ie = Layer_As<CLayerInstanceElement>(element)) state->instanceMap.Insert(ie->instanceId, ie);
}

// Takes over the element: on failure it goes back to its pool and -1 is returned, so the caller
// must not use the pointer afterwards.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool setUp)
{
    if (!element) return -1;
    if (!Room_DrawState(room) || !layer) {
        Layer_FreeElement(element);
        return -1;
    }
    element->id = Layer_NextElementId();
    Layer_LinkElement(room, layer, element, false);
    const int32_t id = element->id;
    if (setUp) Layer_SetUpElement(room, layer, element);
    return id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool setUp,
                                bool dynamicOnly)
{
    CLayer* layer = Layer_FindAtDepth(room, depth, dynamicOnly);
    // Without dynamicOnly no layer is made: a depth that has none ends in Layer_AddElement freeing
    // the element and returning -1.
    if (!layer && dynamicOnly) layer = Layer_CreateDynamic(room, depth);
    return Layer_AddElement(room, layer, element, setUp);
}

// The setUp flag makes repeated calls harmless. An instance element whose instance is not found
// stays unset, so a later call tries again.
void Layer_SetUpElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!element || element->setUp) return;
    if (auto* ie = Layer_As<CLayerInstanceElement>(element))
        Layer_SetUpInstanceElement(room, layer, ie);
    else if (auto* old = Layer_As<CLayerOldTilemapElement>(element))
        LayerElements_SetUpOldTilemap(old);
    else
        element->setUp = true;
}

// Undoes set-up only: the element stays on its list and in the maps, and an old tilemap keeps its
// records, so it can be set up again.
void Layer_ResetElement(CLayerElement* element)
{
    if (!element) return;
    // Only the instance the element holds lets go: a template's element names an id that an
    // instance of the running room, on a layer of its own, may have too.
    if (auto* ie = Layer_As<CLayerInstanceElement>(element); ie && ie->instance) {
        ie->instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
        ie->instance->m_layerId = -1;
        ie->instance = nullptr;
    } else if (auto* old = Layer_As<CLayerOldTilemapElement>(element)) {
        while (TLegacyTileBlock* block = old->blocks.first) {
            old->blocks.Unlink(block);
            Layer_GiveTileBlock(block);
        }
    }
    element->setUp = false;
}

// The layer must be the one that holds the element, as the element is unlinked from that list.
void Layer_RemoveElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstances)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || !element) return;
    state->elementMap.Remove(element->id);
    if (state->elementCache == element) state->elementCache = nullptr;
    CInstance* victim = nullptr;
    if (auto* ie = Layer_As<CLayerInstanceElement>(element)) {
        // Another element may have taken over this instance id; its map entry must stay.
        if (CLayerInstanceElement** mapped = state->instanceMap.Find(ie->instanceId); mapped && *mapped == ie)
            state->instanceMap.Remove(ie->instanceId);
        // Kept on purpose: -14 is never handed to the destroyer.
        if (destroyInstances && ie->instanceId != -14)
            victim = ie->instance ? ie->instance : Instance_FindById(ie->instanceId);
    }
    // The victim was picked above because this clears the element's instance. It also clears the
    // on-layer flag, so Layer_RemoveInstance does nothing if the destroy calls it.
    Layer_ResetElement(element);
    // Off the list before the instance's Destroy event runs, which may change this layer.
    layer->elements.Unlink(element);
    element->layer = nullptr;
    ++state->unlinks;
    // Deactivated instances are only taken off the layer.
    if (victim && !(victim->m_instanceFlags & (kInstanceFlagDeactivated | kInstanceFlagDestroyed)))
        Command_DestroyInstance(victim);
    // The layer is not touched after the destroy, which may have freed it.
    Layer_FreeElement(element);
}

void Layer_RemoveElementByID(CRoom* room, int32_t elementId, bool destroyEmptyDynamic, bool destroyInstances)
{
    CLayer* layer = nullptr;
    CLayerElement* e = Layer_GetElementFromID(room, elementId, &layer);
    if (!e || !layer) return;
    // Copied now, because a freed layer goes back to the pool with its id set to -1.
    const int32_t layerId = layer->id;
    Layer_RemoveElement(room, layer, e, destroyInstances);
    // Found again: a Destroy event may have changed the room's layers.
    layer = Layer_GetFromID(room, layerId);
    if (destroyEmptyDynamic && layer && layer->dynamic && layer->elements.empty())
        Layer_Destroy(room, layerId);
}

void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !element || !target || element->layer == target) return;
    if (CLayer* from = element->layer) {
        // Only the list changes; the maps are keyed by ids, which a move keeps.
        from->elements.Unlink(element);
        ++state->unlinks;
    }
    auto* ie = Layer_As<CLayerInstanceElement>(element);
    if (ie && ie->instance) {
        ie->instance->m_layerId = target->id;
        ie->instance->m_instanceFlags |= kInstanceFlagOnLayer;
    }
    Layer_LinkElement(room, target, element, false);
    // Linking put the element at the front, which is wrong for a deactivated instance; this sends
    // it to the end.
    if (ie && ie->instance) Layer_ResortInstance(room, ie->instance);
}

bool Tilemap_Resize(CLayerTilemapElement& tilemap, int32_t width, int32_t height)
{
    if (width == tilemap.width && height == tilemap.height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Multiplied in 64 bits: 65536 by 65536 would overflow an int32. A refusal leaves the tilemap
    // as it was.
    if (int64_t(width) * int64_t(height) > kTilemapMaxCells) return false;
    std::vector<uint32_t> cells(size_t(width) * size_t(height), 0u);
    // The old grid may be smaller than its stated size only when it has no cells at all.
    const int32_t oldW = std::max(tilemap.width, 0), oldH = std::max(tilemap.height, 0);
    if (tilemap.cells.size() >= size_t(oldW) * size_t(oldH)) {
        const int32_t keepW = std::min(width, oldW), keepH = std::min(height, oldH);
        // Rows are copied one by one because the row length changes. From 4x3 to 6x2, row 1 moves
        // from index 4 to index 6, and its last two cells stay 0.
        for (int32_t r = 0; r < keepH; ++r)
            std::copy_n(tilemap.cells.begin() + std::ptrdiff_t(size_t(r) * size_t(oldW)), keepW,
                        cells.begin() + std::ptrdiff_t(size_t(r) * size_t(width)));
    }
    tilemap.cells = std::move(cells);
    tilemap.width = width;
    tilemap.height = height;
    return true;
}
