#pragma once

#include "Files/Collision/Collision_RTree.h"

#include <cstdint>
#include <vector>

class CInstance;
class CObject;

// Object flags the collision tree reads.
constexpr uint32_t kCollisionObjectPair = 0x08;     // takes part in a collision-event pair
constexpr uint32_t kCollisionObjectEnabled = 0x10;  // its instances may enter the tree
constexpr uint32_t kCollisionObjectTracked = 0x20;  // kept in the tree because a query needed them

// The compact node layout: the pass and the box updates walk the tree for every instance.
using CCollisionTree = RTree<CInstance*, int, float, 6, 2, true>;
constexpr int kCollisionTreeChunk = 1024;

// Whether boxes are tracked in the tree at all (the options' collision-tracking switch).
bool Collision_TrackingOn();
// The tree, or null before it is first needed.
CCollisionTree* Collision_Tree();
bool Collision_AllObjectsTracked();
// The instance's box with its corners ordered, as the tree keeps it.
void Collision_InstanceRect(const CInstance* instance, int min[2], int max[2]);
// Whether the instance should be in the tree now.
bool Collision_Belongs(const CInstance* instance);

// Asks for the cache lines of the fields the box update and the pass read, so that the walk
// over a list of instances scattered in memory overlaps their loads with the tree work.
void Collision_PrefetchInstance(const CInstance* instance);
void Collision_AddCandidate(CInstance* instance);
// Empties the candidate list, handing its instances over in list order when out is given.
void Collision_TakeCandidates(std::vector<CInstance*>* out);
// The same, calling visit (when given) on each instance in list order as it leaves the list.
// A visit that adds candidates puts them at the list's head: they are visited next.
using TCollisionVisit = void (*)(CInstance* instance, void* context);
void Collision_VisitCandidates(TCollisionVisit visit, void* context);
void Collision_AddNewInstance(CInstance* instance);
// Recomputes every changed box, bringing the tree up to date; the changed list is empty after.
void Collision_UpdateDirty();

// What the collision pass takes of a candidate, noted while its box is brought up to date
// (the instance's fields are at hand then), so that the pass need not read the instance again.
struct TCollisionNote
{
    CInstance* instance = nullptr;
    uint64_t round = 0;  // the Collision_UpdateDirtyNoting call that noted it
    int32_t objectIndex = 0;
    int32_t min[2] = {0, 0}, max[2] = {0, 0};  // its tree rectangle
    uint32_t treePlace = ~0u;                  // where the tree holds it, or ~0u when not there
    bool again = false;                        // a candidate again next step (Collision_CandidateAgain)
};
// Collision_UpdateDirty for the collision pass: each live candidate updated gets a note, which
// Collision_VisitNoted, given the round this returns, hands over. The pass runs the two one
// right after the other, so a note holds what the instance holds at the visit.
uint64_t Collision_UpdateDirtyNoting();
// Collision_VisitCandidates handing over each candidate's note when it has one from the round
// (else null, and the visit reads the instance).
using TCollisionNotedVisit = void (*)(CInstance* instance, const TCollisionNote* note, void* context);
void Collision_VisitNoted(uint64_t round, TCollisionNotedVisit visit, void* context);
// Whether a candidate stays one for the next step: its precise mask has more than one frame.
bool Collision_CandidateAgain(const CInstance* instance);
void Collision_ResetTree();
void Collision_RebuildTree(bool clearObjectMarks);
// 1: search the tree; 2: walk the instances; -1: nothing can match. object receives the
// target's object when the target is an object index.
int Collision_PrepareTree(int32_t target, CObject** object);

// Both lists in order, for tests and the debug overlay.
int Collision_DirtyCount();
int Collision_CandidateCount();
bool Collision_IsCandidate(const CInstance* instance);
// Pairs the last tracked pass recorded, and the stamp it will give next.
int Collision_PairCount();
int32_t Collision_PassStamp();
