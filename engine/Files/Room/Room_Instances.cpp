#include "Files/Room/Room_Instances.h"

#include "Files/Debug/Profiler.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Layers.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// A pending list: instances in the order they joined it, each at most once. The set beside the
// order keeps the once-only check constant-time, so a step in which thousands of instances
// change depth does not cost the square of their number.
struct TRoomPendingList
{
    std::vector<CInstance*> order;
    std::unordered_set<const CInstance*> members;

    void Add(CInstance* instance)
    {
        if (instance && members.insert(instance).second) order.push_back(instance);
    }
    void Clear()
    {
        order.clear();
        if (!members.empty()) members.clear();  // clearing costs the bucket count, even when empty
    }
    // The list as it stands; instances added from now on start a new one.
    std::vector<CInstance*> Take()
    {
        std::vector<CInstance*> batch;
        batch.swap(order);
        if (!members.empty()) members.clear();
        return batch;
    }
    void Erase(const CInstance* instance)
    {
        if (members.erase(instance)) std::erase(order, instance);
    }
};

struct TRoomInstancesState
{
    CRoom* current = nullptr;
    int32_t currentIndex = -1;
    CInstance* dummy = nullptr;
    int32_t destroyed = 0;
    std::unordered_map<int32_t, CInstance*> ids;
    // The pending lists, applied in this order after every event phase.
    TRoomPendingList activation, objectChange, depth;
    // Instances waiting to be added to the room; the room's own creation links them at once,
    // so only code that defers an addition fills it.
    TRoomPendingList created;
};
// Never destroyed: instances freed at process exit still reach it.
TRoomInstancesState& RoomInstances_State()
{
    static TRoomInstancesState* state = [] {
        auto* s = new TRoomInstancesState();
        s->ids.reserve(512);
        for (auto* list : {&s->activation, &s->objectChange, &s->depth}) list->order.reserve(32);
        return s;
    }();
    return *state;
}

bool RoomInstances_InList(const InstanceList& list, const CInstance* instance)
{
    return instance->m_previous != nullptr || list.head == instance;
}

// Exact membership, for the rare instance freed while still linked: walks the list.
bool RoomInstances_Holds(const InstanceList& list, const CInstance* instance)
{
    for (const CInstance* i = list.head; i; i = i->m_next)
        if (i == instance) return true;
    return false;
}

// Old projects: the instances whose depth changed are taken out of the active list and put
// back by depth; deactivated ones are left alone.
void RoomInstances_ResortByDepth(CRoom* room, const std::vector<CInstance*>& changed)
{
    std::vector<CInstance*> unlinked;
    unlinked.reserve(changed.size());
    for (CInstance* instance : changed) {
        if (instance->m_instanceFlags & kInstanceFlagDeactivated) continue;
        if (!RoomInstances_InList(room->m_active, instance)) continue;
        room->m_active.Unlink(instance);
        unlinked.push_back(instance);
    }
    for (CInstance* instance : unlinked) InstanceList::InsertByDepth(room->m_active, instance);
}
}  // namespace

// ---- the running room ----

CRoom* Room_Current()
{
    return RoomInstances_State().current;
}

TRoomView* Room_GetView(int index)
{
    static TRoomView spare[kRoomViews];
    if (index < 0 || index >= kRoomViews) return nullptr;
    CRoom* room = Room_Current();
    return room ? &room->m_views[index] : &spare[index];
}

int32_t Room_CurrentIndex()
{
    return RoomInstances_State().currentIndex;
}

void RoomInstances_SetCurrent(CRoom* room)
{
    RoomInstances_State().current = room;
}

void RoomInstances_SetCurrentIndex(int32_t index)
{
    RoomInstances_State().currentIndex = index;
}

void RoomInstances_SetDummy(CInstance* instance)
{
    RoomInstances_State().dummy = instance;
}

// ---- instances as rooms make and free them ----

CInstance* RoomInstances_New(float x, float y, int32_t id, int32_t objectIndex)
{
    // The object's mask, depth, flags and sprite come with it; the room links it.
    return new CInstance(x, y, id, objectIndex, false);
}

CInstance* RoomInstances_Duplicate(const CInstance* source)
{
    auto* copy = new CInstance(source->m_x, source->m_y, source->m_id, source->m_objectIndex, false);
    copy->CopyFrom(*source, false);
    RoomInstances_JoinObject(copy);
    return copy;
}

void RoomInstances_Free(CInstance* instance)
{
    RoomInstances_LeaveObject(instance);
    Room_ForgetInstance(instance);
    if (RoomInstances_State().dummy == instance) RoomInstances_State().dummy = nullptr;
    delete instance;
}

void RoomInstances_JoinObject(CInstance* instance)
{
    CObject* object = Object_Find(instance->m_objectIndex);
    if (!object) return;
    instance->m_object = object;
    object->AddInstance(instance);
}

void RoomInstances_LeaveObject(CInstance* instance)
{
    if (instance->m_object) instance->m_object->RemoveInstance(instance);
    if (instance->m_previousObject) instance->m_previousObject->RemoveInstance(instance);
}

void RoomInstances_MarkCollisionUse(CInstance* instance)
{
    constexpr uint32_t kUsed = kObjectFlagHasCollision | 0x20u;
    CObject* object = Object_Find(instance->m_objectIndex);
    if (!object || (object->m_flags & kUsed)) return;
    const CObject* ancestor = object->Parent();
    for (int hops = 0; ancestor && hops <= g_objects.Count(); ++hops, ancestor = ancestor->Parent())
        if (ancestor->m_flags & kUsed) {
            object->m_flags |= 0x20u;
            return;
        }
}

void Room_NoteInstanceDestroyed()
{
    ++RoomInstances_State().destroyed;
}

int32_t Room_DestroyedCount()
{
    return RoomInstances_State().destroyed;
}

void Room_ResetDestroyedCount()
{
    RoomInstances_State().destroyed = 0;
}

// ---- the instance-id map ----

void Room_MapInstance(CInstance* instance)
{
    RoomInstances_State().ids[instance->m_id] = instance;
}

void Room_UnmapInstance(CInstance* instance)
{
    auto& ids = RoomInstances_State().ids;
    const auto found = ids.find(instance->m_id);
    if (found != ids.end() && found->second == instance) ids.erase(found);
}

CInstance* Instance_FindById(int32_t id)
{
    if (id < 0) return nullptr;
    const auto& ids = RoomInstances_State().ids;
    const auto found = ids.find(id);
    return found == ids.end() ? nullptr : found->second;
}

// ---- the pending lists ----

void Room_AddActivationChange(CInstance* instance)
{
    RoomInstances_State().activation.Add(instance);
}

void Room_AddObjectChange(CInstance* instance)
{
    RoomInstances_State().objectChange.Add(instance);
}

void Room_ReinsertByDepth(CInstance* instance)
{
    CRoom* room = Room_Current();
    if (!room || !RoomInstances_InList(room->m_active, instance)) return;
    room->m_active.Unlink(instance);
    InstanceList::InsertByDepth(room->m_active, instance);
}

void Room_AddPendingCreate(CInstance* instance)
{
    RoomInstances_State().created.Add(instance);
}

void Room_AddPendingDepth(CInstance* instance)
{
    ++g_instanceDepthWrites;
    RoomInstances_State().depth.Add(instance);
}

void Room_ProcessPendingLists()
{
    CProfileSection section(kPhaseUpdateActiveLists);
    TRoomInstancesState& s = RoomInstances_State();
    if (!s.activation.order.empty()) {
        if (s.current) s.current->ApplyActivationChanges();
        s.activation.Clear();
    }
    if (!s.objectChange.order.empty()) {
        // The change may queue more work (a depth change); this batch is taken first.
        const std::vector<CInstance*> batch = s.objectChange.Take();
        for (CInstance* instance : batch) instance->ApplyObjectChange();
    }
    if (!s.depth.order.empty()) {
        const std::vector<CInstance*> batch = s.depth.Take();
        if (s.current && !g_loader.version2) RoomInstances_ResortByDepth(s.current, batch);
        // With layers each instance follows its depth to a layer.
        if (s.current && g_loader.version2)
            for (CInstance* instance : batch) Layer_InstanceDepthChanged(s.current, instance);
    }
    ParticleSystem_ApplyPendingDepths();
}

void Room_ClearPendingLists()
{
    RoomInstances_State().objectChange.Clear();
    RoomInstances_State().depth.Clear();
}

void Room_ForgetInstance(CInstance* instance)
{
    TRoomInstancesState& s = RoomInstances_State();
    s.activation.Erase(instance);
    s.depth.Erase(instance);
    s.objectChange.Erase(instance);
    s.created.Erase(instance);
    // The room unlinks what it frees; an instance freed by anyone else may still be linked,
    // and must not stay behind as an element of a layer.
    CRoom* room = s.current;
    if (room && (instance->m_instanceFlags & kInstanceFlagOnLayer)) Layer_RemoveInstance(room, instance);
    const bool linked = instance->m_previous || instance->m_next ||
                        (room && (room->m_active.head == instance || room->m_inactive.head == instance));
    if (room && linked) {
        if (RoomInstances_Holds(room->m_active, instance))
            room->m_active.Unlink(instance);
        else if (RoomInstances_Holds(room->m_inactive, instance))
            room->m_inactive.Unlink(instance);
    }
    Room_UnmapInstance(instance);
}

// ---- the lists that targets name ----

void Instance_VisitList(TInstanceList list, int32_t objectIndex, TInstanceVisit visit, void* user)
{
    const TRoomInstancesState& s = RoomInstances_State();
    const std::vector<CInstance*>* pending = list == TInstanceList::ChangedObject     ? &s.objectChange.order
                                             : list == TInstanceList::PendingActivate ? &s.activation.order
                                             : list == TInstanceList::PendingCreate   ? &s.created.order
                                                                                      : nullptr;
    if (pending) {
        const std::vector<CInstance*> copy = *pending;
        for (CInstance* instance : copy)
            if (!visit(instance, user)) return;
        return;
    }
    if (!s.current) return;
    const InstanceList& from = list == TInstanceList::Inactive ? s.current->m_inactive : s.current->m_active;
    for (CInstance* instance = from.head; instance;) {
        CInstance* next = instance->m_next;
        if (list != TInstanceList::Object || Instance_IsOfObject(instance, objectIndex))
            if (!visit(instance, user)) return;
        instance = next;
    }
}

bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex)
{
    const CObject* object = Object_Find(instance->m_objectIndex);
    for (int hops = 0; object && hops <= g_objects.Count(); ++hops, object = object->Parent())
        if (object->m_index == objectIndex) return true;
    return false;
}

const char* Instance_ObjectName(int32_t objectIndex)
{
    const CObject* object = Object_Find(objectIndex);
    return object ? object->m_name.c_str() : nullptr;
}

CInstance* Instance_DummyInstance()
{
    return RoomInstances_State().dummy;
}
