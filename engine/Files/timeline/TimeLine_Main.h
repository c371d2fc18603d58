#pragma once

#include <cstdint>

class CInstance;
class CTimeLine;

// The timeline registry: the timelines of the TMLN chunk, then those the game adds. An index is
// a timeline's identity for its whole life: a deleted timeline leaves its slot empty and no
// other timeline moves. Names of data-file timelines point into the data-file image. Main
// thread only.

CTimeLine* TimeLine_Data(int index);  // null outside the registry or for an empty slot
bool TimeLine_Exists(int index);
// The name; "<undefined>" outside the registry or for an empty slot.
const char* TimeLine_Name(int index);
// The lowest index of a non-empty slot with exactly that name, or -1.
int TimeLine_Find(const char* name);
int TimeLine_Count();  // empty slots included
int TimeLine_CountUsed();

// Reads TMLN (a chunk list of timeline records); false, with the registry left empty, when
// the list or a record lies outside the data file.
bool TimeLine_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// A new timeline without moments, named "__newtimeline<index>"; its index.
int TimeLine_Add();
// Destroys the timeline and its name and leaves the slot empty; false for an empty slot or
// an index outside the registry.
bool TimeLine_Delete(int index);
// Readies every timeline's moments after loading; true unless one fails.
bool TimeLine_Prepare();
// Empties the registry (before a data file is read, and at shutdown).
void TimeLine_Init();
void TimeLine_Free();

// Runs moment index of the timeline on self (with other), with the event context naming the
// timeline and the moment's step; nothing while a room change is pending or when the
// timeline or moment does not exist.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int timeline, int moment);
