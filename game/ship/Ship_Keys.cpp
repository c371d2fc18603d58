// The ship's keys: Shift fires one bullet at a time or, with the ship at rest over a walking
// area, opens the exit-ship supply menu; Home stops, Escape ends the game, Space cycles the
// backdrop, F5 deals the kards anew, F1 opens the instructions, C shows the held kards, H goes
// to the high-score room, and the function keys switch the debugging displays.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
constexpr int kShipShotSound = 9;
constexpr int kShipHighScoreRoom = 3;
constexpr int kShipMenuDepth = -2000;
constexpr double kShipBulletAhead = 32;

// A toggle stores the negation of the old value's truth as 1 or 0.
double Ship_Toggled(const CValueHolder& old)
{
    return Game_True(old) ? 0 : 1;
}

void Ship_ToggleController(int32_t variable)
{
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetVarOf(controller, variable, Ship_Toggled(Game_GetVarOf(controller, variable)));
}

void Ship_Fire(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(2);
    const int32_t bullet = Game_Obj<"obj_player_bullet">();
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {bullet}))) return;
    frame.SetLine(3);
    if (Game_Eq(Game_GetOf<"play_audio">(Game_Obj<"myglobal">()), 1))
        Game_Builtin<"audio_play_sound">(self, other, {kShipShotSound, 1, 0});
    frame.SetLine(4);
    const CValueHolder angle = Game_Get<"image_angle">(self);
    const double x = Game_Real(Game_Get<"x">(self)) +
                     Game_Real(Game_Builtin<"lengthdir_x">(self, other, {kShipBulletAhead, angle}));
    const double y = Game_Real(Game_Get<"y">(self)) +
                     Game_Real(Game_Builtin<"lengthdir_y">(self, other, {kShipBulletAhead, angle}));
    Game_Builtin<"instance_create_depth">(self, other,
                                          {x, y, Game_GetOf<"depth">(Game_Obj<"obj_player">()), bullet});
}

void Ship_OpenExitMenu(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(6);
    const CValueHolder camera = Game_Get<"view_camera">(self, 0);
    Game_Set<"dx">(self, Game_Builtin<"camera_get_view_x">(self, other, {camera}));
    Game_Set<"dy">(self, Game_Builtin<"camera_get_view_y">(self, other, {camera}));
    Game_Set<"depth_display">(self, kShipMenuDepth);
    frame.SetLine(7);
    Game_Builtin<"instance_create_depth">(
        self, other,
        {Game_Get<"dx">(self), Game_Get<"dy">(self), Game_Real(Game_Get<"depth_display">(self)) + 1,
         Game_Obj<"obj_scientist_black_background">()});
    frame.SetLine(8);
    Game_Builtin<"instance_create_depth">(
        self, other,
        {Game_Get<"x">(self), Game_Get<"y">(self), Game_GetOf<"depth">(Game_Obj<"obj_player">()),
         Game_Obj<"obj_exitshipchoice">()});
    frame.SetLine(9);
    Game_Set<"speed">(self, 0);
    Game_Set<"able_to_control">(self, 0);
    Game_SetOf<"player_can_move">(Game_Obj<"myglobal">(), 0);
}
}  // namespace

// Shift held: forwards it fires, at rest over a walking area it opens the supply menu, and
// backing off a bounce it does neither.
void qbs_Object_obj_player_Keyboard_16(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_16");
    frame.SetLine(1);
    const CValueHolder r = Game_Builtin<"round">(self, other, {Game_Get<"speed">(self)});
    if (Game_Gt(r, 0)) {
        Ship_Fire(self, other, frame);
        return;
    }
    frame.SetLine(5);
    if (Game_Eq(r, 0) && Game_Eq(Game_Get<"player_in_ship">(self), 1) &&
        Game_True(Game_Builtin<"place_meeting">(
            self, other, {Game_Get<"x">(self), Game_Get<"y">(self), Game_Obj<"obj_walking_mask">()})) &&
        Game_Eq(Game_Get<"bounced">(self), 0) &&
        Game_Eq(Game_GetOf<"player_can_move">(Game_Obj<"myglobal">()), 1))
        Ship_OpenExitMenu(self, other, frame);
}

// Ctrl, Alt and F2 held do nothing.
void qbs_Object_obj_player_Keyboard_17(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_17");
}

void qbs_Object_obj_player_Keyboard_18(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_18");
}

void qbs_Object_obj_player_Keyboard_113(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_113");
}

// Home: the ship stops where it is.
void qbs_Object_obj_player_Keyboard_36(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_36");
    frame.SetLine(1);
    Game_Set<"speed">(self, 0);
    Game_Set<"speed_previous">(self, 0);
}

// H: the high-score room.
void qbs_Object_obj_player_Keyboard_72(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_72");
    frame.SetLine(1);
    Game_Builtin<"room_goto">(self, other, {kShipHighScoreRoom});
}

// F11 and F12: the deck layers hidden and shown.
void qbs_Object_obj_player_Keyboard_122(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_122");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_off_layers, self, other);
}

void qbs_Object_obj_player_Keyboard_123(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Keyboard_123");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_on_layers, self, other);
}

void qbs_Object_obj_player_KeyPress_27(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyPress_27");
    frame.SetLine(1);
    Game_Builtin<"game_end">(self, other);
}

// Space: the backdrop hidden (0), shown and still (1), or drifting with the ship (2, moved by
// the flight step).
void qbs_Object_obj_player_KeyPress_32(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyPress_32");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"scrolling">(controller, Game_Add(Game_GetOf<"scrolling">(controller), 1));
    if (Game_Gt(Game_GetOf<"scrolling">(controller), 2)) Game_SetOf<"scrolling">(controller, 0);
    frame.SetLine(2);
    const CValueHolder layer = Game_Get<"background_lay_id">(self);
    if (Game_Eq(Game_GetOf<"scrolling">(controller), 0)) {
        Game_Builtin<"layer_set_visible">(self, other, {layer, 0});
    } else if (Game_Eq(Game_GetOf<"scrolling">(controller), 1)) {
        Game_Builtin<"layer_set_visible">(self, other, {layer, 1});
        Game_Builtin<"layer_hspeed">(self, other, {layer, 0});
        Game_Builtin<"layer_vspeed">(self, other, {layer, 0});
    }
}

// F5: the kards dealt anew from the controller's seed, which moves on by one.
void qbs_Object_obj_player_KeyPress_116(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyPress_116");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    const CValueHolder seed = Game_GetOf<"random_seed_number">(controller);
    Game_Builtin<"random_set_seed">(self, other, {seed});
    frame.SetLine(2);
    Game_Set<"levels">(self, 5);
    for (int i = 0; Game_Lt(i, Game_Get<"levels">(self)); ++i) {
        frame.SetLine(3);
        Game_Builtin<"ds_list_destroy">(self, other, {Game_Get<"level">(self, i)});
    }
    frame.SetLine(4);
    Game_CallScript(qbs_Script_generate_kards, self, other);
    Game_CallScript(qbs_Script_assign_kards_to_huts, self, other);
    frame.SetLine(5);
    Game_SetOf<"random_seed_number">(controller, Game_Add(seed, 1));
}

void qbs_Object_obj_player_KeyPress_121(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyPress_121");
    frame.SetLine(1);
    Ship_ToggleController(Game_VarId<"fly_thru_walls">());
}

// C: the panel lists the held kards, or goes back to its usual text. Clearing the texts clears
// the kard list's flag too, so the choice is made on the flag as it was before: tested after the
// clearing, C could only ever show the kards and never hide them again.
void qbs_Object_obj_player_KeyRelease_67(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_67");
    frame.SetLine(1);
    const int32_t panel = Game_Obj<"obj_info_panel">();
    const CValueHolder showing = Game_GetOf<"displaying_held_cards">(panel);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    frame.SetLine(2);
    if (Game_Eq(showing, 0)) {
        Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
        Game_SetOf<"displaying_held_cards">(panel, 1);
    } else if (Game_Eq(showing, 1)) {
        Game_SetOf<"displaying_held_cards">(panel, 0);
        Game_SetOf<"generic_text">(panel, 1);
    }
}

// F1: the instructions in the desktop's viewer, when the file is there.
void qbs_Object_obj_player_KeyRelease_112(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_112");
    frame.SetLine(1);
    const CValueHolder path = Game_Add(Game_Get<"working_directory">(self), "instructions.txt");
    if (Game_True(Game_Builtin<"file_exists">(self, other, {path})))
        Game_Builtin<"url_open">(self, other, {path});
}

void qbs_Object_obj_player_KeyRelease_113(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_113");
    frame.SetLine(1);
    Ship_ToggleController(Game_VarId<"temp_hide_text">());
}

void qbs_Object_obj_player_KeyRelease_114(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_114");
    frame.SetLine(1);
    Game_Set<"view_enabled">(self, Ship_Toggled(Game_Get<"view_enabled">(self)));
}

void qbs_Object_obj_player_KeyRelease_118(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_118");
}

void qbs_Object_obj_player_KeyRelease_119(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_119");
    frame.SetLine(1);
    Ship_ToggleController(Game_VarId<"show_hide_hut_text">());
}

void qbs_Object_obj_player_KeyRelease_120(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_KeyRelease_120");
    frame.SetLine(1);
    Ship_ToggleController(Game_VarId<"show_hide_debug_text">());
}

// The ship draws nothing at the end of the frame.
void qbs_Object_obj_player_Draw_73(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Draw_73");
}
