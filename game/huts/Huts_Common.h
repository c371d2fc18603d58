#pragma once

// What the hut's walkers share: the four ways a walker goes, the look-ahead probe, and the
// changes of every instance of one object into another.
#include "game/common/Game_Code.h"

// One way a walker can go, in the order the walkers test them: left, right, up, down. The
// step length and the look-ahead gap are the walker's variables of that way.
struct THutsWay
{
    int dx, dy;
    int32_t (*speed)();
    int32_t (*gap)();
};

inline const THutsWay kHutsWays[4] = {
    {-1, 0, &Game_VarId<"lspd">, &Game_VarId<"l_buffer_gap">},
    {1, 0, &Game_VarId<"rspd">, &Game_VarId<"r_buffer_gap">},
    {0, -1, &Game_VarId<"uspd">, &Game_VarId<"u_buffer_gap">},
    {0, 1, &Game_VarId<"dspd">, &Game_VarId<"d_buffer_gap">},
};

// The walking sprites of the pilot, the scientist and the alien, by way.
constexpr int kHutsPilotSprites[4] = {134, 133, 131, 132};
constexpr int kHutsScientistSprites[4] = {139, 138, 136, 137};
constexpr int kHutsAlienSprites[4] = {171, 170, 168, 169};

// Each step the walkers look ahead by their speed plus these gaps: only downwards further.
inline void Huts_SetGaps(CInstance* self)
{
    Game_Set<"l_buffer_gap">(self, 0);
    Game_Set<"r_buffer_gap">(self, 0);
    Game_Set<"u_buffer_gap">(self, 0);
    Game_Set<"d_buffer_gap">(self, 5);
}

inline void Huts_SetSpeeds(CInstance* self)
{
    const CValueHolder speed = Game_Get<"walkspd">(self);
    Game_Set<"lspd">(self, speed);
    Game_Set<"rspd">(self, speed);
    Game_Set<"uspd">(self, speed);
    Game_Set<"dspd">(self, speed);
}

// Whether the walker, moved k pixels along the way plus the way's gap, meets the object.
inline bool Huts_MeetsAhead(CInstance* self, CInstance* other, const THutsWay& way, double k, int32_t object)
{
    const double reach = k + Game_Real(Game_GetVar(self, way.gap()));
    const double x = Game_Real(Game_Get<"x">(self)) + way.dx * reach;
    const double y = Game_Real(Game_Get<"y">(self)) + way.dy * reach;
    return Game_True(Game_Builtin<"place_meeting">(self, other, {x, y, object}));
}

inline void Huts_Move(CInstance* self, const THutsWay& way, double k)
{
    if (way.dx != 0) Game_Set<"x">(self, Game_Real(Game_Get<"x">(self)) + way.dx * k);
    if (way.dy != 0) Game_Set<"y">(self, Game_Real(Game_Get<"y">(self)) + way.dy * k);
}

// One move along the way, kept on the hut's floor: the whole step where the floor goes on,
// else one pixel at a time up to its edge. Gives whether the whole step was taken.
inline bool Huts_StepOnFloor(CInstance* self, CInstance* other, const THutsWay& way)
{
    const int32_t floor = Game_Obj<"obj_science_player_can_walk">();
    const double speed = Game_Real(Game_GetVar(self, way.speed()));
    if (Huts_MeetsAhead(self, other, way, speed, floor)) {
        Huts_Move(self, way, speed);
        return true;
    }
    const double unit = Game_Real(Game_Builtin<"sign">(self, other, {speed}));
    if (unit == 0) return false;
    while (Huts_MeetsAhead(self, other, way, unit, floor)) Huts_Move(self, way, unit);
    return false;
}

// Every instance of one object becomes one of another, keeping its place and variables.
inline void Huts_ChangeAll(CInstance* self, CInstance* other, int32_t from, int32_t into, bool events)
{
    Game_With(self, other, from, [&] {
        Game_Builtin<"instance_change">(self, other, {into, events ? 1 : 0});
    });
}

// The ids of the hut's three terminals, in the order the walkers test them: bank, shop, the
// password terminal.
inline int32_t Huts_Terminal(int k)
{
    switch (k) {
        case 0:
            return Game_Obj<"obj_computabank">();
        case 1:
            return Game_Obj<"obj_computashop">();
        default:
            return Game_Obj<"obj_thebigone">();
    }
}
