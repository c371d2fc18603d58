// The room and game control built-ins of the game family. None changes room at once: each
// sets the pending room code, which the main loop acts on after the frame step.
#include "Files/Function/Function_Game.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Command/Command_Room.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {
// Three seconds: the cap that F_sleep puts on a single wait, however large the script's argument
// is.
constexpr int64_t kGameRoom_LongestSleep = 3000000;  // microseconds

// The load reads a copy of the buffer from its position, so the script may free the buffer.
void GameRoom_QueueLoadFromBuffer(int32_t id)
{
    // The check comes before any copying, so a load that is already queued stays as it is and the
    // later request is dropped with a warning.
    if (GameSave_FileLoadQueued()) {
        g_debugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return;
    }
    IBuffer* source = Buffer_Get(id);
    if (!source) {
        g_debugConsole->Output("WARNING: No buffer available for %d\n", id);
        return;
    }
    // An empty buffer still gets a one-byte allocation, while the write below copies the true used
    // size, which is then 0 bytes.
    const int32_t used = std::max(source->UsedSize(), 1);
    auto copy = std::make_unique<Buffer_Standard>(used, BUFFER_GROW, 1);
    copy->WriteBlock(source->Data(), 1, source->UsedSize());
    // The seek comes after the write, so the copy ends at the source's position wherever the write
    // left it. The move then hands the copy to the load queue, and nothing here may touch it
    // afterwards.
    copy->Seek(0, source->Tell());
    GameSave_QueueLoad(std::move(copy));
}

// The room next to room in the room order (step +1 or -1); -1 at the order's end or for a
// room that is not in it.
int32_t GameRoom_Neighbour(int32_t room, int step)
{
    if (!Room_Exists(room) || g_roomOrder.empty()) return -1;
    const auto at = std::find(g_roomOrder.begin(), g_roomOrder.end(), room);
    if (at == g_roomOrder.end()) return -1;
    // The index is signed so that a step back from the first room gives -1 and fails the range
    // test instead of wrapping. With the order {3, 7, 5}, room 7 and step +1 give index 2, room 5;
    // room 5 and step +1 give index 3, equal to the size, so -1.
    const ptrdiff_t i = (at - g_roomOrder.begin()) + step;
    return i >= 0 && i < ptrdiff_t(g_roomOrder.size()) ? g_roomOrder[size_t(i)] : -1;
}
}  // namespace

void Game_EndGame(int argc, RValue** args)
{
    // The exit code is stored before the check below, so a call made while the game is already
    // ending can still change it, but does not ask for the end again.
    if (argc > 0 && args && args[0]) g_runnerSettings.exitCode = Arg_GetInt32(args[0], 0);
    if (!Command_GameEnding()) Command_GameEnd();
}

void Game_Restart()
{
    Command_GameRestart();
}

void Game_RoomGotoNext()
{
    Command_RoomGotoNext();
}

void F_room_goto(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_RoomGoto(Arg_GetInt32(args, 0));
}

void F_room_goto_next(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RoomGotoNext();
}

void F_room_goto_previous(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RoomGotoPrevious();
}

void F_room_restart(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RoomRestart();
}

// Only answers a question: no room change is requested. A script gets -1 at the last room and can
// test for it before going on.
void F_room_next(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, GameRoom_Neighbour(Arg_GetInt32(args, 0), 1));
}

void F_room_previous(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, GameRoom_Neighbour(Arg_GetInt32(args, 0), -1));
}

void F_game_end(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Game_EndGame takes an array of pointers, while built-ins get an array of values, so the
    // first argument's address is wrapped here. Just one pointer is passed even when argc is
    // larger, so Game_EndGame must not read past args[0].
    RValue* first = argc > 0 ? &args[0] : nullptr;
    Game_EndGame(argc, &first);
}

void F_game_restart(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_GameRestart();
}

void F_game_save(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameSave_SaveToFile(Arg_GetString(args, 0));
}

void F_game_load(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameSave_LoadFromFile(Arg_GetString(args, 0));
}

void F_game_save_buffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    std::string why;
    if (buffer && !GameSave_SaveToBuffer(buffer, why))
        g_debugConsole->Output("game_save_buffer: %s\n", why.c_str());
}

void F_game_load_buffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GameRoom_QueueLoadFromBuffer(Arg_GetInt32(args, 0));
}

// The argument is in milliseconds: 250 waits 250000 microseconds, 5000 is cut to 3000000, and zero
// or a negative number returns at once.
void F_sleep(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Formed in 64 bits, so a long wait cannot overflow into a short or negative one.
    const int64_t us = int64_t(Arg_GetInt32(args, 0)) * 1000;
    if (us > 0) Timing_SleepMicroseconds(std::min(us, kGameRoom_LongestSleep));
}

void F_transition_answer(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, -1);
}

// The last column is the argument count. The functions with a fixed count read their arguments
// without checking argc; game_end has -1 because its exit code is optional, and it tests argc
// itself.
const TBuiltinReg kGameRoomBuiltins[] = {
    {"room_goto", F_room_goto, 1},
    {"room_goto_next", F_room_goto_next, 0},
    {"room_goto_previous", F_room_goto_previous, 0},
    {"room_restart", F_room_restart, 0},
    {"room_next", F_room_next, 1},
    {"room_previous", F_room_previous, 1},
    {"game_end", F_game_end, -1},
    {"game_restart", F_game_restart, 0},
    {"game_save", F_game_save, 1},
    {"game_load", F_game_load, 1},
    {"game_save_buffer", F_game_save_buffer, 1},
    {"game_load_buffer", F_game_load_buffer, 1},
    {"sleep", F_sleep, 1},
    {"transition_define", F_transition_answer, 2},
    {"transition_exists", F_transition_answer, 1},
};
const size_t kGameRoomBuiltinCount = sizeof kGameRoomBuiltins / sizeof kGameRoomBuiltins[0];
