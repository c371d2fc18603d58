// The ship obj_player: its creation. It sets the ship's supplies and flight state, deals the
// game's kards, arms its timers, shows the background, and makes its shadow and the
// information panel. A game begun after another starts from the controller's start values.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/controller/Controller_Create.h"

namespace {
// Steps 7 to 10: the spawn timing and the first spawn's draws, which later spawns replace.
void Ship_SpawnTiming(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(7);
    const double speed = Game_Real(Game_Get<"room_speed">(self));
    // The times read here are set in step 5 of the Create event, so this must run after it. With
    // room_speed 60 the shortest delay is 60 * 1 / 2 = 30 steps and the longest 60 * 3 / 2 = 90.
    // half_time is a divisor and must not be 0.
    Game_Set<"minimum_enemy_spawn">(
        self, speed * Game_Real(Game_Get<"min_spawn_time">(self)) / Game_Real(Game_Get<"half_time">(self)));
    Game_Set<"maximum_enemy_spawn">(
        self, speed * Game_Real(Game_Get<"max_spawn_time">(self)) / Game_Real(Game_Get<"half_time">(self)));
    frame.SetLine(8);
    // Each call makes a fresh draw and rounds it, so the alarm gets a whole number of steps.
    auto spawnDelay = [&] {
        return Game_Builtin<"round">(self, other,
                                     {Game_Builtin<"random_range">(self, other,
                                                                   {Game_Get<"minimum_enemy_spawn">(self),
                                                                    Game_Get<"maximum_enemy_spawn">(self)})});
    };
    // Only the first delay is armed, on alarm 0; the second draw is just stored.
    Game_Set<"first_random_spawn">(self, spawnDelay());
    Game_Set<"next_random_spawn">(self, spawnDelay());
    Game_Builtin<"alarm_set">(self, other, {0, Game_Get<"first_random_spawn">(self)});
    frame.SetLine(9);
    Game_Set<"oxygen_depletion_time">(self, 10);
    Game_Set<"fuel_depletion_time">(self, 10);
    // Alarms 2 and 3 run separately, both for 60 * 10 = 600 steps at room_speed 60.
    Game_Builtin<"alarm_set">(self, other, {2, speed * Game_Real(Game_Get<"oxygen_depletion_time">(self))});
    Game_Builtin<"alarm_set">(self, other, {3, speed * Game_Real(Game_Get<"fuel_depletion_time">(self))});
    frame.SetLine(10);
    Game_Set<"random_x_start">(self, Game_Builtin<"view_get_xport">(self, other, {0}));
    Game_Set<"random_y_start">(self, Game_Builtin<"view_get_yport">(self, other, {0}));
    Game_Set<"random_x_width">(self, Game_Builtin<"view_get_wport">(self, other, {0}));
    Game_Set<"random_y_height">(self, Game_Builtin<"view_get_hport">(self, other, {0}));
    Game_Set<"alien_random_start_x">(
        self, Game_Builtin<"random_range">(
                  self, other, {Game_Get<"random_x_start">(self), Game_Get<"random_x_width">(self)}));
    Game_Set<"alien_random_start_y">(
        self, Game_Builtin<"random_range">(
                  self, other, {Game_Get<"random_y_start">(self), Game_Get<"random_y_height">(self)}));
    // Unlike the spawn delay, this draw is not rounded here, so it can be a fraction between 1 and
    // 3.
    Game_Set<"enemy_to_pick">(self, Game_Builtin<"random_range">(self, other, {1, 3}));
}

// Step 14: the one shadow follows the ship; a second ship moves it rather than making another.
void Ship_PlaceShadow(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(14);
    const int32_t ship = Game_Obj<"obj_player">();
    const int32_t shadow = Game_Obj<"obj_player_shadow">();
    // Both branches put the shadow at the ship's depth plus 1, so at depth -100 it gets -99 and is
    // drawn just behind the ship. The ship's depth and direction must therefore be set before this
    // is called.
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {shadow}))) {
        Game_SetOf<"x">(shadow, Game_GetOf<"x">(ship));
        Game_SetOf<"y">(shadow, Game_GetOf<"y">(ship));
        Game_Set<"player_depth">(self, Game_Real(Game_GetOf<"depth">(ship)) + 1);
        Game_SetOf<"depth">(shadow, Game_Get<"player_depth">(self));
        Game_SetOf<"image_angle">(shadow, Game_Get<"direction">(self));
        return;
    }
    Game_Builtin<"instance_create_depth">(
        self, other,
        {Game_GetOf<"x">(ship), Game_GetOf<"y">(ship), Game_Real(Game_GetOf<"depth">(ship)) + 1, shadow});
}
}  // namespace

// The order of the steps matters: the controller is reset before its audio flags are read, the
// spawn times are set before Ship_SpawnTiming divides them, and the flight state is set before
// Ship_PlaceShadow copies from it.
void qbs_Object_obj_player_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Create_0");
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    // A new game starts from the controller's start values, not from what the last one left.
    Controller_ResetPlayState(controller);
    Game_Set<"launched">(self, 0);
    frame.SetLine(2);
    const int32_t intro = Game_Obj<"obj_intro_startup">();
    // The lambda captures self and other by reference, so it destroys whatever self names when it
    // runs. A capture by value would name the ship itself.
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {intro})))
        Game_With(self, other, intro, [&] { Game_Builtin<"instance_destroy">(self, other); });
    frame.SetLine(3);
    // Alarm 1 is armed by writing its array entry: 60 * 5.5 = 330 steps at room_speed 60.
    Game_Set<"alarm">(self, Game_Real(Game_Get<"room_speed">(self)) * 5.5, 1);
    frame.SetLine(4);
    // Both flags must be 1. Clearing start_game_audio keeps a later ship from starting the sound
    // again unless the flag has been set back to 1.
    if (Game_Eq(Game_GetOf<"playing_audio">(controller), 1) &&
        Game_Eq(Game_GetOf<"start_game_audio">(controller), 1)) {
        Game_Builtin<"audio_master_gain">(self, other, {1});
        Game_SetOf<"start_game_audio">(controller, 0);
        Game_Builtin<"audio_play_sound">(self, other, {0, 1, 0});
    }
    frame.SetLine(5);
    Game_Set<"min_spawn_time">(self, 1);
    Game_Set<"max_spawn_time">(self, 3);
    Game_Set<"half_time">(self, 2);
    Game_Set<"ship_height">(self, 6);
    Game_Set<"player_score">(self, 0);
    frame.SetLine(6);
    Game_CallScript(qbs_Script_generate_kards, self, other);
    Game_CallScript(qbs_Script_set_lay_ids, self, other);
    Game_CallScript(qbs_Script_turn_off_layers, self, other);
    Ship_SpawnTiming(self, other, frame);

    frame.SetLine(11);
    // The whole 3 by 3 grid is filled before two of its cells are given their values; the other
    // way round the fill would wipe them. The cells hold strings, not numbers.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            Game_Set<"kards_holding">(self, "", Game_Index2(row, column));
    Game_Set<"kards_holding">(self, "0", Game_Index2(0, 0));
    Game_Set<"kards_holding">(self, "315", Game_Index2(0, 1));
    frame.SetLine(12);
    Game_SetOf<"scrolling">(controller, 2);
    Game_Builtin<"layer_set_visible">(self, other, {Game_Get<"background_lay_id">(self), 1});

    frame.SetLine(13);
    Game_Set<"speed">(self, 0);
    Game_Set<"direction">(self, 0);
    Game_Set<"speed_previous">(self, 0);
    Game_Set<"bounced">(self, 0);
    // A depth below 0 means in flight: the launch pad's collision returns at once for a ship at 0
    // or more, so a new ship can be launched straight away.
    Game_Set<"depth">(self, -100);
    Game_Set<"max_speed">(self, 3);
    Game_Set<"player_in_ship">(self, 1);
    // The pilot is aboard: the flight step steers only while this is 0.
    Game_Set<"debuging_player">(self, 0);
    Game_Set<"player_got_back_in_ship">(self, 0);
    Game_Set<"timer_to_leave">(self, 0);
    Game_Set<"shadow_distance">(self, 0);
    Ship_PlaceShadow(self, other, frame);

    frame.SetLine(15);
    Game_Set<"image_angle">(self, 0);
    Game_Set<"rotate_speed">(self, 3);
    Game_Set<"rotate_step">(self, 0);
    // Copied from image_angle so that the ship starts with no turn outstanding.
    Game_Set<"target_angle">(self, Game_Get<"image_angle">(self));
    Game_Set<"kards_assigned">(self, 0);
    frame.SetLine(16);
    // The supply menu copies oxygen, ammo, stungun, drugs and scientist from here when it opens,
    // so these names must match the ones it reads.
    Game_Set<"fuel">(self, 99);
    Game_Set<"oxygen">(self, 50);
    Game_Set<"scientist">(self, 0);
    Game_Set<"ammo">(self, 50);
    Game_Set<"credits">(self, 0);
    Game_Set<"stungun">(self, 0);
    Game_Set<"geardown">(self, 1);
    Game_Set<"shieldsactive">(self, 0);
    Game_Set<"drugs">(self, 0);
    Game_Set<"shadow_speed">(self, 0);
    frame.SetLine(17);
    // Created last because its own Create event runs inside this call, when the supplies already
    // have their values. Depth -2000 draws it in front of the ship at -100.
    Game_Builtin<"instance_create_depth">(self, other, {0, 0, -2000, Game_Obj<"obj_info_panel">()});
}

void qbs_Object_obj_player_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_PreCreate_0");
}
