#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/QuillbornM.h"

#include <cstdlib>

int32_t g_stepCounter = 0;

namespace {
CRoom* RunStep_room = nullptr;
int32_t RunStep_roomIndex = -1;
// Working copies by room index: the running room, and persistent rooms left earlier. Plain
// pointers: Game_End frees them; an exit from inside the game leaves them to the collector's
// shutdown, which frees their instances.
std::vector<CRoom*> RunStep_kept;

void RunStep_FreeKept()
{
    for (CRoom* room : RunStep_kept) delete room;
    RunStep_kept.clear();
}
// Persistent instances of the room that just ended, waiting for the next one.
std::vector<CInstance*> RunStep_carried;

constexpr uint32_t kRunStep_HandledByCreation = 0x100;

bool RunStep_Stop()
{
    return g_pendingRoomCode != kRoomNone;
}

// Every active instance of the running room gets the event, in list order.
void RunStep_PerformAll(int32_t kind, int32_t subtype)
{
    if (g_pendingRoomCode != kRoomNone || !RunStep_room) return;
    // Instances made by the events join the list; the walk covers the ones present now.
    const std::vector<CInstance*> snapshot = RunStep_room->m_active;
    for (CInstance* instance : snapshot) {
        if (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) continue;
        PerformEvent_Object(instance, instance, instance->m_objectIndex, kind, subtype);
    }
}

void RunStep_Motion()
{
    ++g_eventCounter;
    for (CInstance* instance : RunStep_room->m_active) {
        if (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) continue;
        instance->m_x += instance->m_hspeed;
        instance->m_y += instance->m_vspeed;
    }
}

// Outside Room fires once per exit: the outside flag is set while the instance stays out.
void RunStep_OtherChecks()
{
    const CRoom* room = RunStep_room;
    for (int32_t index : Object_EventList(EVENT_OTHER, kOtherOutsideRoom)) {
        CObject* object = Object_Find(index);
        if (!object) continue;
        const int64_t counter = g_eventCounter++;
        for (size_t i = 0; i < object->m_instances.size(); ++i) {
            CInstance* instance = object->m_instances[i];
            if (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) continue;
            if (instance->m_createCounter > counter) continue;
            // TODO(sprites issue): instances with a sprite or mask test their bounding box.
            const bool outside = instance->m_x < 0 || instance->m_x > room->m_width || instance->m_y < 0 ||
                                 instance->m_y > room->m_height;
            if (!outside) {
                instance->m_instanceFlags &= ~kInstanceFlagOutside;
            } else if (!(instance->m_instanceFlags & kInstanceFlagOutside)) {
                instance->m_instanceFlags |= kInstanceFlagOutside;
                PerformEvent_Instance(instance, instance, EVENT_OTHER, kOtherOutsideRoom);
            }
        }
    }
}

void RunStep_RunRoomCode(CCode* code)
{
    TEventContext& context = Event_CurrentContext();
    const TEventContext saved = context;
    context.objectIndex = -1;
    context.eventType = -2;
    context.eventSubtype = -1;
    if (GC_IsEnabled()) {
        Code_ExecuteOrReport(code, Variable_GlobalSelf(), Variable_GlobalSelf());
    } else {
        CInstance scratch(0, 0, 0, 0, false);
        Code_ExecuteOrReport(code, &scratch, &scratch);
    }
    // Headless runs (tests) end right after the first new room's creation code.
    if (g_runnerSettings.headless) std::exit(g_runnerSettings.exitCode);
    context = saved;
}

// Puts the carried persistent instances into the room that starts: one whose id the room's
// record also uses takes that instance's place.
void RunStep_PlaceCarried(CRoom* room)
{
    for (CInstance* carried : RunStep_carried) {
        carried->m_instanceFlags |= kRunStep_HandledByCreation;
        if (CInstance* same = room->FindInstance(carried->m_id)) {
            if (CObject* object = Object_Find(same->m_objectIndex)) object->RemoveInstance(same);
            std::erase(room->m_active, same);
            delete same;
        }
        if (CObject* object = Object_Find(carried->m_objectIndex)) object->AddInstance(carried);
        room->InsertByDepth(carried);
    }
    RunStep_carried.clear();
}
}  // namespace

CRoom* Room_Current()
{
    return RunStep_room;
}

int32_t Room_CurrentIndex()
{
    return RunStep_roomIndex;
}

bool Event_RoomIsPersistent()
{
    return RunStep_room && RunStep_room->m_persistent;
}

void Room_StartRoom(int32_t room, bool first)
{
    g_pendingRoomCode = kRoomNone;
    const CRoom* source = g_rooms.Data(room);
    if (!source) return;
    if (RunStep_kept.size() < size_t(room) + 1) RunStep_kept.resize(size_t(room) + 1);
    RunStep_roomIndex = room;
    std::vector<int32_t> newIds;
    const bool resumed = RunStep_kept[size_t(room)] != nullptr;
    if (resumed) {
        RunStep_room = RunStep_kept[size_t(room)];
        for (CInstance* instance : RunStep_room->m_active)
            if (CObject* object = Object_Find(instance->m_objectIndex))
                object->AddInstance(instance);
    } else {
        RunStep_kept[size_t(room)] = new CRoom();
        RunStep_room = RunStep_kept[size_t(room)];
        RunStep_room->CopyFrom(*source, newIds);
    }
    RunStep_PlaceCarried(RunStep_room);
    for (int32_t id : newIds) {
        CInstance* instance = RunStep_room->FindInstance(id);
        if (!instance) continue;
        if (instance->m_instanceFlags & kRunStep_HandledByCreation) {
            instance->m_instanceFlags &= ~kRunStep_HandledByCreation;
            continue;
        }
        if (instance->m_instanceFlags & kInstanceFlagDestroyed) continue;
        const TRoomInstance* record = nullptr;
        for (const TRoomInstance& r : RunStep_room->m_records)
            if (r.id == id) record = &r;
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_PRECREATE, 0);
        if (record && record->preCreationCode)
            Code_ExecuteOrReport(record->preCreationCode, instance, instance);
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0);
        if (record && record->creationCode) Code_ExecuteOrReport(record->creationCode, instance, instance);
        instance->m_instanceFlags |= kInstanceFlagCreated;
    }
    RunStep_room->RemoveDeadInstances();
    if (first) {
        RunStep_PerformAll(EVENT_OTHER, kOtherGameStart);
        RunStep_room->RemoveDeadInstances();
    }
    if (!resumed && RunStep_room->m_creationCode) RunStep_RunRoomCode(RunStep_room->m_creationCode);
    RunStep_PerformAll(EVENT_OTHER, kOtherRoomStart);
    RunStep_room->RemoveDeadInstances();
}

void Room_EndRoom(bool gameEnding)
{
    CRoom* room = RunStep_room;
    if (!room) return;
    room->RemoveDeadInstances();
    const int32_t pending = g_pendingRoomCode;
    g_pendingRoomCode = kRoomNone;
    RunStep_PerformAll(EVENT_OTHER, kOtherRoomEnd);
    room->RemoveDeadInstances();
    if (gameEnding) {
        for (CInstance* instance : std::vector<CInstance*>(room->m_active))
            if (instance->m_instanceFlags & kInstanceFlagPersistent)
                PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CLEANUP, 0);
        RunStep_PerformAll(EVENT_OTHER, kOtherGameEnd);
        room->RemoveDeadInstances();
    }
    g_pendingRoomCode = pending;
    // Persistent instances (not destroyed, not deactivated) leave the room with the player.
    RunStep_carried.clear();
    std::erase_if(room->m_active, [](CInstance* instance) {
        if ((instance->m_instanceFlags & 0x43u) != kInstanceFlagPersistent) return false;
        if (CObject* object = Object_Find(instance->m_objectIndex))
            object->RemoveInstance(instance);
        RunStep_carried.push_back(instance);
        return true;
    });
    if (!room->m_persistent || gameEnding) {
        delete RunStep_kept[size_t(RunStep_roomIndex)];
        RunStep_kept[size_t(RunStep_roomIndex)] = nullptr;
    } else {
        for (CInstance* instance : room->m_active)
            if (CObject* object = Object_Find(instance->m_objectIndex))
                object->RemoveInstance(instance);
    }
    RunStep_room = nullptr;
}

void Room_SwitchRoom(int room)
{
    Room_EndRoom(false);
    Room_StartRoom(room, false);
}

void Game_Start()
{
    Object_BuildEventLists();
    g_stepCounter = 0;
    RunStep_FreeKept();
    RunStep_kept.resize(size_t(g_rooms.Count()), nullptr);
    for (CInstance* instance : RunStep_carried) delete instance;
    RunStep_carried.clear();
    const int32_t first = Room_First();
    if (first < 0 || !g_rooms.Exists(first)) return;
    g_pendingRoomCode = first;
    Room_StartRoom(first, true);
    if (g_pendingRoomCode >= 0) Room_SwitchRoom(g_pendingRoomCode);
}

void Game_End()
{
    Room_EndRoom(true);
    for (CInstance* instance : RunStep_carried) delete instance;
    RunStep_carried.clear();
    RunStep_FreeKept();
    RunStep_room = nullptr;
    RunStep_roomIndex = -1;
    GC_FullCollect(nullptr);
}

CInstance* Instance_Create(double x, double y, int32_t objectIndex)
{
    if (!RunStep_room || !Object_Find(objectIndex)) return nullptr;
    CInstance* instance = RunStep_room->AddInstance(x, y, objectIndex, g_roomNextInstanceId);
    PerformEvent_Object(instance, instance, objectIndex, EVENT_PRECREATE, 0);
    PerformEvent_Object(instance, instance, objectIndex, EVENT_CREATE, 0);
    instance->m_instanceFlags |= kInstanceFlagCreated;
    return instance;
}

void Room_FreeAll()
{
    Game_End();
    g_rooms.Clear();
    g_roomOrder.clear();
    g_roomNextInstanceId = 100000;
}

void Main_Step()
{
    GC_Step();
    CRoom* room = RunStep_room;
    if (!room) return;
    for (CInstance* instance : room->m_active) {
        instance->m_xprevious = instance->m_x;
        instance->m_yprevious = instance->m_y;
    }
    Event_Step(kStepBegin);
    if (RunStep_Stop()) return;
    Event_Alarms();
    if (RunStep_Stop()) return;
    Event_Step(kStepNormal);
    if (RunStep_Stop()) return;
    RunStep_Motion();
    if (RunStep_Stop()) return;
    RunStep_OtherChecks();
    if (RunStep_Stop()) return;
    Event_Step(kStepEnd);
    if (RunStep_Stop()) return;
    room->RemoveDeadInstances();
    // TODO(screen pipeline issue): the draw phase draws the room here.
    ++g_stepCounter;
}
