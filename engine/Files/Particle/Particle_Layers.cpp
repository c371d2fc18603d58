/*
 * Ties particle systems to elements on the running room's layers, with elementId as the link and
 * -1 for no element. Placing, moving and changing depth share one pattern: the old element is
 * removed by its id, a new one is made, and the id that comes back is stored. Depth changes wait
 * in a pending list and are applied as one batch. Over a room change the link is cut and made
 * again: the room end stores layer names by system index, and the room start reads and then clears
 * them, so the two belong together in that order.
 */
#include "Files/Particle/Particle_Layers.h"

#include "Files/Layer/Layer_Main.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
// System indices waiting for their depth change, each once.
std::vector<int32_t>& ParticleLayers_Pending()
{
    // Built on the first call, so it does not depend on the order in which globals are
    // initialised.
    static std::vector<int32_t> pending = [] {
        std::vector<int32_t> v;
        v.reserve(32);
        return v;
    }();
    return pending;
}
// By system index: the name of the layer a system left at the last room end ("" for none).
std::vector<std::string> ParticleLayers_names;

// A new particle element naming the system.
CLayerParticleElement* ParticleLayers_NewElement(int32_t system)
{
    auto* e = Layer_NewElement<CLayerParticleElement>();
    e->particleSystem = system;
    return e;
}

// Places a new element for the system at that depth of the room; the element id, or -1.
int32_t ParticleLayers_PlaceAtDepth(CRoom* room, int32_t system, int32_t depth)
{
    return Layer_AddElementAtDepth(room, depth, ParticleLayers_NewElement(system), true, true);
}
}  // namespace

int32_t ParticleSystem_LayerDepth(float depth)
{
    // NaN is the only value unequal to itself. It has to go first: both comparisons below are
    // false for it, and converting it to an integer is undefined.
    if (!(depth == depth)) return 0;
    // As a float this limit rounds up to 2147483648, so >= stops just the values the cast cannot
    // hold. The next float below, 2147483520, converts exactly.
    if (depth >= 2147483647.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return int32_t(depth);
}

bool ParticleSystem_PlaceNew(CParticleSystem& system, int32_t index, int32_t layerId)
{
    if (!g_loader.version2) return true;
    CRoom* current = Room_Current();
    if (layerId == -1) {
        // The running room is used here whatever the target room is.
        system.elementId = ParticleLayers_PlaceAtDepth(current, index, 0);
        return true;
    }
    CRoom* target = Layer_GetTargetRoom();
    CLayer* layer = target ? Layer_GetFromID(target, layerId) : nullptr;
    if (!layer) return false;
    if (target != current) {
        system.elementId = ParticleLayers_PlaceAtDepth(current, index, 0);
        return true;
    }
    // The id is checked before anything is stored, so a refusal leaves elementId and depth as they
    // were.
    const int32_t id = Layer_AddElement(current, layer, ParticleLayers_NewElement(index), true);
    if (id < 0) return false;
    system.elementId = id;
    // The system takes over the layer's depth, so a later placement by depth starts from there.
    system.depth = float(layer->depth);
    return true;
}

void ParticleSystem_LeaveLayer(CParticleSystem& system)
{
    if (!g_loader.version2) return;
    if (system.elementId != -1) Layer_RemoveElementByID(Room_Current(), system.elementId, true, false);
    system.elementId = -1;
    system.destroyAtRoomEnd = false;
}

void ParticleSystem_QueueDepthChange(int32_t system)
{
    std::vector<int32_t>& pending = ParticleLayers_Pending();
    if (std::find(pending.begin(), pending.end(), system) != pending.end()) return;
    // Doubles the room by hand, 32 to 64 and so on, before the push needs it.
    if (pending.size() == pending.capacity()) pending.reserve(pending.capacity() * 2);
    pending.push_back(system);
}

void ParticleSystem_ApplyPendingDepths()
{
    std::vector<int32_t>& pending = ParticleLayers_Pending();
    if (pending.empty()) return;
    // Taken first: applying one never queues another, but the set must be empty afterwards.
    const std::vector<int32_t> batch = pending;
    // The batch is a copy and clear() keeps the capacity, so the pending list holds on to its
    // reserved memory.
    pending.clear();
    // An index whose system has gone since it was queued is passed over by the null check in
    // ParticleSystem_ApplyDepth.
    for (int32_t system : batch) ParticleSystem_ApplyDepth(system);
}

// Without room layers systems are drawn by their depth as it is: there is nothing to place.
void ParticleSystem_ApplyDepth(int32_t index)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system || !g_loader.version2) return;
    CRoom* room = Room_Current();
    if (system->elementId != -1) Layer_RemoveElementByID(room, system->elementId, true, false);
    // Only the layer depth is truncated: a system at 10.9 goes to depth 10 and keeps 10.9 itself.
    system->elementId = ParticleLayers_PlaceAtDepth(room, index, ParticleSystem_LayerDepth(system->depth));
}

void ParticleSystem_MoveToLayer(int32_t index, int32_t layerId)
{
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system || !g_loader.version2) return;
    CRoom* current = Room_Current();
    if (system->elementId != -1) Layer_RemoveElementByID(current, system->elementId, true, false);
    // Cleared at once, because the removed element's id must not be used again if the layer below
    // cannot be had.
    system->elementId = -1;
    CRoom* target = Layer_GetTargetRoom();
    CLayer* layer = target ? Layer_GetFromID(target, layerId) : nullptr;
    if (layer && target == current) {
        const int32_t id = Layer_AddElement(current, layer, ParticleLayers_NewElement(index), true);
        if (id >= 0) {
            system->elementId = id;
            system->depth = float(layer->depth);
            return;
        }
    }
    // Reached for an unknown layer, a room that is not running and a refused element alike; the
    // system keeps its own depth.
    system->elementId = ParticleLayers_PlaceAtDepth(current, index, ParticleSystem_LayerDepth(system->depth));
}

int32_t ParticleSystem_GetLayer(int32_t index)
{
    const CParticleSystem* system = ParticleSystem_Get(index);
    if (!system || system->elementId == -1) return -1;
    CLayer* layer = nullptr;
    if (!Layer_GetElementFromID(Room_Current(), system->elementId, &layer) || !layer) return -1;
    return layer->id;
}

void ParticleSystem_RoomEnd()
{
    CRoom* room = Room_Current();
    // Sized to the table and blanked, so no name from an earlier room end is left and the index
    // below stays in range.
    ParticleLayers_names.assign(size_t(ParticleSystem_TableLength()), std::string());
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        CParticleSystem* system = ParticleSystem_Get(i);
        if (!system || system->elementId == -1) continue;
        CLayer* layer = nullptr;
        // A dynamic layer counts as nameless, so its system is placed by depth in the next room.
        const bool found = Layer_GetElementFromID(room, system->elementId, &layer) && layer;
        // Remembered before the element goes: its layer may go with it.
        const std::string name = found && !layer->dynamic ? layer->name : std::string();
        if (found) Layer_RemoveElementByID(room, system->elementId, true, false);
        // Cleared even when the element was not found; the room start passes over systems that
        // still have an id.
        system->elementId = -1;
        if (system->destroyAtRoomEnd)
            ParticleSystem_Destroy(i);
        else
            ParticleLayers_names[size_t(i)] = name;
    }
}

// There is no test of g_loader.version2 here, so calling it only in games with room layers is up
// to the caller.
void ParticleSystem_RoomStart()
{
    CRoom* room = Room_Current();
    // Only ever grows the list: systems made after the room end get an empty name and are placed
    // by depth.
    ParticleLayers_names.resize(std::max(ParticleLayers_names.size(), size_t(ParticleSystem_TableLength())));
    for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
        CParticleSystem* system = ParticleSystem_Get(i);
        if (!system || system->elementId != -1) continue;
        const std::string& name = ParticleLayers_names[size_t(i)];
        const int32_t depth = ParticleSystem_LayerDepth(system->depth);
        int32_t id = -1;
        if (!name.empty()) {
            CLayer* layer = Layer_GetFromName(room, name.c_str());
            // When several systems remember the same missing layer, the first in table order makes
            // it, so its depth is the one used.
            if (!layer) layer = Layer_Create(room, depth, name.c_str());
            if (layer) id = Layer_AddElement(room, layer, ParticleLayers_NewElement(i), true);
        }
        // Takes the systems without a name, and those whose layer could not be made or refused the
        // element.
        if (id < 0) id = ParticleLayers_PlaceAtDepth(room, i, depth);
        system->elementId = id;
    }
    ParticleLayers_names.clear();
}

void ParticleSystem_ResetLayerState()
{
    ParticleLayers_Pending().clear();
    ParticleLayers_names.clear();
}
