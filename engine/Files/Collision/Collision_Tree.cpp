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
// The process-wide tracking state. The two lists are intrusive: their links live in the
// instances, so marking an instance costs no allocation.
struct TCollisionTreeState
{
    std::unique_ptr<CCollisionTree> tree;
    bool allTracked = false;
    TInstanceLink dirty;
    TInstanceLink candidates;
    // The candidates in the order they were last added (null where one was added again later
    // or left the list): backwards, the list's own order, in memory the pass can read ahead in
    // where the list's links must be followed one instance after another.
    std::vector<CInstance*> candidateOrder;
    size_t candidatesListed = 0;
};
TCollisionTreeState& CollisionTree_State()
{
    static TCollisionTreeState* state = new TCollisionTreeState();
    return *state;
}

void CollisionTree_ForgetEntry(TCollisionTreeState& s, CInstance* instance)
{
    const uint32_t entry = instance->m_candidateEntry;
    instance->m_candidateEntry = ~0u;
    if (entry >= s.candidateOrder.size() || s.candidateOrder[entry] != instance) return;
    s.candidateOrder[entry] = nullptr;
    --s.candidatesListed;
}

// A candidate added (again): its entry moves to the end. Entries left empty are squeezed out
// once they outnumber the listed ones, which keeps the order's length in proportion.
void CollisionTree_AddEntry(TCollisionTreeState& s, CInstance* instance)
{
    CollisionTree_ForgetEntry(s, instance);
    std::vector<CInstance*>& order = s.candidateOrder;
    if (order.size() >= 64 && order.size() >= 4 * s.candidatesListed) {
        size_t kept = 0;
        for (CInstance* listed : order)
            if (listed) {
                listed->m_candidateEntry = uint32_t(kept);
                order[kept++] = listed;
            }
        order.resize(kept);
    }
    instance->m_candidateEntry = uint32_t(order.size());
    order.push_back(instance);
    ++s.candidatesListed;
}

void CollisionTree_ClearEntries(TCollisionTreeState& s)
{
    for (CInstance* listed : s.candidateOrder)
        if (listed) listed->m_candidateEntry = ~0u;
    s.candidateOrder.clear();
    s.candidatesListed = 0;
}

bool CollisionTree_Linked(const TInstanceLink& link)
{
    return link.next != &link;
}
void CollisionTree_Unlink(TInstanceLink& link)
{
    link.previous->next = link.next;
    link.next->previous = link.previous;
    link.previous = link.next = &link;
}
// Moves the instance's link to the head of the list.
void CollisionTree_PushFront(TInstanceLink& head, TInstanceLink& link, CInstance* owner)
{
    CollisionTree_Unlink(link);
    link.owner = owner;
    link.next = head.next;
    link.previous = &head;
    head.next->previous = &link;
    head.next = &link;
}
void CollisionTree_Clear(TInstanceLink& head)
{
    while (CollisionTree_Linked(head)) CollisionTree_Unlink(*head.next);
}
int CollisionTree_Count(const TInstanceLink& head)
{
    int n = 0;
    for (const TInstanceLink* at = head.next; at != &head; at = at->next) ++n;
    return n;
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
    CollisionTree_PushFront(CollisionTree_State().dirty, instance->m_dirtyLink, instance);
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
    // The flags up to the position: what the box update reads, and the pairs' tests.
    CollisionTree_PrefetchSpan(reinterpret_cast<uintptr_t>(&instance->m_instanceFlags),
                               reinterpret_cast<uintptr_t>(&instance->m_y + 1));
}

namespace {
// Whether a and b lie further apart in memory than the given number of instances.
bool CollisionTree_Apart(const void* a, const void* b, uintptr_t instances)
{
    const uintptr_t near = instances * sizeof(CInstance);
    return reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b) + near > 2 * near;
}

// What the pass takes of each candidate as it leaves the list (flags, object, box, tree place
// and the list's links): two cache lines.
void CollisionTree_PrefetchCandidate(const CInstance* instance)
{
    CollisionTree_PrefetchSpan(reinterpret_cast<uintptr_t>(&instance->m_instanceFlags),
                               reinterpret_cast<uintptr_t>(&instance->m_collisionLink + 1));
}

// Asks for the fields Collision_PrefetchInstance names of the instance whose link is at, known
// only by the link's address: every link of a list sits at the same place in its instance,
// which the instance that owns known (a link of the same list) tells. A list walk thus starts
// loading the instance after next before it reads the next one's link.
void CollisionTree_PrefetchOwner(const TInstanceLink* at, const TInstanceLink& known)
{
    const auto* owner = static_cast<const CInstance*>(known.owner);
    const auto base = reinterpret_cast<uintptr_t>(&known);
    const auto link = reinterpret_cast<uintptr_t>(at);
    CollisionTree_PrefetchSpan(link + (reinterpret_cast<uintptr_t>(&owner->m_instanceFlags) - base),
                               link + (reinterpret_cast<uintptr_t>(&owner->m_y + 1) - base));
}
}  // namespace

void Collision_AddCandidate(CInstance* instance)
{
    if (!Collision_TrackingOn()) return;
    const CObject* object = Object_Find(instance->m_objectIndex);
    if (!object || !(object->m_flags & kCollisionObjectPair)) return;
    TCollisionTreeState& s = CollisionTree_State();
    CollisionTree_PushFront(s.candidates, instance->m_collisionLink, instance);
    CollisionTree_AddEntry(s, instance);
}

void Collision_VisitCandidates(TCollisionVisit visit, void* context)
{
    TCollisionTreeState& s = CollisionTree_State();
    TInstanceLink& head = s.candidates;
    std::vector<CInstance*>& order = s.candidateOrder;
    // The order's entries from the back, each the list's head when its turn comes, fetching the
    // instances a few entries ahead where they lie apart in memory: a walk through neighbouring
    // instances the processor follows by itself, and fetches asked for on top only crowd it.
    constexpr size_t kAhead = 8;
    for (size_t at = order.size(); at-- > 0;) {
        CInstance* instance = order[at];
        if (at >= kAhead && order[at - kAhead] && instance &&
            CollisionTree_Apart(order[at - kAhead], instance, 2 * kAhead))
            CollisionTree_PrefetchCandidate(order[at - kAhead]);
        if (!instance) continue;
        if (head.next != &instance->m_collisionLink) break;  // a visit added candidates
        CollisionTree_Unlink(instance->m_collisionLink);
        instance->m_candidateEntry = ~0u;
        order[at] = nullptr;
        --s.candidatesListed;
        if (visit) visit(instance, context);
    }
    // Whatever is left (nothing, unless a visit added candidates) is taken along the links.
    while (CollisionTree_Linked(head)) {
        TInstanceLink* link = head.next;
        // The next link's address is known now, its contents only once its line arrives: the
        // next instance's fields load together with it, while this one is visited.
        if (link->next != &head) CollisionTree_PrefetchOwner(link->next, *link);
        auto* instance = static_cast<CInstance*>(link->owner);
        CollisionTree_Unlink(*link);
        if (visit) visit(instance, context);
    }
    CollisionTree_ClearEntries(s);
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
    CollisionTree_Unlink(instance->m_dirtyLink);
    CollisionTree_Unlink(instance->m_collisionLink);
    CollisionTree_ForgetEntry(s, instance);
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

void Collision_UpdateDirty()
{
    TInstanceLink& head = CollisionTree_State().dirty;
    while (CollisionTree_Linked(head)) {
        TInstanceLink* link = head.next;
        auto* instance = static_cast<CInstance*>(link->owner);
        CollisionTree_Unlink(*link);
        // The list runs in the order boxes changed, not in memory order: the next instance's
        // fields (and the one after's, unless it is a neighbour in memory, which the processor
        // fetches by itself) load while this box is updated.
        const TInstanceLink* next = head.next;
        if (next != &head) {
            Collision_PrefetchInstance(static_cast<const CInstance*>(next->owner));
            if (next->next != &head && CollisionTree_Apart(next->next, next, 2))
                CollisionTree_PrefetchOwner(next->next, *next);
        }
        CollisionTree_UpdateBox(instance);
        // The one after next has had this update's time to arrive: its leaf in the tree and the
        // leaf's ancestors load now, for its box update to start by taking it out of there.
        next = head.next;
        if (next != &head && next->next != &head) {
            const auto* after = static_cast<const CInstance*>(next->next->owner);
            const CCollisionTree* tree = CollisionTree_State().tree.get();
            if (tree && (after->m_instanceFlags & kInstanceFlagInTree))
                tree->PrefetchPlace(after->m_treePlace);
        }
    }
}

void Collision_ResetTree()
{
    TCollisionTreeState& s = CollisionTree_State();
    s.tree = std::make_unique<CCollisionTree>(kCollisionTreeChunk);
    CollisionTree_Clear(s.dirty);
    CollisionTree_Clear(s.candidates);
    CollisionTree_ClearEntries(s);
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
    return CollisionTree_Count(CollisionTree_State().dirty);
}

int Collision_CandidateCount()
{
    return CollisionTree_Count(CollisionTree_State().candidates);
}

bool Collision_IsCandidate(const CInstance* instance)
{
    return CollisionTree_Linked(instance->m_collisionLink);
}
