#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;
class ZVObjectBase;

// Variable name tables and the global object as the loader and the script registry use them.
// TODO(issue 4, objects): variable access and the object runtime declare these; the stubs then go.

// Frees and re-sizes the global and instance name lists (the local count is only kept).
void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount, int32_t localCount);
// The variable chunk's binding of a name: see the variable-access family.
int32_t Variable_FindOrAddId(const char* name, int32_t scope, int32_t index);
// A built-in variable's index, else 100000 + the name's position in the global name list.
int32_t Variable_FindOrAddGlobalName(const char* name);
// Appends a copy of the name at the first free position of the global name list.
void Variable_AppendGlobalName(const char* name);
int32_t Variable_GlobalNameCount();
// The code-locals block after the function entries; false when it runs past the image.
bool Variable_LoadCodeLocals(const uint8_t* block, size_t length, const uint8_t* image, size_t imageSize);

// The global object: the holder of global variables and the self of global-initialisation
// code. Create makes a new one with that many slots (oldest generation, no outer scope).
ZVObjectBase* Variable_CreateGlobalObject(int32_t slots);
ZVObjectBase* Variable_GlobalObject();
// The global object as the self and other that compiled code is called with.
CInstance* Variable_GlobalSelf();
