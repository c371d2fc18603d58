/*
 * Finds the code an object has for an event, runs it under the right context, and sweeps events
 * over the instances that should receive them. Object_BuildEventLists has to run before a sweep
 * can find anything: it fills the lists of objects kept by event kind and subtype. A sweep walks
 * one list, then the instance slots of each object in it, and RunEvents_PerformObject weighs a
 * pending room change, looks the event up through a small table and passes it to RunEvents_Run.
 * The step event and the room and view checks build on these sweeps.
 */
#include "Files/Run/Run_Events.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

// One context is shared by all events. RunEvents_Run saves and restores it around each of them, so
// a nested event sees its own values and the outer one gets its values back.
TEventContext& Event_CurrentContext()
{
    static TEventContext context;
    return context;
}
int64_t g_eventCounter = 0;
std::vector<TCollisionPair> g_collisionPairs;

namespace {
int RunEvents_depth = 0;

// The highest subtype each kind keeps a list for (the collision lists stay empty).
constexpr std::array<int32_t, EVENT_KIND_COUNT> kRunEvents_Bound = {0,  0,   12,  16, -1, 128, 128, 128,
                                                                    77, 128, 128, -1, -1, 128, 0};
// Indexed by kind, then subtype: a bound of 12 gives 13 lists, a bound of -1 gives none. Each list
// holds object indexes in ascending order, which the binary search in RunEvents_Listed relies on.
std::array<std::vector<std::vector<int32_t>>, EVENT_KIND_COUNT> RunEvents_lists;
// Stands in for any kind or subtype out of range, so callers can loop or search without a special
// case.
const std::vector<int32_t> RunEvents_none;

// The reference is good only until Object_BuildEventLists assigns the lists anew, so code that
// runs events in between has to ask again.
[[gnu::always_inline]] inline const std::vector<int32_t>& RunEvents_List(int32_t kind, int32_t subtype)
{
    if (kind < 0 || kind >= EVENT_KIND_COUNT) return RunEvents_none;
    const auto& lists = RunEvents_lists[size_t(kind)];
    return subtype >= 0 && size_t(subtype) < lists.size() ? lists[size_t(subtype)] : RunEvents_none;
}

[[gnu::always_inline]] inline bool RunEvents_Listed(int32_t objectIndex, int32_t kind, int32_t subtype)
{
    if (g_objectLinksStale) [[unlikely]] {
        // The maps are about to be linked again: ask the object itself.
        const CObject* object = Object_Find(objectIndex);
        return object && object->GetEvent(kind, subtype) != nullptr;
    }
    const std::vector<int32_t>& list = RunEvents_List(kind, subtype);
    if (list.size() == 1) return list[0] == objectIndex;
    return std::binary_search(list.begin(), list.end(), objectIndex);
}

// Tells whether an event is held back. With no room change pending, that is so only for CleanUp
// during an error abort. With one pending, everything is held back unless the instance or the
// current room is persistent, and even then only the five kinds named at the end go through: an
// Alarm event runs, a Step event does not.
bool RunEvents_Blocked(const CInstance* self, int32_t kind)
{
    if (kind == EVENT_CLEANUP && g_errorAborting) return true;
    if (g_pendingRoomCode == kRoomNone) return false;
    const bool persistent =
        (self && (self->m_instanceFlags & kInstanceFlagPersistent)) || Event_RoomIsPersistent();
    if (!persistent) return true;
    return !(kind == EVENT_CREATE || kind == EVENT_DESTROY || kind == EVENT_ALARM || kind == EVENT_OTHER ||
             kind == EVENT_PRECREATE);
}

[[gnu::always_inline]] inline int RunEvents_Run(const CEvent* event, CInstance* self, CInstance* other,
                                                int32_t kind, int32_t subtype)
{
    // The depth counts events nested inside each other, whichever instances they run for. The
    // early return has to undo its own increment, or the depth would stay too high from then on.
    if (++RunEvents_depth > kEventMaxDepth) {
        Error_ReportFatal(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
            true);
        --RunEvents_depth;
        return 0;
    }
    TEventContext& context = Event_CurrentContext();
    // A copy, because the next lines overwrite the shared context. Without it the event that led
    // to this one would lose its object, kind and subtype.
    const TEventContext saved = context;
    // The event's owner, which need not be the instance's object. If object 5 inherits the event
    // from object 3, the context says 3 and Event_Inherited goes on to the parent of 3. With 5
    // here it would find the event of 3 again and never get further.
    context.objectIndex = event->m_owner;
    context.eventType = kind;
    context.eventSubtype = subtype;
    if (event->m_code) Code_ExecuteOrReport(event->m_code, self, other);
    --RunEvents_depth;
    context = saved;
    return 0;
}

// What the lookups of the object and its event (own or inherited) found lately, by object and
// event: sweeps and draw passes ask for the same few over and over. An entry holds while no
// event map and no object table entry changed since it was made.
struct TRunEventsLookup
{
    // An unfilled entry starts at the largest value, so its zeroed keys do not pass for a real
    // lookup of object 0, kind 0, subtype 0.
    uint64_t changes = ~uint64_t(0);
    int32_t objectIndex = 0, kind = 0, subtype = 0;
    const CEvent* event = nullptr;
};
std::array<TRunEventsLookup, 64> RunEvents_lookups;

// Overwrites whatever the slot held before. A null result is kept as well, so repeated questions
// about an event the object lacks are also answered from the table.
[[gnu::noinline]] const CEvent* RunEvents_Lookup(TRunEventsLookup& kept, int32_t objectIndex, int32_t kind,
                                                 int32_t subtype)
{
    const CObject* object = Object_Find(objectIndex);
    const CEvent* event = object ? object->GetEvent(kind, subtype) : nullptr;
    // Read after the lookup, which may have linked the maps first.
    kept = {g_objectEventChanges, objectIndex, kind, subtype, event};
    return event;
}

[[gnu::always_inline]] inline const CEvent* RunEvents_Find(int32_t objectIndex, int32_t kind, int32_t subtype)
{
    // The three keys are mixed into a slot from 0 to 63: object 3, kind 3, subtype 0 gives 21 +
    // 183 + 0 = 204, and 204 & 63 is 12. Different keys can share a slot, so all three are
    // compared before the entry is used.
    TRunEventsLookup& kept =
        RunEvents_lookups[(uint32_t(objectIndex) * 7u + uint32_t(kind) * 61u + uint32_t(subtype)) & 63u];
    if (kept.changes == g_objectEventChanges && !g_objectLinksStale && kept.objectIndex == objectIndex &&
        kept.kind == kind && kept.subtype == subtype)
        return kept.event;
    return RunEvents_Lookup(kept, objectIndex, kind, subtype);
}

[[gnu::always_inline]] inline int RunEvents_Perform(CInstance* self, CInstance* other, int32_t objectIndex,
                                                    int32_t kind, int32_t subtype)
{
    const CEvent* event = RunEvents_Find(objectIndex, kind, subtype);
    return event ? RunEvents_Run(event, self, other, kind, subtype) : 0;
}

// PerformEvent_Object in line: the common case, no room change pending and no CleanUp, is
// decided without the call that weighs persistence.
[[gnu::always_inline]] inline void RunEvents_PerformObject(CInstance* self, CInstance* other,
                                                           int32_t objectIndex, int32_t kind, int32_t subtype)
{
    if ((g_pendingRoomCode != kRoomNone || kind == EVENT_CLEANUP) && RunEvents_Blocked(self, kind)) return;
    RunEvents_Perform(self, other, objectIndex, kind, subtype);
}

// Calls visit for the active instances of each listed object, passing over empty slots and
// instances whose creation counter is above since. A visit may run game code, so the list and the
// slot count are read again on each turn instead of being held.
template <typename Visit>
[[gnu::always_inline]] inline void RunEvents_Sweep(int32_t kind, int32_t subtype, int64_t since,
                                                   Visit&& visit)
{
    for (size_t k = 0; k < RunEvents_List(kind, subtype).size(); ++k) {
        const int32_t index = RunEvents_List(kind, subtype)[k];
        CObject* object = Object_Find(index);
        if (!object) continue;
        // The object is looked up again only when this count has moved. If its index no longer
        // leads to the same object, the slots are not touched again.
        const uint64_t removals = Object_Removals();
        for (size_t i = 0; i < object->m_instances.SlotCount(); ++i) {
            // Asks early for the instance six slots ahead, so that its memory can arrive before
            // the loop gets there.
            if (i + 6 < object->m_instances.SlotCount())
                if (const CInstance* ahead = object->m_instances.Slot(i + 6)) Instance_Prefetch(ahead);
            CInstance* instance = object->m_instances.Slot(i);
            if (!instance || !instance->IsActive() || instance->m_createCounter > since) continue;
            visit(instance);
            // The visit may have deleted the object, and its list with it.
            if (Object_Removals() != removals && Object_Find(index) != object) break;
        }
    }
}

}  // namespace

// Does not weigh a pending room change, unlike PerformEvent_Object. PerformEvent_All therefore
// makes that check itself before calling it.
int PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype)
{
    return RunEvents_Perform(self, other, objectIndex, kind, subtype);
}

void PerformEvent_Object(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind,
                         int32_t subtype)
{
    RunEvents_PerformObject(self, other, objectIndex, kind, subtype);
}

void PerformEvent_Instance(CInstance* self, CInstance* other, int32_t kind, int32_t subtype)
{
    if (self) RunEvents_PerformObject(self, other, self->m_objectIndex, kind, subtype);
}

// True means that the object is listed for the event, not that its code ran, since a pending room
// change can still hold it back. The instance must not be null.
bool PerformEvent_Listed(CInstance* instance, int32_t kind, int32_t subtype)
{
    const int32_t objectIndex = instance->m_objectIndex;
    if (!RunEvents_Listed(objectIndex, kind, subtype)) return false;
    RunEvents_PerformObject(instance, instance, objectIndex, kind, subtype);
    return true;
}

void Event_Sweep(int32_t kind, int32_t subtype, int64_t since, CInstanceVisit visit)
{
    RunEvents_Sweep(kind, subtype, since, visit);
}

void Event_SweepFire(int32_t kind, int32_t subtype)
{
    // The counter is taken once, before the first visit, and so sets one creation limit for the
    // whole sweep. The event is looked up by the object index the instance has when its turn
    // comes.
    RunEvents_Sweep(kind, subtype, Event_TakeCounter(), [&](CInstance* instance) {
        RunEvents_PerformObject(instance, instance, instance->m_objectIndex, kind, subtype);
    });
}

void PerformEvent_All(int32_t kind, int32_t subtype)
{
    CRoom* room = Room_Current();
    if (g_pendingRoomCode != kRoomNone || !room) return;
    for (CInstance* i = room->m_active.head; i;) {
        // Read before the event runs, so the walk does not depend on the links of i afterwards.
        CInstance* next = i->m_next;
        // Checked for each instance, because an earlier event in this same walk may have asked for
        // a room change.
        if (i->IsActive() && !RunEvents_Blocked(i, kind)) PerformEvent(i, i, i->m_objectIndex, kind, subtype);
        i = next;
    }
}

float Instance_GetTimelinePosition(const CInstance* instance)
{
    // An instance without path state, like a null instance, is answered with -1.
    const PathTimelineState* state = instance ? instance->PathStateIfAny() : nullptr;
    return state ? state->timelinePosition : -1.0f;
}

float Instance_GetTimelineSpeed(const CInstance* instance)
{
    const PathTimelineState* state = instance ? instance->PathStateIfAny() : nullptr;
    return state ? state->timelineSpeed : -1.0f;
}

void Instance_SetTimelinePosition(CInstance* instance, float value)
{
    if (instance) instance->PathState().timelinePosition = value;
}

void Instance_SetTimelinePrevious(CInstance* instance, float value)
{
    if (instance) instance->PathState().timelinePositionPrevious = value;
}

bool Event_RoomIsPersistent()
{
    const CRoom* room = Room_Current();
    return room && room->m_persistent;
}

// Starts from the object in the context, not from the object of self. As RunEvents_Run then puts
// the found event's owner in the context, a further call made by that code starts higher up the
// chain of parents.
void Event_Inherited(CInstance* self, CInstance* other)
{
    const TEventContext& context = Event_CurrentContext();
    CObject* owner = Object_Find(context.objectIndex);
    CObject* parent = owner ? owner->Parent() : nullptr;
    if (!parent) return;
    const int32_t kind = context.eventType, subtype = context.eventSubtype;
    const CEvent* event = parent->GetEvent(kind, subtype);
    if (event) RunEvents_Run(event, self, other, kind, subtype);
}

void Object_BuildEventLists()
{
    // Linking comes first, so that the maps walked below already hold the inherited entries.
    if (g_objectLinksStale) Object_LinkAll();
    for (int32_t kind = 0; kind < EVENT_KIND_COUNT; ++kind)
        RunEvents_lists[size_t(kind)].assign(size_t(kRunEvents_Bound[size_t(kind)] + 1), {});
    // The collision pair table: one entry per unordered pair of objects with a collision event
    // between them, when the game tracks collisions by pairs; both objects are marked either way.
    g_collisionPairs.clear();
    const int32_t count = g_objects.Count();
    // The physics world takes its collision categories from the pairs.
    bool anyPhysics = false;
    for (int32_t i = 0; i < count && !anyPhysics; ++i)
        if (const CObject* o = Object_Find(i)) anyPhysics = o->m_usesPhysics;
    // Any one of the three conditions is enough. When none holds, the pair table stays empty and
    // only the collision flags are set.
    const bool pairs =
        (g_loader.header.usedFeatures >> 57 & 1) != 0 || anyPhysics || !g_options.collisionTracking;
    std::unordered_set<uint64_t> known;
    std::vector<int32_t> targets;
    // Each object's own event map once (own, inherited and expanded entries), objects in
    // ascending order: every list comes out ascending, and the work is objects times events.
    for (int32_t i = 0; i < count; ++i) {
        CObject* a = Object_Find(i);
        if (!a) continue;
        targets.clear();
        int32_t cursor = 0;
        int64_t key = 0;
        CEvent* event = nullptr;
        while (a->Events().Next(&cursor, &key, &event)) {
            // The upper half of the key is the kind and the lower half the subtype: (2 << 32) + 5
            // is kind 2, subtype 5. Negative subtypes are skipped next, before they could serve as
            // an index.
            const int32_t kind = int32_t(key >> 32), subtype = int32_t(uint32_t(key));
            if (!event || subtype < 0) continue;
            if (kind == EVENT_COLLISION) {
                // For a collision the subtype is the index of the other object, so one at or past
                // the object count is dropped.
                if (subtype < count) targets.push_back(subtype);
            } else if (kind >= 0 && kind < EVENT_KIND_COUNT && subtype <= kRunEvents_Bound[size_t(kind)]) {
                RunEvents_lists[size_t(kind)][size_t(subtype)].push_back(i);
            }
        }
        // Sorted, so that the order of the pairs follows the object indexes and not the order of
        // the map.
        std::sort(targets.begin(), targets.end());
        for (int32_t j : targets) {
            CObject* b = Object_Find(j);
            if (!b) continue;
            a->m_flags |= kObjectFlagHasCollision;
            b->m_flags |= kObjectFlagHasCollision;
            if (!pairs) continue;
            // Both directions give the same key: 2 with 5 and 5 with 2 both make (2 << 32) + 5, so
            // the second insert fails and adds no entry. The stored pair keeps the direction met
            // first.
            const uint64_t lo = uint32_t(std::min(i, j)), hi = uint32_t(std::max(i, j));
            if (known.insert(lo << 32 | hi).second) g_collisionPairs.push_back({i, j, a, b, 1});
        }
    }
}

const std::vector<int32_t>& Object_EventList(int32_t kind, int32_t subtype)
{
    return RunEvents_List(kind, subtype);
}

bool Object_HasListedEvent(int32_t objectIndex, int32_t kind, int32_t subtype)
{
    return RunEvents_Listed(objectIndex, kind, subtype);
}

void Event_Step(int32_t subtype)
{
    CProfileSection section(kPhaseHandleStep);
    Event_SweepFire(EVENT_STEP, subtype);
}

void Event_Alarms()
{
    CProfileSection section(kPhaseHandleAlarm);
    // Alarm 0 is finished for all instances before alarm 1 begins, so code run for a low alarm can
    // set a higher one that is still counted down in the same call.
    for (int32_t n = 0; n < kInstanceAlarms; ++n) {
        Event_SweepFire(EVENT_ALARM, n, [n](CInstance* instance) {
            int32_t& alarm = instance->m_alarm[n];
            // The count passes through 0 once and then rests at -1: from 2 it goes to 1, then to
            // 0, where the test holds, then to -1. An alarm set directly to 0 goes to -1 without
            // meeting the test.
            if (alarm >= 0) --alarm;
            return alarm == 0;
        });
    }
}

namespace {
// Whether the instance is drawn with a sprite or a mask (so its bounding box counts).
bool RunEvents_HasBox(const CInstance* instance)
{
    return Sprite_Exists(instance->m_spriteIndex) || Sprite_Exists(instance->m_maskIndex);
}

struct TRunEventsPoint
{
    float x, y;
};

// A visible view as the Other checks see it.
struct TRunEventsView
{
    // The four edges bound the whole shape, also when it is rotated. The defaults describe a shape
    // of no size at 0, 0.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    TRunEventsPoint corner[4] = {};
    bool rotated = false;

    // e_k x (q - c_k) for edge k.
    float Cross(int k, TRunEventsPoint q) const
    {
        // The remainder joins the last corner back to the first. The sign tells the side of the
        // edge: for an edge from (0, 0) to (100, 0), the point (10, 20) gives 2000 and (10, -20)
        // gives -2000.
        const TRunEventsPoint c = corner[k], d = corner[(k + 1) % 4];
        return (d.x - c.x) * (q.y - c.y) - (d.y - c.y) * (q.x - c.x);
    }
    void BoundFromCorners()
    {
        float x0 = corner[0].x, x1 = corner[0].x, y0 = corner[0].y, y1 = corner[0].y;
        for (const TRunEventsPoint& p : corner) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        left = Math_TruncToInt32(x0);
        right = Math_TruncToInt32(x1);
        top = Math_TruncToInt32(y0);
        bottom = Math_TruncToInt32(y1);
    }
};

TRunEventsView RunEvents_ViewShape(const TRoomView& v)
{
    TRunEventsView shape;
    if (g_loader.version2) {
        CCamera* camera = g_CM.GetCamera(v.camera);
        // Without a camera the view keeps the default shape of no size.
        if (!camera) return shape;
        // The corners come straight from the inverse matrix, so a camera marked dirty is updated
        // before the matrix is read.
        if (camera->m_dirty) camera->Update();
        const float clip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        const float* m = camera->m_invViewProjection.m;
        for (int k = 0; k < 4; ++k) {
            const float x = clip[k][0], y = clip[k][1];
            // Each clip corner is carried back at depth 0, which is why entries 8 to 11 of the
            // matrix do not appear. Dividing by w undoes the perspective, and a w of 0 uses a
            // scale of 1 instead of dividing by zero.
            const float w = x * m[3] + y * m[7] + m[15];
            const float scale = w != 0 ? 1 / w : 1;
            shape.corner[k] = {(x * m[0] + y * m[4] + m[12]) * scale, (x * m[1] + y * m[5] + m[13]) * scale};
        }
        shape.BoundFromCorners();
        // Set for camera views at any angle, so their edges are tested as well as the bounding
        // rectangle.
        shape.rotated = true;
        return shape;
    }
    if (v.angle <= 0.0001f) {
        // Views take any position a room or a script gives them: the edges saturate.
        shape.left = Math_RoundToInt32(v.x);
        shape.top = Math_RoundToInt32(v.y);
        shape.right = Math_RoundToInt32(v.x + v.width);
        shape.bottom = Math_RoundToInt32(v.y + v.height);
        // Built from the rounded edges, so that corners and rectangle agree.
        shape.corner[0] = {float(shape.left), float(shape.top)};
        shape.corner[1] = {float(shape.right), float(shape.top)};
        shape.corner[2] = {float(shape.right), float(shape.bottom)};
        shape.corner[3] = {float(shape.left), float(shape.bottom)};
        return shape;
    }
    // The corners turn about the centre of the view by the negated angle. A view of 100 by 50 at
    // 0, 0 with angle 90 has its centre at (50, 25), and its first corner moves from (0, 0) to
    // (25, 75). The bounds become 25 to 75 across and -25 to 75 down.
    const double a = double(v.angle) * -3.14159265358979323846 / 180.0, s = std::sin(a), c = std::cos(a);
    const double cx = v.x + v.width / 2.0, cy = v.y + v.height / 2.0;
    const double local[4][2] = {{-v.width / 2.0, -v.height / 2.0},
                                {v.width / 2.0, -v.height / 2.0},
                                {v.width / 2.0, v.height / 2.0},
                                {-v.width / 2.0, v.height / 2.0}};
    for (int k = 0; k < 4; ++k)
        shape.corner[k] = {float(cx + local[k][0] * c - local[k][1] * s),
                           float(cy + local[k][0] * s + local[k][1] * c)};
    shape.BoundFromCorners();
    shape.rotated = true;
    return shape;
}

// The bounding box must be up to date when this is called. The corners run in the same order as
// those of an unrotated view.
void RunEvents_BoxCorners(const CInstance* i, TRunEventsPoint out[4])
{
    out[0] = {float(i->m_bboxLeft), float(i->m_bboxTop)};
    out[1] = {float(i->m_bboxRight), float(i->m_bboxTop)};
    out[2] = {float(i->m_bboxRight), float(i->m_bboxBottom)};
    out[3] = {float(i->m_bboxLeft), float(i->m_bboxBottom)};
}

// Touching counts as overlap: for a view whose left edge is 100, a box ending at 99 is outside and
// one ending at 100 is not.
bool RunEvents_BoxOutsideRect(const CInstance* i, const TRunEventsView& v)
{
    return i->m_bboxRight < v.left || i->m_bboxLeft > v.right || i->m_bboxBottom < v.top ||
           i->m_bboxTop > v.bottom;
}

bool RunEvents_OutsideView(CInstance* i, const TRunEventsView& v)
{
    // Without a sprite or mask the position alone stands for the instance. The rectangle test
    // comes first because it is cheap, and a rotated view needs its edges too, as its bounding
    // rectangle can be larger than the view.
    if (!RunEvents_HasBox(i)) {
        if (i->m_x < float(v.left) || i->m_x > float(v.right) || i->m_y < float(v.top) ||
            i->m_y > float(v.bottom))
            return true;
        if (!v.rotated) return false;
        for (int k = 0; k < 4; ++k)
            if (v.Cross(k, {i->m_x, i->m_y}) < 0) return true;
        return false;
    }
    // Has to come before the box edges are read, here and in RunEvents_BoxCorners.
    i->EnsureBoundingBox();
    if (RunEvents_BoxOutsideRect(i, v)) return true;
    if (!v.rotated) return false;
    TRunEventsPoint box[4];
    RunEvents_BoxCorners(i, box);
    for (int k = 0; k < 4; ++k) {
        bool allOut = true;
        for (const TRunEventsPoint& p : box) allOut = allOut && v.Cross(k, p) >= 0;
        if (allOut) return true;
    }
    return false;
}

bool RunEvents_OnViewBoundary(CInstance* i, const TRunEventsView& v)
{
    i->EnsureBoundingBox();
    // A box past the rectangle cannot meet the boundary. The rest overlaps it, so for an unrotated
    // view reaching one edge is enough: in a view from 0 to 640, a box from 600 to 640 counts.
    if (RunEvents_BoxOutsideRect(i, v)) return false;
    if (!v.rotated)
        return i->m_bboxRight >= v.right || i->m_bboxLeft <= v.left || i->m_bboxBottom >= v.bottom ||
               i->m_bboxTop <= v.top;
    TRunEventsPoint box[4];
    RunEvents_BoxCorners(i, box);
    for (int k = 0; k < 4; ++k) {
        bool anyIn = false;
        for (const TRunEventsPoint& p : box) anyIn = anyIn || v.Cross(k, p) < 0;
        if (!anyIn) return false;
    }
    for (int k = 0; k < 4; ++k)
        for (const TRunEventsPoint& p : box)
            if (v.Cross(k, p) > 0) return true;
    return false;
}
}  // namespace

void Event_OtherChecks()
{
    CProfileSection section(kPhaseHandleOther);
    const CRoom* room = Room_Current();
    if (!room) return;
    const float width = float(room->m_width), height = float(room->m_height);
    // A box has to lie wholly beyond one side of the room to be outside, while a box that only
    // touches the edge still counts as inside.
    Event_SweepFire(EVENT_OTHER, kOtherOutsideRoom, [&](CInstance* i) {
        bool outside;
        if (!RunEvents_HasBox(i)) {
            outside = i->m_x < 0 || i->m_x > width || i->m_y < 0 || i->m_y > height;
        } else {
            i->EnsureBoundingBox();
            outside = float(i->m_bboxRight) < 0 || float(i->m_bboxLeft) > width ||
                      float(i->m_bboxBottom) < 0 || float(i->m_bboxTop) > height;
        }
        if (!outside) {
            i->m_instanceFlags &= ~kInstanceFlagOutside;
            return false;
        }
        // The flag remembers that the instance was already outside, so the test holds once for
        // each exit. An instance that stays outside for ten calls passes it on the first, and
        // coming back clears the flag for the next exit.
        const bool fire = !(i->m_instanceFlags & kInstanceFlagOutside);
        i->m_instanceFlags |= kInstanceFlagOutside;
        return fire;
    });
    // No flag is kept here, so the test holds on each call for as long as the instance reaches
    // past a room edge, also when it is wholly outside.
    Event_SweepFire(EVENT_OTHER, kOtherIntersectBoundary, [&](CInstance* i) {
        if (!RunEvents_HasBox(i)) return i->m_x < 0 || i->m_x > width || i->m_y < 0 || i->m_y > height;
        i->EnsureBoundingBox();
        return i->m_bboxLeft < 0 || float(i->m_bboxRight) > width || i->m_bboxTop < 0 ||
               float(i->m_bboxBottom) > height;
    });
    if (!room->m_viewsEnabled) return;
    // The shapes are worked out before any view event runs, so an event that moves a view does not
    // change the shapes tested in this call.
    TRunEventsView views[kRoomViews];
    for (int n = 0; n < kRoomViews; ++n)
        if (room->m_views[n].visible) views[n] = RunEvents_ViewShape(room->m_views[n]);
    for (int n = 0; n < kRoomViews; ++n) {
        if (!room->m_views[n].visible) continue;
        const TRunEventsView& v = views[n];
        Event_SweepFire(EVENT_OTHER, kOtherOutsideView0 + n,
                        [&](CInstance* i) { return RunEvents_OutsideView(i, v); });
    }
    for (int n = 0; n < kRoomViews; ++n) {
        if (!room->m_views[n].visible) continue;
        const TRunEventsView& v = views[n];
        // The subtype follows the view number, so view 2 uses kOtherBoundaryView0 + 2. Instances
        // without a box are left out, because the boundary test has no fallback to the position.
        Event_SweepFire(EVENT_OTHER, kOtherBoundaryView0 + n,
                        [&](CInstance* i) { return RunEvents_HasBox(i) && RunEvents_OnViewBoundary(i, v); });
    }
}
