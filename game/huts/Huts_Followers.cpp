// A rescued scientist's later stages: stunned on the hut's floor; set aside after the player
// declined his kard, until the pilot is more than 20 pixels away; and following the pilot, 16
// pixels to his right with the scientist's sprite for the pilot's way, inside the hut or on
// the deck.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/huts/Huts_Common.h"

namespace {
constexpr double kSetAsideReach = 20;
constexpr double kFollowGap = 16;

struct TFollower
{
    int32_t (*pilot)();
    double inside;      // the value of inside_science_hut in which it moves
    bool placesItself;  // beside the pilot on the deck at its creation
};

const TFollower kInside = {&Game_Obj<"obj_player_walk_hut">, 1, false};
const TFollower kOutside = {&Game_Obj<"obj_player_walk">, 0, true};

void Follower_Create(CInstance* self, CInstance* other, const TFollower& who, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Game_Set<"sprite_index">(self, kHutsScientistSprites[1]);
    frame.SetLine(2);
    Game_Set<"collision_offset">(self, 1);
    Game_Set<"walk_colour">(self, 0);
    frame.SetLine(3);
    if (who.placesItself) {
        const int32_t pilot = who.pilot();
        Game_Set<"x">(self, Game_Real(Game_GetOf<"x">(pilot)) + kFollowGap);
        Game_Set<"y">(self, Game_GetOf<"y">(pilot));
    }
    frame.SetLine(4);
    Game_Set<"walkspd">(self, 1);
    frame.SetLine(5);
    Game_Set<"walk_direction">(self, Game_Builtin<"irandom_range">(self, other, {1, 4}));
}

// Beside the pilot, showing the scientist's sprite for the pilot's and taking his animation
// speed; a pilot showing none of the four walking sprites leaves both as they were.
void Follower_Step(CInstance* self, CInstance* other, const TFollower& who, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    const int32_t pilot = who.pilot();
    if (!Game_Eq(Game_GetOf<"inside_science_hut">(Game_Obj<"myglobal">()), who.inside)) return;
    if (!Game_True(Game_Builtin<"instance_exists">(self, other, {pilot}))) return;
    frame.SetLine(2);
    for (int w = 0; w < 4; ++w) {
        if (!Game_Eq(Game_GetOf<"sprite_index">(pilot), kHutsPilotSprites[w])) continue;
        Game_Set<"sprite_index">(self, kHutsScientistSprites[w]);
        Game_Set<"image_speed">(self, Game_GetOf<"image_speed">(pilot));
    }
    frame.SetLine(3);
    Game_Set<"x">(self, Game_Real(Game_GetOf<"x">(pilot)) + kFollowGap);
    Game_Set<"y">(self, Game_GetOf<"y">(pilot));
}
}  // namespace

void qbs_Object_obj_scientist_stunned_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_stunned_PreCreate_0");
}

// Set aside: stunned again (every one set aside) once the pilot inside is more than 20 pixels
// away, or there is none.
void qbs_Object_obj_scientist_stunned_temp_for_move_Step_0(CInstance* self, CInstance* other, RValue*, int,
                                                           RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_stunned_temp_for_move_Step_0");
    frame.SetLine(1);
    const CValueHolder d =
        Game_Builtin<"distance_to_object">(self, other, {Game_Obj<"obj_player_walk_hut">()});
    frame.SetLine(2);
    if (Game_Gt(d, kSetAsideReach))
        Huts_ChangeAll(self, other, Game_Obj<"obj_scientist_stunned_temp_for_move">(),
                       Game_Obj<"obj_scientist_stunned">(), false);
}

void qbs_Object_obj_scientist_stunned_temp_for_move_PreCreate_0(CInstance* self, CInstance* other, RValue*,
                                                                int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_stunned_temp_for_move_PreCreate_0");
}

void qbs_Object_obj_scientist_walk_hut_follower_inside_Create_0(CInstance* self, CInstance* other, RValue*,
                                                                int, RValue**)
{
    Follower_Create(self, other, kInside, "qbs_Object_obj_scientist_walk_hut_follower_inside_Create_0");
}

void qbs_Object_obj_scientist_walk_hut_follower_inside_Step_0(CInstance* self, CInstance* other, RValue*, int,
                                                              RValue**)
{
    Follower_Step(self, other, kInside, "qbs_Object_obj_scientist_walk_hut_follower_inside_Step_0");
}

void qbs_Object_obj_scientist_walk_hut_follower_inside_PreCreate_0(CInstance* self, CInstance* other, RValue*,
                                                                   int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_walk_hut_follower_inside_PreCreate_0");
}

void qbs_Object_obj_scientist_walk_hut_follower_outside_Create_0(CInstance* self, CInstance* other, RValue*,
                                                                 int, RValue**)
{
    Follower_Create(self, other, kOutside, "qbs_Object_obj_scientist_walk_hut_follower_outside_Create_0");
}

void qbs_Object_obj_scientist_walk_hut_follower_outside_Step_0(CInstance* self, CInstance* other, RValue*,
                                                               int, RValue**)
{
    Follower_Step(self, other, kOutside, "qbs_Object_obj_scientist_walk_hut_follower_outside_Step_0");
}

void qbs_Object_obj_scientist_walk_hut_follower_outside_PreCreate_0(CInstance* self, CInstance* other,
                                                                    RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_walk_hut_follower_outside_PreCreate_0");
}
