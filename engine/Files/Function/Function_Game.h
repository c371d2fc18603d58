#pragma once

#include "Files/Code/Code_Args.h"

#include <cstddef>
#include <cstdint>

struct TBuiltinReg;
class CInstance;

// The game family: instances, collision and position queries, motion and motion planning,
// rooms and the game. Its registrar walks the topic tables in this order.
void Game_RegisterFunctions();
extern const TBuiltinReg kGameInstanceBuiltins[];
extern const size_t kGameInstanceBuiltinCount;
extern const TBuiltinReg kGameCollisionBuiltins[];
extern const size_t kGameCollisionBuiltinCount;
extern const TBuiltinReg kGameMotionBuiltins[];
extern const size_t kGameMotionBuiltinCount;
extern const TBuiltinReg kGameRoomBuiltins[];
extern const size_t kGameRoomBuiltinCount;

// A target argument: an instance given as an object value names its id; anything else is
// read as a 32-bit integer. Game_ArgTargetObject reads the object values.
int32_t Game_ArgTargetObject(const RValue* args, int index);
inline int32_t Game_ArgTarget(const RValue* args, int index)
{
    if (args[index].Kind() == VALUE_OBJECT) [[unlikely]]
        return Game_ArgTargetObject(args, index);
    return Arg_GetInt32(args, index);
}
// The result of the built-ins that make or find an instance: with the data file's bit 15
// the instance itself as an object value, else its id as a real; none gives the real failure.
void Game_SetInstanceResult(RValue& result, CInstance* instance, double none);

// ---- entry points of compiled game code ----
void Game_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue** args);
bool Game_InstanceExists(CInstance* self, CInstance* other, int32_t target);
int Game_InstanceNumber(CInstance* self, CInstance* other, int32_t target);
void Game_InstanceChange(CInstance* instance, int32_t object, bool performEvents);
bool Game_PositionMeeting(CInstance* self, CInstance* other, float x, float y, int32_t target);
void Game_MotionSet(CInstance* instance, float direction, float speed);
void Game_MoveSnap(CInstance* instance, float hsnap, float vsnap);
bool Game_PlaceFree(CInstance* instance, float x, float y);
// As game_end: the loader, a fatal error in a game started by another game and a close
// request of such a game also end it through here.
void Game_EndGame(int argc = 0, RValue** args = nullptr);
void Game_Restart();
void Game_RoomGotoNext();
