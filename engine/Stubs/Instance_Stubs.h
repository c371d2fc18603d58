#pragma once

#include "Files/Object/Instance_Class.h"

// Stand-ins for the room and object registries while they do not exist: plain lists that
// tests fill. TODO(issue 5): rooms, objects and the instance manager replace them.
void InstanceStubs_Reset();
void InstanceStubs_Add(TInstanceList list, CInstance* instance);
// An object of that index and name whose parent is parent (-1 none).
void InstanceStubs_AddObject(int32_t objectIndex, const char* name, int32_t parent);
void InstanceStubs_SetDummy(CInstance* instance);
// Takes a freed instance out of every list.
void InstanceStubs_Forget(CInstance* instance);
