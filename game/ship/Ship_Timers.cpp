// The ship's timers: the enemy spawn around the ship, the hand-over of the controls after the
// start delay, the pilot's oxygen on foot and the ship's fuel; and the one-time hand-out of the
// kards to the huts at the end of the ship's first step.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
CValueHolder Ship_Random(CInstance* self, CInstance* other, const TGameArg& low, const TGameArg& high)
{
    return Game_Builtin<"random_range">(self, other, {low, high});
}

CValueHolder Ship_RoundedRandom(CInstance* self, CInstance* other, const TGameArg& low, const TGameArg& high)
{
    return Game_Builtin<"round">(self, other, {Ship_Random(self, other, low, high)});
}

void Ship_Rearm(CInstance* self, CInstance* other, int alarm, const TGameArg& steps)
{
    Game_Builtin<"alarm_set">(self, other, {alarm, steps});
}

double Ship_Period(CInstance* self, const TGameArg& seconds)
{
    return Game_Real(Game_Get<"room_speed">(self)) * Game_Real(seconds);
}
}  // namespace

// The spawn: a point of a rectangle as large as view 0's port around the ship, every 30 to 89
// steps, whether or not enemies are on.
void qbs_Object_obj_player_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Alarm_0");
    frame.SetLine(1);
    Game_Set<"next_random_spawn">(self, Ship_Random(self, other, Game_Get<"minimum_enemy_spawn">(self),
                                                    Game_Get<"maximum_enemy_spawn">(self)));
    frame.SetLine(2);
    Game_Set<"view_port_width">(self, Game_Real(Game_Builtin<"round">(
                                          self, other, {Game_Builtin<"view_get_wport">(self, other, {0})})) /
                                          2);
    Game_Set<"view_port_height">(self, Game_Real(Game_Builtin<"round">(
                                           self, other, {Game_Builtin<"view_get_hport">(self, other, {0})})) /
                                           2);
    frame.SetLine(3);
    const double x = Game_Real(Game_Get<"x">(self)), y = Game_Real(Game_Get<"y">(self));
    const double halfWidth = Game_Real(Game_Get<"view_port_width">(self));
    const double halfHeight = Game_Real(Game_Get<"view_port_height">(self));
    Game_Set<"random_x_start">(self, x - halfWidth);
    Game_Set<"random_y_start">(self, y - halfHeight);
    Game_Set<"random_x_width">(self, x + halfWidth);
    Game_Set<"random_y_height">(self, y + halfHeight);
    frame.SetLine(4);
    Game_Set<"alien_random_start_x">(self, Ship_RoundedRandom(self, other, Game_Get<"random_x_start">(self),
                                                              Game_Get<"random_x_width">(self)));
    Game_Set<"alien_random_start_y">(self, Ship_RoundedRandom(self, other, Game_Get<"random_y_start">(self),
                                                              Game_Get<"random_y_height">(self)));
    frame.SetLine(5);
    if (Game_Eq(Game_GetOf<"enemy_active">(Game_Obj<"myglobal">()), 1)) {
        Game_Set<"enemy_to_pick">(self, Ship_RoundedRandom(self, other, 1, 3));
        Game_CallScript(qbs_Script_enemy_generate, self, other);
    }
    frame.SetLine(6);
    Ship_Rearm(self, other, 0, Game_Get<"next_random_spawn">(self));
}

// The controls, once, after the start delay.
void qbs_Object_obj_player_Alarm_1(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Alarm_1");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"player_can_move">(controller, 1);
    Game_SetOf<"inside_science_hut">(controller, 0);
}

// The pilot's oxygen, only while the pilot is out of the ship and not inside a hut.
void qbs_Object_obj_player_Alarm_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Alarm_2");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    if (Game_Eq(Game_GetOf<"exited_ship">(Game_Obj<"obj_info_panel">()), 1) &&
        Game_Eq(Game_GetOf<"inside_science_hut">(controller), 0) &&
        Game_Gt(Game_GetOf<"walkingplayer_oxygen">(controller), 0))
        Game_SetOf<"walkingplayer_oxygen">(controller,
                                           Game_Real(Game_GetOf<"walkingplayer_oxygen">(controller)) - 1);
    frame.SetLine(2);
    Ship_Rearm(self, other, 2, Ship_Period(self, Game_Get<"oxygen_depletion_time">(self)));
}

// The fuel, only while the ship moves forwards.
void qbs_Object_obj_player_Alarm_3(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Alarm_3");
    frame.SetLine(1);
    const int32_t ship = Game_Obj<"obj_player">();
    if (Game_Gt(Game_GetOf<"speed">(ship), 0) && Game_Gt(Game_GetOf<"fuel">(ship), 0))
        Game_SetOf<"fuel">(ship, Game_Real(Game_GetOf<"fuel">(ship)) - 1);
    frame.SetLine(2);
    Ship_Rearm(self, other, 3, Ship_Period(self, Game_Get<"fuel_depletion_time">(self)));
}

void qbs_Object_obj_player_Step_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Step_2");
    frame.SetLine(1);
    if (!Game_Eq(Game_Get<"kards_assigned">(self), 0)) return;
    Game_Set<"kards_assigned">(self, 1);
    frame.SetLine(2);
    Game_CallScript(qbs_Script_assign_kards_to_huts, self, other);
}
