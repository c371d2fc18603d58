/*
 * Checks which events run, for which instances and in what order. Small object trees get compiled
 * functions bound to their events; each function logs its event context, and the tests compare the
 * log after a direct PerformEvent call or a whole sweep. Sweeps work from lists made by
 * Object_BuildEventLists, so events bound after SetUp need a rebuild before a sweep can find them.
 * The fixtures own the instances while the objects hold plain pointers to them, which fixes the
 * order of the teardown. A second fixture changes objects and instances in the middle of a sweep.
 */
#include "Files/Run/Run_Events.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
std::string RunEventsTest_log;

// Each event logs "<object defining it>:<kind>.<subtype>@<instance id>".
void RunEventsTest_Log(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    // objectIndex is the object whose code is running, which differs from self->m_objectIndex when
    // the event is inherited.
    const TEventContext& c = Event_CurrentContext();
    RunEventsTest_log += std::to_string(c.objectIndex) + ":" + std::to_string(c.eventType) + "." +
                         std::to_string(c.eventSubtype) + "@" + std::to_string(self->m_id) + " ";
}
void RunEventsTest_Inherit(CInstance* self, CInstance* other, RValue* r, int n, RValue** a)
{
    // Logs before calling the parent, so an instance's own entry comes ahead of the inherited one.
    RunEventsTest_Log(self, other, r, n, a);
    Event_Inherited(self, other);
}
int RunEventsTest_recursions = 0;
// Has no end condition of its own; the nesting stops only when PerformEvent refuses to go deeper.
void RunEventsTest_Recurse(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    ++RunEventsTest_recursions;
    PerformEvent(self, other, self->m_objectIndex, EVENT_OTHER, kOtherUser0);
}
const TCompiledFunction kRunEventsTest_LogFn = {"qbs_Object_log", RunEventsTest_Log};
const TCompiledFunction kRunEventsTest_InheritFn = {"qbs_Object_inherit", RunEventsTest_Inherit};
const TCompiledFunction kRunEventsTest_RecurseFn = {"qbs_Object_recurse", RunEventsTest_Recurse};
// Alarm 0 arms alarm 1, alarm 2 arms alarm 0, each with 3 steps.
void RunEventsTest_ArmAnother(CInstance* self, CInstance* other, RValue* r, int n, RValue** a)
{
    // The log entry is written first, so it records the alarm that fired; any subtype other than 0
    // arms alarm 0.
    RunEventsTest_Log(self, other, r, n, a);
    self->m_alarm[Event_CurrentContext().eventSubtype == 0 ? 1 : 0] = 3;
}
const TCompiledFunction kRunEventsTest_ArmFn = {"qbs_Object_arm", RunEventsTest_ArmAnother};

// Does not rebuild the event lists. PerformEvent on a named object sees the new event at once, but
// a test that uses a sweep must call Object_BuildEventLists afterwards.
void RunEventsTest_Bind(CObject* object, int32_t kind, int32_t subtype, const TCompiledFunction* fn)
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = fn;
    code->m_name = fn->m_name;
    object->AddEvent(kind, subtype, std::make_unique<CEvent>(object->m_index, code));
}

class RunEvents : public ::testing::Test
{
protected:
    RunEvents() : m_world(false) {}
    void SetUp() override
    {
        RunEventsTest_log.clear();
        g_pendingRoomCode = kRoomNone;
        // 0 base (Step, Alarm 1, Other User 0); 1 child of 0 (Begin Step, its own Step that
        // calls the parent's); 2 unrelated, no events.
        base = Object_Add("base", kObjectNoParent);
        // The parent is given by index: base is the first object added, so it is 0.
        child = Object_Add("child", 0);
        Object_Add("plain", kObjectNoParent);
        RunEventsTest_Bind(base, EVENT_STEP, kStepNormal, &kRunEventsTest_LogFn);
        RunEventsTest_Bind(base, EVENT_ALARM, 1, &kRunEventsTest_LogFn);
        RunEventsTest_Bind(child, EVENT_STEP, kStepBegin, &kRunEventsTest_LogFn);
        RunEventsTest_Bind(child, EVENT_STEP, kStepNormal, &kRunEventsTest_InheritFn);
        Object_BuildEventLists();
    }
    void TearDown() override
    {
        // Instance lists are emptied before the instances they point to are freed. The lookup can
        // give null because a test may have deleted the object.
        for (auto& i : m_instances)
            if (CObject* o = Object_Find(i->m_objectIndex)) o->m_instances.Clear();
        m_instances.clear();
        Object_FreeAll();
        Object_BuildEventLists();
        g_pendingRoomCode = kRoomNone;
    }
    // The fixture keeps ownership and the object's list gets a plain pointer. Appending makes the
    // visits within one object follow creation order. The object must already exist, as the lookup
    // is not checked.
    CInstance* Make(int32_t id, int32_t objectIndex)
    {
        m_instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, objectIndex, false));
        CInstance* instance = m_instances.back().get();
        instance->m_createCounter = g_eventCounter;
        Object_Find(objectIndex)->m_instances.Append(instance);
        return instance;
    }

    CObjectWorld m_world;
    CObject* base = nullptr;
    CObject* child = nullptr;
    std::vector<std::unique_ptr<CInstance>> m_instances;
};
}  // namespace

TEST_F(RunEvents, ListsHoldEveryObjectWithTheEventOwnOrInherited)
{
    EXPECT_EQ(Object_EventList(EVENT_STEP, kStepNormal), (std::vector<int32_t>{0, 1}));
    // The child has no alarm of its own, yet it is listed, because a sweep finds inheriting
    // objects through the list and not by walking parents.
    EXPECT_EQ(Object_EventList(EVENT_ALARM, 1), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Object_EventList(EVENT_STEP, kStepBegin), (std::vector<int32_t>{1}));
    // An unknown subtype or kind gives an empty list, not an error.
    EXPECT_TRUE(Object_EventList(EVENT_STEP, 99).empty());
    EXPECT_TRUE(Object_EventList(-1, 0).empty());
    // Inheritance returns the parent's own record, not a copy of it.
    EXPECT_EQ(child->GetEvent(EVENT_ALARM, 1), base->GetOwnEvent(EVENT_ALARM, 1));
}

// Pairs are listed in the order they are met (objects ascending, then the other object
// ascending), once per unordered pair; inherited collision events count; a collision event
// with an object that does not exist lists nothing.
TEST_F(RunEvents, CollisionPairsAreListedOncePerUnorderedPairInTheOrderMet)
{
    CObject* plain = Object_Find(2);
    RunEventsTest_Bind(plain, EVENT_COLLISION, 2, &kRunEventsTest_LogFn);
    RunEventsTest_Bind(plain, EVENT_COLLISION, 0, &kRunEventsTest_LogFn);
    RunEventsTest_Bind(base, EVENT_COLLISION, 2, &kRunEventsTest_LogFn);
    RunEventsTest_Bind(base, EVENT_COLLISION, 7, &kRunEventsTest_LogFn);
    const bool tracking = g_options.collisionTracking;
    // Turned off only while the lists are built, then put back, since g_options is shared by all
    // tests.
    g_options.collisionTracking = false;
    Object_BuildEventLists();
    g_options.collisionTracking = tracking;
    std::string pairs;
    for (const TCollisionPair& p : g_collisionPairs) {
        pairs += std::to_string(p.object) + "-" + std::to_string(p.other) + " ";
        EXPECT_EQ(p.objectRecord, Object_Find(p.object));
        EXPECT_EQ(p.otherRecord, Object_Find(p.other));
    }
    // Object 0 meets 2 and gives 0-2; its event with 7 gives nothing. Object 1 inherits the event
    // with 2 and gives 1-2. Object 2 with 0 is the pair 0-2 again and is dropped, which leaves
    // 2-2.
    EXPECT_EQ(pairs, "0-2 1-2 2-2 ");
    for (int32_t i : {0, 1, 2}) EXPECT_TRUE(Object_Find(i)->m_flags & kObjectFlagHasCollision) << i;
    // Collision events are reached through the pairs and do not appear in the ordinary event
    // lists.
    EXPECT_TRUE(Object_EventList(EVENT_COLLISION, 2).empty());
}

TEST_F(RunEvents, StepSweepsRunObjectByObjectAndInheritedCodeRunsAsItsDefiner)
{
    // The child's instance is made first but logs second in the normal Step, because the sweep
    // goes by object index and not by instance age. The instance of object 2 logs nothing, as that
    // object has no events.
    Make(100001, 1);
    Make(100002, 0);
    Make(100003, 2);
    Event_Step(kStepBegin);
    Event_Step(kStepNormal);
    // event_inherited in the child's Step runs the base's Step with the base as event object.
    EXPECT_EQ(RunEventsTest_log, "1:3.1@100001 0:3.0@100002 1:3.0@100001 0:3.0@100001 ");
    EXPECT_EQ(Event_CurrentContext().objectIndex, -1);  // restored after each event
}

// The same event asked for again runs what the objects hold now: a parent change, an event
// added and an object deleted since the last time are all seen.
TEST_F(RunEvents, AnEventRunAgainAfterTheEventsChangedRunsWhatTheObjectsHoldNow)
{
    CInstance* c = Make(100001, 1);
    CInstance* p = Make(100002, 2);
    CInstance* b = Make(100003, 0);
    const auto run = [&] {
        RunEventsTest_log.clear();
        // The second pass asks for the same events again, so an answer remembered from the first
        // pass has to give the same result.
        for (int pass = 0; pass < 2; ++pass) {
            PerformEvent(c, c, 1, EVENT_ALARM, 1);
            PerformEvent(p, p, 2, EVENT_STEP, kStepNormal);
            PerformEvent(b, b, 0, EVENT_STEP, kStepNormal);
        }
        return RunEventsTest_log;
    };
    // Object 2 has no Step yet, so each pass logs two entries for three calls.
    EXPECT_EQ(run(), "0:2.1@100001 0:3.0@100003 0:2.1@100001 0:3.0@100003 ");
    const char* why = nullptr;
    // Without its parent, object 1 loses the alarm it inherited, while the next line gives object
    // 2 a Step; the log swaps one for the other.
    ASSERT_TRUE(child->SetParent(kObjectNoParent, &why));
    RunEventsTest_Bind(Object_Find(2), EVENT_STEP, kStepNormal, &kRunEventsTest_LogFn);
    EXPECT_EQ(run(), "2:3.0@100002 0:3.0@100003 2:3.0@100002 0:3.0@100003 ");
    ASSERT_TRUE(Object_Delete(0));
    // The third instance still names object 0, but performing an event for a deleted object runs
    // nothing.
    EXPECT_EQ(run(), "2:3.0@100002 2:3.0@100002 ");
}

TEST_F(RunEvents, AlarmsCountDownAndFireWhenTheyReachZero)
{
    CInstance* a = Make(100001, 1);
    // Counts 2, 1, 0 and fires on the second phase, using the alarm event inherited from the base.
    a->m_alarm[1] = 2;
    CInstance* b = Make(100002, 0);
    b->m_alarm[1] = 0;  // becomes -1 without firing
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "");
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.1@100001 ");
    // The event leaves the alarm at 0; the next phase takes it to -1 without firing again.
    EXPECT_EQ(a->m_alarm[1], 0);
    // Reached -1 in the first phase and stayed there in the second, so an idle alarm does not keep
    // counting down.
    EXPECT_EQ(b->m_alarm[1], -1);
    Event_Alarms();
    EXPECT_EQ(a->m_alarm[1], -1);
    EXPECT_EQ(RunEventsTest_log, "0:2.1@100001 ");
}

// The alarm numbers are swept in order within one phase: an alarm armed by the event of a
// lower-numbered one is counted down in that same phase and fires a step early, one armed by a
// higher-numbered one is counted from the next phase.
TEST_F(RunEvents, AnAlarmArmedByALowerAlarmIsCountedInTheSamePhase)
{
    RunEventsTest_Bind(base, EVENT_ALARM, 0, &kRunEventsTest_ArmFn);
    RunEventsTest_Bind(base, EVENT_ALARM, 2, &kRunEventsTest_ArmFn);
    // SetUp built the lists before these two alarms were bound, and the alarm phase would
    // otherwise not find them.
    Object_BuildEventLists();
    CInstance* a = Make(100001, 0);
    a->m_alarm[0] = 1;
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.0@100001 ");
    // Alarm 0 set this to 3, and the same phase then reached alarm 1 and took it to 2. Two more
    // phases bring it to 0, so it fires in the third phase overall.
    EXPECT_EQ(a->m_alarm[1], 2);
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.0@100001 ");
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.0@100001 0:2.1@100001 ");

    RunEventsTest_log.clear();
    a->m_alarm[2] = 1;
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.2@100001 ");
    // Alarm 0 had already been passed when alarm 2 armed it, so it keeps the full 3 and fires
    // three phases later.
    EXPECT_EQ(a->m_alarm[0], 3);
    for (int i = 0; i < 2; ++i) Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.2@100001 ");
    Event_Alarms();
    EXPECT_EQ(RunEventsTest_log, "0:2.2@100001 0:2.0@100001 ");
}

TEST_F(RunEvents, SweepsSkipDestroyedDeactivatedAndNewerInstances)
{
    Make(100001, 0)->m_instanceFlags |= kInstanceFlagDestroyed;
    Make(100002, 0)->m_instanceFlags |= kInstanceFlagDeactivated;
    Make(100003, 0)->m_createCounter = g_eventCounter + 1;  // made during the coming sweep
    Make(100004, 0);
    Event_Step(kStepNormal);
    // The eligible instance is the last in the list, so the sweep must step over the three
    // excluded ones rather than stop at them.
    EXPECT_EQ(RunEventsTest_log, "0:3.0@100004 ");
}

TEST_F(RunEvents, APendingRoomChangeLetsOnlyPersistentInstancesRunTheirLifeEvents)
{
    CInstance* plain = Make(100001, 0);
    CInstance* kept = Make(100002, 0);
    kept->m_instanceFlags |= kInstanceFlagPersistent;
    g_pendingRoomCode = 3;
    for (CInstance* i : {plain, kept}) {
        PerformEvent_Instance(i, i, EVENT_STEP, kStepNormal);
        PerformEvent_Instance(i, i, EVENT_ALARM, 1);
    }
    // Four calls give one entry: the pending room stops the Step for both instances, and the alarm
    // for the one that is not persistent.
    EXPECT_EQ(RunEventsTest_log, "0:2.1@100002 ");
}

TEST_F(RunEvents, ThirtyTwoNestedEventsRunAndTheNextReportsTheRecursion)
{
    RunEventsTest_Bind(base, EVENT_OTHER, kOtherUser0, &kRunEventsTest_RecurseFn);
    CInstance* a = Make(100001, 0);
    // Collects the reported error as text, so the test can look for the message after the calls
    // have unwound.
    CErrorRecorder errors;
    // The counter is a global that SetUp does not reset.
    RunEventsTest_recursions = 0;
    PerformEvent(a, a, 0, EVENT_OTHER, kOtherUser0);
    // The function body runs kEventMaxDepth times; the call after that reports the failure instead
    // of running it.
    EXPECT_EQ(RunEventsTest_recursions, kEventMaxDepth);
    EXPECT_NE(errors.Text().find("PerformEvent recursion depth failure"), std::string::npos) << errors.Text();
    EXPECT_EQ(PerformEvent(a, a, 7, EVENT_STEP, 0), 0);  // no such object
}

TEST(ObjectClass, AParentChainThatLoopsEndsTheLookup)
{
    // Names parent 1 before that object exists; the next line adds it with parent 0, which closes
    // the loop. The indices rely on the object table being empty at the start.
    CObject* a = Object_Add("a", 1);
    Object_Add("b", 0);
    EXPECT_EQ(a->GetEvent(EVENT_STEP, 0), nullptr);
    // There is no fixture here, so the test removes its own objects to keep the indices of later
    // tests right.
    Object_FreeAll();
}

TEST(InstanceTimeline, ReadsGiveMinusOneUntilAWriteMakesTheState)
{
    CObjectWorld world(false);
    CInstance a(0, 0, 100001, 0, false);
    EXPECT_EQ(Instance_GetTimelinePosition(&a), -1);
    EXPECT_EQ(Instance_GetTimelineSpeed(&a), -1);
    // Both reads above answered without creating the state; only a write does that.
    EXPECT_EQ(a.PathStateIfAny(), nullptr);
    // This first write creates the state, and the position set next must leave the previous
    // position alone.
    Instance_SetTimelinePrevious(&a, 2);
    Instance_SetTimelinePosition(&a, 3);
    EXPECT_EQ(Instance_GetTimelinePosition(&a), 3);
    EXPECT_EQ(Instance_GetTimelineSpeed(&a), 1);  // a new state runs at speed 1
    EXPECT_EQ(a.PathStateIfAny()->timelinePositionPrevious, 2);
}

namespace {
// The one sweep under the changes events make while it runs. Object 0 ("first") has the
// events; object 1 ("second") inherits them. Instances 100001-100003 are the first's,
// 100004-100005 the second's. Each visit logs "id:object"; the visit of the trigger instance
// runs the row's change once.
std::function<void()> EventSweepTest_change;
// Must be the id of an instance that the sweep visits, or the change never runs.
int32_t EventSweepTest_trigger = 0;
std::string EventSweepTest_log;

void EventSweepTest_Visit(CInstance* self)
{
    // Logged before the change is made, so the trigger's entry shows the object it had when it was
    // reached.
    EventSweepTest_log += std::to_string(self->m_id) + ":" + std::to_string(self->m_objectIndex) + " ";
    if (self->m_id != EventSweepTest_trigger || !EventSweepTest_change) return;
    // Moved to a local and the global emptied before the call, so a visit made from inside the
    // change cannot run it twice. The explicit null is needed because a moved-from std::function
    // has an unspecified value.
    const std::function<void()> change = std::move(EventSweepTest_change);
    EventSweepTest_change = nullptr;
    change();
}
void EventSweepTest_Event(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    EventSweepTest_Visit(self);
}
const TCompiledFunction kEventSweepTest_Fn = {"qbs_Object_sweep", EventSweepTest_Event};
constexpr int32_t kEventSweepTest_Async = 62;

// The members are public because the table's changes reach them through an EventSweep reference,
// which protected access from the derived test class would not allow.
class EventSweep : public ::testing::Test
{
public:
    EventSweep() : m_world(false) {}
    void SetUp() override
    {
        g_pendingRoomCode = kRoomNone;
        CObject* first = Object_Add("first", kObjectNoParent);
        Object_Add("second", 0);
        RunEventsTest_Bind(first, EVENT_STEP, kStepNormal, &kEventSweepTest_Fn);
        RunEventsTest_Bind(first, EVENT_OTHER, kEventSweepTest_Async, &kEventSweepTest_Fn);
        Object_BuildEventLists();
        for (int32_t id = 100001; id <= 100005; ++id) Make(id, id <= 100003 ? 0 : 1);
    }
    // Also called by the table test between rows, so it must leave everything ready for another
    // SetUp.
    void TearDown() override
    {
        Object_ClearAllInstanceLists();
        m_instances.clear();
        Object_FreeAll();
        Object_BuildEventLists();
        // Drops a change that was never triggered, since it refers to the test's local row.
        EventSweepTest_change = nullptr;
    }
    CInstance* Make(int32_t id, int32_t objectIndex)
    {
        m_instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, objectIndex, false));
        CInstance* instance = m_instances.back().get();
        instance->m_createCounter = g_eventCounter;
        Object_Find(objectIndex)->m_instances.Append(instance);
        return instance;
    }
    // Gives null for an unknown id, and the table's changes use the result unchecked, so they may
    // name only the instances made in SetUp.
    CInstance* Find(int32_t id)
    {
        for (auto& i : m_instances)
            if (i->m_id == id) return i.get();
        return nullptr;
    }

    CObjectWorld m_world;
    std::vector<std::unique_ptr<CInstance>> m_instances;
};
}  // namespace

// Each change, made by a visited instance, against each walk the dispatches use: the Step
// sweep (through the room-change filter), the asynchronous dispatch (straight to the event),
// and a sweep that only visits (gestures, hover, the draw pass). Mended: a parent change or
// object_delete during a sweep left it walking a freed event list or object.
TEST_F(EventSweep, ChangesDuringTheSweepTable)
{
    struct Row
    {
        const char* name;
        int32_t trigger;
        std::function<void(EventSweep&)> change;
        // One expected log serves all three walks, which is how the table shows that they treat
        // changes alike.
        const char* visits;
    };
    const Row rows[] = {
        {"nothing changes", 100001, nullptr, "100001:0 100002:0 100003:0 100004:1 100005:1 "},
        {"an instance made during the sweep is not visited", 100001,
         [](EventSweep& t) {
             // One joins the list being walked and the other a list not yet reached; neither may
             // appear in the log.
             t.Make(100006, 0);
             t.Make(100007, 1);
         },
         "100001:0 100002:0 100003:0 100004:1 100005:1 "},
        {"an instance destroyed before it is reached is skipped", 100001,
         [](EventSweep& t) { t.Find(100003)->m_instanceFlags |= kInstanceFlagDestroyed; },
         "100001:0 100002:0 100004:1 100005:1 "},
        {"an instance deactivated before it is reached is skipped", 100002,
         [](EventSweep& t) { t.Find(100004)->m_instanceFlags |= kInstanceFlagDeactivated; },
         "100001:0 100002:0 100003:0 100005:1 "},
        {"an instance changing object is visited once, where it stands", 100001,
         [](EventSweep& t) { t.Find(100002)->ChangeObject(1); },
         "100001:0 100002:1 100003:0 100004:1 100005:1 "},
        {"a parent change rebuilding the lists ends the sweep at the new list's end", 100002,
         [](EventSweep&) {
             const char* why = nullptr;
             // Object 1 no longer has the event, so the rebuilt list shrinks from two objects to
             // one and its instances 100004 and 100005 are not visited.
             ASSERT_TRUE(Object_Find(1)->SetParent(kObjectNoParent, &why));
         },
         "100001:0 100002:0 100003:0 "},
        {"an object deleted while its instances are walked ends its part", 100004,
         [](EventSweep&) { ASSERT_TRUE(Object_Delete(1)); }, "100001:0 100002:0 100003:0 100004:1 "},
    };
    const std::pair<const char*, std::function<void()>> walks[] = {
        {"Step sweep", [] { Event_Step(kStepNormal); }},
        {"asynchronous dispatch", [] { Event_AsyncDispatch(kEventSweepTest_Async); }},
        {"visiting sweep",
         [] { Event_Sweep(EVENT_STEP, kStepNormal, [](CInstance* i) { EventSweepTest_Visit(i); }); }},
    };
    for (const auto& [walkName, walk] : walks) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(walkName) + ": " + row.name);
            // Runs before every row, the first included, because the framework has already called
            // SetUp once and each row needs untouched objects and instances.
            TearDown();
            SetUp();
            EventSweepTest_log.clear();
            EventSweepTest_trigger = row.trigger;
            // The captured row and fixture both outlive walk(). A row with no change leaves the
            // global empty, and visits then only log.
            if (row.change) EventSweepTest_change = [this, &row] { row.change(*this); };
            walk();
            EXPECT_EQ(EventSweepTest_log, row.visits);
        }
    }
}
