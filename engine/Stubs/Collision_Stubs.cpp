// TODO(issue 7): the collision tree keeps these.
#include "Files/Object/Instance_Class.h"

void Collision_MarkDirty(CInstance*) {}
void Collision_RemoveInstance(CInstance* instance)
{
    instance->m_instanceFlags &= ~kInstanceFlagInTree;
}
void Collision_UpdateInstance(CInstance*, const int32_t*) {}
