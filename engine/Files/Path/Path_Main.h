#pragma once

#include "Files/Path/Path_Class.h"

#include <cstdint>

// The path registry: the paths of the PATH chunk, then those the game adds or duplicates. Its
// arrays have a capacity that grows by half when an add finds them full. A deleted path
// leaves its slot empty. Main thread only.

// Path_Data and Path_Exists: Path_Class.h.
// The name; "<undefined>" outside the registry or for an empty slot.
const char* Path_Name(int index);
// The lowest index of a non-empty slot with exactly that name, or -1.
int Path_Find(const char* name);
int Path_Count();  // empty slots included
int Path_CountUsed();
int Path_Capacity();

// Reads PATH (a chunk list of path records); false, with the registry left empty, when the
// list or a record lies outside the data file.
bool Path_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// A new empty path named "__newpath<index>"; its index.
int Path_Add();
// A copy of the source under a new index, or -1 for a source that does not exist.
int Path_Duplicate(int index);
// Copies the source into the destination (made when its slot is empty), which keeps its
// name; false unless both are in range and the source exists. A path assigned to itself
// reports "ERROR: Can not assign a path to itself!" and stays as it is.
bool Path_Assign(int destination, int source);
bool Path_Delete(int index);
// No paths, capacity 0 (set-up); Path_Free also runs before a data file is read and at
// shutdown.
void Path_Init();
void Path_Free();
