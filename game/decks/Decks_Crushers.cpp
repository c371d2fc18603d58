// The laser crushers, whose frames run up and back down on a four-step beat (the mask of the
// frame shown decides where the ship bounces off them); the deck fittings and their wrecked
// form, which are shown and hit through their sprites only; and the three floor markers of a
// hut's interior, scaled as they are made.
#include "game/common/Game_Code.h"

namespace {
// Steps from one beat to the next. It is the starting value of slide_speed, which both alarm calls
// read.
constexpr double kCrusherBeat = 4;

// Shared by the Create events of the three markers. The frame carries the calling event's name,
// and the two factors scale the sprite and its collision mask alike.
void Decks_Scale(CInstance* self, const char* name, double x, double y)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Set<"image_xscale">(self, x);
    Game_Set<"image_yscale">(self, y);
}
}  // namespace

void qbs_Object_obj_laser_crusher_parent_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_laser_crusher_parent_Create_0");
    frame.SetLine(1);
    Game_Set<"slide_speed">(self, kCrusherBeat);
    // An alarm fires once, so this call starts the beat and Alarm_0 has to set it again.
    Game_Builtin<"alarm_set">(self, other, {0, Game_Get<"slide_speed">(self)});
    frame.SetLine(2);
    Game_Set<"image_index">(self, 0);
    Game_Set<"amination_direction">(self, 1);
    // Stops the engine's own animation. Alarm_0 moves by whole frames and tests for the exact end
    // frames, which fractional steps in between could miss.
    Game_Set<"image_speed">(self, 0);
}

// One beat: a frame on in the running direction, which turns at either end.
void qbs_Object_obj_laser_crusher_parent_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_laser_crusher_parent_Alarm_0");
    frame.SetLine(1);
    const double last = Game_Real(Game_Get<"image_number">(self)) - 1;
    // With two frames or more this holds at any frame. With a single frame, last is 0 and the
    // index stays at 0.
    if (Game_Gt(Game_Get<"image_index">(self), 0) || Game_Lt(Game_Get<"image_index">(self), last))
        Game_Set<"image_index">(
            self, Game_Add(Game_Get<"image_index">(self), Game_Get<"amination_direction">(self)));
    frame.SetLine(2);
    // The turn is made in the beat that reaches an end, after the move, so the next beat already
    // runs back and the index does not pass the end. With four frames, last is 3 and the frames go
    // 0, 1, 2, 3, 2, 1, 0: six beats, or 24 steps at slide_speed 4, with each end frame shown for
    // one beat.
    if (Game_Eq(Game_Get<"image_index">(self), 0) && Game_Eq(Game_Get<"amination_direction">(self), -1))
        Game_Set<"amination_direction">(self, 1);
    else if (Game_Eq(Game_Get<"image_index">(self), last) &&
             Game_Eq(Game_Get<"amination_direction">(self), 1))
        Game_Set<"amination_direction">(self, -1);
    frame.SetLine(3);
    // The speed is read again here, so a changed slide_speed counts from the next beat. Without
    // this call the crusher would stand still after one move.
    Game_Builtin<"alarm_set">(self, other, {0, Game_Get<"slide_speed">(self)});
}

void qbs_Object_obj_laser_crusher_parent_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                     RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_laser_crusher_parent_PreCreate_0");
}

// Escape ends the game from this crusher as well as from the ship.
void qbs_Object_obj_laser_crusher_Up_DownLSFixed_KeyPress_27(CInstance* self, CInstance* other, RValue*, int,
                                                             RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_laser_crusher_Up_DownLSFixed_KeyPress_27");
    frame.SetLine(1);
    Game_Builtin<"game_end">(self, other);
}

// Code names holding "__" keep them; their functions have one underscore there.
#define DECKS_INHERIT(function, code)                                        \
    void function(CInstance* self, CInstance* other, RValue*, int, RValue**) \
    {                                                                        \
        Game_PreCreate(self, other, code);                                   \
    }
// One word gives both the function and the code name: obj_flashy yields
// qbs_Object_obj_flashy_PreCreate_0 once as a pasted identifier and once as text. The two shooters
// whose code names hold "__" have to spell out both, as C++ reserves identifiers with a double
// underscore.
#define DECKS_INHERIT_OBJECT(object) \
    DECKS_INHERIT(qbs_Object_##object##_PreCreate_0, "qbs_Object_" #object "_PreCreate_0")
DECKS_INHERIT_OBJECT(obj_laser_crusher_Up_DownLSFixed)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Up_DownRSFixed)
DECKS_INHERIT_OBJECT(obj_laser_crusher_DownUpLSFixed)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Down_UpRSFixed)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Down_Up_SingleShort)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Up_Down_SingleShort)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Up_Down_Single)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Down_Up_Single)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Up_Down_SingleLong)
DECKS_INHERIT_OBJECT(obj_laser_crusher_Down_Up_SingleLong)
DECKS_INHERIT_OBJECT(obj_flashy_destroyed)
DECKS_INHERIT_OBJECT(obj_flashy2)
DECKS_INHERIT_OBJECT(obj_2_down_shooter)
DECKS_INHERIT_OBJECT(obj_flashy)
DECKS_INHERIT(qbs_Object_obj_1_down_mid_shooter_PreCreate_0, "qbs_Object_obj_1_down__mid_shooter_PreCreate_0")
DECKS_INHERIT(qbs_Object_obj_1_up_mid_shooter_PreCreate_0, "qbs_Object_obj_1_up__mid_shooter_PreCreate_0")
DECKS_INHERIT_OBJECT(obj_floor_enemies_can_top_leg)
DECKS_INHERIT_OBJECT(obj_floor_enemies_can_bottom_leg)
DECKS_INHERIT_OBJECT(obj_floor_enemies_can_spawn)
#undef DECKS_INHERIT_OBJECT
#undef DECKS_INHERIT

void qbs_Object_obj_floor_enemies_can_top_leg_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    // The factors are for width and height in turn: a sprite of 100 by 100 would come out 70 by
    // 55.
    Decks_Scale(self, "qbs_Object_obj_floor_enemies_can_top_leg_Create_0", 0.7, 0.55);
}

void qbs_Object_obj_floor_enemies_can_bottom_leg_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Decks_Scale(self, "qbs_Object_obj_floor_enemies_can_bottom_leg_Create_0", 0.7, 0.69);
}

void qbs_Object_obj_floor_enemies_can_bottom_leg_Step_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    // An event of the object's own replaces the one inherited from a parent, so even an empty Step
    // keeps a parent's Step from running.
    CStackFrameScope frame("qbs_Object_obj_floor_enemies_can_bottom_leg_Step_0");
}

void qbs_Object_obj_floor_enemies_can_spawn_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Decks_Scale(self, "qbs_Object_obj_floor_enemies_can_spawn_Create_0", 0.7, 0.69);
}

void qbs_Object_obj_floor_enemies_can_spawn_Step_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_floor_enemies_can_spawn_Step_0");
}
