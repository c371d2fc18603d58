#include "Files/Run/Run_Events.h"

#include "Files/Code/Code_Error.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_MainLoop.h"

#include <array>

TEventContext& Event_CurrentContext()
{
    static TEventContext context;
    return context;
}
int64_t g_eventCounter = 0;

namespace {
int RunEvents_depth = 0;

// The highest subtype each kind keeps a list for (the collision lists stay empty).
constexpr std::array<int32_t, EVENT_KIND_COUNT> kRunEvents_Bound = {0,  0,   12,  16, -1, 128, 128, 128,
                                                                    77, 128, 128, -1, -1, 128, 0};
std::array<std::vector<std::vector<int32_t>>, EVENT_KIND_COUNT> RunEvents_lists;
const std::vector<int32_t> RunEvents_none;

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

int RunEvents_Run(const CEvent* event, CInstance* self, CInstance* other, int32_t kind, int32_t subtype)
{
    if (++RunEvents_depth > kEventMaxDepth) {
        Error_ReportFatal(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
            true);
        --RunEvents_depth;
        return 0;
    }
    TEventContext& context = Event_CurrentContext();
    const TEventContext saved = context;
    context.objectIndex = event->m_owner;
    context.eventType = kind;
    context.eventSubtype = subtype;
    event->Execute(self, other);
    --RunEvents_depth;
    context = saved;
    return 0;
}

// One sweep over the objects listed for (kind, subtype) and their own instances; test says
// whether an instance fires.
template <typename Test>
void RunEvents_Sweep(int32_t kind, int32_t subtype, Test test)
{
    const int64_t counter = g_eventCounter++;
    for (int32_t index : Object_EventList(kind, subtype)) {
        CObject* object = Object_Find(index);
        if (!object) continue;
        // The list may change under the events (instances made or freed): walk by position.
        for (size_t i = 0; i < object->m_instances.size(); ++i) {
            CInstance* instance = object->m_instances[i];
            if (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) continue;
            if (instance->m_createCounter > counter) continue;
            if (test(instance)) PerformEvent_Instance(instance, instance, kind, subtype);
        }
    }
}
}  // namespace

int PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype)
{
    CObject* object = Object_Find(objectIndex);
    if (!object) return 0;
    const CEvent* event = object->GetEvent(kind, subtype);
    return event ? RunEvents_Run(event, self, other, kind, subtype) : 0;
}

void PerformEvent_Object(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind,
                         int32_t subtype)
{
    if (RunEvents_Blocked(self, kind)) return;
    PerformEvent(self, other, objectIndex, kind, subtype);
}

void PerformEvent_Instance(CInstance* self, CInstance* other, int32_t kind, int32_t subtype)
{
    if (self) PerformEvent_Object(self, other, self->m_objectIndex, kind, subtype);
}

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
    for (int32_t kind = 0; kind < EVENT_KIND_COUNT; ++kind) {
        auto& lists = RunEvents_lists[size_t(kind)];
        lists.assign(size_t(kRunEvents_Bound[size_t(kind)] + 1), {});
        for (int32_t subtype = 0; subtype < int32_t(lists.size()); ++subtype)
            for (int32_t i = 0; i < g_objects.Count(); ++i) {
                const CObject* object = Object_Find(i);
                if (object && object->GetEvent(kind, subtype)) lists[size_t(subtype)].push_back(i);
            }
    }
    Collision_BuildPairTable();
}

const std::vector<int32_t>& Object_EventList(int32_t kind, int32_t subtype)
{
    if (kind < 0 || kind >= EVENT_KIND_COUNT) return RunEvents_none;
    const auto& lists = RunEvents_lists[size_t(kind)];
    return subtype >= 0 && size_t(subtype) < lists.size() ? lists[size_t(subtype)] : RunEvents_none;
}

void Event_Step(int32_t subtype)
{
    RunEvents_Sweep(EVENT_STEP, subtype, [](CInstance*) { return true; });
}

void Event_Alarms()
{
    for (int32_t n = 0; n < kInstanceAlarms; ++n) {
        RunEvents_Sweep(EVENT_ALARM, n, [n](CInstance* instance) {
            int32_t& alarm = instance->m_alarm[n];
            if (alarm >= 0) --alarm;
            return alarm == 0;
        });
    }
}
