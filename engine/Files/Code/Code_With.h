#pragma once

#include <cstdint>

class CInstance;

// The state of one with-statement, kept by compiled code on its stack: the self and other it
// started with, and the instances still to visit (a block from the engine allocator whose
// first entry is null; the cursor points just past the next one).
struct WithIterator
{
    CInstance* savedSelf = nullptr;
    CInstance* savedOther = nullptr;
    CInstance** list = nullptr;
    CInstance** cursor = nullptr;
};

// Starts a with-statement over target (-1 self, -2 other, -3 all, an object index, an
// instance id). Answers the number of passes: 0 or less means the block does not run;
// otherwise self holds the first instance and other the self the loop started with.
int WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
// True with the next instance in self; false when every instance was visited.
bool WithIterator_Next(WithIterator* it, CInstance** self);
// Frees the list and restores self and other.
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);
// Empties the with-list (every node linked to itself).
void VM_ResetWithList();

struct VMFrame;
// The interpreter's with-list: moves the instance to the end of the list.
void VM_AddToWithList(CInstance* instance);
// The same, telling whether the instance was in the list before.
bool VM_MoveToWithListTail(CInstance* instance);
// Empties the list into out: a null entry, then the instances in list order but the last,
// which becomes the frame's self. Returns the position after the last entry written.
CInstance** VM_CollectWithList(CInstance** out, VMFrame* frame);
