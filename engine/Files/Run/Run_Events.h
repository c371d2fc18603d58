#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

class CInstance;
class CObject;

// Event kinds and the subtypes the runner itself fires.
enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
    EVENT_KIND_COUNT = 15,
};
constexpr int32_t kStepNormal = 0, kStepBegin = 1, kStepEnd = 2;
constexpr int32_t kOtherOutsideRoom = 0, kOtherIntersectBoundary = 1, kOtherGameStart = 2, kOtherGameEnd = 3,
                  kOtherRoomStart = 4, kOtherRoomEnd = 5, kOtherAnimationEnd = 7, kOtherEndOfPath = 8,
                  kOtherUser0 = 10, kOtherOutsideView0 = 40, kOtherBoundaryView0 = 50;
// Nested PerformEvent calls allowed; the next one reports the recursion error.
constexpr int kEventMaxDepth = 32;

// The event being run (event_object, event_type, event_number and the error report).
struct TEventContext
{
    int32_t eventType = 0;  // -2 room creation code, -1 shader compilation, 100000 a timeline
    int32_t eventSubtype = 0;
    int32_t objectIndex = -1;
    int32_t actionIndex = 0;
    int32_t timelineIndex = -1;
    int32_t timelineStep = 0;
    bool vertexShaderFailed = false;  // else the fragment stage failed
    const char* shaderName = nullptr;
};
TEventContext& Event_CurrentContext();
// Shared by every sweep; an instance made during a sweep records a later value and is skipped.
extern int64_t g_eventCounter;
// Starts a dispatch: the counter's value, which instances made from now on exceed.
inline int64_t Event_TakeCounter()
{
    return g_eventCounter++;
}

// A borrowed callable object (a lambda) that a sweep runs on each instance it reaches: no
// allocation, one indirect call. It must outlive the sweep (a lambda written in the call does).
class CInstanceVisit
{
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CInstanceVisit>>>
    CInstanceVisit(F&& f)  // NOLINT: made from any callable taking CInstance*
        : m_callable(const_cast<void*>(static_cast<const void*>(&f))),
          m_call([](void* c, CInstance* i) { (*static_cast<std::remove_reference_t<F>*>(c))(i); })
    {
    }
    void operator()(CInstance* instance) const { m_call(m_callable, instance); }

private:
    void* m_callable;
    void (*m_call)(void*, CInstance*);
};

// The one walk over the instances listed for an event (kind, subtype); every dispatch of an
// event to the instances of the objects that have it goes through it.
// Walk: the objects of Object_EventList(kind, subtype) in list order, the list read again at
// each step (a parent change rebuilds the lists under the sweep), then each object's own
// instances in list order by position: instances made meanwhile are appended behind, an
// instance taken out leaves an empty slot, and an object deleted meanwhile ends its part.
// Liveness: an instance is visited when, as the walk reaches it, it is neither destroyed nor
// deactivated and was made no later than since (the dispatch's Event_TakeCounter value; a
// dispatch of several sweeps shares one).
void Event_Sweep(int32_t kind, int32_t subtype, int64_t since, CInstanceVisit visit);
inline void Event_Sweep(int32_t kind, int32_t subtype, CInstanceVisit visit)
{
    Event_Sweep(kind, subtype, Event_TakeCounter(), visit);
}

// Runs the event (own or inherited) of the object on self with other; 0 when there is none.
int PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype);
// While a room change is pending only persistent instances (or a persistent room) get events,
// and only Create, Destroy, Alarm, Other and PreCreate; CleanUp never runs while an error is
// being reported.
void PerformEvent_Object(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind,
                         int32_t subtype);
void PerformEvent_Instance(CInstance* self, CInstance* other, int32_t kind, int32_t subtype);
// When the instance's object lists the event (Object_HasListedEvent), PerformEvent_Object on the
// instance with itself as other, and true; else nothing runs and false.
bool PerformEvent_Listed(CInstance* instance, int32_t kind, int32_t subtype);
// Every active instance of the running room, in list order (nothing while a room change is
// pending).
void PerformEvent_All(int32_t kind, int32_t subtype);
// The sweep that fires the event through PerformEvent_Instance (so the filter above applies)
// on each instance it visits that passes the test (every one without a test).
template <typename Test>
void Event_SweepFire(int32_t kind, int32_t subtype, Test&& test)
{
    Event_Sweep(kind, subtype, [&](CInstance* instance) {
        if (test(instance)) PerformEvent_Instance(instance, instance, kind, subtype);
    });
}
void Event_SweepFire(int32_t kind, int32_t subtype);
// The object that defined the event that runs now; event_inherited runs the parent's event.
void Event_Inherited(CInstance* self, CInstance* other);

// Rebuilds, for every event, the ascending list of object indices that have it (own or
// inherited). Called at game start and whenever a parent changes.
void Object_BuildEventLists();
const std::vector<int32_t>& Object_EventList(int32_t kind, int32_t subtype);
// Whether the object has the event (own or inherited), answered from the lists above.
bool Object_HasListedEvent(int32_t objectIndex, int32_t kind, int32_t subtype);

// One entry per unordered pair of objects with a collision event between them.
struct TCollisionPair
{
    int32_t object, other;
    CObject* objectRecord;
    CObject* otherRecord;
    uint8_t enabled;
};
extern std::vector<TCollisionPair> g_collisionPairs;

// Frame-step phases: Begin/normal/End Step, the twelve alarms, and the Other events of leaving
// or touching the room and the views.
void Event_Step(int32_t subtype);
void Event_Alarms();
void Event_OtherChecks();

// An instance's timeline position and speed, -1 while it has no timeline state; writing the
// position or the previous position makes the state.
float Instance_GetTimelinePosition(const CInstance* instance);
float Instance_GetTimelineSpeed(const CInstance* instance);
void Instance_SetTimelinePosition(CInstance* instance, float value);
void Instance_SetTimelinePrevious(CInstance* instance, float value);

// Whether a persistent room runs now (the pending-change filter); the room code answers it.
bool Event_RoomIsPersistent();

// Phases whose work lives with its own subsystem, run by the frame step.
// Every instance with a running timeline performs the moments it passed this step.
void Event_TimeLines();
// The asynchronous requests completed since the last step fire their events.
void Event_Async();
// One collision pass over the room: one Collision event per overlapping pair.
void Collision_StepPass();
