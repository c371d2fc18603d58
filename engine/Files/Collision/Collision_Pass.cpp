// The step's collision phase: one Collision event each way per overlapping pair, and solids
// pushed back to where they were.
#include "Files/Collision/Collision_Tree.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Sprite/Sprite_Class.h"

#include <utility>
#include <vector>

namespace {
struct TCollisionPassState
{
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    int32_t stamp = 0;
};
TCollisionPassState& CollisionPass_State()
{
    static TCollisionPassState* state = new TCollisionPassState();
    return *state;
}

bool CollisionPass_HasEventFor(const CInstance* a, const CInstance* b)
{
    const CObject* object = Object_Find(a->m_objectIndex);
    return object && object->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr;
}

// Callback of the candidate search; context is the candidate.
bool CollisionPass_RecordPair(CInstance* found, void* context)
{
    auto* a = static_cast<CInstance*>(context);
    TCollisionPassState& s = CollisionPass_State();
    if (found == a || found->m_collisionPass == s.stamp) return true;
    if (CollisionPass_HasEventFor(a, found) || CollisionPass_HasEventFor(found, a)) {
        if (s.pairs.capacity() < 32) s.pairs.reserve(32);
        s.pairs.emplace_back(a, found);
    }
    return true;
}

void CollisionPass_StepBack(CInstance* instance)
{
    instance->SetPosition(instance->m_xprevious, instance->m_yprevious);
    const PathTimelineState* path = instance->PathStateIfAny();
    if (path && path->pathIndex >= 0) instance->SetPathPosition(path->pathPositionPrevious);
}

void CollisionPass_MoveOn(CInstance* instance)
{
    const PathTimelineState* path = instance->PathStateIfAny();
    if (path && path->pathIndex >= 0) instance->AdvancePath();
    instance->SetPosition(instance->m_x + instance->m_hspeed, instance->m_y + instance->m_vspeed);
}

// The events of one colliding pair; solids are put back before the events and moved on
// after them, and put back again when they would still overlap.
void CollisionPass_Fire(CInstance* a, CInstance* b)
{
    const bool solid = ((a->m_instanceFlags | b->m_instanceFlags) & kInstanceFlagSolid) != 0;
    if (solid) {
        CollisionPass_StepBack(a);
        CollisionPass_StepBack(b);
    }
    PerformEvent_Object(a, b, a->m_objectIndex, EVENT_COLLISION, b->m_objectIndex);
    PerformEvent_Object(b, a, b->m_objectIndex, EVENT_COLLISION, a->m_objectIndex);
    if (solid) {
        CollisionPass_MoveOn(a);
        CollisionPass_MoveOn(b);
        if (a->CollideInstance(b, true)) {
            CollisionPass_StepBack(a);
            CollisionPass_StepBack(b);
        }
    }
}

void CollisionPass_ProcessPair(CInstance* a, CInstance* b)
{
    if (!a->CollideInstance(b, true) || a->IsDeactivated() || b->IsDeactivated()) return;
    Collision_AddCandidate(b);
    CollisionPass_Fire(a, b);
}

bool CollisionPass_AnimatedPrecise(const CInstance* instance)
{
    if (!(instance->m_instanceFlags & kInstanceFlagPrecise)) return false;
    const int32_t index = instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex;
    const CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->m_numFrames > 1;
}

void CollisionPass_Tracked()
{
    TCollisionPassState& s = CollisionPass_State();
    s.pairs.clear();
    std::vector<CInstance*> keep;
    if (CCollisionTree* tree = Collision_Tree()) {
        Collision_UpdateDirty();
        // Each candidate leaves the list before its search; the events run only afterwards.
        std::vector<CInstance*> candidates;
        candidates.reserve(size_t(Collision_CandidateCount()));
        Collision_TakeCandidates(&candidates);
        for (CInstance* a : candidates) {
            if (!a->IsActive()) continue;
            int min[2], max[2];
            Collision_InstanceRect(a, min, max);
            int counter = 0;
            tree->Search(min, max, counter, CollisionPass_RecordPair, a);
            if (CollisionPass_AnimatedPrecise(a)) keep.push_back(a);
            a->m_collisionPass = s.stamp;
        }
    }
    ++s.stamp;
    Collision_TakeCandidates(nullptr);
    for (CInstance* instance : keep) Collision_AddCandidate(instance);
    // Events may add pairs' members back as candidates, never new pairs to this pass.
    const std::vector<std::pair<CInstance*, CInstance*>> pairs = s.pairs;
    for (const auto& [a, b] : pairs) CollisionPass_ProcessPair(a, b);
}

void CollisionPass_Untracked()
{
    // The pair table is built with the event lists (one entry per unordered pair).
    for (const TCollisionPair& entry : std::vector<TCollisionPair>(g_collisionPairs)) {
        if (!entry.enabled) continue;
        CObject* p = Object_Find(entry.object);
        CObject* q = Object_Find(entry.other);
        if (!p || !q || p->m_instances.empty()) continue;
        const int64_t snapshot = g_eventCounter++;
        // The instance lists may change under the events: walk by position.
        for (size_t i = 0; i < p->m_instances.SlotCount(); ++i) {
            CInstance* a = p->m_instances.Slot(i);
            if (!a || !a->IsActive() || a->m_createCounter > snapshot) continue;
            // An object colliding with itself: each pair of its instances is taken once, so
            // every instance gets one event per partner, as when the tree tracks them.
            for (size_t j = p == q ? i + 1 : 0; j < q->m_instances.SlotCount(); ++j) {
                CInstance* b = q->m_instances.Slot(j);
                if (!b || !b->IsActive() || b->m_createCounter > snapshot) continue;
                if (!a->IsActive()) break;
                if (a->CollideInstance(b, true)) CollisionPass_Fire(a, b);
            }
        }
    }
}
}  // namespace

void Collision_StepPass()
{
    if (Collision_TrackingOn())
        CollisionPass_Tracked();
    else
        CollisionPass_Untracked();
}

int Collision_PairCount()
{
    return int(CollisionPass_State().pairs.size());
}

int32_t Collision_PassStamp()
{
    return CollisionPass_State().stamp;
}
