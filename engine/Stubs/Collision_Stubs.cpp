#include "Stubs/Collision_Stubs.h"

#include "Files/Object/Instance_Class.h"

// TODO(issue 7): the collision tree and its tracking; nothing is tracked yet.
bool Collision_AllObjectsTracked()
{
    return false;
}
void Collision_MarkDirty(CInstance*) {}
void Collision_RemoveInstance(CInstance* instance)
{
    instance->m_instanceFlags &= ~kInstanceFlagInTree;
}
