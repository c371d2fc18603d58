#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string CommandChangeTest_log;
// The events while an instance changes: "<event>:<object the event belongs to>", with the
// count of the new object's instances seen from its Create.
void CommandChangeTest_Log(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    const TEventContext& c = Event_CurrentContext();
    const char* name = c.eventType == EVENT_DESTROY     ? "destroy"
                       : c.eventType == EVENT_CLEANUP   ? "cleanup"
                       : c.eventType == EVENT_PRECREATE ? "precreate"
                                                        : "create";
    CommandChangeTest_log += std::string(name) + ":" + Object_Name(c.objectIndex);
    if (c.eventType == EVENT_CREATE)
        CommandChangeTest_log += "#" + std::to_string(Command_InstanceNumber(self->m_objectIndex));
    CommandChangeTest_log += " ";
}
const TCompiledFunction kCommandChangeTest_LogFn = {"qbs_Object_command_change_log", CommandChangeTest_Log};

void CommandChangeTest_BindAll(CObject* object)
{
    for (int32_t kind : {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP, EVENT_PRECREATE}) {
        auto* code = new CCode(-1, 0);
        code->m_compiled = &kCommandChangeTest_LogFn;
        object->AddEvent(kind, 0, std::make_unique<CEvent>(object->m_index, code));
    }
}
}  // namespace

// A change with events: the old object's Destroy and CleanUp, then the new object's PreCreate
// and Create. Without events none run. Counted by instance_number, the instance belongs to the
// new object at once, in the same phase, and no longer to the old one; once the phase's
// changes are applied the counts stay the same.
TEST(CommandChange, ChangingAnInstanceRunsTheEventsAndCountsItForTheNewObject)
{
    struct TChangeCase
    {
        const char* name;
        bool events;
        bool destroying;  // changed from its own Destroy: no second Destroy
        const char* log;
    };
    const TChangeCase cases[] = {
        {"with events", true, false, "destroy:egg cleanup:egg precreate:chick create:chick#1 "},
        {"without events", false, false, ""},
        {"while being destroyed", true, true, "precreate:chick create:chick#1 "},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCollisionWorld w(true);
        const int box = w.AddSprite(8, 8);
        CObject* egg = w.AddObject("egg", box);
        CObject* chick = w.AddObject("chick", w.AddSprite(4, 4), true);
        CommandChangeTest_BindAll(egg);
        CommandChangeTest_BindAll(chick);
        w.Ready();
        CInstance* i = w.Add(egg, 10, 10);
        w.Add(egg, 50, 50);
        CommandChangeTest_log.clear();
        if (c.destroying) i->m_instanceFlags |= kInstanceFlagDestroying;
        Command_ChangeInstance(i, chick->m_index, c.events);
        EXPECT_EQ(CommandChangeTest_log, c.log);
        EXPECT_EQ(i->m_objectIndex, chick->m_index);
        EXPECT_TRUE(i->m_instanceFlags & kInstanceFlagSolid);  // the new object's properties
        EXPECT_EQ(Command_InstanceNumber(chick->m_index), 1);
        EXPECT_EQ(Command_InstanceNumber(egg->m_index), 1);
        EXPECT_EQ(Command_InstanceNumber(-3), 2);
        // The new object's sprite answers queries at once.
        EXPECT_EQ(Command_CollisionPoint(nullptr, 13, 13, chick->m_index, false, false, nullptr), i);
        EXPECT_EQ(Command_CollisionPoint(nullptr, 15, 15, -3, false, false, nullptr), nullptr);
        Room_ProcessPendingLists();
        EXPECT_EQ(Command_InstanceNumber(chick->m_index), 1);
        EXPECT_EQ(Command_InstanceNumber(egg->m_index), 1);
        // Changing into the object it already is does nothing.
        CommandChangeTest_log.clear();
        Command_ChangeInstance(i, chick->m_index, true);
        EXPECT_EQ(CommandChangeTest_log, "");
    }
}

// An instance activated in this phase still waits in the inactive list, and counts already.
TEST(CommandChange, AnInstanceActivatedInThisPhaseCountsForItsObject)
{
    CCollisionWorld w(true);
    CObject* egg = w.AddObject("egg", w.AddSprite(8, 8));
    w.Ready();
    CInstance* i = w.Add(egg, 10, 10);
    w.Add(egg, 50, 50);
    i->SetDeactivated(true);
    Room_AddActivationChange(i);
    EXPECT_EQ(Command_InstanceNumber(egg->m_index), 1);
    Room_ProcessPendingLists();
    ASSERT_EQ(Room_Current()->m_inactive.count, 1);
    i->SetDeactivated(false);
    Room_AddActivationChange(i);
    EXPECT_EQ(Command_InstanceNumber(egg->m_index), 2);
    Room_ProcessPendingLists();
    EXPECT_EQ(Command_InstanceNumber(egg->m_index), 2);
}
