/*
 * Checks the commands that change rooms or end the game, and those that create, destroy and change
 * instances. Room commands leave a code in a global and do not switch the room themselves, so the
 * test reads that code and calls the switch by hand where it needs another room. Error reports are
 * collected through a trap, where failed room moves come as fatal and failed instance commands as
 * plain errors.
 */
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Command/Command_Move.h"
#include "Files/Command/Command_Room.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string CommandRoomTest_errors;
void CommandRoomTest_Trap(const char* text, bool fatal)
{
    CommandRoomTest_errors += std::string(fatal ? "fatal: " : "error: ") + text + "\n";
}

int CommandRoomTest_destroys = 0;
void CommandRoomTest_Destroy(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    ++CommandRoomTest_destroys;
    // Without a guard in the command, this call would start the Destroy event again and never end;
    // the test expects a count of 1.
    Command_DestroyInstance(self);  // destroying again from its own Destroy event
}
const TCompiledFunction kCommandRoomTest_DestroyFn = {"qbs_Object_command_destroy", CommandRoomTest_Destroy};

class CommandRoom : public ::testing::Test
{
protected:
    CommandRoom() : m_world(false) {}
    void SetUp() override
    {
        CommandRoomTest_errors.clear();
        Error_SetTrap(CommandRoomTest_Trap);
    }
    void TearDown() override
    {
        Error_SetTrap(nullptr);
        // The tests leave codes such as stop or end of game behind, and the global outlives the
        // fixture.
        g_pendingRoomCode = kRoomNone;
    }
    CCollisionWorld m_world;
};
}  // namespace

TEST_F(CommandRoom, RoomChangesOnlySetThePendingCode)
{
    m_world.AddObject("thing", -1);
    m_world.Ready();  // room 0 runs
    g_rooms.Add(std::make_unique<CRoom>(), "room_second");
    // Next and previous follow the room order, so the second room needs its place there besides
    // its entry in the room list.
    g_roomOrder.push_back(1);
    Command_RoomGotoNext();
    EXPECT_EQ(g_pendingRoomCode, 1);
    // Room 0 is still the current one, although room 1 is pending, so going back from it fails and
    // replaces the pending code with a stop.
    Command_RoomGotoPrevious();
    EXPECT_EQ(CommandRoomTest_errors, "fatal: Moving to previous room before the first room.\n");
    EXPECT_EQ(g_pendingRoomCode, kRoomStop);
    CommandRoomTest_errors.clear();
    Room_SwitchRoom(1);
    // The stop from the failed move is cleared, so the stop expected below can come only from the
    // next command.
    g_pendingRoomCode = kRoomNone;
    Command_RoomGotoNext();  // the last room: the game stops without moving
    EXPECT_EQ(CommandRoomTest_errors, "fatal: Moving to next room after the last room.\n");
    EXPECT_EQ(g_pendingRoomCode, kRoomStop);
    EXPECT_EQ(Room_CurrentIndex(), 1);
    CommandRoomTest_errors.clear();
    g_commandTransitionKind = 3;
    // Restarting makes the current room, 1, the pending one and drops the transition that was set.
    Command_RoomRestart();
    EXPECT_EQ(g_pendingRoomCode, 1);
    EXPECT_EQ(g_commandTransitionKind, 0);
    Command_RoomGoto(7);
    EXPECT_EQ(CommandRoomTest_errors, "fatal: Unexisting room number: 7\n");
    EXPECT_EQ(g_pendingRoomCode, kRoomStop);
    Command_GameRestart();
    EXPECT_EQ(g_pendingRoomCode, kRoomRestart);
    Command_GameEnd();
    // Asking a second time keeps the same code.
    Command_GameEnd();
    EXPECT_EQ(g_pendingRoomCode, kRoomEndGame);
}

TEST_F(CommandRoom, InstanceCommands)
{
    CObject* box = m_world.AddObject("box", m_world.AddSprite(8, 8));
    CObject* other = m_world.AddObject("other", m_world.AddSprite(8, 8));
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kCommandRoomTest_DestroyFn;
    box->AddEvent(EVENT_DESTROY, 0, std::make_unique<CEvent>(box->m_index, code));
    m_world.Ready();
    EXPECT_EQ(Command_CreateInstance(99, 0, 0), nullptr);
    EXPECT_EQ(CommandRoomTest_errors, "error: Creating instance for non-existing object: 99\n");
    CInstance* made = Command_CreateInstanceDepth(box->m_index, 10, 10, -5);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->m_instanceFlags & kInstanceFlagCreated);
    EXPECT_EQ(made->m_depth, -5);
    // Destroy runs once, however often the instance is destroyed; it stays listed until the
    // dead are removed.
    Command_DestroyInstance(made);
    Command_DestroyInstance(made);
    EXPECT_EQ(CommandRoomTest_destroys, 1);
    EXPECT_TRUE(made->IsDestroyed());
    // The count leaves out a destroyed instance, even while it is still in the room's list.
    EXPECT_EQ(Command_InstanceNumber(box->m_index), 0);
    // Everything under a point goes.
    CInstance* a = Command_CreateInstance(box->m_index, 100, 100);
    CInstance* b = Command_CreateInstance(other->m_index, 104, 104);
    CInstance* c = Command_CreateInstance(other->m_index, 200, 200);
    // The 8 x 8 boxes cover 100 to 107 and 104 to 111, so (106, 106) lies in both, whatever their
    // object; the third, at 200, is out of reach.
    Command_PositionDestroy(106, 106);
    EXPECT_TRUE(a->IsDestroyed());
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_FALSE(c->IsDestroyed());
    CommandRoomTest_errors.clear();
    Command_ChangeInstance(c, 42, true);
    EXPECT_EQ(CommandRoomTest_errors, "error: Asking to change into non-existing object: 42\n");
    Command_SetSprite(c, 42);
    // The log was not cleared in between, so the first report is expected again in front of the
    // second.
    EXPECT_EQ(CommandRoomTest_errors,
              "error: Asking to change into non-existing object: 42\n"
              "error: Setting instance to non-existing sprite: 42\n");
}
