#include "Files/Collision/Collision_Tree.h"

#include "Files/Animation/Skeleton_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {
// A list of instances kept as their entries in one array, the list's head last: an instance
// listed again moves to the end, its old entry left empty, and each instance keeps its entry's
// index in a field of its own. Listing, unlisting and emptying the list write no other
// instance, and an entry index is only believed while the entry holds that instance, so an
// emptied list leaves nothing to undo in the instances it held.
struct TCollisionOrder
{
    std::vector<CInstance*> entries;
    size_t listed = 0;
};

bool CollisionOrder_Holds(const TCollisionOrder& order, const CInstance* instance, uint32_t entry)
{
    return entry < order.entries.size() && order.entries[entry] == instance;
}

void CollisionOrder_Forget(TCollisionOrder& order, CInstance* instance, uint32_t CInstance::*entry)
{
    const uint32_t at = instance->*entry;
    instance->*entry = ~0u;
    if (!CollisionOrder_Holds(order, instance, at)) return;
    order.entries[at] = nullptr;
    --order.listed;
    // Empty entries at the head go at once: the walks start there.
    while (!order.entries.empty() && !order.entries.back()) order.entries.pop_back();
}

// Lists the instance at the head. Entries left empty are squeezed out once they outnumber the
// listed ones, which keeps the array's length in proportion.
void CollisionOrder_Add(TCollisionOrder& order, CInstance* instance, uint32_t CInstance::*entry)
{
    const uint32_t at = instance->*entry;
    if (CollisionOrder_Holds(order, instance, at)) {
        if (at + 1 == order.entries.size()) return;  // at the head already
        order.entries[at] = nullptr;
        --order.listed;
    }
    std::vector<CInstance*>& entries = order.entries;
    if (entries.size() >= 64 && entries.size() >= 4 * order.listed) {
        size_t kept = 0;
        for (CInstance* listed : entries)
            if (listed) {
                listed->*entry = uint32_t(kept);
                entries[kept++] = listed;
            }
        entries.resize(kept);
    }
    instance->*entry = uint32_t(entries.size());
    entries.push_back(instance);
    ++order.listed;
}

// Takes the head off the list, giving the entry it held; null when the list is empty.
CInstance* CollisionOrder_TakeHead(TCollisionOrder& order, size_t* entry = nullptr)
{
    std::vector<CInstance*>& entries = order.entries;
    while (!entries.empty()) {
        CInstance* head = entries.back();
        entries.pop_back();
        if (!head) continue;
        --order.listed;
        if (entry) *entry = entries.size();
        return head;
    }
    return nullptr;
}

void CollisionOrder_Clear(TCollisionOrder& order)
{
    order.entries.clear();
    order.listed = 0;
}

// The process-wide tracking state.
struct TCollisionTreeState
{
    std::unique_ptr<CCollisionTree> tree;
    bool allTracked = false;
    TCollisionOrder dirty;
    TCollisionOrder candidates;
    std::vector<TCollisionNote> notes;  // by entry in the candidates
    uint64_t noteRounds = 0;            // Collision_UpdateDirtyNoting calls so far
    bool noting = false;                // while one runs
};
TCollisionTreeState& CollisionTree_State()
{
    static TCollisionTreeState* state = new TCollisionTreeState();
    return *state;
}

CCollisionTree& CollisionTree_Make()
{
    TCollisionTreeState& s = CollisionTree_State();
    if (!s.tree) s.tree = std::make_unique<CCollisionTree>(kCollisionTreeChunk);
    return *s.tree;
}

bool CollisionTree_ObjectWanted(const CObject* object)
{
    return object && (object->m_flags & (kCollisionObjectPair | kCollisionObjectTracked)) != 0;
}

// Takes the instance out of the tree wherever it is: from the place the tree gave it, else
// under rect, else under the whole tree's cover when its stored rectangle no longer matches.
void CollisionTree_Take(CCollisionTree& tree, CInstance* instance, const int min[2], const int max[2])
{
    if (!tree.RemoveAt(instance->m_treePlace, instance)) return;
    if (!tree.Remove(min, max, instance)) return;
    const CCollisionTree::Rect all = tree.Cover();
    tree.Remove(all.min, all.max, instance);
}

// Enters a live instance that is not in the tree yet, recomputing a changed box without
// touching the tree (it is entered right after).
void CollisionTree_Enter(CInstance* instance)
{
    if (!instance->IsActive() || (instance->m_instanceFlags & kInstanceFlagInTree)) return;
    // An object with collisions switched off keeps its instances out of the tree.
    const CObject* object = Object_Find(instance->m_objectIndex);
    if (!object || !(object->m_flags & kCollisionObjectEnabled)) return;
    if (instance->m_instanceFlags & kInstanceFlagBoxDirty) instance->ComputeBoundingBox(false);
    int min[2], max[2];
    Collision_InstanceRect(instance, min, max);
    instance->m_treePlace = CollisionTree_Make().Insert(min, max, instance);
    instance->m_instanceFlags |= kInstanceFlagInTree;
}

bool CollisionTree_HasCollisionSprite(const CInstance* instance)
{
    const int32_t index = instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex;
    return Sprite_Data(index) != nullptr;
}

// Sets the tracked mark on the object and, recursively, on its children, stopping at any
// object already wanted in the tree.
void CollisionTree_MarkTracked(CObject* object, int depth)
{
    if (!object || CollisionTree_ObjectWanted(object) || depth > g_objects.Count()) return;
    object->m_flags |= kCollisionObjectTracked;
    for (int32_t i = 0; i < g_objects.Count(); ++i) {
        CObject* child = Object_Find(i);
        if (child && child->m_parent == object->m_index) CollisionTree_MarkTracked(child, depth + 1);
    }
}
}  // namespace

bool Collision_TrackingOn()
{
    return g_options.collisionTracking;
}

CCollisionTree* Collision_Tree()
{
    return CollisionTree_State().tree.get();
}

bool Collision_AllObjectsTracked()
{
    return CollisionTree_State().allTracked;
}

void Collision_InstanceRect(const CInstance* instance, int min[2], int max[2])
{
    const int32_t l = instance->m_bboxLeft, r = instance->m_bboxRight;
    const int32_t t = instance->m_bboxTop, b = instance->m_bboxBottom;
    min[0] = l < r ? l : r;
    max[0] = l < r ? r : l;
    min[1] = t < b ? t : b;
    max[1] = t < b ? b : t;
}

bool Collision_Belongs(const CInstance* instance)
{
    if (!Collision_TrackingOn()) return false;
    if (!instance->IsActive() && !(instance->m_instanceFlags & kInstanceFlagInTree)) return false;
    const CObject* object = Object_Find(instance->m_objectIndex);
    if (!object || !(object->m_flags & kCollisionObjectEnabled)) return false;
    return CollisionTree_State().allTracked || CollisionTree_ObjectWanted(object) ||
           (instance->m_instanceFlags & kInstanceFlagSolid);
}

void Collision_MarkDirty(CInstance* instance)
{
    if (!Collision_TrackingOn()) return;
    const CObject* object = Object_Find(instance->m_objectIndex);
    if (!CollisionTree_ObjectWanted(object) && !(instance->m_instanceFlags & kInstanceFlagSolid)) return;
    CollisionOrder_Add(CollisionTree_State().dirty, instance, &CInstance::m_dirtyEntry);
    Collision_AddCandidate(instance);
}

namespace {
// Asks for the cache lines from the first byte up to the end.
void CollisionTree_PrefetchSpan(uintptr_t first, uintptr_t end)
{
    for (uintptr_t at = first & ~uintptr_t(63); at < end; at += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}
}  // namespace

void Collision_PrefetchInstance(const CInstance* instance)
{
    // The flags up to the object: what the box update reads, and the pairs' tests.
    CollisionTree_PrefetchSpan(reinterpret_cast<uintptr_t>(&instance->m_instanceFlags),
                               reinterpret_cast<uintptr_t>(&instance->m_object + 1));
}

namespace {
// Whether a and b lie further apart in memory than the given number of instances.
bool CollisionTree_Apart(const void* a, const void* b, uintptr_t instances)
{
    const uintptr_t near = instances * sizeof(CInstance);
    return reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b) + near > 2 * near;
}

// What the pass takes of each candidate as it leaves the list (flags, object, box, tree place).
void CollisionTree_PrefetchCandidate(const CInstance* instance)
{
    CollisionTree_PrefetchSpan(reinterpret_cast<uintptr_t>(&instance->m_instanceFlags),
                               reinterpret_cast<uintptr_t>(&instance->m_treePlace + 1));
}
}  // namespace

void Collision_AddCandidate(CInstance* instance)
{
    if (!Collision_TrackingOn()) return;
    const CObject* object = Object_Find(instance->m_objectIndex);
    if (!object || !(object->m_flags & kCollisionObjectPair)) return;
    CollisionOrder_Add(CollisionTree_State().candidates, instance, &CInstance::m_candidateEntry);
}

void Collision_VisitCandidates(TCollisionVisit visit, void* context)
{
    TCollisionOrder& order = CollisionTree_State().candidates;
    if (!visit) {
        CollisionOrder_Clear(order);
        return;
    }
    // From the head, fetching the instances a few entries ahead where they lie apart in memory:
    // a walk through neighbouring instances the processor follows by itself, and fetches asked
    // for on top only crowd it. A visit that adds candidates puts them at the head, next.
    constexpr size_t kAhead = 8;
    const std::vector<CInstance*>& entries = order.entries;
    while (CInstance* instance = CollisionOrder_TakeHead(order)) {
        const size_t left = entries.size();
        if (left > kAhead) {
            const CInstance* ahead = entries[left - kAhead];
            if (ahead && CollisionTree_Apart(ahead, instance, 2 * kAhead))
                CollisionTree_PrefetchCandidate(ahead);
        }
        visit(instance, context);
    }
}

void Collision_TakeCandidates(std::vector<CInstance*>* out)
{
    if (!out) {
        Collision_VisitCandidates(nullptr, nullptr);
        return;
    }
    Collision_VisitCandidates(
        [](CInstance* instance, void* list) {
            static_cast<std::vector<CInstance*>*>(list)->push_back(instance);
        },
        out);
}

void Collision_UpdateInstance(CInstance* instance, const int32_t oldBox[4])
{
    if (!Collision_Belongs(instance)) return;
    CCollisionTree& tree = CollisionTree_Make();
    int min[2], max[2];
    Collision_InstanceRect(instance, min, max);
    const int oldMin[2] = {oldBox[0] < oldBox[2] ? oldBox[0] : oldBox[2],
                           oldBox[1] < oldBox[3] ? oldBox[1] : oldBox[3]};
    const int oldMax[2] = {oldBox[0] < oldBox[2] ? oldBox[2] : oldBox[0],
                           oldBox[1] < oldBox[3] ? oldBox[3] : oldBox[1]};
    const bool inTree = (instance->m_instanceFlags & kInstanceFlagInTree) != 0;
    if (inTree && min[0] == oldMin[0] && min[1] == oldMin[1] && max[0] == oldMax[0] && max[1] == oldMax[1])
        return;
    if (inTree) CollisionTree_Take(tree, instance, oldMin, oldMax);
    instance->m_treePlace = tree.Insert(min, max, instance);
    instance->m_instanceFlags |= kInstanceFlagInTree;
}

void Collision_RemoveInstance(CInstance* instance)
{
    // The links are undone whatever the switch says: a freed instance must never stay listed.
    TCollisionTreeState& s = CollisionTree_State();
    CollisionOrder_Forget(s.dirty, instance, &CInstance::m_dirtyEntry);
    CollisionOrder_Forget(s.candidates, instance, &CInstance::m_candidateEntry);
    if ((instance->m_instanceFlags & kInstanceFlagInTree) && s.tree) {
        int min[2], max[2];
        Collision_InstanceRect(instance, min, max);
        CollisionTree_Take(*s.tree, instance, min, max);
    }
    instance->m_instanceFlags &= ~kInstanceFlagInTree;
}

void Collision_AddNewInstance(CInstance* instance)
{
    if (!Collision_TrackingOn()) return;
    CollisionTree_Make();
    instance->ComputeBoundingBox(true);
    Collision_AddCandidate(instance);
}

namespace {
void CollisionTree_UpdateBox(CInstance* instance)
{
    if (!instance->IsActive()) return;
    const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
    if (sprite && sprite->m_kind == kSpriteKindSkeletal) {
        // The posed skeleton gives the box; without bounding boxes (or with a mask of another
        // sprite) the sprite's box does.
        const int32_t old[4] = {instance->m_bboxLeft, instance->m_bboxTop, instance->m_bboxRight,
                                instance->m_bboxBottom};
        if (!Skeleton_UpdateInstanceBox(instance)) instance->ComputeBoundingBox(false);
        Collision_UpdateInstance(instance, old);
    } else {
        instance->ComputeBoundingBox(true);
    }
}
}  // namespace

namespace {
// The note of a live candidate whose box was just brought up to date.
void CollisionTree_Note(TCollisionTreeState& s, CInstance* instance)
{
    const uint32_t entry = instance->m_candidateEntry;
    if (!instance->IsActive() || !CollisionOrder_Holds(s.candidates, instance, entry)) return;
    if (s.notes.size() < s.candidates.entries.size()) s.notes.resize(s.candidates.entries.capacity());
    TCollisionNote& note = s.notes[entry];
    note.instance = instance;
    note.round = s.noteRounds;
    note.objectIndex = instance->m_objectIndex;
    Collision_InstanceRect(instance, note.min, note.max);
    const uint32_t place = instance->m_treePlace;
    note.treePlace = s.tree && s.tree->ItemAt(place) == instance ? place : ~0u;
    note.again = Collision_CandidateAgain(instance);
}
}  // namespace

namespace {
// Trees from this many nodes on (128 bytes each) leave a core's own cache.
constexpr int32_t kCollisionTree_FetchFrom = 512;
}  // namespace

void Collision_UpdateDirty()
{
    TCollisionTreeState& s = CollisionTree_State();
    TCollisionOrder& dirty = s.dirty;
    const std::vector<CInstance*>& entries = dirty.entries;
    // The list runs in the order boxes changed, not in memory order: the fields of the
    // instances a few entries ahead load while this box is updated (unless they are neighbours
    // in memory, which the processor fetches by itself), and the leaf, in the tree, of the
    // one after next, whose fields have arrived, for its update to start by taking it out.
    // In between, the entries by place of the one four ahead, whose fields have arrived too.
    // A small tree and its instances stay in a core's own cache, where the fetches only cost.
    constexpr size_t kAhead = 8, kEntryAhead = 4, kPlaceAhead = 2;
    const CCollisionTree* tree = s.tree.get();
    const bool fetch = tree && tree->NodesInUse() >= kCollisionTree_FetchFrom;
    while (CInstance* instance = CollisionOrder_TakeHead(dirty)) {
        const size_t left = entries.size();
        if (fetch && left > kAhead) {
            const CInstance* ahead = entries[left - kAhead];
            if (ahead && CollisionTree_Apart(ahead, instance, 2 * kAhead)) Collision_PrefetchInstance(ahead);
            ahead = entries[left - kEntryAhead];
            if (ahead && (ahead->m_instanceFlags & kInstanceFlagInTree))
                tree->PrefetchPlaceEntry(ahead->m_treePlace);
            ahead = entries[left - kPlaceAhead];
            if (ahead && (ahead->m_instanceFlags & kInstanceFlagInTree))
                tree->PrefetchPlace(ahead->m_treePlace);
        }
        CollisionTree_UpdateBox(instance);
        if (s.noting) CollisionTree_Note(s, instance);
    }
}

uint64_t Collision_UpdateDirtyNoting()
{
    TCollisionTreeState& s = CollisionTree_State();
    ++s.noteRounds;
    s.noting = true;
    Collision_UpdateDirty();
    s.noting = false;
    return s.noteRounds;
}

void Collision_VisitNoted(uint64_t round, TCollisionNotedVisit visit, void* context)
{
    TCollisionTreeState& s = CollisionTree_State();
    TCollisionOrder& order = s.candidates;
    const std::vector<CInstance*>& entries = order.entries;
    // As Collision_VisitCandidates, fetching ahead only the instances without a note.
    constexpr size_t kAhead = 8;
    auto noteOf = [&](size_t entry, const CInstance* instance) -> const TCollisionNote* {
        if (entry >= s.notes.size()) return nullptr;
        const TCollisionNote& note = s.notes[entry];
        return note.instance == instance && note.round == round ? &note : nullptr;
    };
    size_t entry = 0;
    while (CInstance* instance = CollisionOrder_TakeHead(order, &entry)) {
        const size_t left = entries.size();
        if (left > kAhead) {
            const CInstance* ahead = entries[left - kAhead];
            if (ahead && !noteOf(left - kAhead, ahead) && CollisionTree_Apart(ahead, instance, 2 * kAhead))
                CollisionTree_PrefetchCandidate(ahead);
        }
        visit(instance, noteOf(entry, instance), context);
    }
}

bool Collision_CandidateAgain(const CInstance* instance)
{
    if (!(instance->m_instanceFlags & kInstanceFlagPrecise)) return false;
    const int32_t index = instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex;
    const CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->m_numFrames > 1;
}

void Collision_ResetTree()
{
    TCollisionTreeState& s = CollisionTree_State();
    s.tree = std::make_unique<CCollisionTree>(kCollisionTreeChunk);
    CollisionOrder_Clear(s.dirty);
    CollisionOrder_Clear(s.candidates);
}

void Collision_RebuildTree(bool clearObjectMarks)
{
    TCollisionTreeState& s = CollisionTree_State();
    s.tree = std::make_unique<CCollisionTree>(kCollisionTreeChunk);
    s.allTracked = false;
    if (clearObjectMarks)
        for (int32_t i = 0; i < g_objects.Count(); ++i)
            if (CObject* object = Object_Find(i)) object->m_flags &= ~kCollisionObjectTracked;
    Instance_VisitList(
        TInstanceList::Active, 0,
        [](CInstance* instance, void*) {
            instance->m_instanceFlags &= ~kInstanceFlagInTree;
            instance->m_instanceFlags |= kInstanceFlagBoxDirty;
            Collision_MarkDirty(instance);
            const CObject* object = Object_Find(instance->m_objectIndex);
            if (instance->IsActive() && object && (object->m_flags & kCollisionObjectEnabled))
                instance->ComputeBoundingBox(true);
            return true;
        },
        nullptr);
    Instance_VisitList(
        TInstanceList::Inactive, 0,
        [](CInstance* instance, void*) {
            instance->m_instanceFlags &= ~kInstanceFlagInTree;
            return true;
        },
        nullptr);
}

int Collision_PrepareTree(int32_t target, CObject** out)
{
    if (target >= kInstanceFirstId || !Collision_TrackingOn()) return 2;
    TCollisionTreeState& s = CollisionTree_State();
    if (target == -3) {
        if (!s.allTracked) {
            s.allTracked = true;
            for (int32_t i = 0; i < g_objects.Count(); ++i) {
                CObject* object = Object_Find(i);
                if (!object || CollisionTree_ObjectWanted(object)) continue;
                object->m_flags |= kCollisionObjectTracked;
                for (CInstance* instance : object->m_instances)
                    if (CollisionTree_HasCollisionSprite(instance)) CollisionTree_Enter(instance);
            }
        }
        return 1;
    }
    CObject* object = Object_Find(target);
    if (out) *out = object;
    if (!object) return -1;
    int count = 0;
    Instance_VisitList(
        TInstanceList::Object, target,
        [](CInstance*, void* user) {
            ++*static_cast<int*>(user);
            return true;
        },
        &count);
    if (count == 0) return -1;
    CCollisionTree* tree = s.tree.get();
    if (count < (tree ? tree->RootLevel() : 0)) return 2;
    if (CollisionTree_ObjectWanted(object) || s.allTracked) return 1;
    CollisionTree_MarkTracked(object, 0);
    Instance_VisitList(
        TInstanceList::Object, target,
        [](CInstance* instance, void*) {
            CollisionTree_Enter(instance);
            return true;
        },
        nullptr);
    return 1;
}

int Collision_DirtyCount()
{
    return int(CollisionTree_State().dirty.listed);
}

int Collision_CandidateCount()
{
    return int(CollisionTree_State().candidates.listed);
}

bool Collision_IsCandidate(const CInstance* instance)
{
    return CollisionOrder_Holds(CollisionTree_State().candidates, instance, instance->m_candidateEntry);
}
