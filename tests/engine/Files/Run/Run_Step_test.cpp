// Frame steps of a two-room game: event order, inheritance, alarms, motion and Outside Room,
// a room change from Begin Step, persistence across the change, and the end of the game.
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <array>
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
