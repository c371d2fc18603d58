/*
 * Requests a room change by storing the number as pending and clearing the transition; an unknown
 * number is reported and replaced by kRoomStop.
 */
#include "Files/Command/Command_Room.h"

#include "Files/Code/Code_Error.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Common.h"
#include "Files/Run/Run_MainLoop.h"

// TODO(issue 7): the command layer.
void Command_RoomGoto(int32_t room)
{
    g_pendingRoomCode = room;
    g_common.roomTransition = 0;
    if (!g_rooms.Exists(room)) {
        Runtime_Error("Unexisting room number: %d", room);
        // Reached only when the error was silenced or trapped, since Runtime_Error otherwise ends
        // the process.
        g_pendingRoomCode = kRoomStop;
    }
}
