// The pools layers and elements come from, the settings of the whole run, and a room's layers:
// made, found, moved in depth, destroyed and released.
#include "Files/Layer/Layer_Main.h"

#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>
#include <type_traits>

namespace {
// A free list of nodes linked through their next field. An empty pool makes a batch of nodes
// and doubles the next batch; pools never shrink and live as long as the program.
template <typename T>
class CLayerMainPool
{
public:
    explicit CLayerMainPool(int32_t batch) : m_batch(batch) {}
    void Fill()
    {
        if (!m_free) Grow();
    }
    T* Take()
    {
        if (!m_free) Grow();
        T* node = m_free;
        m_free = static_cast<T*>(node->next);
        node->next = nullptr;
        return node;
    }
    // The node must already hold its defaults.
    void Give(T* node)
    {
        node->next = m_free;
        node->previous = nullptr;
        m_free = node;
    }

private:
    void Grow()
    {
        for (int32_t n = 0; n < m_batch; ++n) Give(new T());
        m_batch *= 2;
    }
    T* m_free = nullptr;
    int32_t m_batch;
};

struct TLayerMainPools
{
    CLayerMainPool<CLayer> layers{32};
    CLayerMainPool<CLayerBackgroundElement> backgrounds{32};
    CLayerMainPool<CLayerInstanceElement> instances{256};
    CLayerMainPool<CLayerOldTilemapElement> oldTilemaps{32};
    CLayerMainPool<CLayerSpriteElement> sprites{64};
    CLayerMainPool<CLayerTilemapElement> tilemaps{32};
    CLayerMainPool<CLayerParticleElement> particles{32};
    CLayerMainPool<CLayerTileElement> tiles{1024};
    CLayerMainPool<TLegacyTileBlock> blocks{32};
};

// Made once and never freed: rooms freed at any time, even at exit, give their nodes back.
TLayerMainPools& LayerMain_Pools()
{
    static TLayerMainPools* pools = new TLayerMainPools();
    return *pools;
}

// Calls f with the element as its own kind.
template <typename F>
void LayerMain_ByKind(CLayerElement* e, F&& f)
{
    switch (e->kind) {
        case kLayerElementBackground:
            f(static_cast<CLayerBackgroundElement*>(e), LayerMain_Pools().backgrounds);
            break;
        case kLayerElementInstance:
            f(static_cast<CLayerInstanceElement*>(e), LayerMain_Pools().instances);
            break;
        case kLayerElementOldTiles:
            f(static_cast<CLayerOldTilemapElement*>(e), LayerMain_Pools().oldTilemaps);
            break;
        case kLayerElementSprite:
            f(static_cast<CLayerSpriteElement*>(e), LayerMain_Pools().sprites);
            break;
        case kLayerElementTilemap:
            f(static_cast<CLayerTilemapElement*>(e), LayerMain_Pools().tilemaps);
            break;
        case kLayerElementParticles:
            f(static_cast<CLayerParticleElement*>(e), LayerMain_Pools().particles);
            break;
        case kLayerElementTile:
            f(static_cast<CLayerTileElement*>(e), LayerMain_Pools().tiles);
            break;
        default:
            break;
    }
}

void LayerMain_GiveBlocks(CLayerOldTilemapElement* e)
{
    while (TLegacyTileBlock* block = e->blocks.first) {
        e->blocks.Unlink(block);
        Layer_GiveTileBlock(block);
    }
}

// Back to its pool with its kind's defaults.
void LayerMain_GiveElement(CLayerElement* element)
{
    LayerMain_ByKind(element, [](auto* typed, auto& pool) {
        if constexpr (requires { typed->blocks; }) LayerMain_GiveBlocks(typed);
        using T = std::remove_pointer_t<decltype(typed)>;
        *typed = T();
        pool.Give(typed);
    });
}

// Gives a layer's elements back to their pools, by the list's mode. Back, not deleted: a pool
// refills in ever larger batches, so nodes it never sees again would make every room that is
// built and freed (a refused data file, a room deleted) cost more memory than the last.
void LayerMain_FreeElements(CLayer* layer)
{
    if (layer->elements.mode != 0) {
        for (CLayerElement* e = layer->elements.first; e;) {
            CLayerElement* next = e->next;
            LayerMain_GiveElement(e);
            e = next;
        }
    }
    layer->elements.Forget();
}

void LayerMain_GiveLayer(CLayer* layer)
{
    LayerMain_FreeElements(layer);
    layer->id = -1;
    layer->depth = 0;
    layer->x = layer->y = layer->hspeed = layer->vspeed = 0;
    layer->visible = true;
    layer->destroying = false;
    layer->dynamic = false;
    layer->name = std::string();
    layer->beginScript = layer->endScript = layer->shader = -1;
    layer->elements.mode = 1;
    LayerMain_Pools().layers.Give(layer);
}

CLayer* LayerMain_Make(CRoom* room, int32_t depth, const char* name, bool dynamic)
{
    if (!Room_DrawState(room)) return nullptr;
    TLayerSystemState& system = Layer_System();
    CLayer* layer = Layer_NewLayer();
    // Above every id of the data file and of the run, so a new layer never meets an old one.
    layer->id = std::max(system.highestFileLayerId, system.lastLayerId) + 1;
    system.lastLayerId = layer->id;
    layer->depth = depth;
    layer->dynamic = dynamic;
    if (name) layer->name = name;
    Layer_InsertByDepth(room, layer);
    return layer;
}

// Takes the layer out of the room's list and map and gives it back.
void LayerMain_Drop(TRoomDrawState& state, CLayer* layer)
{
    state.layers.Unlink(layer);
    state.layerMap.Remove(layer->id);
    ++state.unlinks;
    LayerMain_GiveLayer(layer);
}

// Moving dynamic layer hands its elements to the other and goes.
void LayerMain_Merge(TRoomDrawState& state, CLayer* moving, CLayer* into)
{
    for (CLayerElement* e = moving->elements.first; e; e = e->next) {
        e->layer = into;
        if (auto* ie = Layer_As<CLayerInstanceElement>(e); ie && ie->instance)
            ie->instance->m_layerId = into->id;
    }
    if (moving->elements.first) {
        moving->elements.first->previous = into->elements.last;
        (into->elements.last ? into->elements.last->next : into->elements.first) = moving->elements.first;
        into->elements.last = moving->elements.last;
        into->elements.count += moving->elements.count;
        moving->elements.Forget();
    }
    Layer_SortDeactivated(into);
    LayerMain_Drop(state, moving);
}

// The room is freed outright: its layers and elements go back to the pools without being
// taken out of its maps one by one, and no instance is touched (the room's instances have gone
// first).
void LayerMain_FreeOutright(TRoomDrawState& state)
{
    if (state.layers.mode != 0)
        for (CLayer* layer = state.layers.first; layer;) {
            CLayer* next = layer->next;
            LayerMain_GiveLayer(layer);
            layer = next;
        }
    state.layers.Forget();
}
}  // namespace

TRoomDrawState::~TRoomDrawState()
{
    LayerMain_FreeOutright(*this);
}

void Layer_FreeList(CRoom* room)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return;
    LayerMain_FreeOutright(*state);
    ++state->unlinks;
    state->layerMap.Reset();
    state->elementMap.Reset();
    state->instanceMap.Reset();
    state->elementCache = nullptr;
}

TRoomDrawState* Room_DrawState(const CRoom* room)
{
    return room ? room->m_layerState.get() : nullptr;
}

TLayerSystemState& Layer_System()
{
    static TLayerSystemState state;
    return state;
}

void Layer_InitPools()
{
    TLayerSystemState& system = Layer_System();
    if (!system.poolsReady) {
        TLayerMainPools& pools = LayerMain_Pools();
        pools.layers.Fill();
        pools.backgrounds.Fill();
        pools.instances.Fill();
        pools.oldTilemaps.Fill();
        pools.sprites.Fill();
        pools.tilemaps.Fill();
        pools.particles.Fill();
        pools.tiles.Fill();
        pools.blocks.Fill();
        Layer_FreeScriptInstance();
        system.poolsReady = true;
    }
    system.globalTileMask = 0x7FFFFFFFu;
}

int32_t Layer_NextElementId()
{
    return ++Layer_System().lastElementId;
}

CRoom* Layer_GetTargetRoom()
{
    const int32_t target = Layer_System().targetRoom;
    if (target != -1)
        if (CRoom* room = Room_Data(target)) return room;
    return Room_Current();
}

CLayer* Layer_NewLayer()
{
    return LayerMain_Pools().layers.Take();
}

void Layer_FreeLayer(CLayer* layer)
{
    if (!layer) return;
    while (CLayerElement* e = layer->elements.first) {
        layer->elements.Unlink(e);
        Layer_FreeElement(e);
    }
    LayerMain_GiveLayer(layer);
}

TLegacyTileBlock* Layer_TakeTileBlock()
{
    return LayerMain_Pools().blocks.Take();
}

void Layer_GiveTileBlock(TLegacyTileBlock* block)
{
    *block = TLegacyTileBlock();
    LayerMain_Pools().blocks.Give(block);
}

CLayerElement* Layer_NewElementOfKind(int32_t kind)
{
    TLayerMainPools& pools = LayerMain_Pools();
    switch (kind) {
        case kLayerElementBackground:
            return pools.backgrounds.Take();
        case kLayerElementInstance:
            return pools.instances.Take();
        case kLayerElementOldTiles:
            return pools.oldTilemaps.Take();
        case kLayerElementSprite:
            return pools.sprites.Take();
        case kLayerElementTilemap:
            return pools.tilemaps.Take();
        case kLayerElementParticles:
            return pools.particles.Take();
        case kLayerElementTile:
            return pools.tiles.Take();
        default:
            return nullptr;
    }
}

void Layer_FreeElement(CLayerElement* element)
{
    if (element) LayerMain_GiveElement(element);
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    return LayerMain_Make(room, depth, name, false);
}

CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth)
{
    return LayerMain_Make(room, depth, nullptr, true);
}

void Layer_InsertByDepth(CRoom* room, CLayer* layer)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer) return;
    CLayer* at = state->layers.first;
    while (at && at->depth <= layer->depth) at = at->next;
    state->layers.InsertBefore(at, layer);
    state->layerMap.Insert(layer->id, layer);
}

CLayer* Layer_GetFromID(const CRoom* room, int32_t id)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    CLayer** found = state->layerMap.Find(id);
    return found ? *found : nullptr;
}

CLayer* Layer_GetFromName(const CRoom* room, const char* name)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !name) return nullptr;
    // A layer being destroyed is not found: an instance made on it from a Destroy event would
    // keep the destroy going for ever.
    for (CLayer* layer = state->layers.first; layer; layer = layer->next)
        if (!layer->destroying && UTF8_CompareNoCase(layer->name.c_str(), name) == 0) return layer;
    return nullptr;
}

CLayer* Layer_FindAtDepth(const CRoom* room, int32_t depth, bool dynamicOnly)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return nullptr;
    // Layers of equal depth stand in the order they were made: the first met is the oldest.
    for (CLayer* layer = state->layers.first; layer && layer->depth <= depth; layer = layer->next)
        if (layer->depth == depth && !layer->destroying && (!dynamicOnly || layer->dynamic)) return layer;
    return nullptr;
}

void Layer_Destroy(CRoom* room, int32_t id)
{
    TRoomDrawState* state = Room_DrawState(room);
    CLayer* layer = Layer_GetFromID(room, id);
    if (!layer || layer->destroying) return;
    layer->destroying = true;
    while (CLayerElement* e = layer->elements.first) {
        Layer_RemoveElement(room, layer, e, true);
        // A Destroy event cannot free the layer while it is marked, but it is checked anyway.
        if (Layer_GetFromID(room, id) != layer) return;
    }
    LayerMain_Drop(*state, layer);
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || layer->depth == depth) return;
    const bool forward = depth < layer->depth;
    layer->depth = depth;
    if (forward) {
        // After the last layer of smaller depth, so before the layers of equal depth.
        CLayer* at = layer->previous;
        while (at && at->depth >= depth) at = at->previous;
        if (at == layer->previous) return;
        state->layers.Unlink(layer);
        ++state->unlinks;
        state->layers.InsertAfter(at, layer);
        return;
    }
    CLayer* at = layer->next;
    for (; at && at->depth <= depth; at = at->next)
        if (at->depth == depth && merge && layer->dynamic && at->dynamic) {
            LayerMain_Merge(*state, layer, at);
            return;
        }
    // Before the first layer of greater depth, so after the layers of equal depth.
    if (at == layer->next) return;
    state->layers.Unlink(layer);
    ++state->unlinks;
    state->layers.InsertBefore(at, layer);
}

void Layer_SetName(CLayer* layer, const char* name)
{
    if (layer) layer->name = name ? name : "";
}

void Layer_ReleaseAll(CRoom* room)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state) return;
    while (CLayer* layer = state->layers.first) {
        while (CLayerElement* e = layer->elements.first) Layer_RemoveElement(room, layer, e, false);
        LayerMain_Drop(*state, layer);
    }
    state->layerMap.Reset();
    state->elementMap.Reset();
    state->instanceMap.Reset();
    state->elementCache = nullptr;
}
