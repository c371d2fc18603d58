// The three terminals of a hut interior and their shadows: they only take their size, and
// count as obstacles and touch targets for the walkers. Also the touch check that opens a
// terminal, which no event of the game calls.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// Sizes the terminals and their shadows, and links a touched terminal to the monitor. The Create
// events pass a fixed scale to Terminal_Scale, while the collision events have no effect of their
// own. The touch script probes beside the caller, reads the object type of what it met and calls
// Terminal_Open, which sets visible and wording_block on obj_computa_base and creates the matching
// dialogue object. The monitor's own Step then turns that screen number into text.
void Terminal_Scale(CInstance* self, CStackFrameScope& frame, double scale)
{
    frame.SetLine(1);
    Game_Set<"image_xscale">(self, scale);
    Game_Set<"image_yscale">(self, scale);
}

// Shows the monitor on screen and opens the dialogue object at (0, 0), depth 0.
void Terminal_Open(CInstance* self, CInstance* other, double screen, int32_t dialogue)
{
    // The monitor is reached through its object, not through self, which is the instance that did
    // the touching.
    const int32_t monitor = Game_Obj<"obj_computa_base">();
    Game_SetOf<"visible">(monitor, 1);
    // Changes the number alone; the decoded lines still belong to the previous screen until the
    // monitor's next Step parses them again.
    Game_SetOf<"wording_block">(monitor, screen);
    Game_Builtin<"instance_create_depth">(self, other, {0, 0, 0, dialogue});
}
}  // namespace

// Like the other PreCreate events here, this does no work itself: it hands both instances and its
// own event name to Game_PreCreate.
void qbs_Object_obj_computer_objects_del_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                     RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computer_objects_del_PreCreate_0");
}

void qbs_Object_obj_computer_objects_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computer_objects_PreCreate_0");
}

void qbs_Object_obj_computabank_shadow_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_shadow_Create_0");
    // In GameMaker the image scale also stretches the collision mask, so changing this number
    // changes the area that can be touched as well as the picture.
    Terminal_Scale(self, frame, 0.7);
}

// Touching has no effect from this handler: it opens its stack frame and returns, leaving both
// instances as they were.
void qbs_Object_obj_computabank_shadow_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299(CInstance*, CInstance*,
                                                                                      RValue*, int, RValue**)
{
    CStackFrameScope frame(
        "qbs_Object_obj_computabank_shadow_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299");
}

void qbs_Object_obj_computabank_shadow_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computabank_shadow_PreCreate_0");
}

void qbs_Object_obj_computabank_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_Create_0");
    // More than twice the 0.7 of its shadow, so the two sizes have to be tuned separately.
    Terminal_Scale(self, frame, 1.5);
}

void qbs_Object_obj_computabank_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299(CInstance*, CInstance*,
                                                                               RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299");
}

void qbs_Object_obj_computabank_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computabank_PreCreate_0");
}

void qbs_Object_obj_computashop_shadow_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_shadow_Create_0");
    // Same scale as obj_computashop itself, unlike the other two pairs, where terminal and shadow
    // differ.
    Terminal_Scale(self, frame, 0.8);
}

void qbs_Object_obj_computashop_shadow_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299(CInstance*, CInstance*,
                                                                                      RValue*, int, RValue**)
{
    CStackFrameScope frame(
        "qbs_Object_obj_computashop_shadow_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299");
}

void qbs_Object_obj_computashop_shadow_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computashop_shadow_PreCreate_0");
}

void qbs_Object_obj_computashop_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_Create_0");
    Terminal_Scale(self, frame, 0.8);
}

void qbs_Object_obj_computashop_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299(CInstance*, CInstance*,
                                                                               RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299");
}

void qbs_Object_obj_computashop_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computashop_PreCreate_0");
}

void qbs_Object_obj_thebigone_shadow_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_shadow_Create_0");
    Terminal_Scale(self, frame, 0.65);
}

void qbs_Object_obj_thebigone_shadow_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_thebigone_shadow_PreCreate_0");
}

void qbs_Object_obj_thebigone_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_Create_0");
    // Keeps the sprite at its natural size, while the shadow is drawn at 0.65.
    Terminal_Scale(self, frame, 1.0);
}

void qbs_Object_obj_thebigone_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299(CInstance*, CInstance*, RValue*,
                                                                             int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_Collision_674636a6_fef1_442e_b9f7_c8ecc7ed7299");
}

void qbs_Object_obj_thebigone_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_thebigone_PreCreate_0");
}

// A walking pilot's touch test one step to the left: a terminal met shows its screen and
// opens its dialogue. The big one shows the offer screen 3 here.
void qbs_Script_check_computer_touched(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_check_computer_touched");
    frame.SetLine(1);
    // Set before the probe, so the result is 0 on each way out, whether or not a terminal was met.
    Game_Return(result, 0);
    frame.SetLine(2);
    // Adds the walking speed and a margin to the reach: with x 100, lspd 4 and l_buffer_gap 2 the
    // probe is made at 94.
    const double x = Game_Real(Game_Get<"x">(self)) - Game_Real(Game_Get<"lspd">(self)) -
                     Game_Real(Game_Get<"l_buffer_gap">(self));
    // Tests the caller's mask at that position without moving it. GameMaker also matches children
    // of the object asked for and returns a single instance, even where several overlap.
    const CValueHolder met = Game_Builtin<"instance_place">(
        self, other, {x, Game_Get<"y">(self), Game_Obj<"obj_computer_objects">()});
    // Must come before the object_index read below, which needs a real instance to read from.
    if (Game_Eq(met, kGameNoone)) return;
    frame.SetLine(3);
    const CValueHolder object = Game_GetVarOf(int32_t(Game_Real(met)), Game_VarId<"object_index">());
    // Compares the exact object, not its parents, so meeting something else, such as a shadow,
    // opens nothing. The number passed is the row in the monitor's table: 1 holds the COMPUTABANK
    // welcome and 2 the COMPUTASHOP one.
    if (Game_Eq(object, Game_Obj<"obj_computabank">()))
        Terminal_Open(self, other, 1, Game_Obj<"obj_computabank_check">());
    else if (Game_Eq(object, Game_Obj<"obj_computashop">()))
        Terminal_Open(self, other, 2, Game_Obj<"obj_computashop_check">());
    else if (Game_Eq(object, Game_Obj<"obj_thebigone">()))
        Terminal_Open(self, other, 3, Game_Obj<"obj_thebigone_check">());
}
