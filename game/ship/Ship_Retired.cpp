// Three retired objects that run only where a room places them: the old ship, pulled along a
// turnable gravity vector against the scenery walls; the test ship, steered through the runner's
// own gravity direction; and a listing of the machine's information on the screen.
#include "game/common/Game_Code.h"

#include <cmath>

namespace {
// Holds the event functions of three objects that share little but the small helpers at the top.
// Their state lives in instance variables, so each ship's Create has to run before its Step. The
// old ship's Step builds hsp and vsp from a gravity vector, caps them, settles x and then y
// against the walls, and after that scrolls the backdrop and reads the keys. The test ship's Step
// turns keys into my_speed and a direction, and its collision event flips my_speed for the next
// Step to use. The listing makes, walks and destroys its map within one draw.
constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39;
// Letter keys carry the code of their capital, 65 for A; the arrows have virtual-key codes of
// their own.
constexpr int kKeyA = 65, kKeyD = 68, kKeyS = 83, kKeyW = 87;
// The turn is in degrees per step, so a full circle takes 36 steps with the key held.
constexpr double kOldShipTurn = 10, kOldShipThrust = 2, kOldShipTopSpeed = 20;
constexpr int kListingFont = 4;
constexpr double kWhite = 16777215;

// True for as long as the key is down, so a Step that asks acts again on every step, not once per
// press.
bool Retired_Key(CInstance* self, CInstance* other, int key)
{
    return Game_True(Game_Builtin<"keyboard_check">(self, other, {key}));
}

// Tests the instance's collision mask as if it stood at x, y; the instance itself is not moved.
bool Retired_Wall(CInstance* self, CInstance* other, double x, double y)
{
    return Game_True(Game_Builtin<"place_meeting">(self, other, {x, y, Game_Obj<"obj_master_wall">()}));
}

double Retired_Sign(CInstance* self, CInstance* other, const TGameArg& v)
{
    return Game_Real(Game_Builtin<"sign">(self, other, {v}));
}

// Both arguments are variable ids, not values. The limit serves as a bound on either side, so it
// has to be zero or more: with a limit of 3, 3.4 becomes 3 and -3.4 becomes -3.
void Retired_Clamp(CInstance* self, int32_t velocity, int32_t limit)
{
    const double top = Game_Real(Game_GetVar(self, limit));
    if (Game_Ge(Game_GetVar(self, velocity), top)) Game_SetVar(self, velocity, top);
    if (Game_Le(Game_GetVar(self, velocity), -top)) Game_SetVar(self, velocity, -top);
}

// One axis of the old ship's move: up against a wall ahead pixel by pixel, then turned back.
// horizontal picks x and hsp, else y and vsp.
void Retired_Axis(CInstance* self, CInstance* other, bool horizontal)
{
    const int32_t position = horizontal ? Game_VarId<"x">() : Game_VarId<"y">();
    const int32_t velocity = horizontal ? Game_VarId<"hsp">() : Game_VarId<"vsp">();
    // The offset runs along the chosen axis alone. Position is read again on each call, so the
    // test follows the ship while the creep below moves it.
    auto wallAt = [&](double along) {
        const double x = Game_Real(Game_Get<"x">(self)) + (horizontal ? along : 0);
        const double y = Game_Real(Game_Get<"y">(self)) + (horizontal ? 0 : along);
        return Retired_Wall(self, other, x, y);
    };
    if (wallAt(Game_Real(Game_GetVar(self, velocity)))) {
        // One pixel towards the wall, or 0 for a zero velocity, in which case the loop below does
        // not run either.
        const double step = Retired_Sign(self, other, Game_GetVar(self, velocity));
        // The creep goes no farther than the velocity reached, so a wall thinner than a pixel
        // cannot let the ship walk on through the room for ever.
        double left = std::fabs(Game_Real(Game_GetVar(self, velocity)));
        // The next pixel is tested before it is taken, so the ship stops short of the wall. With a
        // velocity of 2.5 left runs 2.5, 1.5, 0.5, three pixels at most; if the second pixel is
        // blocked, the ship moves one and stops.
        for (; left > 0 && !wallAt(step); left -= 1)
            Game_SetVar(self, position, Game_Real(Game_GetVar(self, position)) + step);
        Game_SetVar(self, velocity, -Game_Real(Game_GetVar(self, velocity)));
    }
    // After a hit the velocity has already been turned, so this move leads away from the wall in
    // the same step. A speed_of_player of 0 adds nothing here, though the creep above does not
    // depend on it.
    Game_SetVar(self, position,
                Game_Real(Game_GetVar(self, position)) +
                    Game_Real(Game_GetVar(self, velocity)) * Game_Real(Game_Get<"speed_of_player">(self)));
}

// For events that exist but have no action: a stack frame under the event's name is opened and
// closed again.
void Retired_Nothing(const char* name)
{
    CStackFrameScope frame(name);
}
}  // namespace

// ---- the old ship ----

void qbs_Object_obj_player_old_DELME_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_old_DELME_Create_0");
    frame.SetLine(1);
    Game_Set<"rotation">(self, 0);
    Game_Set<"hsp">(self, 0);
    Game_Set<"vsp">(self, 0);
    Game_Set<"hgrav">(self, 0.5);
    Game_Set<"vgrav">(self, 0.5);
    Game_Set<"grounded">(self, 0);
    // A multiplier on hsp and vsp, both for the move in Retired_Axis and for the backdrop's drift,
    // not a speed in itself.
    Game_Set<"speed_of_player">(self, 0);
    Game_Set<"max_speed_of_player">(self, 3);
    Game_Set<"player_speed_inc_decrease">(self, 0.5);
    // The limits are copies, so max_speed_of_player has to be set before them, and changing it
    // later leaves them as they are.
    Game_Set<"max_hsp">(self, Game_Get<"max_speed_of_player">(self));
    Game_Set<"max_vsp">(self, Game_Get<"max_speed_of_player">(self));
}

void qbs_Object_obj_player_old_DELME_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_old_DELME_Step_0");
    frame.SetLine(1);
    const double x = Game_Real(Game_Get<"x">(self)), y = Game_Real(Game_Get<"y">(self));
    // Looks at the spot the last step's velocity leads to, on both axes at once. While a wall is
    // there the gravity below is skipped, so the ship gains no speed against it.
    Game_Set<"grounded">(self, Retired_Wall(self, other, x + Game_Real(Game_Get<"hsp">(self)),
                                            y + Game_Real(Game_Get<"vsp">(self)))
                                   ? 1
                                   : 0);
    frame.SetLine(2);
    if (!Game_True(Game_Get<"grounded">(self))) {
        const CValueHolder rotation = Game_Get<"rotation">(self);
        // At rotation 0 the pull is 0.5 to the right and 0 down. Added once per free step, it
        // takes hsp from 0 to the limit of 3 in six steps.
        Game_Set<"gravity_x">(self,
                              Game_Builtin<"lengthdir_x">(self, other, {Game_Get<"hgrav">(self), rotation}));
        Game_Set<"gravity_y">(self,
                              Game_Builtin<"lengthdir_y">(self, other, {Game_Get<"vgrav">(self), rotation}));
        Game_Set<"hsp">(self, Game_Real(Game_Get<"hsp">(self)) + Game_Real(Game_Get<"gravity_x">(self)));
        Game_Set<"vsp">(self, Game_Real(Game_Get<"vsp">(self)) + Game_Real(Game_Get<"gravity_y">(self)));
        // Each axis is capped by itself, so a diagonal can reach about 4.2 with both limits at 3.
        Retired_Clamp(self, Game_VarId<"hsp">(), Game_VarId<"max_hsp">());
        Retired_Clamp(self, Game_VarId<"vsp">(), Game_VarId<"max_vsp">());
    }
    frame.SetLine(3);
    // x is settled first, and the y pass then tests from the new x. Swapping the two can change
    // which wall is met at a corner.
    Retired_Axis(self, other, true);
    frame.SetLine(5);
    Retired_Axis(self, other, false);
    frame.SetLine(7);
    const CValueHolder layer = Game_Builtin<"layer_get_id">(self, other, {"Black_Background"});
    const double pace = Game_Real(Game_Get<"speed_of_player">(self));
    // The sign is turned so that the backdrop runs against the ship, and halving makes it look
    // farther off: hsp 2 at a pace of 1 gives -2 here and a layer speed of -1.
    Game_Set<"background_x_speed">(self, Game_Real(Game_Get<"hsp">(self)) * pace * -1);
    Game_Set<"background_y_speed">(self, Game_Real(Game_Get<"vsp">(self)) * pace * -1);
    Game_Builtin<"layer_hspeed">(self, other, {layer, Game_Real(Game_Get<"background_x_speed">(self)) / 2});
    Game_Builtin<"layer_vspeed">(self, other, {layer, Game_Real(Game_Get<"background_y_speed">(self)) / 2});
    frame.SetLine(8);
    if (Retired_Key(self, other, kKeyA) || Retired_Key(self, other, kKeyLeft)) {
        Game_Set<"image_index">(self, 1);
        Game_Set<"image_angle">(self, Game_Real(Game_Get<"image_angle">(self)) + kOldShipTurn);
        // Keeps the angle within 0 to 350 in steps of ten: 350 + 10 is 360, which becomes 0.
        if (Game_Gt(Game_Get<"image_angle">(self), 350)) Game_Set<"image_angle">(self, 0);
    }
    frame.SetLine(9);
    if (Retired_Key(self, other, kKeyD) || Retired_Key(self, other, kKeyRight)) {
        Game_Set<"image_index">(self, 1);
        Game_Set<"image_angle">(self, Game_Real(Game_Get<"image_angle">(self)) - kOldShipTurn);
        // The same wrap the other way: 0 - 10 is -10, which becomes 350. With both turn keys held
        // the two changes cancel out.
        if (Game_Lt(Game_Get<"image_angle">(self), 0)) Game_Set<"image_angle">(self, 350);
    }
    frame.SetLine(10);
    if (Retired_Key(self, other, kKeyW) || Retired_Key(self, other, kKeyUp)) {
        Game_Set<"image_index">(self, 1);
        // Thrust goes into the runner's built-in speed and direction, which are separate from hsp
        // and vsp; that is why it has a cap of its own instead of max_hsp.
        Game_Builtin<"motion_add">(self, other, {Game_Get<"image_angle">(self), kOldShipThrust});
        if (Game_Gt(Game_Get<"speed">(self), kOldShipTopSpeed)) Game_Set<"speed">(self, kOldShipTopSpeed);
    }
    frame.SetLine(11);
    Game_Builtin<"window_set_caption">(
        self, other,
        {Game_Add(Game_GetOf<"window_title">(Game_Obj<"myglobal">()),
                  Game_Builtin<"string">(self, other, {Game_Get<"fps">(self)}))});
}

void qbs_Object_obj_player_old_DELME_Keyboard_32(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_old_DELME_Keyboard_32");
    frame.SetLine(1);
    Game_Set<"player_speed">(self, 0);
}

// Runs once per press of S. With the decrease of 0.5, a value of 1 goes to 0.5 and then 0, where
// the else branch holds it.
void qbs_Object_obj_player_old_DELME_KeyPress_83(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_old_DELME_KeyPress_83");
    frame.SetLine(1);
    if (Game_Gt(Game_Get<"speed_of_player">(self), 0))
        Game_Set<"speed_of_player">(self, Game_Real(Game_Get<"speed_of_player">(self)) -
                                              Game_Real(Game_Get<"player_speed_inc_decrease">(self)));
    else
        Game_Set<"speed_of_player">(self, 0);
}

void qbs_Object_obj_player_old_DELME_KeyPress_27(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_old_DELME_KeyPress_27");
    frame.SetLine(1);
    Game_Builtin<"game_end">(self, other);
}

// Its rounded position at the mouse.
void qbs_Object_obj_player_old_DELME_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_old_DELME_Draw_73");
    frame.SetLine(1);
    Game_Set<"my_x_cord">(self, Game_Builtin<"round">(self, other, {Game_Get<"x">(self)}));
    Game_Set<"my_y_cord">(self, Game_Builtin<"round">(self, other, {Game_Get<"y">(self)}));
    // The numbers are made into text first so that Game_Add joins them instead of summing: x 12.4
    // and y 7.8 give "12 8".
    Game_Set<"comb_cord">(
        self, Game_Add(Game_Add(Game_Builtin<"string">(self, other, {Game_Get<"my_x_cord">(self)}), " "),
                       Game_Builtin<"string">(self, other, {Game_Get<"my_y_cord">(self)})));
    frame.SetLine(2);
    Game_Builtin<"draw_text">(self, other,
                              {Game_Get<"mouse_x">(self), Game_Get<"mouse_y">(self),
                               Game_Builtin<"string">(self, other, {Game_Get<"comb_cord">(self)})});
}

// Step polls A, D and W itself through Retired_Key, so these key events have nothing left to do.
void qbs_Object_obj_player_old_DELME_Keyboard_65(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_old_DELME_Keyboard_65");
}

void qbs_Object_obj_player_old_DELME_Keyboard_68(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_old_DELME_Keyboard_68");
}

void qbs_Object_obj_player_old_DELME_KeyPress_87(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_old_DELME_KeyPress_87");
}

void qbs_Object_obj_player_old_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_old_DELME_PreCreate_0");
}

// ---- the test ship ----

void qbs_Object_obj_player_test_DELME_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_Create_0");
    frame.SetLine(1);
    Game_Set<"gravity">(self, 0.1);
    Game_Set<"speed">(self, 0);
    Game_Set<"gravity_direction">(self, 0);
    Game_Set<"increase">(self, 0.4);
    Game_Set<"max_speed">(self, 6);
    Game_Set<"my_speed">(self, 0);
}

void qbs_Object_obj_player_test_DELME_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_Step_0");
    frame.SetLine(1);
    // Rounded, so the limits below are met a little early: 5.6 counts as 6, and my_speed is then
    // set to the full max_speed.
    const CValueHolder r = Game_Builtin<"round">(self, other, {Game_Get<"speed">(self)});
    if (Game_Ge(r, Game_Get<"max_speed">(self))) Game_Set<"my_speed">(self, Game_Get<"max_speed">(self));
    frame.SetLine(2);
    const double increase = Game_Real(Game_Get<"increase">(self));
    // Braking stops once the speed rounds to 0, so at 0.4 holding S takes off no more.
    if (Retired_Key(self, other, kKeyS) && Game_Gt(r, 0))
        Game_Set<"my_speed">(self, Game_Real(Game_Get<"my_speed">(self)) - increase);
    frame.SetLine(3);
    if (Retired_Key(self, other, kKeyW) && Game_Lt(r, Game_Get<"max_speed">(self)))
        Game_Set<"my_speed">(self, Game_Real(Game_Get<"my_speed">(self)) + increase);
    frame.SetLine(4);
    // Read after S and W have acted, so this step's change counts. The speed doubles as the
    // turning rate in degrees: 6 turns by six a step, 0 cannot turn, and a negative value after a
    // wall swaps the sides.
    const double turn = Game_Real(Game_Get<"my_speed">(self));
    if (Retired_Key(self, other, kKeyD))
        Game_Set<"gravity_direction">(self, Game_Real(Game_Get<"gravity_direction">(self)) - turn);
    frame.SetLine(5);
    if (Retired_Key(self, other, kKeyA))
        Game_Set<"gravity_direction">(self, Game_Real(Game_Get<"gravity_direction">(self)) + turn);
    frame.SetLine(6);
    Game_Set<"image_angle">(self, Game_Get<"gravity_direction">(self));
    // The runner adds gravity to the motion between steps; writing speed here sets its length back
    // to my_speed, which leaves gravity mainly bending the direction.
    Game_Set<"speed">(self, Game_Get<"my_speed">(self));
}

// A wall turns the test ship's speed round.
void qbs_Object_obj_player_test_DELME_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d302(CInstance* self,
                                                                                     CInstance*, RValue*, int,
                                                                                     RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d302");
    frame.SetLine(1);
    // my_speed is flipped rather than speed, because Step copies my_speed over speed and would
    // undo a change made there: 4 becomes -4 and reaches the runner at the next Step.
    Game_Set<"my_speed">(self, -Game_Real(Game_Get<"my_speed">(self)));
}

void qbs_Object_obj_player_test_DELME_Keyboard_32(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_Keyboard_32");
    frame.SetLine(1);
    Game_Set<"player_speed">(self, 0);
    Game_Set<"speed">(self, 0);
}

void qbs_Object_obj_player_test_DELME_KeyPress_27(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_KeyPress_27");
    frame.SetLine(1);
    Game_Builtin<"game_end">(self, other);
}

void qbs_Object_obj_player_test_DELME_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_Draw_73");
    frame.SetLine(1);
    Game_Builtin<"draw_self">(self, other);
}

// Its motion in words at the top left of the screen.
void qbs_Object_obj_player_test_DELME_Draw_64(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_test_DELME_Draw_64");
    // One row per line of text, holding its height, its label and the id of the variable to read;
    // a new row also needs the array size raised.
    const struct
    {
        double y;
        const char* label;
        int32_t variable;
    } lines[4] = {{10, "speed ", Game_VarId<"speed">()},
                  {30, "gravity ", Game_VarId<"gravity">()},
                  {50, "gravity_direction ", Game_VarId<"gravity_direction">()},
                  {70, "image_angle ", Game_VarId<"image_angle">()}};
    int line = 1;
    for (const auto& l : lines) {
        frame.SetLine(line++);
        Game_Builtin<"draw_text">(
            self, other,
            {10, l.y,
             Game_Add(l.label, Game_Builtin<"string">(self, other, {Game_GetVar(self, l.variable)}))});
    }
    // line has reached 5 here, one past the four rows of the table.
    frame.SetLine(line);
    Game_Builtin<"draw_text">(self, other, {10, 110, "W A S D "});
}

// Step polls A, D, W and S itself, so the four events from here on are empty.
void qbs_Object_obj_player_test_DELME_Keyboard_65(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_test_DELME_Keyboard_65");
}

void qbs_Object_obj_player_test_DELME_Keyboard_68(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_test_DELME_Keyboard_68");
}

void qbs_Object_obj_player_test_DELME_Keyboard_87(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_test_DELME_Keyboard_87");
}

void qbs_Object_obj_player_test_DELME_Keyboard_83(CInstance*, CInstance*, RValue*, int, RValue**)
{
    Retired_Nothing("qbs_Object_obj_player_test_DELME_Keyboard_83");
}

void qbs_Object_obj_player_test_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_test_DELME_PreCreate_0");
}

// ---- the machine listing ----

// Every value of the information map, one line each, with its number; a certain graphics chip
// marks the machine a laptop.
void qbs_Object_obj_exitshipchoice_info_DELME_Draw_64(CInstance* self, CInstance* other, RValue*, int,
                                                      RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_exitshipchoice_info_DELME_Draw_64");
    frame.SetLine(1);
    Game_Builtin<"draw_set_font">(self, other, {kListingFont});
    Game_Builtin<"draw_set_colour">(self, other, {kWhite});
    frame.SetLine(2);
    // os_get_info makes a new map on each call and the caller owns it. As this runs on every draw,
    // the destroy at the end is what keeps maps from piling up.
    Game_Set<"s_i">(self, Game_Builtin<"os_get_info">(self, other));
    Game_Set<"first">(self, Game_Builtin<"ds_map_find_first">(self, other, {Game_Get<"s_i">(self)}));
    frame.SetLine(3);
    // The map's size ends the walk, so an empty map draws nothing. The counter is an instance
    // variable and has to be reset on each draw.
    for (Game_Set<"i">(self, 0);
         Game_Lt(Game_Get<"i">(self), Game_Builtin<"ds_map_size">(self, other, {Game_Get<"s_i">(self)}));
         Game_Set<"i">(self, Game_Real(Game_Get<"i">(self)) + 1)) {
        frame.SetLine(4);
        // Converted to text whatever its type, so that it can be compared and joined below.
        const CValueHolder v =
            Game_Builtin<"string">(self, other,
                                   {Game_Builtin<"ds_map_find_value">(
                                       self, other, {Game_Get<"s_i">(self), Game_Get<"first">(self)})});
        // The whole text has to match. There is no else, so without a match machine_on keeps its
        // earlier value; after a match the ship's display reads "On laptop".
        if (Game_Eq(v, "Intel(R) HD Graphics 530"))
            Game_SetOf<"machine_on">(Game_Obj<"myglobal">(), "laptop");
        frame.SetLine(5);
        const CValueHolder line =
            Game_Add(Game_Add(Game_Builtin<"string">(self, other, {Game_Get<"i">(self)}), "   "), v);
        // Rows are 20 apart from the top edge: entry 2 is drawn at y 40.
        Game_Builtin<"draw_text">(self, other, {0, 20 * Game_Real(Game_Get<"i">(self)), line});
        frame.SetLine(6);
        // Despite its name, first holds the current key. It moves on last, because the lookup
        // above still needs the old one. Past the final entry there is no next key, but the size
        // test ends the loop before it is used.
        Game_Set<"first">(self, Game_Builtin<"ds_map_find_next">(
                                    self, other, {Game_Get<"s_i">(self), Game_Get<"first">(self)}));
    }
    frame.SetLine(7);
    Game_Builtin<"ds_map_destroy">(self, other, {Game_Get<"s_i">(self)});
}

void qbs_Object_obj_exitshipchoice_info_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                          RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_exitshipchoice_info_DELME_PreCreate_0");
}
