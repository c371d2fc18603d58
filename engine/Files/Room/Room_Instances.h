#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The instance manager's side of the room: the running room, instances as rooms make and
// free them, and their place in their object's lists.

// Makes the room the running one (the room start, and the destructor for its CleanUp).
void RoomInstances_SetCurrent(CRoom* room);
void RoomInstances_SetCurrentIndex(int32_t index);
// A new instance of the object at (x, y) with that id, in no list yet.
CInstance* RoomInstances_New(float x, float y, int32_t id, int32_t objectIndex);
// A new instance copied from source (its id included), in no list yet.
CInstance* RoomInstances_Duplicate(const CInstance* source);
// Frees an instance that is in no room list any more: it leaves its object and the manager.
void RoomInstances_Free(CInstance* instance);
void RoomInstances_JoinObject(CInstance* instance);
void RoomInstances_LeaveObject(CInstance* instance);
// An object whose ancestor takes part in collisions is marked as used by them too.
void RoomInstances_MarkCollisionUse(CInstance* instance);

// Instances marked destroyed since the last removal (the collision tree is rebuilt in one
// pass above 250).
void Room_NoteInstanceDestroyed();
int32_t Room_DestroyedCount();
void Room_ResetDestroyedCount();
// The instance that runs code outside any instance (a room's creation code); null otherwise.
void RoomInstances_SetDummy(CInstance* instance);
