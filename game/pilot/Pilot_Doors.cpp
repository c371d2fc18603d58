// The small pieces a hut's interior is made of or tested against (the doors, the room picture,
// the walkable floor and a few markers), and the switch of a following scientist between the
// deck and the inside of a hut.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
void Doors_Scale(CInstance* self, const char* function, double scale)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Game_Set<"image_xscale">(self, scale);
    Game_Set<"image_yscale">(self, scale);
}

// Every follower of one kind becomes one of the other kind, its Create run, its place and
// variables kept.
void Doors_ChangeAll(CInstance* self, CInstance* other, int32_t from, int32_t to)
{
    Game_With(self, other, from, [&] { Game_Builtin<"instance_change">(self, other, {to, 1}); });
}
}  // namespace

// A scientist following the pilot on the deck comes into the hut with it; with none outside, one
// following inside goes back out. At most one of the two happens.
void qbs_Script_switch_scientists(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_switch_scientists");
    frame.SetLine(1);
    Game_Return(result, 0);
    const int32_t outside = Game_Obj<"obj_scientist_walk_hut_follower_outside">();
    const int32_t inside = Game_Obj<"obj_scientist_walk_hut_follower_inside">();
    frame.SetLine(2);
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {outside})))
        Doors_ChangeAll(self, other, outside, inside);
    else if (Game_True(Game_Builtin<"instance_exists">(self, other, {inside})))
        Doors_ChangeAll(self, other, inside, outside);
}

// The doors are half size, the room picture half as large again.
void qbs_Object_obj_top_door_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Doors_Scale(self, "qbs_Object_obj_top_door_Create_0", 0.5);
}
void qbs_Object_obj_bottom_door_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Doors_Scale(self, "qbs_Object_obj_bottom_door_Create_0", 0.5);
}
void qbs_Object_obj_blankroom_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Doors_Scale(self, "qbs_Object_obj_blankroom_Create_0", 1.5);
}
// The first room picture's Create leaves a placed instance as the room made it.
void qbs_Object_obj_blankroom_1st_DELME_Create_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_blankroom_1st_DELME_Create_0");
}

void qbs_Object_obj_top_door_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_top_door_PreCreate_0");
}
void qbs_Object_obj_bottom_door_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_bottom_door_PreCreate_0");
}
void qbs_Object_obj_blankroom_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_blankroom_PreCreate_0");
}
void qbs_Object_obj_science_player_can_walk_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                        RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_science_player_can_walk_PreCreate_0");
}
void qbs_Object_obj_pretendhut_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_pretendhut_PreCreate_0");
}
void qbs_Object_obj_exit_doors_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_exit_doors_PreCreate_0");
}
void qbs_Object_obj_major_interaction_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_major_interaction_PreCreate_0");
}
void qbs_Object_obj_scientist_main_computer_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                        RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_main_computer_PreCreate_0");
}
void qbs_Object_obj_password_hut_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_password_hut_PreCreate_0");
}
void qbs_Object_obj_top_door_1st_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_top_door_1st_DELME_PreCreate_0");
}
void qbs_Object_obj_bottom_door_1st_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                      RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_bottom_door_1st_DELME_PreCreate_0");
}
void qbs_Object_obj_blankroom_1st_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_blankroom_1st_DELME_PreCreate_0");
}
void qbs_Object_obj_insidehut1_1st_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                     RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_insidehut1_1st_DELME_PreCreate_0");
}
void qbs_Object_obj_insidehut2_1st_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                     RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_insidehut2_1st_DELME_PreCreate_0");
}
void qbs_Object_obj_insidehut3_1st_DELME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                     RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_insidehut3_1st_DELME_PreCreate_0");
}
