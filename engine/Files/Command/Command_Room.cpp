// Room and game commands: each only sets the pending room code for the main loop.
#include "Files/Command/Command_Room.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"

#include <algorithm>

int32_t g_commandTransitionKind = 0;

namespace {
bool CommandRoom_endScriptsRun = false;
bool CommandRoom_ending = false;

void CommandRoom_Fatal(const std::string& text)
{
    Error_ReportFatal(text.c_str(), true);
    g_pendingRoomCode = kRoomStop;
}

// The position of the running room in the room order, or -1.
int CommandRoom_OrderPosition()
{
    const auto at = std::find(g_roomOrder.begin(), g_roomOrder.end(), Room_CurrentIndex());
    return at == g_roomOrder.end() ? -1 : int(at - g_roomOrder.begin());
}
}  // namespace

void Command_RoomGoto(int32_t room)
{
    g_pendingRoomCode = room;
    g_commandTransitionKind = 0;
    if (!g_rooms.Exists(room)) CommandRoom_Fatal(Command_NumberMessage("Unexisting room number: ", room));
}

void Command_RoomRestart()
{
    Command_RoomGoto(Room_CurrentIndex());
}

void Command_RoomGotoNext()
{
    if (!g_roomOrder.empty() && Room_CurrentIndex() == g_roomOrder.back()) {
        g_commandTransitionKind = 0;
        CommandRoom_Fatal("Moving to next room after the last room.");
        return;
    }
    const int at = CommandRoom_OrderPosition();
    Command_RoomGoto(at >= 0 && at + 1 < int(g_roomOrder.size()) ? g_roomOrder[size_t(at + 1)] : -1);
}

void Command_RoomGotoPrevious()
{
    if (!g_roomOrder.empty() && Room_CurrentIndex() == g_roomOrder.front()) {
        g_commandTransitionKind = 0;
        CommandRoom_Fatal("Moving to previous room before the first room.");
        return;
    }
    const int at = CommandRoom_OrderPosition();
    Command_RoomGoto(at > 0 ? g_roomOrder[size_t(at - 1)] : -1);
}

void Command_GameEnd()
{
    // The game-end scripts run once per run, however often the game is ended, and not while a
    // restart the debugger asked for is under way.
    if (!CommandRoom_endScriptsRun && !Debug_RestartInProgress()) {
        CommandRoom_endScriptsRun = true;
        CommandRoom_ending = true;
        CInstance* global = Variable_GlobalSelf();
        for (uint32_t index : std::vector<uint32_t>(g_loader.gameEndScripts)) {
            CCode code(int32_t(index), 0);
            Code_ExecuteOrReport(&code, global, global);
        }
        CommandRoom_ending = false;
    }
    g_pendingRoomCode = kRoomEndGame;
}

bool Command_GameEnding()
{
    return CommandRoom_ending;
}

void Command_ResetGameEnd()
{
    CommandRoom_endScriptsRun = false;
}

void Command_GameRestart()
{
    g_pendingRoomCode = kRoomRestart;
    if (Debug_MessagesOn()) Debug_AddMessage(2, "Game restarted");
}
