// The frame step and the room and game flow: rooms start and end, persistent instances travel
// between them, and each step runs the event phases in their fixed order.
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/IO/Gamepad_Slots.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Effects.h"
#include "Files/Particle/Particle_Layers.h"
#include "Files/Particle/Particle_Update.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_AsyncFiles.h"
#include "Files/Run/Run_FrameTimes.h"
#include "Files/Run/Run_Common.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Random.h"
#include "Files/Support/Support_Zuvo.h"
#include "Platform/Timing.h"

#include <cmath>
#include <string>

int32_t g_stepCounter = 0;
int64_t g_deltaTime = 0;

namespace {
// Working copies by room index: the running room, and persistent rooms left earlier.
std::vector<CRoom*> RunStep_kept;
// The persistent instances of the room that just ended, waiting for the next one. The
// instances themselves travel (out of every list of the old room), so their state, variables
// included, is what the next room gets.
std::vector<CInstance*> RunStep_carried;
// The name of the layer each carried instance was on (empty: none, or a dynamic layer).
std::vector<std::string> RunStep_carriedLayers;
// A headless run stopped after a room's creation code (see RunStep_RunRoomCode).
bool RunStep_stoppedAfterRoomCode = false;

void RunStep_FreeKept()
{
    for (CRoom*& room : RunStep_kept) {
        if (room == Room_Current()) RoomInstances_SetCurrent(nullptr);
        delete room;
        room = nullptr;
    }
    RunStep_kept.clear();
}

void RunStep_FreeCarried()
{
    for (CInstance* instance : RunStep_carried) RoomInstances_Free(instance);
    RunStep_carried.clear();
    RunStep_carriedLayers.clear();
}

// "check" of the step: a room change stops it.
bool RunStep_Stop()
{
    return g_pendingRoomCode != kRoomNone;
}

bool RunStep_Pending()
{
    Room_ProcessPendingLists();
    return RunStep_Stop();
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
        auto* scratch = new CInstance(0, 0, 0, 0, false);
        RoomInstances_SetDummy(scratch);
        Code_ExecuteOrReport(code, scratch, scratch);
        RoomInstances_SetDummy(nullptr);
        Room_ForgetInstance(scratch);
        delete scratch;
    }
    context = saved;
    // Headless runs (tests) end right after the first new room's creation code: nothing more
    // of the room's start or of a frame runs, and the pass ends as after game_end.
    if (g_runnerSettings.headless && !g_runnerSettings.headlessRunsOn) {
        RunStep_stoppedAfterRoomCode = true;
        g_pendingRoomCode = kRoomEndGame;
        g_runnerSettings.runState = 0;
    }
}

// The carried persistent instances join the room that starts: one whose id the room's record
// also uses takes that instance's place, and the creation pass then skips the id.
void RunStep_PlaceCarried(CRoom* room)
{
    for (size_t n = 0; n < RunStep_carried.size(); ++n) {
        CInstance* carried = RunStep_carried[n];
        if (CInstance* same = Instance_FindById(carried->m_id)) {
            if (same != carried && (same->m_instanceFlags & kInstanceFlagDeactivated) == 0)
                room->DeleteInstance(same);
        }
        InstanceList::InsertByDepth(room->m_active, carried);
        Room_MapInstance(carried);
        RoomInstances_JoinObject(carried);
        RoomInstances_MarkCollisionUse(carried);
        carried->RecreatePhysics(room);
        carried->m_instanceFlags &= ~(kInstanceFlagOnLayer | kInstanceFlagInTree);
        carried->m_instanceFlags |= kInstanceFlagRoomCreated;
        Collision_MarkDirty(carried);
        if (!g_loader.version2) continue;
        // It joins the layer of its old layer's name, made at its depth when the room has none;
        // one from a layer the system made goes by its depth.
        carried->m_layerId = -1;
        const std::string& name = n < RunStep_carriedLayers.size() ? RunStep_carriedLayers[n] : std::string();
        CLayer* layer = name.empty() ? nullptr : Layer_GetFromName(room, name.c_str());
        if (!name.empty() && !layer) {
            const float d = carried->m_depth;
            layer =
                Layer_Create(room, std::isfinite(d) && std::fabs(d) < 2e9f ? int32_t(d) : 0, name.c_str());
        }
        if (layer)
            Layer_AddInstanceToLayer(room, layer, carried);
        else
            Layer_AddInstance(room, carried);
    }
    RunStep_carried.clear();
    RunStep_carriedLayers.clear();
}

// The creation pass of a new room: PreCreate, pre-creation code, Create and creation code of
// each instance made from the records, in record order.
void RunStep_CreationPass(CRoom* room)
{
    const std::vector<std::pair<int32_t, size_t>> made = std::move(room->m_newInstances);
    room->m_newInstances.clear();
    for (const auto& [id, recordIndex] : made) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) continue;
        if (instance->m_instanceFlags & kInstanceFlagRoomCreated) {
            instance->m_instanceFlags &= ~kInstanceFlagRoomCreated;
            continue;
        }
        if (instance->m_instanceFlags & kInstanceFlagDestroyed) continue;
        const TRoomInstance* record =
            recordIndex < room->m_records.size() ? &room->m_records[recordIndex] : nullptr;
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_PRECREATE, 0);
        if (record && record->preCreationCode)
            Code_ExecuteOrReport(record->preCreationCode.get(), instance, instance);
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0);
        if (record && record->creationCode)
            Code_ExecuteOrReport(record->creationCode.get(), instance, instance);
        instance->m_instanceFlags |= kInstanceFlagCreated;
    }
}

// Resuming a persistent room: its instances take their places in the object lists and the
// id map again.
void RunStep_Resume(CRoom* room)
{
    for (CInstance* i = room->m_active.head; i; i = i->m_next) {
        RoomInstances_JoinObject(i);
        Room_MapInstance(i);
        i->m_instanceFlags &= ~kInstanceFlagInTree;
        Collision_MarkDirty(i);
    }
    for (CInstance* i = room->m_inactive.head; i; i = i->m_next) {
        Room_MapInstance(i);
        i->m_instanceFlags &= ~kInstanceFlagInTree;
    }
}
}  // namespace

CRoom* Room_Running(int32_t index)
{
    if (index == Room_CurrentIndex() && Room_Current()) return Room_Current();
    return index >= 0 && size_t(index) < RunStep_kept.size() ? RunStep_kept[size_t(index)] : nullptr;
}

void Room_FreeRunning()
{
    // No event runs: the instances are simply gone, and so are the lists that knew them.
    CRoom* current = Room_Current();
    if (current) {
        current->DeleteActiveInstances();
        current->DeleteInactiveInstances();
    }
    for (CRoom* room : RunStep_kept) {
        if (!room) continue;
        room->DeleteActiveInstances();
        room->DeleteInactiveInstances();
    }
    // A running room that is not one of ours (made by its owner) is left to its owner.
    RunStep_FreeKept();
    RunStep_FreeCarried();
    Object_ClearAllInstanceLists();
    Room_ClearPendingLists();
    Collision_ResetTree();
    RoomInstances_SetCurrent(nullptr);
    RoomInstances_SetCurrentIndex(-1);
}

void Room_SetRunning(int32_t index, CRoom* room, bool current)
{
    if (index < 0) {
        delete room;
        return;
    }
    if (RunStep_kept.size() < size_t(index) + 1) RunStep_kept.resize(size_t(index) + 1, nullptr);
    delete RunStep_kept[size_t(index)];
    RunStep_kept[size_t(index)] = room;
    if (current) {
        RoomInstances_SetCurrentIndex(index);
        RoomInstances_SetCurrent(room);
    }
}

bool Game_StoppedAfterRoomCode()
{
    return RunStep_stoppedAfterRoomCode;
}

void Room_StartRoom(int32_t room, bool first)
{
    g_pendingRoomCode = kRoomNone;
    if (first) IO_ClearInput();
    Effect_Clear();
    CRoom* source = g_rooms.Data(room);
    if (!source) return;
    if (RunStep_kept.size() < size_t(room) + 1) RunStep_kept.resize(size_t(room) + 1, nullptr);
    RoomInstances_SetCurrentIndex(room);
    CRoom* current = RunStep_kept[size_t(room)];
    const bool resumed = current != nullptr;
    if (resumed) {
        RoomInstances_SetCurrent(current);
        RunStep_Resume(current);
    } else {
        current = new CRoom();
        RunStep_kept[size_t(room)] = current;
        RoomInstances_SetCurrent(current);
        current->CopyFrom(source, false, true);
    }
    if (g_loader.version2) {
        g_CM.BeginRoom();
        Layer_SetUpRoom(current);
        ParticleSystem_RoomStart();
    }
    GR_FitRenderSizeToRoom();
    RunStep_PlaceCarried(current);
    // The tree starts over from the room's own instances and the ones that came along; the
    // marks that queries of the last room left on objects go with it.
    Collision_RebuildTree(true);
    if (!resumed) RunStep_CreationPass(current);
    current->RemoveDeadInstances();
    if (first) {
        PerformEvent_All(EVENT_OTHER, kOtherGameStart);
        current->RemoveDeadInstances();
    }
    if (!resumed && current->m_creationCode) RunStep_RunRoomCode(current->m_creationCode.get());
    if (RunStep_stoppedAfterRoomCode) return;
    PerformEvent_All(EVENT_OTHER, kOtherRoomStart);
    if (Room_Current()) Room_Current()->RemoveDeadInstances();
}

void Room_EndRoom(bool gameEnding)
{
    CRoom* room = Room_Current();
    if (!room) return;
    // The views' cameras stay with a persistent room; the others go at the reset.
    for (const TRoomView& view : room->m_views)
        if (view.camera != -1)
            if (CCamera* camera = g_CM.GetCamera(view.camera)) camera->m_keep = room->m_persistent;
    if (g_loader.version2) g_CM.Reset();
    room->RemoveDeadInstances();
    const int32_t pending = g_pendingRoomCode;
    g_pendingRoomCode = kRoomNone;
    PerformEvent_All(EVENT_OTHER, kOtherRoomEnd);
    room->RemoveDeadInstances();
    if (gameEnding) {
        room->CleanUpPersistentInstances();
        PerformEvent_All(EVENT_OTHER, kOtherGameEnd);
        room->RemoveDeadInstances();
    }
    g_pendingRoomCode = pending;
    if (g_loader.version2) {
        ParticleSystem_RoomEnd();
        IO_ClearVirtualButtons();
    }

    // Persistent instances (neither destroyed nor deactivated) leave with the player.
    RunStep_FreeCarried();
    RunStep_carried.reserve(10);
    for (CInstance* i = room->m_active.head; i;) {
        CInstance* next = i->m_next;
        if ((i->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated |
                                   kInstanceFlagPersistent)) == kInstanceFlagPersistent) {
            // Its element must not stay on this room's layer; the layer id is kept for the
            // next room.
            const int32_t layerId = i->m_layerId;
            const CLayer* layer = Layer_GetFromID(room, layerId);
            RunStep_carriedLayers.push_back(layer && !layer->dynamic ? layer->name : std::string());
            Layer_RemoveInstance(room, i);
            i->m_layerId = layerId;
            room->m_active.Unlink(i);
            Room_UnmapInstance(i);
            RoomInstances_LeaveObject(i);
            RunStep_carried.push_back(i);
        }
        i = next;
    }
    room->RemoveDeadInstances();
    // Nothing of this room may answer a query in the next one: a kept room's instances wait
    // outside the tree, and the rest go with the room (cheaply, from an empty tree).
    Collision_ResetTree();

    const int32_t index = Room_CurrentIndex();
    if (!room->m_persistent) {
        if (g_loader.version2) Layer_ResetRoom(room);
        if (index >= 0 && size_t(index) < RunStep_kept.size() && RunStep_kept[size_t(index)] == room)
            RunStep_kept[size_t(index)] = nullptr;
        delete room;
    } else {
        // The kept room's instances wait in its lists, out of the objects' lists and the id map.
        for (CInstance* i = room->m_active.head; i; i = i->m_next) {
            RoomInstances_LeaveObject(i);
            Room_UnmapInstance(i);
        }
        for (CInstance* i = room->m_inactive.head; i; i = i->m_next) Room_UnmapInstance(i);
        if (g_loader.version2) Layer_ResetRoom(room);
    }
    RoomInstances_SetCurrent(nullptr);
    Room_ClearPendingLists();
    Room_ProcessPendingLists();  // the activation list is emptied with no room to apply it to
}

void Room_SwitchRoom(int room)
{
    Room_EndRoom(false);
    Room_StartRoom(room, false);
}

void Game_Start()
{
    RunStep_stoppedAfterRoomCode = false;
    if (g_loader.version2) {
        GR_Draw_SetColourWord(g_options.startDrawColour);
        if (g_loader.header.hasGameSpeed) g_FrameTimer.SetFPS(double(g_loader.header.gameSpeed));
    }
    Random_SetSeed(0);
    Object_BuildEventLists();
    g_common.score = 0;
    g_common.lives = -1;
    g_common.cursorSprite = -1;
    g_common.roomTransition = 0;
    g_stepCounter = 0;
    if (!Extension_RunInitFunctions()) return;
    Window_SetCursor(g_options.showCursor ? 0 : -1);
    RunStep_FreeKept();
    RunStep_kept.resize(size_t(g_rooms.Count()), nullptr);
    RunStep_FreeCarried();
    // A game that waits for the debugger starts its first room once the client lets it run.
    if (Debug_IsWaitingForDebugger()) return;
    const int32_t first = Room_First();
    if (first < 0 || !g_rooms.Exists(first)) return;
    g_pendingRoomCode = first;
    Room_StartRoom(first, true);
    // A room change asked for by the first room's start happens before the first frame.
    if (g_pendingRoomCode >= 0) Room_SwitchRoom(g_pendingRoomCode);
}

void Game_End()
{
    Room_EndRoom(true);
    RunStep_FreeKept();
    RoomInstances_SetCurrent(nullptr);
    RoomInstances_SetCurrentIndex(-1);
    if (!Extension_RunFinalFunctions()) return;
    Window_SetCursor(0);
    Audio_StopAll(true);
    g_GPUState.SetDefaults();
    GR_Text_Reset();
    Collision_ResetTree();
    // A load still waiting and an asynchronous group still open belong to the game that ended.
    GameSave_ClearQueue();
    BufferAsync_Reset();
    GC_FullCollect(nullptr);
}

void Room_FreeCarriedInstances()
{
    RunStep_FreeCarried();
}

CInstance* Instance_Create(float x, float y, int32_t objectIndex)
{
    CRoom* room = Room_Current();
    if (!room || !Object_Find(objectIndex)) return nullptr;
    CInstance* instance = room->CreateInstance(x, y, objectIndex);
    if (!instance) return nullptr;  // out of ids
    PerformEvent_Object(instance, instance, objectIndex, EVENT_PRECREATE, 0);
    PerformEvent_Object(instance, instance, objectIndex, EVENT_CREATE, 0);
    instance->m_instanceFlags |= kInstanceFlagCreated;
    return instance;
}

void Instance_Animate(CInstance* instance)
{
    float index = instance->m_imageIndex;
    const float speed = instance->m_imageSpeed;
    // Standing still below 1 in an older project: the index plus the speed is the index, and
    // below 1 it lies inside any sprite's frames (a count of none keeps it as well), so nothing
    // changes and the sprite need not be found. A -0 index with a +0 speed would become +0.
    if (speed == 0 && !g_loader.version2 && index >= 0 && index < 1 &&
        !(std::signbit(index) && !std::signbit(speed)))
        return;
    const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
    if (g_loader.version2 && sprite) {
        if (sprite->m_speedType == 1) {
            index += sprite->m_playbackSpeed * speed;
        } else {
            const double rate = g_FrameTimer.GetFPS();
            if (rate != 0) index += float(double(sprite->m_playbackSpeed) / rate * double(speed));
        }
    } else {
        index += speed;
    }
    // Without frames there is nothing to wrap: the index only advances (an instance with no
    // sprite would otherwise get Animation End on every step).
    const float count = float(sprite && sprite->m_kind != kSpriteKindSkeletal ? sprite->m_numFrames
                                                                              : instance->GetImageNumber());
    if (count <= 0) {
        instance->m_imageIndex = index;
    } else if (index >= count) {
        instance->m_imageIndex = index - count;
        PerformEvent_Instance(instance, instance, EVENT_OTHER, kOtherAnimationEnd);
    } else if (index < 0) {
        instance->m_imageIndex = index + count;
        PerformEvent_Instance(instance, instance, EVENT_OTHER, kOtherAnimationEnd);
    } else {
        instance->m_imageIndex = index;
    }
}

bool Motion_Step(bool anyPath)
{
    CProfileSection section(kPhaseHandleInstanceMovement);
    CRoom* room = Room_Current();
    if (!room) return false;
    if (CPhysicsWorld* world = room->m_physicsWorld) {
        CProfileSection physics(kPhasePhysicsWorldUpdate);
        world->Update(PhysicsWorld_RoomRate(*room), anyPath);
        return true;
    }
    const int64_t counter = g_eventCounter++;
    InstanceList_Walk(room->m_active, [&](CInstance* i) {
        if (!i->IsActive()) return;
        if (i->m_friction != 0 || i->m_gravity != 0) i->ApplyFrictionGravity();
        if (anyPath && i->m_pathTimeline && i->m_pathTimeline->pathIndex >= 0 && i->AdvancePath() &&
            i->m_createCounter <= counter)
            PerformEvent_Instance(i, i, EVENT_OTHER, kOtherEndOfPath);
        if (i->m_hspeed != 0 || i->m_vspeed != 0) i->SetPosition(i->m_x + i->m_hspeed, i->m_y + i->m_vspeed);
    });
    return false;
}

void Main_Step()
{
    const int64_t now = Timing_NowMicroseconds();
    g_deltaTime = now - g_loopTiming.stepStart;
    g_loopTiming.stepStart = now;

    Timing_PushMarker("Garbage Collector", 0xff808080u);
    GC_Step();
    Timing_PopMarker();
    g_GPUState.Flush();
    // A load that game code queued replaces the room's state before anything else runs.
    GameSave_ApplyQueued();

    Timing_PushMarker("IO&Zuvo", 0xff00ff00u);
    IO_StartFrame();
    Zuvo_PauseEventStep();
    Timing_PopMarker();
    if (g_options.freezeInactive && !Window_GetFocusFlag()) return;

    CRoom* room = Room_Current();
    if (!room) return;
    Timing_PushMarker("Update", 0xff0000ffu);
    bool anyTimeline = false, anyPath = false;
    InstanceList_Walk(room->m_active, [&](CInstance* i) {
        i->m_xprevious = i->m_x;
        i->m_yprevious = i->m_y;
        if (PathTimelineState* state = i->m_pathTimeline) {
            state->pathPositionPrevious = state->pathPosition;
            anyPath = anyPath || state->pathIndex >= 0;
        }
        anyTimeline = anyTimeline || (i->m_instanceFlags & kInstanceFlagTimelineRunning) != 0;
        Instance_Animate(i);
    });
    if (g_loader.version2) room->UpdateLayers();

    bool stopped = false;
    const auto phase = [&](auto&& run) {
        if (stopped) return;
        run();
        stopped = RunStep_Pending();
    };
    phase([] { Event_Step(kStepBegin); });
    phase([] {
        Network_Poll();
        Steam_RunFrame();
    });
    if (anyTimeline) phase([] { Event_TimeLines(); });
    phase([] { Event_Alarms(); });
    phase([] { Event_Keyboard(); });
    phase([] { Joystick_EventPhase(); });
    phase([] { Event_Mouse(); });
    phase([] { Event_Step(kStepNormal); });
    bool physicsMoved = false;
    phase([&] { physicsMoved = Motion_Step(anyPath); });
    phase([] { Event_OtherChecks(); });
    phase([] { Event_Async(); });
    if (!physicsMoved) phase([] { Collision_StepPass(); });
    phase([] { Event_Step(kStepEnd); });
    if (stopped) {
        Timing_PopMarker();
        return;
    }
    ParticleSystem_UpdateAll();
    Timing_PopMarker();

    Timing_PushMarker("Draw", 0xff00ffffu);
    room = Room_Current();
    if (room) room->RemoveDeadInstances();
    if (g_common.drawEventsEnabled) {
        FrameTimes_DrawStart();
        GR_DrawScreen();
        FrameTimes_DrawEnd();
        Room_ProcessPendingLists();
    }
    Timing_PopMarker();

    Timing_PushMarker("Scroll", 0xff008080u);
    if (Room_Current()) Room_Current()->ScrollBackgrounds();
    Room_ProcessPendingLists();
    ++g_stepCounter;
    Timing_PopMarker();
}
