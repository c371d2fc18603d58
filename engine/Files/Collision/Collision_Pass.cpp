// The step's collision phase: one Collision event each way per overlapping pair, and solids
// pushed back to where they were.
#include "Files/Collision/Collision_Tree.h"

#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {
struct TCollisionPassLive
{
    CInstance* instance;
    CCollisionTree::Rect rect;  // its search rectangle
    int32_t objectIndex;
    uint32_t treePlace;  // where the tree holds it, or ~0u when its entry by place was not made
};

// What the searches need of a live candidate that the tree holds, kept by the tree's place
// for it: a search hands over places, and reads these here instead of in the instance.
struct TCollisionPassMark
{
    CInstance* instance = nullptr;  // the tree's item at the place
    int32_t stamp = -1;             // the pass that wrote the entry; older entries mean nothing
    int32_t mark = 0;               // the candidate's mark during that pass
    int32_t objectIndex = 0;
};

struct TCollisionPassState
{
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    std::vector<std::pair<CInstance*, CInstance*>> found;   // in search order
    std::vector<TCollisionPassLive> live;                   // the live candidates, in list order
    std::vector<uint64_t> order;                            // space key, then place in live
    std::vector<uint64_t> scratch;                          // the sort's second buffer
    std::vector<std::pair<int32_t, int32_t>> spans;         // of found, by place in live
    std::vector<TCollisionPassMark> marks;                  // by place in the tree
    std::vector<CInstance*> keep;                           // candidates again next step, in list order
    std::vector<CInstance*> ranked;                         // live ones marked in their stamp field
    std::vector<uint32_t> hits;                             // the searches' finds, by tree place
    std::vector<std::pair<CInstance*, CInstance*>> firing;  // the pairs whose events run
    int32_t firings = 0;                                    // passes firing events (one, unless nested)
    CCollisionTree* tree = nullptr;                         // during the pass
    int32_t stamp = 0;
};
TCollisionPassState& CollisionPass_State()
{
    static TCollisionPassState* state = new TCollisionPassState();
    return *state;
}

// A live candidate's mark is -2 minus its place in the candidate list. The searches read it
// in the entry by tree place; a live candidate without one (not found at the place the tree
// gave it) holds it in its stamp field while the pass searches, and every other instance holds
// -1 or the stamp of an earlier pass there, so that the pass writes into few instances.
constexpr int32_t kCollisionPass_FirstRank = -2;
// From this many live candidates on, the searches run in space order (below that the nodes
// and instances they read fit in a core's own cache).
constexpr size_t kCollisionPass_SpaceOrderFrom = 2048;
// How far ahead the walks over the candidates fetch instances: each step does little work, so
// the loads must start several steps before they are needed.
constexpr size_t kCollisionPass_Ahead = 8;
// The searches' own leaves, fetched once the entry naming them has arrived.
constexpr size_t kCollisionPass_LeafAhead = 3;
// The same for the pairs, whose events take longer.
constexpr size_t kCollisionPass_PairsAhead = 4;

struct TCollisionPassSearch
{
    CInstance* instance;
    int32_t mark;
    int32_t objectIndex;
    uint32_t treePlace;  // the instance's own place, once checked to hold it (else ~0u)
};

bool CollisionPass_HasEventFor(int32_t object, int32_t other)
{
    const CObject* found = Object_Find(object);
    return found && found->GetEvent(EVENT_COLLISION, other) != nullptr;
}

// A search's finds waiting for their entries by tree place to arrive.
struct TCollisionPassPending
{
    TCollisionPassSearch search;
    uint32_t place;  // in live
    uint32_t firstHit, hitCount;
};
// How many searches later a search's finds are recorded: the entries they read, asked for
// when found, come from anywhere in the table, and in a large world from memory.
constexpr size_t kCollisionPass_RecordLag = 2;

// Callback of the candidate search; context is the search. Keeps each find but the search's
// own instance, asking for its entry by place.
bool CollisionPass_KeepHit(uint32_t place, void* context)
{
    if (place == static_cast<const TCollisionPassSearch*>(context)->treePlace) return true;
    TCollisionPassState& s = CollisionPass_State();
    if (place < s.marks.size()) __builtin_prefetch(&s.marks[place]);
    s.hits.push_back(place);
    return true;
}

// Records a find of the search: the pair is taken unless the found instance is a live
// candidate before it in the list, which would have found it first.
void CollisionPass_RecordPair(uint32_t place, const TCollisionPassSearch* search)
{
    // Every search finds its own instance: known by its place, without reading the entry.
    if (place == search->treePlace) return;
    TCollisionPassState& s = CollisionPass_State();
    CInstance* a = search->instance;
    CInstance* found;
    int32_t mark, objectIndex;
    if (place < s.marks.size() && s.marks[place].stamp == s.stamp) {
        found = s.marks[place].instance;
        if (found == a) return;
        mark = s.marks[place].mark;
        objectIndex = s.marks[place].objectIndex;
    } else {
        found = s.tree->ItemAt(place);
        if (found == a || !found) return;
        // A live candidate has its mark in its entry at its own place or else in its field.
        const uint32_t own = found->m_treePlace;
        const bool entered =
            own < s.marks.size() && s.marks[own].stamp == s.stamp && s.marks[own].instance == found;
        mark = entered ? s.marks[own].mark : found->m_collisionPass;
        objectIndex = found->m_objectIndex;
    }
    if (mark <= kCollisionPass_FirstRank && mark > search->mark) return;
    if (CollisionPass_HasEventFor(search->objectIndex, objectIndex) ||
        CollisionPass_HasEventFor(objectIndex, search->objectIndex))
        s.found.emplace_back(a, found);
}

// The Morton code of the rectangle's corner in cells of 32 pixels (wrapping every 2 million
// pixels): searches taken in this order walk neighbouring branches of the tree one after
// another, so the nodes and instances they read are still in the cache, where the list's
// order would send each search across the whole tree.
uint32_t CollisionPass_SpaceKey(const int min[2])
{
    auto spread = [](int v) {
        uint32_t x = ((uint32_t(v) ^ 0x80000000u) >> 5) & 0xFFFFu;
        x = (x | (x << 8)) & 0x00FF00FFu;
        x = (x | (x << 4)) & 0x0F0F0F0Fu;
        x = (x | (x << 2)) & 0x33333333u;
        x = (x | (x << 1)) & 0x55555555u;
        return x;
    };
    return spread(min[0]) | (spread(min[1]) << 1);
}

// Sorts the entries, made in ascending place order, by space key and then place: a stable
// radix sort on the key's bytes, skipping the bytes all keys share (a room uses few of them).
void CollisionPass_SortBySpace(std::vector<uint64_t>& order, std::vector<uint64_t>& scratch)
{
    if (order.empty()) return;
    scratch.resize(order.size());
    for (int shift = 32; shift < 64; shift += 8) {
        size_t counts[256] = {};
        for (const uint64_t entry : order) ++counts[(entry >> shift) & 0xFF];
        if (counts[(order[0] >> shift) & 0xFF] == order.size()) continue;
        size_t at = 0;
        for (size_t& count : counts) {
            const size_t here = count;
            count = at;
            at += here;
        }
        for (const uint64_t entry : order) scratch[counts[(entry >> shift) & 0xFF]++] = entry;
        order.swap(scratch);
    }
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

// Takes one candidate off the list into the pass: the live ones get their place in the list,
// their rectangle and, when the tree holds them, their entry by tree place (else their mark in
// the stamp field). A candidate noted while its box was updated is taken from its note, without
// reading the instance.
void CollisionPass_TakeLive(CInstance* a, const TCollisionNote* note, void*)
{
    if (!note && !a->IsActive()) return;
    TCollisionPassState& s = CollisionPass_State();
    const auto place = uint32_t(s.live.size());
    TCollisionPassLive& live = s.live.emplace_back();
    live.instance = a;
    uint32_t treePlace;
    bool again;
    if (note) {
        live.rect.min[0] = note->min[0];
        live.rect.min[1] = note->min[1];
        live.rect.max[0] = note->max[0];
        live.rect.max[1] = note->max[1];
        live.objectIndex = note->objectIndex;
        treePlace = note->treePlace;
        again = note->again;
    } else {
        Collision_InstanceRect(a, live.rect.min, live.rect.max);
        live.objectIndex = a->m_objectIndex;
        treePlace = a->m_treePlace;
        if (s.tree->ItemAt(treePlace) != a) treePlace = ~0u;
        again = Collision_CandidateAgain(a);
    }
    // Nothing the searches do changes what makes an instance a candidate again.
    if (again) s.keep.push_back(a);
    s.order.push_back(uint64_t(CollisionPass_SpaceKey(live.rect.min)) << 32 | place);
    const int32_t mark = kCollisionPass_FirstRank - int32_t(place);
    if (treePlace < s.marks.size()) {
        s.marks[treePlace] = {a, s.stamp, mark, live.objectIndex};
        live.treePlace = treePlace;
    } else {
        a->m_collisionPass = mark;
        s.ranked.push_back(a);
        live.treePlace = ~0u;
    }
}

// The pairs come out as if each live candidate searched the tree in list order, skipping
// the candidates already searched: the searches themselves run in space order, and the
// pairs each found are put back in list order afterwards.
void CollisionPass_Tracked()
{
    TCollisionPassState& s = CollisionPass_State();
    s.pairs.clear();
    s.found.clear();
    s.live.clear();
    s.order.clear();
    s.keep.clear();
    s.ranked.clear();
    if (CCollisionTree* tree = Collision_Tree()) {
        const uint64_t round = Collision_UpdateDirtyNoting();
        s.tree = tree;
        if (s.marks.size() < tree->PlaceCount()) s.marks.resize(tree->PlaceCount());
        // Each candidate leaves the list before its search; the events run only afterwards.
        Collision_VisitNoted(round, CollisionPass_TakeLive, nullptr);
        // A tree this small stays in the cache whatever the order: the list's order saves the sort.
        const bool spaceOrder = s.live.size() >= kCollisionPass_SpaceOrderFrom;
        if (spaceOrder) CollisionPass_SortBySpace(s.order, s.scratch);
        s.spans.resize(s.live.size());
        s.hits.clear();
        // Each search's finds are recorded (in the search's order, and the searches' order)
        // a few searches later, once their entries have arrived.
        constexpr size_t kRing = kCollisionPass_RecordLag + 1;
        TCollisionPassPending pending[kRing];
        auto record = [&s](const TCollisionPassPending& p) {
            const auto first = int32_t(s.found.size());
            for (uint32_t h = p.firstHit; h < p.firstHit + p.hitCount; ++h)
                CollisionPass_RecordPair(s.hits[h], &p.search);
            s.spans[p.place] = {first, int32_t(s.found.size()) - first};
        };
        const size_t searches = s.order.size();
        for (size_t k = 0; k < searches; ++k) {
            // In space order the places jump about the list: fetch the entry a few searches
            // ahead, and once it has arrived, the leaf its instance is in, which the search
            // meets, with the leaf's nearest ancestors.
            if (k + kCollisionPass_Ahead < searches)
                __builtin_prefetch(&s.live[uint32_t(s.order[k + kCollisionPass_Ahead])]);
            if (spaceOrder && k + kCollisionPass_LeafAhead < searches) {
                const uint32_t ahead = s.live[uint32_t(s.order[k + kCollisionPass_LeafAhead])].treePlace;
                if (ahead != ~0u) tree->PrefetchPlace(ahead);
            }
            const auto place = uint32_t(s.order[k]);
            const TCollisionPassLive& live = s.live[place];
            TCollisionPassPending& p = pending[k % kRing];
            p.search = {live.instance, kCollisionPass_FirstRank - int32_t(place), live.objectIndex,
                        live.treePlace};
            p.place = place;
            p.firstHit = uint32_t(s.hits.size());
            int counter = 0;
            tree->SearchPlaces(live.rect.min, live.rect.max, counter, CollisionPass_KeepHit, &p.search);
            p.hitCount = uint32_t(s.hits.size()) - p.firstHit;
            if (k >= kCollisionPass_RecordLag) record(pending[(k - kCollisionPass_RecordLag) % kRing]);
        }
        for (size_t k = searches > kCollisionPass_RecordLag ? searches - kCollisionPass_RecordLag : 0;
             k < searches; ++k)
            record(pending[k % kRing]);
        s.pairs.reserve(std::max<size_t>(32, s.found.size()));
        for (const auto& [first, count] : s.spans)
            s.pairs.insert(s.pairs.end(), s.found.begin() + first, s.found.begin() + first + count);
        for (CInstance* a : s.ranked) a->m_collisionPass = s.stamp;
        s.tree = nullptr;
    }
    ++s.stamp;
    Collision_TakeCandidates(nullptr);
    for (CInstance* instance : s.keep) Collision_AddCandidate(instance);
    // Events may add pairs' members back as candidates, never new pairs to this pass. The
    // pairs fire from a copy, made in a buffer kept from pass to pass unless a pass runs
    // inside an event of another.
    std::vector<std::pair<CInstance*, CInstance*>> nested;
    std::vector<std::pair<CInstance*, CInstance*>>& pairs = s.firings == 0 ? s.firing : nested;
    pairs.assign(s.pairs.begin(), s.pairs.end());
    struct TFiring
    {
        int32_t& count;
        explicit TFiring(int32_t& c) : count(++c) {}
        ~TFiring() { --count; }
    } firing(s.firings);
    for (size_t k = 0; k < pairs.size(); ++k) {
        // The pairs follow the list, not memory: fetch the instances of the pairs ahead.
        if (k + kCollisionPass_PairsAhead < pairs.size()) {
            Collision_PrefetchInstance(pairs[k + kCollisionPass_PairsAhead].first);
            Collision_PrefetchInstance(pairs[k + kCollisionPass_PairsAhead].second);
        }
        CollisionPass_ProcessPair(pairs[k].first, pairs[k].second);
    }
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
    CProfileSection section(kPhaseHandleCollision);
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
