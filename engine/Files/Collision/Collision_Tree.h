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
// A visit that adds candidates gets them visited too, by the slower walk along the links.
using TCollisionVisit = void (*)(CInstance* instance, void* context);
void Collision_VisitCandidates(TCollisionVisit visit, void* context);
void Collision_AddNewInstance(CInstance* instance);
// Recomputes every changed box, bringing the tree up to date; the changed list is empty after.
void Collision_UpdateDirty();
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
