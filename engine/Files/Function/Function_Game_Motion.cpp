// The motion and motion-planning built-ins of the game family; all act on self.
#include "Files/Function/Function_Game.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Command/Command_Game.h"
#include "Files/Command/Command_Query.h"
#include "Files/Command/Command_Move.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Motion.h"

namespace {
// Carries out the script built-ins that move an instance, start and end paths, take planning steps
// and edit planning grids. Movement handlers convert self with Instance_OfSelf and pass their
// arguments to the instance or to a Command_ function, while planners go to the Motion_ and
// MPGrid_ functions and report 1.0 or 0.0 through this helper. Planners that fill a path check
// that it exists before anything else. Grid built-ins work on a grid named by number instead of on
// self. Three Game_ functions here also serve compiled game code, and the table at the end binds
// names to handlers.
void GameMotion_SetBool(RValue& result, bool on)
{
    RValue_SetReal(&result, on ? 1.0 : 0.0);
}

// The planners write into an existing path only; the result is left as it was otherwise.
bool GameMotion_PathExists(int32_t path)
{
    if (Path_Exists(path)) return true;
    // The report does not replace the return value: callers must stop on false themselves, before
    // the planner is given the path number.
    Error_ReportFatal("Trying to assign to a non-existing path.", false);
    return false;
}
}  // namespace

void Game_MotionSet(CInstance* instance, float direction, float speed)
{
    // The parameter is replaced by the converted instance inside the test, so the calls below
    // never see the raw self. Without an instance the call does nothing.
    if (!(instance = Instance_OfSelf(instance))) return;
    instance->SetDirection(direction);
    instance->SetSpeed(speed);
}

void Game_MoveSnap(CInstance* instance, float hsnap, float vsnap)
{
    // The extra parentheses mark the assignment as intended; the command runs only when the
    // conversion gave an instance.
    if ((instance = Instance_OfSelf(instance))) Command_MoveSnap(instance, hsnap, vsnap);
}

// Used by the place_free built-in as well as by compiled game code, so both get the same answer
// for a missing instance.
bool Game_PlaceFree(CInstance* instance, float x, float y)
{
    instance = Instance_OfSelf(instance);
    // The order of the tests matters: null is ruled out before IsDestroyed is called, and the
    // command only sees a live instance. With no live instance the place counts as free.
    return !instance || instance->IsDestroyed() || Command_PlaceFree(instance, x, y);
}

void F_motion_add(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Direction comes first and speed second, as in motion_set, but the pair goes to AddMotion
    // instead of replacing direction and speed.
    if (CInstance* me = Instance_OfSelf(self)) me->AddMotion(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_motion_set(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // No check is needed here because Game_MotionSet converts self and ignores a missing one.
    Game_MotionSet(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_move_towards_point(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The first two numbers are the point and the third is the speed.
    if (CInstance* me = Instance_OfSelf(self))
        Command_MoveTowardsPoint(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_move_bounce_solid(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The last argument separates the solid form, false, from the all form, true. The contact and
    // outside pairs below use the same convention. The table also binds move_bounce to this
    // handler.
    if (CInstance* me = Instance_OfSelf(self)) Command_Bounce(me, Arg_GetBool(args, 0), false);
}

void F_move_bounce_all(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (CInstance* me = Instance_OfSelf(self)) Command_Bounce(me, Arg_GetBool(args, 0), true);
}

void F_move_contact_solid(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The script gives a direction and then a distance; move_contact has no distance argument and
    // passes -1 in its place.
    if (CInstance* me = Instance_OfSelf(self))
        Command_MoveContact(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), false);
}

void F_move_contact_all(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (CInstance* me = Instance_OfSelf(self))
        Command_MoveContact(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), true);
}

void F_move_outside_solid(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Takes the same arguments as the contact form but goes to the command for leaving an overlap.
    if (CInstance* me = Instance_OfSelf(self))
        Command_MoveOutside(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), false);
}

void F_move_outside_all(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (CInstance* me = Instance_OfSelf(self))
        Command_MoveOutside(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), true);
}

void F_move_contact(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    if (!me) return;
    const float direction = Arg_GetFloat(args, 0);
    // The current position decides which way to go: if it is free the instance moves until
    // contact, and if it is already blocked it moves out instead. Both branches use the solid form
    // and -1 as the distance.
    if (Command_PlaceFree(me, me->m_x, me->m_y))
        Command_MoveContact(me, direction, -1, false);
    else
        Command_MoveOutside(me, direction, -1, false);
}

void F_move_snap(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Game_MoveSnap(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_move_random(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The steps are read as 32-bit integers here, while move_snap reads its steps as floats. Self
    // is handed on without a null check in this handler.
    Command_MoveRandom(Instance_OfSelf(self), Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_move_wrap(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // The two flags choose the horizontal and vertical directions separately, and the margin stays
    // a float.
    Command_MoveWrap(Instance_OfSelf(self), Arg_GetBool(args, 0), Arg_GetBool(args, 1),
                     Arg_GetFloat(args, 2));
}

void F_path_start(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    if (!me) return;
    // The arguments are read out of step with the call below: the script passes path, speed, end
    // action, absolute, while StartPath takes the end action last.
    const int32_t path = Arg_GetInt32(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t endAction = Arg_GetInt32(args, 2);
    // The script's flag says absolute and StartPath wants the opposite, hence the negation: a
    // script value of true arrives as false. The constants 1 and 0 are the same ones path_end
    // passes.
    me->StartPath(path, speed, 1, 0, !Arg_GetBool(args, 3), endAction);
}

void F_path_end(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    // Ending a path goes through the same call as starting one, with -1 for the path and a speed
    // of 0.
    if (CInstance* me = Instance_OfSelf(self)) me->StartPath(-1, 0, 1, 0, false, 0);
}

// ---- motion planning ----

void F_mp_linear_step(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The plain form fixes the target at -3 and lets the script choose the last flag. The _object
    // form takes its target from argument 3 and fixes the flag at true. The other step and path
    // planners are paired the same way.
    GameMotion_SetBool(result,
                       Motion_LinearStep(Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                         Arg_GetFloat(args, 2), -3, Arg_GetBool(args, 3)));
}

void F_mp_linear_step_object(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    GameMotion_SetBool(result,
                       Motion_LinearStep(Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                         Arg_GetFloat(args, 2), Game_ArgTarget(args, 3), true));
}

void F_mp_potential_step(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Reads the same four arguments as mp_linear_step, so the two planners can be exchanged in a
    // script without changing the call.
    GameMotion_SetBool(
        result, Motion_PotentialStep(Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                     Arg_GetFloat(args, 2), -3, Arg_GetBool(args, 3)));
}

void F_mp_potential_step_object(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    GameMotion_SetBool(
        result, Motion_PotentialStep(Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                     Arg_GetFloat(args, 2), Game_ArgTarget(args, 3), true));
}

void F_mp_potential_settings(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Self is not passed, so these settings are not given for one particular instance.
    Motion_PotentialSettings(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                             Arg_GetBool(args, 3));
}

void F_mp_linear_path(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    // If the path is missing, nothing is planned and result is left alone, so the script does not
    // receive the 0 that stands for a failed plan.
    if (!GameMotion_PathExists(path)) return;
    GameMotion_SetBool(
        result, Motion_LinearPath(Instance_OfSelf(self), path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                  Arg_GetFloat(args, 3), -3, Arg_GetBool(args, 4)));
}

void F_mp_linear_path_object(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    if (!GameMotion_PathExists(path)) return;
    // The path takes argument 0, which puts every other argument one place later than in
    // mp_linear_step_object; the target is therefore argument 4.
    GameMotion_SetBool(
        result, Motion_LinearPath(Instance_OfSelf(self), path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                  Arg_GetFloat(args, 3), Game_ArgTarget(args, 4), true));
}

void F_mp_potential_path(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    if (!GameMotion_PathExists(path)) return;
    // One more number than the linear planner takes sits at argument 4, which moves the flag to 5.
    // In the _object form the target takes that place.
    GameMotion_SetBool(result, Motion_PotentialPath(Instance_OfSelf(self), path, Arg_GetFloat(args, 1),
                                                    Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                    Arg_GetFloat(args, 4), -3, Arg_GetBool(args, 5)));
}

void F_mp_potential_path_object(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    if (!GameMotion_PathExists(path)) return;
    GameMotion_SetBool(result, Motion_PotentialPath(Instance_OfSelf(self), path, Arg_GetFloat(args, 1),
                                                    Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                    Arg_GetFloat(args, 4), Game_ArgTarget(args, 5), true));
}

void F_mp_grid_create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The returned number is the grid's handle, and the script passes it back as the first
    // argument of the other mp_grid built-ins. All six inputs are read as integers, so the
    // position and cell sizes are whole numbers.
    RValue_SetReal(&result,
                   MPGrid_Create(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                 Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

void F_mp_grid_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MPGrid_Destroy(Arg_GetInt32(args, 0));
}

void F_mp_grid_clear_all(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MPGrid_ClearAll(Arg_GetInt32(args, 0));
}

void F_mp_grid_add_cell(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The cell is named by its column and row in the grid, not by a position in the room.
    MPGrid_AddCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_mp_grid_clear_cell(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MPGrid_ClearCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_mp_grid_add_rectangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // After the grid come the two corners, read as integers and passed on in the script's order.
    MPGrid_AddRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                        Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_mp_grid_clear_rectangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MPGrid_ClearRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                          Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_mp_grid_add_instances(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    // The grid and the precise flag are read once, before the loop, since they are the same for
    // each instance.
    const int32_t grid = Arg_GetInt32(args, 0);
    const bool precise = Arg_GetBool(args, 2);
    InstanceIterator it;
    // Self and other go in as received because the iterator resolves the target with their help.
    // GameCollision_NamedTarget is private to the collision source and is not used here.
    it.Init(Game_ArgTarget(args, 1), self, other, false);
    for (; it.Current(); it.Next())
        if (it.Current()->m_objectKind == OBJECT_KIND_INSTANCE && it.Current()->IsActive())
            MPGrid_AddInstance(grid, it.Current(), precise);
}

void F_mp_grid_get_cell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result,
                   MPGrid_GetCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_mp_grid_path(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The path is argument 1 here because the grid comes first, unlike in the other path planners,
    // where it is argument 0.
    const int32_t path = Arg_GetInt32(args, 1);
    if (!GameMotion_PathExists(path)) return;
    // The start and goal are read as integers, so fractions do not reach the planner. The last
    // flag is argument 6, which makes seven arguments in all.
    GameMotion_SetBool(result,
                       MPGrid_Path(Arg_GetInt32(args, 0), path, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                   Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), Arg_GetBool(args, 6)));
}

void F_mp_grid_draw(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    MPGrid_Draw(Arg_GetInt32(args, 0));
}

void F_mp_grid_to_ds_grid(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The planning grid is argument 0 and the data structure grid that receives the cells is
    // argument 1. Both are handles to existing grids, and nothing is returned.
    MPGrid_ToDSGrid(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// Each count must match what the handler reads: mp_grid_path reads up to args[6] and has 7.
// move_bounce and move_bounce_solid share one handler, so a change to it affects both names. As
// with the collision table, the header's extern declaration is what makes the array visible to the
// registrar.
const TBuiltinReg kGameMotionBuiltins[] = {
    {"motion_add", F_motion_add, 2},
    {"motion_set", F_motion_set, 2},
    {"move_towards_point", F_move_towards_point, 3},
    {"move_bounce_solid", F_move_bounce_solid, 1},
    {"move_bounce", F_move_bounce_solid, 1},
    {"move_bounce_all", F_move_bounce_all, 1},
    {"move_contact_solid", F_move_contact_solid, 2},
    {"move_contact_all", F_move_contact_all, 2},
    {"move_outside_solid", F_move_outside_solid, 2},
    {"move_outside_all", F_move_outside_all, 2},
    {"move_contact", F_move_contact, 1},
    {"move_snap", F_move_snap, 2},
    {"move_random", F_move_random, 2},
    {"move_wrap", F_move_wrap, 3},
    {"path_start", F_path_start, 4},
    {"path_end", F_path_end, 0},
    {"mp_linear_step", F_mp_linear_step, 4},
    {"mp_linear_step_object", F_mp_linear_step_object, 4},
    {"mp_potential_step", F_mp_potential_step, 4},
    {"mp_potential_step_object", F_mp_potential_step_object, 4},
    {"mp_potential_settings", F_mp_potential_settings, 4},
    {"mp_linear_path", F_mp_linear_path, 5},
    {"mp_linear_path_object", F_mp_linear_path_object, 5},
    {"mp_potential_path", F_mp_potential_path, 6},
    {"mp_potential_path_object", F_mp_potential_path_object, 6},
    {"mp_grid_create", F_mp_grid_create, 6},
    {"mp_grid_destroy", F_mp_grid_destroy, 1},
    {"mp_grid_clear_all", F_mp_grid_clear_all, 1},
    {"mp_grid_add_cell", F_mp_grid_add_cell, 3},
    {"mp_grid_clear_cell", F_mp_grid_clear_cell, 3},
    {"mp_grid_add_rectangle", F_mp_grid_add_rectangle, 5},
    {"mp_grid_clear_rectangle", F_mp_grid_clear_rectangle, 5},
    {"mp_grid_add_instances", F_mp_grid_add_instances, 3},
    {"mp_grid_get_cell", F_mp_grid_get_cell, 3},
    {"mp_grid_path", F_mp_grid_path, 7},
    {"mp_grid_draw", F_mp_grid_draw, 1},
    {"mp_grid_to_ds_grid", F_mp_grid_to_ds_grid, 2},
};
// Follows the table's length by itself, so the registrar's loop bound cannot drift from the rows.
const size_t kGameMotionBuiltinCount = sizeof kGameMotionBuiltins / sizeof kGameMotionBuiltins[0];
