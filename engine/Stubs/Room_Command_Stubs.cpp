/*
 * Creates instances while a room runs: each is added under g_roomNextInstanceId and then handed to
 * the collision code. A separate counter tallies dead instances.
 */
#include "Files/Room/Room_Class.h"

#include "Files/Collision/Collision_Tree.h"
#include "Files/Object/Instance_Class.h"

// TODO(issue 5): run-time creation with the instance manager, layers and the dead counter.
namespace {
int32_t RoomCommandStubs_dead = 0;
}  // namespace

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    CInstance* instance = AddInstance(x, y, objectIndex, g_roomNextInstanceId);
    Collision_AddNewInstance(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, int32_t objectIndex, float depth)
{
    CInstance* instance = AddInstance(x, y, objectIndex, g_roomNextInstanceId);
    // Set before the collision code receives the instance, so it sees the final depth.
    instance->m_depth = depth;
    Collision_AddNewInstance(instance);
    return instance;
}

void Room_NoteDeadInstance(CInstance*)
{
    // Counts calls, not distinct instances, and nothing here lowers it.
    ++RoomCommandStubs_dead;
}

int32_t Room_DeadCount()
{
    return RoomCommandStubs_dead;
}
