// TODO(issue 7): rooms have no physics world yet, so no instance gets a body.
#include "Files/Object/Instance_Class.h"

CPhysicsObject* Physics_CreateForInstance(CInstance*)
{
    return nullptr;
}
void Physics_DestroyObject(CPhysicsObject*) {}
