// Frame steps of a two-room game: event order, inheritance, alarms, motion and Outside Room,
// a room change from Begin Step, persistence across the change, and the end of the game.
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_AsyncFiles.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {
std::string RunStepTest_log;
int32_t RunStepTest_switchAtStep = -1;
bool RunStepTest_spawn = false;
int32_t RunStepTest_spawned = -1;

const char* RunStepTest_EventName(int32_t kind, int32_t subtype)
{
    if (kind == EVENT_STEP) return subtype == kStepBegin ? "begin" : subtype == kStepEnd ? "end" : "step";
    if (kind == EVENT_ALARM) return "alarm";
    if (kind == EVENT_CREATE) return "create";
    if (kind == EVENT_CLEANUP) return "cleanup";
    if (kind == EVENT_OTHER) {
        switch (subtype) {
            case kOtherOutsideRoom:
                return "outside";
            case kOtherGameStart:
                return "gamestart";
            case kOtherGameEnd:
                return "gameend";
            case kOtherRoomStart:
                return "roomstart";
            case kOtherRoomEnd:
                return "roomend";
            case kOtherAnimationEnd:
                return "animend";
            case kOtherOutsideView0:
                return "outview0";
            case kOtherBoundaryView0:
                return "edgeview0";
        }
    }
    return "?";
}

// Logs "<event>:<defining object>@<instance id>".
void RunStepTest_Log(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    const TEventContext& c = Event_CurrentContext();
    RunStepTest_log += std::string(RunStepTest_EventName(c.eventType, c.eventSubtype)) + ":" +
                       std::to_string(c.objectIndex) + "@" + std::to_string(self->m_id) + " ";
    if (RunStepTest_spawn && c.eventType == EVENT_STEP && c.eventSubtype == kStepNormal) {
        RunStepTest_spawn = false;
        RunStepTest_spawned = Instance_Create(10, 10, self->m_objectIndex)->m_id;
    }
}
// The mover's Create: logs, calls the parent's Create, then sets alarm 0 and a speed.
void RunStepTest_MoverCreate(CInstance* self, CInstance* other, RValue* r, int n, RValue** a)
{
    RunStepTest_Log(self, other, r, n, a);
    Event_Inherited(self, other);
    self->m_alarm[0] = 2;
    self->m_hspeed = 40;
}
// Begin Step that asks for room 1 at the chosen step.
void RunStepTest_Switcher(CInstance* self, CInstance* other, RValue* r, int n, RValue** a)
{
    RunStepTest_Log(self, other, r, n, a);
    if (g_stepCounter == RunStepTest_switchAtStep) g_pendingRoomCode = 1;
}
// A room creation code that asks for room 1.
void RunStepTest_GotoOne(CInstance*, CInstance*, RValue*, int, RValue**)
{
    RunStepTest_log += "roomcode ";
    g_pendingRoomCode = 1;
}
const TCompiledFunction kRunStepTest_GotoOneFn = {"qbs_Room_goto_one", RunStepTest_GotoOne};
const TCompiledFunction kRunStepTest_LogFn = {"qbs_Object_log", RunStepTest_Log};
const TCompiledFunction kRunStepTest_CreateFn = {"qbs_Object_mover_create", RunStepTest_MoverCreate};
const TCompiledFunction kRunStepTest_SwitchFn = {"qbs_Object_switcher", RunStepTest_Switcher};

void RunStepTest_Bind(CObject* object, int32_t kind, int32_t subtype, const TCompiledFunction* fn)
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = fn;
    code->m_name = fn->m_name;
    object->AddEvent(kind, subtype, std::make_unique<CEvent>(object->m_index, code));
}

// A room placing instances {x, y, object, id}.
CRoom* RunStepTest_AddRoom(const char* name, std::initializer_list<std::array<int32_t, 4>> records)
{
    auto room = std::make_unique<CRoom>();
    room->m_name = name;
    room->m_width = 100;
    room->m_height = 100;
    for (const auto& [x, y, object, id] : records) {
        TRoomInstance r;
        r.x = x;
        r.y = y;
        r.objectIndex = object;
        r.id = id;
        room->m_records.push_back(r);
    }
    const int index = g_rooms.Add(std::move(room), name);
    g_roomOrder.push_back(index);
    return g_rooms.Data(index);
}

class RunStep : public ::testing::Test
{
protected:
    RunStep() : m_world(false) {}
    void SetUp() override
    {
        RunStepTest_log.clear();
        RunStepTest_switchAtStep = -1;
        g_pendingRoomCode = kRoomNone;
        // 0 base: Create, Step, Alarm 0, Outside Room, Room Start/End, Game Start/End.
        // 1 mover (child of base): its own Create (calls the base's) and End Step.
        // 2 keeper (persistent, child of base): Begin Step that may change the room.
        CObject* base = Object_Add("base", kObjectNoParent);
        CObject* mover = Object_Add("mover", 0);
        CObject* keeper = Object_Add("keeper", 0);
        keeper->m_persistent = true;
        for (auto [kind, subtype] : {std::pair{EVENT_CREATE, 0},
                                     {EVENT_STEP, kStepNormal},
                                     {EVENT_ALARM, 0},
                                     {EVENT_OTHER, kOtherOutsideRoom},
                                     {EVENT_OTHER, kOtherRoomStart},
                                     {EVENT_OTHER, kOtherRoomEnd},
                                     {EVENT_OTHER, kOtherGameStart},
                                     {EVENT_OTHER, kOtherGameEnd}})
            RunStepTest_Bind(base, kind, subtype, &kRunStepTest_LogFn);
        RunStepTest_Bind(mover, EVENT_CREATE, 0, &kRunStepTest_CreateFn);
        RunStepTest_Bind(mover, EVENT_STEP, kStepEnd, &kRunStepTest_LogFn);
        RunStepTest_Bind(keeper, EVENT_STEP, kStepBegin, &kRunStepTest_SwitchFn);
        RunStepTest_AddRoom("first", {{50, 50, 1, 100001}, {10, 10, 2, 100002}});
        RunStepTest_AddRoom("second", {{20, 20, 1, 100003}});
    }
    void TearDown() override
    {
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        g_pendingRoomCode = kRoomNone;
    }
    std::string Take()
    {
        std::string s = RunStepTest_log;
        RunStepTest_log.clear();
        return s;
    }

    CObjectWorld m_world;
};
}  // namespace

TEST_F(RunStep, StartStepsChangeRoomsAndEndInTheirOrder)
{
    Game_Start();
    // Creation in record order (the keeper's Create is inherited), then Game Start, Room Start.
    EXPECT_EQ(Take(),
              "create:1@100001 create:0@100001 create:0@100002 gamestart:0@100001 gamestart:0@100002 "
              "roomstart:0@100001 roomstart:0@100002 ");
    ASSERT_EQ(Room_CurrentIndex(), 0);

    // Step 0: begin, step (object by object), end. The mover moves 40 a step from x = 50.
    Main_Step();
    EXPECT_EQ(Take(), "begin:2@100002 step:0@100001 step:0@100002 end:1@100001 ");
    // Step 1: alarm 0 (set to 2 in Create) fires after the Begin Step; the mover (x = 130)
    // leaves the room and gets Outside Room once.
    Main_Step();
    EXPECT_EQ(Take(),
              "begin:2@100002 alarm:0@100001 step:0@100001 step:0@100002 outside:0@100001 end:1@100001 ");
    Main_Step();
    EXPECT_EQ(Take(), "begin:2@100002 step:0@100001 step:0@100002 end:1@100001 ");

    // Step 3: the keeper asks for room 1 in Begin Step: nothing else runs this step.
    RunStepTest_switchAtStep = g_stepCounter;
    Main_Step();
    EXPECT_EQ(Take(), "begin:2@100002 ");
    ASSERT_EQ(g_pendingRoomCode, 1);
    Room_SwitchRoom(g_pendingRoomCode);
    // The carried keeper joins the new room after the room's own instances are made.
    EXPECT_EQ(Take(),
              "roomend:0@100001 roomend:0@100002 create:1@100003 create:0@100003 "
              "roomstart:0@100003 roomstart:0@100002 ");
    ASSERT_EQ(Room_CurrentIndex(), 1);
    CInstance* keeper = Room_Current()->FindInstance(100002);
    ASSERT_NE(keeper, nullptr);  // the persistent keeper came along with its state
    EXPECT_EQ(keeper->m_x, 10);
    EXPECT_EQ(Room_Current()->FindInstance(100001), nullptr);

    Game_End();
    EXPECT_EQ(Take(), "roomend:0@100003 roomend:0@100002 gameend:0@100003 gameend:0@100002 ");
    EXPECT_EQ(Room_Current(), nullptr);

    // A restart runs the first room's creation and Game Start again.
    Game_Start();
    EXPECT_NE(Take().find("gamestart:0@100001"), std::string::npos);
}

TEST_F(RunStep, AnInstanceMadeDuringStepGetsNoStepButItsEndStep)
{
    Game_Start();
    Take();
    RunStepTest_spawn = true;  // the mover's Step makes another mover
    Main_Step();
    const std::string id = std::to_string(RunStepTest_spawned);
    EXPECT_EQ(Take(), "begin:2@100002 step:0@100001 create:1@" + id + " create:0@" + id +
                          " step:0@100002 end:1@100001 end:1@" + id + " ");
}

TEST_F(RunStep, ACarriedInstanceTakesThePlaceOfTheRoomsInstanceWithItsIdWithoutItsCreate)
{
    RunStepTest_AddRoom("third", {{20, 20, 1, 100002}, {30, 30, 1, 100009}});
    Game_Start();
    Instance_FindById(100002)->m_x = 77;
    Take();
    Room_SwitchRoom(2);
    // The room's own 100002 gives way to the keeper: only 100009 is created.
    EXPECT_EQ(Take(),
              "roomend:0@100001 roomend:0@100002 create:1@100009 create:0@100009 roomstart:0@100009 "
              "roomstart:0@100002 ");
    const CInstance* keeper = Instance_FindById(100002);
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->m_objectIndex, 2);
    EXPECT_EQ(keeper->m_x, 77);
    EXPECT_EQ(Room_Current()->m_active.count, 2);
}

TEST_F(RunStep, APersistentRoomResumesWithoutCreateAndADeactivatedPersistentInstanceStaysBehind)
{
    g_rooms.Data(0)->m_persistent = true;
    Game_Start();
    CInstance* keeper = Instance_FindById(100002);
    keeper->m_instanceFlags |= kInstanceFlagDeactivated;
    Room_AddActivationChange(keeper);
    Room_ProcessPendingLists();
    Instance_FindById(100001)->m_x = 64;
    Take();
    Room_SwitchRoom(1);
    EXPECT_EQ(Instance_FindById(100002), nullptr);  // not carried
    Room_SwitchRoom(0);
    // Back in the kept room: only Room End of the second room and Room Start here.
    EXPECT_EQ(Take(),
              "roomend:0@100001 create:1@100003 create:0@100003 roomstart:0@100003 roomend:0@100003 "
              "roomstart:0@100001 ");
    ASSERT_NE(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(100001)->m_x, 64);
    EXPECT_EQ(Instance_FindById(100002), keeper);  // still there, still asleep
    EXPECT_EQ(Room_Current()->m_inactive.count, 1);
}

TEST_F(RunStep, ARoomChangeAskedForByTheFirstRoomsCodeHappensBeforeTheFirstFrame)
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kRunStepTest_GotoOneFn;
    code->m_name = kRunStepTest_GotoOneFn.m_name;
    g_rooms.Data(0)->m_creationCode.reset(code);
    Game_Start();
    EXPECT_EQ(Room_CurrentIndex(), 1);
    const std::string log = Take();
    // With the change pending, the first room gets no Room Start; its Room End runs.
    EXPECT_NE(log.find("gamestart:0@100002 roomcode roomend:0@100001"), std::string::npos) << log;
    EXPECT_NE(log.find("create:1@100003"), std::string::npos) << log;
    EXPECT_EQ(g_pendingRoomCode, kRoomNone);
}

TEST_F(RunStep, OutsideTheRoomAndTheViewsIsMeasuredFromThePositionWithoutASprite)
{
    CObject* base = Object_Find(0);
    RunStepTest_Bind(base, EVENT_OTHER, kOtherOutsideView0, &kRunStepTest_LogFn);
    RunStepTest_Bind(base, EVENT_OTHER, kOtherBoundaryView0, &kRunStepTest_LogFn);
    g_rooms.Data(0)->m_viewsEnabled = true;
    TRoomView& view = g_rooms.Data(0)->m_views[0];
    view.visible = true;
    view.width = view.height = 50;
    Game_Start();
    CInstance* mover = Instance_FindById(100001);
    CInstance* keeper = Instance_FindById(100002);
    keeper->m_x = keeper->m_y = 10;
    Take();
    struct TCase
    {
        float x, y;
        const char* events;
    } const cases[] = {
        {100, 50, "outview0:0@100001 "},                      // on the room's edge: inside the room
        {100.5f, 50, "outside:0@100001 outview0:0@100001 "},  // just past it: outside
        {100.5f, 50, "outview0:0@100001 "},                   // still outside: no second Outside Room
        {50, 50, ""},                                         // on the view's corner: inside it
        {200, 50, "outside:0@100001 outview0:0@100001 "},     // back in between, so out again
    };
    for (const TCase& c : cases) {
        mover->m_x = c.x;
        mover->m_y = c.y;
        Event_OtherChecks();
        EXPECT_EQ(Take(), c.events) << c.x;
    }
    // A view turned by 45 degrees about its centre: a point near its old corner is outside it,
    // one in the middle is not; an instance without a sprite never touches a view's boundary.
    g_rooms.Data(0)->m_views[0].angle = 45;
    Room_Current()->m_views[0].angle = 45;
    mover->m_x = mover->m_y = 25;
    keeper->m_x = keeper->m_y = 2;
    Event_OtherChecks();
    EXPECT_EQ(Take(), "outview0:0@100002 ");
    // Mended: a view far beyond the int range keeps its edges at the end of the range.
    Room_Current()->m_views[0].angle = 0;
    Room_Current()->m_views[0].x = 3e9f;
    Event_OtherChecks();
    EXPECT_EQ(Take(), "outview0:0@100001 outview0:0@100002 ");
}

TEST_F(RunStep, AnimationWrapsOnceByTheFrameCountAndFiresAnimationEnd)
{
    RunStepTest_Bind(Object_Find(0), EVENT_OTHER, kOtherAnimationEnd, &kRunStepTest_LogFn);
    Game_Start();
    Take();
    CSprite* sprite = Sprite_Data(Sprite_AddEmpty());
    sprite->m_numFrames = 3;
    CInstance* mover = Instance_FindById(100001);
    mover->SetSpriteIndex(sprite->m_index);
    struct TCase
    {
        float index, speed, after;
        const char* events;
    } const cases[] = {
        {2.5f, 1, 0.5f, "animend:0@100001 "},
        {1, 1, 2, ""},
        {0.5f, -1, 2.5f, "animend:0@100001 "},  // below 0 gains the count once
        {1, 7, 5, "animend:0@100001 "},         // the wrap takes the count off only once
    };
    for (const TCase& c : cases) {
        mover->m_imageIndex = c.index;
        mover->m_imageSpeed = c.speed;
        Instance_Animate(mover);
        EXPECT_FLOAT_EQ(mover->m_imageIndex, c.after) << c.index << " " << c.speed;
        EXPECT_EQ(Take(), c.events) << c.index << " " << c.speed;
    }
    // Newer projects: a sprite timed per game frame advances by its speed times the image speed.
    g_loader.version2 = true;
    sprite->m_speedType = 1;
    sprite->m_playbackSpeed = 2;
    mover->m_imageIndex = 0;
    mover->m_imageSpeed = 0.5f;
    Instance_Animate(mover);
    EXPECT_FLOAT_EQ(mover->m_imageIndex, 1);
    g_loader.version2 = false;
    Sprite_Free();
}

// An image speed of zero still adds it and still wraps: the index keeps its exact bits (a -0
// gains the sign of a +0 speed), an index outside the frames wraps with Animation End, and a
// newer project's sprite speed times zero can make it NaN.
TEST_F(RunStep, AnImageSpeedOfZeroLeavesTheIndexAsTheSumAndTheWrapMakeIt)
{
    RunStepTest_Bind(Object_Find(0), EVENT_OTHER, kOtherAnimationEnd, &kRunStepTest_LogFn);
    Game_Start();
    Take();
    CSprite* sprite = Sprite_Data(Sprite_AddEmpty());
    CInstance* mover = Instance_FindById(100001);
    mover->SetSpriteIndex(sprite->m_index);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    struct TCase
    {
        int frames;
        float index, speed, after;
        const char* events;
    } const cases[] = {
        {3, -0.0f, 0.0f, 0.0f, ""},
        {3, -0.0f, -0.0f, -0.0f, ""},
        {3, 0.0f, -0.0f, 0.0f, ""},
        {3, 0.5f, 0.0f, 0.5f, ""},
        {3, 2.5f, 0.0f, 2.5f, ""},
        {3, nan, 0.0f, nan, ""},
        {3, 3, 0.0f, 0, "animend:0@100001 "},
        {3, -0.5f, -0.0f, 2.5f, "animend:0@100001 "},
        {3, inf, 0.0f, inf, "animend:0@100001 "},
        {1, 0.75f, 0.0f, 0.75f, ""},
        {1, 1, 0.0f, 0, "animend:0@100001 "},
        {0, 5, 0.0f, 5, ""},
        {0, -1, 0.0f, -1, ""},
        {0, -0.0f, 0.0f, 0.0f, ""},
    };
    for (const TCase& c : cases) {
        sprite->m_numFrames = c.frames;
        mover->m_imageIndex = c.index;
        mover->m_imageSpeed = c.speed;
        Instance_Animate(mover);
        if (std::isnan(c.after))
            EXPECT_TRUE(std::isnan(mover->m_imageIndex)) << c.frames << " " << c.index;
        else
            EXPECT_EQ(bits(mover->m_imageIndex), bits(c.after))
                << c.frames << " " << c.index << " " << c.speed;
        EXPECT_EQ(Take(), c.events) << c.frames << " " << c.index << " " << c.speed;
    }
    // Without a sprite the index only gains the speed.
    mover->SetSpriteIndex(-1);
    mover->m_imageIndex = -0.0f;
    mover->m_imageSpeed = 0;
    Instance_Animate(mover);
    EXPECT_EQ(bits(mover->m_imageIndex), bits(0.0f));
    mover->SetSpriteIndex(sprite->m_index);
    sprite->m_numFrames = 3;
    // Newer projects: an endless sprite speed times a speed of zero is NaN.
    g_loader.version2 = true;
    sprite->m_speedType = 1;
    sprite->m_playbackSpeed = inf;
    mover->m_imageIndex = 0.5f;
    Instance_Animate(mover);
    EXPECT_TRUE(std::isnan(mover->m_imageIndex));
    g_loader.version2 = false;
    EXPECT_EQ(Take(), "");
    Sprite_Free();
}

TEST_F(RunStep, InNewerProjectsTheInstancesThatGoWithARoomGetTheirCleanUpDespiteTheRoomChange)
{
    RunStepTest_Bind(Object_Find(0), EVENT_CLEANUP, 0, &kRunStepTest_LogFn);
    g_loader.version2 = true;
    Game_Start();
    Take();
    g_pendingRoomCode = 1;
    Room_SwitchRoom(1);
    const std::string log = Take();
    // The mover goes with the room and cleans up; the persistent keeper travels on.
    EXPECT_NE(log.find("roomend:0@100002 cleanup:0@100001 create"), std::string::npos) << log;
    EXPECT_EQ(log.find("cleanup:0@100002"), std::string::npos) << log;
    g_loader.version2 = false;
}

namespace {
int RunStepTest_CameraCount()
{
    int count = 0;
    for (int id = 0; id < g_CM.Capacity(); ++id) count += g_CM.GetCamera(id) ? 1 : 0;
    return count;
}
}  // namespace

// Each running room draws through copies of its template's view cameras: they go with a room
// that is left, stay with a persistent one, and the template's own cameras stay for good.
TEST_F(RunStep, InNewerProjectsARoomsViewCamerasAreCopiesThatLiveAsLongAsTheRoom)
{
    g_loader.version2 = true;
    g_CM.FreeAll();
    GR_CreateDefaultCamera();
    for (int room = 0; room < 2; ++room) {
        TRoomView& view = g_rooms.Data(room)->m_views[0];
        view.x = float(10 * (room + 1));
        view.camera = g_CM.CreateFromView(view)->m_id;  // as the room loader makes them
    }
    g_rooms.Data(1)->m_persistent = true;
    const int templates = RunStepTest_CameraCount();  // the default camera and two of rooms

    Game_Start();
    const CCamera* first = g_CM.GetCamera(Room_Current()->m_views[0].camera);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->m_temporary);
    EXPECT_NE(first->m_id, g_rooms.Data(0)->m_views[0].camera);
    EXPECT_FLOAT_EQ(first->m_viewX, 10);
    EXPECT_NE(g_CM.ScriptInstance(), nullptr);
    EXPECT_EQ(RunStepTest_CameraCount(), templates + 1);

    g_pendingRoomCode = 1;
    Room_SwitchRoom(1);
    const int kept = Room_Current()->m_views[0].camera;
    EXPECT_FLOAT_EQ(g_CM.GetCamera(kept)->m_viewX, 20);
    EXPECT_EQ(RunStepTest_CameraCount(), templates + 1);  // the first room's copy went with it
    EXPECT_NE(g_CM.ScriptInstance(), nullptr);

    g_pendingRoomCode = 0;
    Room_SwitchRoom(0);
    EXPECT_EQ(RunStepTest_CameraCount(), templates + 2);  // the persistent room's copy stays
    g_pendingRoomCode = 1;
    Room_SwitchRoom(1);
    EXPECT_EQ(Room_Current()->m_views[0].camera, kept);
    EXPECT_EQ(RunStepTest_CameraCount(), templates + 1);

    // Mended: a duplicated room owns its view camera; the end of the running room keeps it.
    const int32_t copy = Room_Duplicate(0);
    const int copyCamera = g_rooms.Data(copy)->m_views[0].camera;
    g_pendingRoomCode = 0;
    Room_SwitchRoom(0);
    ASSERT_NE(g_CM.GetCamera(copyCamera), nullptr);
    EXPECT_FLOAT_EQ(g_CM.GetCamera(copyCamera)->m_viewX, 10);
    g_pendingRoomCode = copy;
    Room_SwitchRoom(copy);
    EXPECT_FLOAT_EQ(g_CM.GetCamera(Room_Current()->m_views[0].camera)->m_viewX, 10);

    Room_EndRoom(true);
    EXPECT_EQ(g_CM.ScriptInstance(), nullptr);
    g_CM.FreeAll();
    g_loader.version2 = false;
}

// The end of the game forgets a saved-game load still waiting and an asynchronous group still
// open; the group's pending loads give their buffer back.
TEST_F(RunStep, GameEndForgetsAWaitingLoadAndAnOpenAsyncGroup)
{
    Game_Start();
    Take();
    EXPECT_TRUE(GameSave_QueueLoad(std::make_unique<Buffer_Standard>(16, BUFFER_GROW, 1)));
    const int32_t buffer = Buffer_Create(8, BUFFER_GROW, 1);
    BufferAsync_GroupBegin("slot1");
    EXPECT_EQ(BufferAsync_Load(buffer, "a.sav", 0, -1), -1);
    EXPECT_EQ(Buffer_Get(buffer)->m_refCount, 1);
    Game_End();
    EXPECT_FALSE(GameSave_ApplyQueued());
    EXPECT_EQ(Buffer_Get(buffer)->m_refCount, 0);
    CErrorRecorder errors;
    BufferAsync_GroupBegin("slot2");  // no group is open any more
    EXPECT_EQ(errors.Text(), "");
    BufferAsync_Reset();
    Buffer_Free(buffer);
}
