// The ship's flight step: it never moves the ship itself, it sets speed, heading and image
// angle for the runner's motion, keeps the score digits for the display, hides the ship while
// it is over-speed, steers in 22-degree steps, thrusts and lands, scrolls the background,
// bounces off walls and the room's edges, places the shadow and dives through the deck.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <cmath>

namespace {
constexpr int kShipKeyA = 65, kShipKeyD = 68, kShipKeyS = 83, kShipKeyW = 87;
// The heading moves in whole steps of this many degrees.
constexpr int kShipHeadingStep = 22;
constexpr int kShipDepthAbove = -100, kShipDepthBelow = 500;

double Ship_Key(CInstance* self, CInstance* other, int key)
{
    return Game_Real(Game_Builtin<"keyboard_check">(self, other, {key}));
}

double Ship_Round(CInstance* self, CInstance* other, const TGameArg& v)
{
    return Game_Real(Game_Builtin<"round">(self, other, {v}));
}

// Section 1: the score as six characters, leading blanks made zeros one at a time.
void Ship_ScoreDigits(CInstance* self, CInstance* other)
{
    Game_Set<"score_string">(
        self, Game_Builtin<"string_format">(self, other, {Game_Get<"player_score">(self), 6, 0}));
    CValueHolder text = Game_Get<"score_string">(self);
    auto zero = [&](int32_t into) {
        text = Game_Builtin<"string_replace">(self, other, {text, " ", "0"});
        Game_SetVar(self, into, text);
    };
    zero(Game_VarId<"score_show6">());
    zero(Game_VarId<"score_show5">());
    zero(Game_VarId<"score_show4">());
    zero(Game_VarId<"score_show3">());
    zero(Game_VarId<"score_show2">());
    zero(Game_VarId<"score_show">());
    const int32_t digits[6] = {Game_VarId<"score1">(), Game_VarId<"score2">(), Game_VarId<"score3">(),
                               Game_VarId<"score4">(), Game_VarId<"score5">(), Game_VarId<"score6">()};
    for (int i = 0; i < 6; ++i)
        Game_SetVar(self, digits[i], Game_Builtin<"string_char_at">(self, other, {text, i + 1}));
}

// Sections 2 to 4: the climb-in delay, over-speed and the recovery after a bounce.
void Ship_DelayOverSpeedAndRecovery(CInstance* self)
{
    if (Game_Eq(Game_Get<"player_got_back_in_ship">(self), 1))
        Game_Set<"timer_to_leave">(self, Game_Real(Game_Get<"timer_to_leave">(self)) + 1);
    if (Game_Gt(Game_Get<"timer_to_leave">(self), 100)) {
        Game_Set<"player_got_back_in_ship">(self, 0);
        Game_Set<"player_in_ship">(self, 1);
        Game_Set<"timer_to_leave">(self, 0);
    }
    const int32_t shadow = Game_Obj<"obj_player_shadow">();
    const double speed = Game_Real(Game_Get<"speed">(self));
    if (Game_Gt(speed, Game_Real(Game_Get<"max_speed">(self)) + 1)) {
        Game_Set<"able_to_control">(self, 0);
        Game_Set<"visible">(self, 0);
        Game_SetOf<"visible">(shadow, 0);
        Game_Set<"speed">(self, speed - 0.5);
    } else {
        Game_Set<"able_to_control">(self, 1);
        Game_Set<"visible">(self, 1);
        Game_SetOf<"visible">(shadow, 1);
        Game_Set<"just_hit">(self, 0);
    }
    if (Game_True(Game_Get<"bounced">(self))) {
        if (Game_Lt(Game_Get<"speed">(self), Game_Get<"speed_previous">(self))) {
            Game_Set<"speed">(self, Game_Real(Game_Get<"speed">(self)) + 0.2);
        } else {
            Game_Set<"bounced">(self, 0);
            Game_Set<"speed_previous">(self, 1);
        }
    }
}

// Section 5.2: the next 22-degree heading in the direction of the turn.
void Ship_NewTarget(CInstance* self, double turn)
{
    Game_Set<"rotate_step">(self, turn * Game_Real(Game_Get<"rotate_speed">(self)));
    const double angle = Game_Real(Game_Get<"image_angle">(self));
    const double base = std::trunc(std::trunc(angle) / kShipHeadingStep) * kShipHeadingStep;
    if (turn > 0) {
        Game_Set<"target_angle">(self, base + kShipHeadingStep);
    } else if (Game_Eq(angle, Game_Get<"target_angle">(self))) {
        Game_Set<"target_angle">(self, Game_Real(Game_Get<"target_angle">(self)) - kShipHeadingStep);
    } else if (Game_Gt(angle - base, 2)) {
        Game_Set<"target_angle">(self, base);
    } else {
        Game_Set<"target_angle">(self, base - kShipHeadingStep);
    }
}

// Sections 5.1 to 5.6: the turn, stopped at the target heading.
void Ship_Steer(CInstance* self, CInstance* other, bool canMove)
{
    const double turn = canMove ? Ship_Key(self, other, kShipKeyA) - Ship_Key(self, other, kShipKeyD) : 0;
    if (turn != 0) Ship_NewTarget(self, turn);
    Game_Set<"image_angle">(
        self, Game_Real(Game_Get<"image_angle">(self)) + Game_Real(Game_Get<"rotate_step">(self)));
    Game_Set<"direction">(self, Game_Get<"image_angle">(self));
    if (Game_Ge(Game_Get<"image_angle">(self), 360) || Game_Le(Game_Get<"image_angle">(self), -360)) {
        Game_Set<"image_angle">(self, 0);
        Game_Set<"direction">(self, 0);
        Game_Set<"target_angle">(self, 0);
    }
    const CValueHolder step = Game_Get<"rotate_step">(self);
    const bool past =
        (Game_Gt(step, 0) && Game_Gt(Game_Get<"image_angle">(self), Game_Get<"target_angle">(self))) ||
        (Game_Lt(step, 0) && Game_Lt(Game_Get<"image_angle">(self), Game_Get<"target_angle">(self)));
    if (past) {
        Game_Set<"rotate_step">(self, 0);
        Game_Set<"image_angle">(self, Game_Get<"target_angle">(self));
    }
    Game_Set<"direction">(self, Game_Get<"image_angle">(self));
}

// Sections 5.7 and 5.8: the height climbs to its level above the deck or sinks below it, and
// settles while the ship stands.
void Ship_Height(CInstance* self, CInstance* other)
{
    const int32_t ship = Game_Obj<"obj_player">();
    const double level = Ship_Round(self, other, Game_Get<"speed">(self));
    if (Game_Ne(Game_GetOf<"depth">(ship), 0) && Game_Eq(Game_Get<"bounced">(self), 0)) {
        const double height = Game_Real(Game_Get<"ship_height">(self));
        if (Game_Eq(Game_GetOf<"depth">(ship), kShipDepthAbove) && Game_Lt(height, level + 6))
            Game_Set<"ship_height">(self, height + 1);
        else if (Game_Eq(Game_GetOf<"depth">(ship), kShipDepthBelow) && Game_Gt(height, level))
            Game_Set<"ship_height">(self, height - 1);
    }
    if (Game_Eq(Game_Get<"speed">(self), 0) && Game_Gt(Game_Get<"ship_height">(self), level))
        Game_Set<"ship_height">(self, Game_Real(Game_Get<"ship_height">(self)) - 1);
}

// Section 5.9: W thrusts up to the top speed plus one step; S brakes and lands, over a landing
// area only.
void Ship_ThrustAndLand(CInstance* self, CInstance* other, bool canMove)
{
    const double thrust = canMove ? Ship_Key(self, other, kShipKeyW) - Ship_Key(self, other, kShipKeyS) : 0;
    const double speed = Game_Real(Game_Get<"speed">(self));
    if (thrust > 0 && Game_Le(speed, Game_Get<"max_speed">(self))) {
        Game_Set<"speed">(self, speed + thrust * 0.2);
        if (Game_Eq(Game_Get<"launched">(self), 0)) {
            Game_Set<"launched">(self, 1);
            Game_CallScript(qbs_Script_play_sample, self, other, {2});
        }
    }
    if (thrust >= 0) return;
    auto overLanding = [&] {
        return Game_True(Game_Builtin<"place_meeting">(
            self, other, {Game_Get<"x">(self), Game_Get<"y">(self), Game_Obj<"obj_landing_mask">()}));
    };
    if (Game_Le(speed, 1) && overLanding()) {
        Game_Set<"speed">(self, 0);
        Game_Set<"launched">(self, 0);
        Game_Set<"speed_previous">(self, 0);
    } else if (overLanding() && Game_Eq(Game_Get<"depth">(self), kShipDepthAbove)) {
        Game_Set<"speed">(self, speed + thrust * 0.2);
    }
}

// Section 5: piloting, while the ship is under control, no exit menu is open and the pilot is
// aboard (the pilot on foot must not steer the ship it left).
void Ship_Pilot(CInstance* self, CInstance* other)
{
    const int32_t controller = Game_Obj<"myglobal">();
    if (!Game_Eq(Game_Get<"able_to_control">(self), 1) ||
        !Game_Eq(Game_GetOf<"in_ship_choice_screen">(controller), 0))
        return;
    if (Game_Ne(Game_GetOf<"debuging_player">(Game_Obj<"obj_player">()), 0)) return;
    const bool canMove = Game_Eq(Game_GetOf<"player_can_move">(controller), 1);
    Ship_Steer(self, other, canMove);
    Ship_Height(self, other);
    if (!Game_True(Game_Get<"bounced">(self))) Ship_ThrustAndLand(self, other, canMove);
}

// Section 6: in mode 2 the background drifts against the ship at a twentieth of its speed.
void Ship_Scroll(CInstance* self, CInstance* other)
{
    if (!Game_Eq(Game_GetOf<"scrolling">(Game_Obj<"myglobal">()), 2)) return;
    const CValueHolder layer = Game_Builtin<"layer_get_id">(self, other, {"Black_Background"});
    Game_Set<"background_scroll_speed">(self, 20);
    Game_Set<"background_x_speed">(self, Game_Real(Game_Get<"hspeed">(self)) * -1);
    Game_Set<"background_y_speed">(self, Game_Real(Game_Get<"vspeed">(self)) * -1);
    const double divisor = Game_Real(Game_Get<"background_scroll_speed">(self));
    Game_Builtin<"layer_hspeed">(self, other,
                                 {layer, Game_Real(Game_Get<"background_x_speed">(self)) / divisor});
    Game_Builtin<"layer_vspeed">(self, other,
                                 {layer, Game_Real(Game_Get<"background_y_speed">(self)) / divisor});
}

void Ship_Reverse(CInstance* self)
{
    Game_Set<"speed_previous">(self, Game_Get<"speed">(self));
    Game_Set<"bounced">(self, 1);
    Game_Set<"speed">(self, Game_Real(Game_Get<"speed">(self)) * -1);
}

// Sections 7 and 8: a wall one step ahead reverses the ship with a sound, alternating two; the
// room's edges reverse it silently, once for x and once for y.
void Ship_Bounce(CInstance* self, CInstance* other)
{
    const int32_t controller = Game_Obj<"myglobal">();
    if (Game_Eq(Game_GetOf<"fly_thru_walls">(controller), 0)) {
        const double x = Game_Real(Game_Get<"x">(self)) + Game_Real(Game_Get<"hspeed">(self));
        const double y = Game_Real(Game_Get<"y">(self)) + Game_Real(Game_Get<"vspeed">(self));
        const int32_t walls[3] = {Game_Obj<"obj_bounce_ofable">(), Game_Obj<"obj_wall_mask">(),
                                  Game_Obj<"obj_laser_crusher_parent">()};
        bool hit = false;
        for (int32_t wall : walls)
            if (!hit) hit = Game_True(Game_Builtin<"place_meeting">(self, other, {x, y, wall}));
        if (hit) {
            const CValueHolder sound = Game_GetOf<"bounce_sound">(controller);
            if (Game_Eq(sound, 0)) {
                Game_CallScript(qbs_Script_play_sample, self, other, {6});
                Game_SetOf<"bounce_sound">(controller, 1);
            } else if (Game_Eq(sound, 1)) {
                Game_CallScript(qbs_Script_play_sample, self, other, {7});
                Game_SetOf<"bounce_sound">(controller, 0);
            }
            Ship_Reverse(self);
        }
    }
    const int32_t ship = Game_Obj<"obj_player">();
    if (Game_Lt(Game_GetOf<"x">(ship), 30) || Game_Gt(Game_GetOf<"x">(ship), 7340)) Ship_Reverse(self);
    if (Game_Lt(Game_GetOf<"y">(ship), 30) || Game_Gt(Game_GetOf<"y">(ship), 7350)) Ship_Reverse(self);
}

// Section 11: the shadow lies down and to the left, farther at speed and over a hole.
void Ship_Shadow(CInstance* self, CInstance* other)
{
    Game_Set<"x_to_check">(self, Game_Get<"x">(self));
    Game_Set<"y_to_check">(self, Game_Get<"y">(self));
    const bool overHole = Game_True(Game_Builtin<"place_meeting">(
        self, other,
        {Game_Get<"x_to_check">(self), Game_Get<"y_to_check">(self), Game_Obj<"obj_dropthrough_mask">()}));
    Game_Set<"big_gap">(self, overHole ? 2 : 0);
    if (Game_Gt(Game_Get<"speed">(self), 0) && Game_Eq(Game_Get<"bounced">(self), 0))
        Game_Set<"shadow_speed">(self, Game_Get<"speed">(self));
    const double offset =
        Game_Real(Game_Get<"shadow_speed">(self)) * 2 + Game_Real(Game_Get<"big_gap">(self)) * 9;
    const int32_t ship = Game_Obj<"obj_player">();
    const int32_t shadow = Game_Obj<"obj_player_shadow">();
    Game_SetOf<"x">(shadow, Game_Real(Game_GetOf<"x">(ship)) - offset);
    Game_SetOf<"y">(shadow, Game_Real(Game_GetOf<"y">(ship)) + offset);
    Game_Set<"player_depth">(
        self, Game_Real(Game_GetOf<"depth">(ship)) + 1 + Game_Real(Game_Get<"shadow_distance">(self)));
    Game_SetOf<"depth">(shadow, Game_Get<"player_depth">(self));
    Game_SetOf<"image_angle">(shadow, Game_Get<"direction">(self));
}

// Section 12: over a drop-through area W dives under the deck and S rises over it, whatever
// else the ship is doing.
void Ship_Dive(CInstance* self, CInstance* other)
{
    const bool overHole = Game_True(Game_Builtin<"position_meeting">(
        self, other, {Game_Get<"x">(self), Game_Get<"y">(self), Game_Obj<"obj_dropthrough_mask">()}));
    if (!overHole) return;
    const int32_t ship = Game_Obj<"obj_player">();
    if (Ship_Key(self, other, kShipKeyW) > 0.5)
        Game_SetOf<"depth">(ship, kShipDepthBelow);
    else if (Ship_Key(self, other, kShipKeyS) > 0.5)
        Game_SetOf<"depth">(ship, kShipDepthAbove);
}
}  // namespace

void qbs_Object_obj_player_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Step_0");
    frame.SetLine(1);
    Ship_ScoreDigits(self, other);
    frame.SetLine(2);
    Ship_DelayOverSpeedAndRecovery(self);
    frame.SetLine(5);
    Ship_Pilot(self, other);
    frame.SetLine(6);
    Ship_Scroll(self, other);
    frame.SetLine(7);
    Ship_Bounce(self, other);
    frame.SetLine(9);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_Builtin<"window_set_caption">(
        self, other,
        {Game_Add(Game_GetOf<"window_title">(controller),
                  Game_Builtin<"string">(self, other, {Game_Get<"fps">(self)}))});
    frame.SetLine(10);
    Game_CallScript(qbs_Script_pal_change_y, self, other);
    frame.SetLine(11);
    Ship_Shadow(self, other);
    frame.SetLine(12);
    Ship_Dive(self, other);
}
