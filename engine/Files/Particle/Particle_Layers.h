#pragma once

#include <cstdint>

struct CParticleSystem;

// Particle systems on room layers. In games with room layers every system sits on a layer of
// the running room as a particle element, and the layer drawing draws it there; persistent
// systems go with the game from room to room by the name of their layer. Without room layers
// none of this happens: systems are drawn by depth and survive every room change.

// Places the new system in slot index: on the layer of that id in the layer built-ins' target
// room, or at depth 0 of the running room for -1 (and for a layer of a room that is not
// running). False, with nothing left behind, when that layer does not exist or cannot take
// the element. Without room layers it does nothing and answers true.
bool ParticleSystem_PlaceNew(CParticleSystem& system, int32_t index, int32_t layerId);
// Takes the system's element off the running room (and a layer made for its depth that is
// left empty), and clears its element id and its destroy-at-room-end flag.
void ParticleSystem_LeaveLayer(CParticleSystem& system);

// The depth-change set: each system index at most once, applied by the room's pending lists
// after each event phase.
void ParticleSystem_QueueDepthChange(int32_t system);
// Applies and empties the set (Room_ProcessPendingLists calls it).
void ParticleSystem_ApplyPendingDepths();
// A new element for the system at its depth (truncated) in the running room.
void ParticleSystem_ApplyDepth(int32_t system);
// Puts the system on the layer of that id in the running room, taking its depth; anywhere else
// (no such layer, another room) at its own depth.
void ParticleSystem_MoveToLayer(int32_t system, int32_t layerId);
// The id of the layer holding the system's element in the running room, -1 for none.
int32_t ParticleSystem_GetLayer(int32_t system);

// Room end and start (games with room layers only): at the end every element goes, systems
// made to go with their room are destroyed and the others remember their layer's name; at the
// start each system without an element gets one on the layer of that name (made at the
// system's depth when the room has none) or at its depth.
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
// Forgets the remembered names and the pending set (start-up and shutdown).
void ParticleSystem_ResetLayerState();

// A float depth as a layer depth: truncated, clamped to the int32 range, 0 for NaN.
int32_t ParticleSystem_LayerDepth(float depth);
