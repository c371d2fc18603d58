// Instances on layers: each instance of the running room sits on one layer through one
// instance element, follows its depth from layer to layer and leaves when it goes.
#include "Files/Layer/Layer_Main.h"

#include "Files/Base/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"

#include <cmath>

namespace {
// The depth as a whole number; a depth out of the int32 range counts as 0.
int32_t LayerInstances_Depth(float d)
{
    // 2147483520 is the largest float below 2^31, so the cast cannot overflow. NaN and infinity
    // give 0, and fractions are cut towards zero: -3.7 gives -3.
    return std::isfinite(d) && std::fabs(d) < 2147483520.0f ? int32_t(d) : 0;
}

CLayerInstanceElement* LayerInstances_Mapped(TRoomDrawState& state, int32_t instanceId)
{
    CLayerInstanceElement** found = state.instanceMap.Find(instanceId);
    return found ? *found : nullptr;
}

// Joins both sides at once: the element's instance pointer and the instance's flag and layer id
// must agree. Linking into the list and maps is left to the callers.
void LayerInstances_Attach(CLayer* layer, CLayerInstanceElement* e, CInstance* instance)
{
    e->instance = instance;
    e->setUp = true;
    instance->m_instanceFlags |= kInstanceFlagOnLayer;
    instance->m_layerId = layer->id;
}

// Takes an instance element off its layer and out of the maps, back to the pool; then a dynamic
// layer left empty goes.
void LayerInstances_Drop(CRoom* room, TRoomDrawState& state, CLayer* layer, CLayerInstanceElement* e)
{
    // The maps are cleaned while the element still has its ids; Layer_FreeElement resets them to
    // defaults.
    state.elementMap.Remove(e->id);
    if (LayerInstances_Mapped(state, e->instanceId) == e) state.instanceMap.Remove(e->instanceId);
    if (state.elementCache == e) state.elementCache = nullptr;
    layer->elements.Unlink(e);
    ++state.unlinks;
    e->instance = nullptr;
    Layer_FreeElement(e);
    // The layer may be gone after this, so callers must not use it again. For a layer already
    // being destroyed the call returns at once.
    if (layer->dynamic && layer->elements.empty()) Layer_Destroy(room, layer->id);
}
}  // namespace

void Layer_AddInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !g_loader.version2 || (instance->m_instanceFlags & kInstanceFlagOnLayer))
        return;
    // A layer id already set on the instance comes first. If it is -1 or names no layer of this
    // room, the depth decides, and only dynamic layers are considered.
    CLayer* layer = instance->m_layerId != -1 ? Layer_GetFromID(room, instance->m_layerId) : nullptr;
    if (!layer) {
        const int32_t depth = LayerInstances_Depth(instance->m_depth);
        layer = Layer_FindAtDepth(room, depth, true);
        if (!layer) layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AddInstanceToLayer(room, layer, instance);
}

// Three cases: no element yet, so one is made; an element waiting on this layer, which is filled
// in place; or one waiting elsewhere, which is brought over. Waiting means its instance is still
// null.
void Layer_AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || !instance || (instance->m_instanceFlags & kInstanceFlagOnLayer)) return;
    CLayerInstanceElement* e = LayerInstances_Mapped(*state, instance->m_id);
    if (e && e->instance) {
        g_debugConsole->Output("Attempting to add instance %d multiple times to a layer\n", instance->m_id);
        return;
    }
    bool link = false;
    if (!e) {
        e = Layer_NewElement<CLayerInstanceElement>();
        e->instanceId = instance->m_id;
        e->id = Layer_NextElementId();
        link = true;
    } else if (e->layer != layer) {
        // Mended: an element waiting on another layer would leave the instance's layer id naming
        // a layer that does not hold it; the element comes to this layer.
        if (e->layer) e->layer->elements.Unlink(e);
        ++state->unlinks;
        link = true;
    }
    // Comes before the linking and resorting below, as Layer_ResortInstance finds the layer
    // through the instance's layer id.
    LayerInstances_Attach(layer, e, instance);
    // The instance takes the layer's whole depth: one at 7.5 that was put on the layer at 7
    // becomes 7.
    if (instance->m_depth != float(layer->depth)) {
        instance->m_depth = float(layer->depth);
        Room_AddPendingDepth(instance);
    }
    // Active instances are drawn first: a deactivated one goes to the end.
    if (link)
        Layer_LinkElement(room, layer, e, instance->IsDeactivated());
    else if (instance->IsDeactivated())
        Layer_ResortInstance(room, instance);
}

void Layer_SetUpInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !element || !element->layer) return;
    // The element's own layer counts, whatever the caller passed.
    layer = element->layer;
    CInstance* instance = element->instanceId >= 0 ? Instance_FindById(element->instanceId) : nullptr;
    // The element stays on its layer, not set up, and can be filled later by another call or by
    // Layer_AddInstanceToLayer.
    if (!instance) return;
    // Already on a layer of this room through another element: that one goes, and the instance
    // id stays mapped to this one.
    if (instance->m_instanceFlags & kInstanceFlagOnLayer)
        if (CLayer* other = Layer_GetFromID(room, instance->m_layerId))
            for (CLayerElement* e = other->elements.first; e; e = e->next) {
                auto* ie = Layer_As<CLayerInstanceElement>(e);
                if (!ie || ie == element || ie->instance != instance) continue;
                // The instanceMap entry is left alone here because the Insert after the loop
                // points it at the new element.
                state->elementMap.Remove(ie->id);
                if (state->elementCache == ie) state->elementCache = nullptr;
                other->elements.Unlink(ie);
                ++state->unlinks;
                ie->instance = nullptr;
                Layer_FreeElement(ie);
                // The loop must stop here: the freed element's next now leads into the pool's free
                // list.
                break;
            }
    state->instanceMap.Insert(element->instanceId, element);
    LayerInstances_Attach(layer, element, instance);
}

// Layer_ResetElement clears the flag this checks, so an instance whose element was reset first is
// passed over.
void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!instance || !(instance->m_instanceFlags & kInstanceFlagOnLayer)) return;
    if (CLayer* layer = Layer_GetFromID(room, instance->m_layerId)) {
        Layer_RemoveInstanceElement(room, layer, instance);
        return;
    }
    // The layer named by the instance no longer exists, so only the instance's own marks are left
    // to clear.
    instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
    instance->m_layerId = -1;
}

void Layer_RemoveInstanceElement(CRoom* room, CLayer* layer, CInstance* instance)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer || !instance) return;
    CLayerInstanceElement* e = LayerInstances_Mapped(*state, instance->m_id);
    if (!e) return;
    // On a mismatch nothing is changed: unlinking from a list that does not hold the element would
    // damage that list.
    if (e->layer != layer) {
        g_debugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n",
                               instance->m_id, layer->id);
        return;
    }
    // LayerInstances_Drop handles only the element's side, so the instance's marks are cleared
    // here.
    instance->m_instanceFlags &= ~kInstanceFlagOnLayer;
    instance->m_layerId = -1;
    LayerInstances_Drop(room, *state, layer, e);
}

// Works from the id alone, so it also serves ids that have no living instance. It changes no
// instance's flag or layer id.
void Layer_RemoveInstanceIDElement(CRoom* room, CLayer* layer, int32_t instanceId)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !layer) return;
    CLayerInstanceElement* e = LayerInstances_Mapped(*state, instanceId);
    if (!e) return;
    if (e->layer != layer) {
        g_debugConsole->Output("Layer system integrity compromised, instance %d not on layer %d\n",
                               instanceId, layer->id);
        return;
    }
    LayerInstances_Drop(room, *state, layer, e);
}

int32_t Layer_GetInstanceLayerID(const CRoom* room, int32_t instanceId)
{
    TRoomDrawState* state = Room_DrawState(room);
    const CLayerInstanceElement* e = state ? LayerInstances_Mapped(*state, instanceId) : nullptr;
    return e && e->layer ? e->layer->id : -1;
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance)
{
    if (!instance || !(instance->m_instanceFlags & kInstanceFlagOnLayer)) return;
    CLayer* layer = Layer_GetFromID(room, instance->m_layerId);
    if (!layer) return;
    const float d = instance->m_depth;
    const int32_t depth = LayerInstances_Depth(d);
    // Compared as whole numbers: at 5.9 an instance stays on the layer at 5.
    if (depth == layer->depth) return;
    const auto* only = Layer_As<CLayerInstanceElement>(layer->elements.first);
    // A dynamic layer holding just this instance moves along with it for small steps. From 100 to
    // 110 the layer itself moves; to 120 the distance is not below 20, so the instance changes
    // layers.
    if (std::fabs(d - float(layer->depth)) < 20.0f && layer->dynamic && layer->elements.count == 1 && only &&
        only->instance == instance) {
        // Merging may give this layer back to the pool, so it is not used afterwards.
        Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    // With -1 Layer_AddInstance chooses by depth; the old id would lead back to the layer just
    // left.
    instance->m_layerId = -1;
    Layer_AddInstance(room, instance);
}

// Call it after an instance is activated or deactivated: an active one goes to the very front of
// its list, a deactivated one to the very end.
void Layer_ResortInstance(CRoom* room, CInstance* instance)
{
    TRoomDrawState* state = Room_DrawState(room);
    if (!state || !instance || !g_loader.version2) return;
    CLayer* layer = Layer_GetFromID(room, instance->m_layerId);
    CLayerInstanceElement* e = LayerInstances_Mapped(*state, instance->m_id);
    if (!layer || !e || !e->layer) return;
    CLayer* holder = e->layer;
    holder->elements.Unlink(e);
    ++state->unlinks;
    if (instance->IsDeactivated())
        holder->elements.PushBack(e);
    else
        holder->elements.PushFront(e);
}

void Layer_SortDeactivated(CLayer* layer)
{
    if (!layer) return;
    // From the last element back, each deactivated instance's element goes to the end.
    for (CLayerElement* e = layer->elements.last; e;) {
        // Read before the move, since PushBack changes the element's links.
        CLayerElement* previous = e->previous;
        const auto* ie = Layer_As<CLayerInstanceElement>(e);
        // The last element is already in place. D1 D2 A, with A active, becomes D1 A D2 and then A
        // D2 D1.
        if (ie && ie->instance && ie->instance->IsDeactivated() && e != layer->elements.last) {
            layer->elements.Unlink(e);
            layer->elements.PushBack(e);
        }
        e = previous;
    }
}

// The new element holds only the id; its instance is filled in when the element is set up or the
// instance is added.
void Layer_AddInstanceIdToTemplate(CRoom* room, CLayer* layer, int32_t instanceId)
{
    if (!Room_DrawState(room) || !layer) return;
    const int32_t layerId = layer->id;
    const int32_t holder = Layer_GetInstanceLayerID(room, instanceId);
    // Keeps an id on one layer at a time: its element on the old layer goes first.
    if (holder != -1) Layer_RemoveInstanceIDElement(room, Layer_GetFromID(room, holder), instanceId);
    // Leaving may have emptied and destroyed a dynamic target.
    layer = Layer_GetFromID(room, layerId);
    if (!layer) return;
    auto* e = Layer_NewElement<CLayerInstanceElement>();
    e->instanceId = instanceId;
    e->id = Layer_NextElementId();
    Layer_LinkElement(room, layer, e, false);
}

void Layer_ChangeDepthWithInstances(CRoom* room, CLayer* layer, int32_t depth)
{
    if (!layer || layer->depth == depth) return;
    // Without merging the layer stays alive, which the loop below needs.
    Layer_SetDepth(room, layer, depth, false);
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (auto* ie = Layer_As<CLayerInstanceElement>(e); ie && ie->instance) {
            // Keeps the instance in step with its layer, so that Layer_InstanceDepthChanged finds
            // equal depths and leaves it there, as long as a float holds the depth exactly.
            ie->instance->m_depth = float(depth);
            Room_AddPendingDepth(ie->instance);
        }
}
