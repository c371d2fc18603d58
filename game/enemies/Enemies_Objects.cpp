// The enemy objects: eight kinds on one pattern, which fly along the axes, turn to another axis
// whenever their terrain test holds, fire now and then and leave after long enough off the
// screen; their parent, whose touch on the ship explodes any of them; the enemy bullet, the
// contacts of a ramming explosion, and the explosion that stands where a shot enemy was.
#include "game/enemies/Enemies_Draws.h"

#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// Runs the events of the enemies, their bullets, the contacts and the explosions; an event
// function either hands over to a shared helper or does one small action itself. Creation sets the
// counters that later events add to, so it has to run first. An enemy's step clears its turn count
// when due, turns and redraws its speed while its terrain test holds, then calls the firing
// script. State lives in named variables on the instance, while limits such as out_of_screen are
// read from the controller, myglobal. The random draws share one generator, so adding, dropping or
// reordering one shifts the draws after it.
constexpr double kEnemyScore = 120;
// Steps outside the screen after which the first spinner kind leaves (the others follow the
// controller's out_of_screen).
constexpr double kSpinnerPatience = 500;
// Steps between two clearings of the turn count; still_safe_counter measures them.
constexpr double kEnemyCountPeriod = 60;

// What an enemy's turn tests at its own position.
enum class TEnemyTerrain { OffLanding, OnFloor, OnWall };

// The step and out-of-view helpers read these variables before adding 1, so they need a value from
// creation on. Of the three, shall_I_destroy_myself is not reset again by the code here, which
// makes it a lifetime count.
void Enemies_ZeroCounters(CInstance* self)
{
    Game_Set<"safety_counter_for_explode">(self, 0);
    Game_Set<"still_safe_counter">(self, 0);
    Game_Set<"shall_I_destroy_myself">(self, 0);
}

// Draws in a fixed order: the bonus, the heading, then the speed. The bonus comes first because
// the speed adds it.
void Enemies_Create(CInstance* self, CInstance* other, const char* name, double bonus)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Set<"extra_speed">(self, Enemies_Bonus(self, other, bonus));
    frame.SetLine(2);
    Game_Set<"direction">(self, Enemies_RoundedDraw(self, other, 0, 3));
    // The draw gives 0 to 3, and times 90 that is an axis: 2 becomes 180. The end values catch
    // only half a unit of the range, so 0 and 270 come up one time in six each, 90 and 180 one
    // time in three each.
    Game_Set<"direction">(self, Game_Real(Game_Get<"direction">(self)) * 90);
    frame.SetLine(3);
    // Without a bonus the enemy starts at 1, 2 or 3 pixels a step; with a bonus of 3 it starts at
    // 4, 5 or 6. The bonus stays on the instance, so it outlasts later redraws.
    Game_Set<"speed">(self, Game_Add(Enemies_RoundedDraw(self, other, 1, 3), Game_Get<"extra_speed">(self)));
    frame.SetLine(4);
    Enemies_ZeroCounters(self);
    frame.SetLine(5);
    Game_Set<"myscore">(self, kEnemyScore);
}

// True means the enemy has to turn now. OffLanding is the negated case: that kind turns when it no
// longer overlaps the landing mask, while the other two turn when they do overlap the floor or the
// wall.
bool Enemies_TurnTest(CInstance* self, CInstance* other, TEnemyTerrain terrain)
{
    const CValueHolder x = Game_Get<"x">(self), y = Game_Get<"y">(self);
    switch (terrain) {
        case TEnemyTerrain::OffLanding:
            return !Game_True(
                Game_Builtin<"place_meeting">(self, other, {x, y, Game_Obj<"obj_landing_mask">()}));
        case TEnemyTerrain::OnFloor:
            return Game_True(
                Game_Builtin<"place_meeting">(self, other, {x, y, Game_Obj<"obj_master_floor">()}));
        case TEnemyTerrain::OnWall:
            return Game_True(Game_Builtin<"place_meeting">(self, other, {x, y, Game_Obj<"obj_wall_mask">()}));
    }
    // Reached only by a value outside the enum, as the three cases return; such an enemy would not
    // turn.
    return false;
}

// A turn to one of the three other axis directions, reversal included.
void Enemies_Turn(CInstance* self, CInstance* other)
{
    // The heading is compared with exact axis values, which holds because creation and this method
    // store only multiples of 90. Any other heading returns early, leaving both the direction and
    // the turn count as they were.
    const CValueHolder heading = Game_Get<"direction">(self);
    CValueHolder turned;
    if (Game_Eq(heading, 0))
        turned = Game_Builtin<"choose">(self, other, {90, 180, 270});
    else if (Game_Eq(heading, 90))
        turned = Game_Builtin<"choose">(self, other, {0, 180, 270});
    else if (Game_Eq(heading, 180))
        turned = Game_Builtin<"choose">(self, other, {90, 0, 270});
    else if (Game_Eq(heading, 270))
        turned = Game_Builtin<"choose">(self, other, {90, 180, 0});
    else
        return;
    Game_Set<"direction">(self, turned);
    // Counts turns, not steps; Enemies_Step compares it with the controller's limit and clears it
    // periodically.
    Game_Set<"safety_counter_for_explode">(self, Game_Real(Game_Get<"safety_counter_for_explode">(self)) + 1);
}

void Enemies_Step(CInstance* self, CInstance* other, const char* name, TEnemyTerrain terrain)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Set<"still_safe_counter">(self, Game_Real(Game_Get<"still_safe_counter">(self)) + 1);
    // Runs before the turn test, so a turn made in the clearing step already belongs to the new
    // period. Counting from 0, the first clearing falls on the 60th step, and a turn in that same
    // step leaves the count at 1.
    if (Game_Eq(Game_Get<"still_safe_counter">(self), kEnemyCountPeriod)) {
        Game_Set<"still_safe_counter">(self, 0);
        Game_Set<"safety_counter_for_explode">(self, 0);
    }
    frame.SetLine(2);
    // The test looks at the present position, so an enemy that still overlaps, or is still off its
    // landing, next step turns again and draws a new speed again.
    if (Enemies_TurnTest(self, other, terrain)) {
        frame.SetLine(3);
        Enemies_Turn(self, other);
        frame.SetLine(4);
        // Slower than at creation: 1 or 2 plus the bonus kept from creation, so an enemy with
        // bonus 3 goes on at 4 or 5. Uses the stored bonus rather than drawing a new one.
        Game_Set<"speed">(self,
                          Game_Add(Enemies_RoundedDraw(self, other, 1, 2), Game_Get<"extra_speed">(self)));
        frame.SetLine(5);
        // The count restarts every 60 steps, so this limit is never reached in play.
        if (Game_Gt(Game_Get<"safety_counter_for_explode">(self),
                    Game_GetOf<"enemy_explode_timer">(Game_Obj<"myglobal">())))
            Game_Builtin<"instance_destroy">(self, other);
    }
    frame.SetLine(6);
    // Called on each step whether or not the enemy turned; the script itself decides if a shot
    // falls.
    Game_CallScript(qbs_Script_enemy_firing, self, other);
}

// Counted over the whole life: more than limit steps wholly outside the screen and it is gone.
void Enemies_OutOfView(CInstance* self, CInstance* other, const char* name, const TGameArg& limit)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Set<"shall_I_destroy_myself">(self, Game_Real(Game_Get<"shall_I_destroy_myself">(self)) + 1);
    // The comparison is strict: with a limit of 500 the instance survives 500 of these events and
    // goes on the 501st. Coming back into view does not lower the count.
    if (Game_Gt(Game_Get<"shall_I_destroy_myself">(self), limit))
        Game_Builtin<"instance_destroy">(self, other);
}

// Looked up again at each event, so a changed out_of_screen also applies to instances already
// alive.
CValueHolder Enemies_OutOfScreen()
{
    return Game_GetOf<"out_of_screen">(Game_Obj<"myglobal">());
}

// The bullet's and the contact's creation: their own speed, overwritten by their maker.
void Enemies_ShotCreate(CInstance* self, CInstance* other, const char* name)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Set<"extra_speed">(self, Enemies_Bonus(self, other, 3));
    frame.SetLine(2);
    Game_Set<"speed">(self, Game_Add(Enemies_RoundedDraw(self, other, 1, 3), Game_Get<"extra_speed">(self)));
    frame.SetLine(3);
    Enemies_ZeroCounters(self);
}

// Needed because a bullet turned into an explosion by instance_change brings its speed along and
// would drift on.
void Enemies_StandStill(CInstance* self, const char* name)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Set<"speed">(self, 0);
}
}  // namespace

CValueHolder Enemies_RoundedDraw(CInstance* self, CInstance* other, const TGameArg& low, const TGameArg& high)
{
    return Game_Builtin<"round">(self, other, {Game_Builtin<"random_range">(self, other, {low, high})});
}

// The odds lie in the length of the list: choose picks each of the 28 entries equally often, so
// removing one zero would make the bonus 1 in 27. The result is a number to add, not a flag.
CValueHolder Enemies_Bonus(CInstance* self, CInstance* other, double bonus)
{
    return Game_Builtin<"choose">(self, other, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, bonus});
}

// Writes the five event functions of one kind. The terrain argument is pasted behind
// TEnemyTerrain::, so it must be one of that enum's names, and limit is expanded inside the
// out-of-view function, which evaluates it at each event. The collision function opens its frame
// and changes nothing.
#define ENEMIES_KIND(object, bonus, terrain, limit)                                                      \
    void qbs_Object_##object##_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)       \
    {                                                                                                    \
        Enemies_Create(self, other, "qbs_Object_" #object "_Create_0", bonus);                           \
    }                                                                                                    \
    void qbs_Object_##object##_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)         \
    {                                                                                                    \
        Enemies_Step(self, other, "qbs_Object_" #object "_Step_0", TEnemyTerrain::terrain);              \
    }                                                                                                    \
    void qbs_Object_##object##_Other_40(CInstance* self, CInstance* other, RValue*, int, RValue**)       \
    {                                                                                                    \
        Enemies_OutOfView(self, other, "qbs_Object_" #object "_Other_40", limit);                        \
    }                                                                                                    \
    void qbs_Object_##object##_Collision_47f2c3c9_20d2_4132_a61d_9b22ed562a5e(CInstance*, CInstance*,    \
                                                                              RValue*, int, RValue**)    \
    {                                                                                                    \
        CStackFrameScope frame("qbs_Object_" #object "_Collision_47f2c3c9_20d2_4132_a61d_9b22ed562a5e"); \
    }                                                                                                    \
    void qbs_Object_##object##_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)    \
    {                                                                                                    \
        Game_PreCreate(self, other, "qbs_Object_" #object "_PreCreate_0");                               \
    }
// Kinds with the OffLanding or OnWall test have a bonus of 3, those with OnFloor a bonus of 2,
// which puts a lucky rotater's starting speed at 3 to 5. The floorwalker turns on meeting the
// floor, just as the rotaters do.
ENEMIES_KIND(obj_enemy_wobbler, 3, OffLanding, Enemies_OutOfScreen())
ENEMIES_KIND(obj_enemy_rotater, 2, OnFloor, Enemies_OutOfScreen())
ENEMIES_KIND(obj_enemy_spinning_ex, 3, OnWall, kSpinnerPatience)
ENEMIES_KIND(obj_enemy_wobbler_lvl2, 3, OffLanding, Enemies_OutOfScreen())
ENEMIES_KIND(obj_enemy_orange_disc_lvl2, 3, OffLanding, Enemies_OutOfScreen())
ENEMIES_KIND(obj_enemy_rotater_lvl2, 2, OnFloor, Enemies_OutOfScreen())
ENEMIES_KIND(obj_enemy_floorwalker_lvl2, 2, OnFloor, Enemies_OutOfScreen())
ENEMIES_KIND(obj_enemy_spinning_lvl2, 3, OnWall, Enemies_OutOfScreen())
#undef ENEMIES_KIND

// Any of the eight kinds touching the ship explodes, while enemies are on.
void qbs_Object_obj_enemy_parent_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4(CInstance* self,
                                                                                CInstance* other, RValue*,
                                                                                int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_enemy_parent_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4");
    frame.SetLine(1);
    // Any value but 1 lets the enemy pass through the ship with neither sound nor contacts.
    if (!Game_Eq(Game_GetOf<"enemy_active">(Game_Obj<"myglobal">()), 1)) return;
    frame.SetLine(2);
    // The sound goes first because enemy_explode ends by destroying self.
    Game_CallScript(qbs_Script_enemy_explode_audio, self, other);
    Game_CallScript(qbs_Script_enemy_explode, self, other);
}

void qbs_Object_obj_enemy_parent_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_enemy_parent_PreCreate_0");
}

void qbs_Object_obj_enemy_bullet_lr_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Enemies_ShotCreate(self, other, "qbs_Object_obj_enemy_bullet_lr_Create_0");
}

// A bullet that reaches the ship bursts; the ship loses nothing.
void qbs_Object_obj_enemy_bullet_lr_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4(CInstance* self,
                                                                                   CInstance* other, RValue*,
                                                                                   int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_enemy_bullet_lr_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4");
    frame.SetLine(1);
    // The second argument, 1, makes instance_change run events, so the explosion's creation code
    // stops the moving bullet. Unlike the enemy's own collision, this one does not ask
    // enemy_active.
    Game_Builtin<"instance_change">(self, other, {Game_Obj<"obj_explosion">(), 1});
}

void qbs_Object_obj_enemy_bullet_lr_Other_40(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Enemies_OutOfView(self, other, "qbs_Object_obj_enemy_bullet_lr_Other_40", Enemies_OutOfScreen());
}

void qbs_Object_obj_enemy_bullet_lr_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_enemy_bullet_lr_PreCreate_0");
}

void qbs_Object_obj_enemy_explode_contact_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Enemies_ShotCreate(self, other, "qbs_Object_obj_enemy_explode_contact_Create_0");
}

// Contacts are removed by the same count as bullets, so one that flies off does not live on for
// good.
void qbs_Object_obj_enemy_explode_contact_Other_40(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Enemies_OutOfView(self, other, "qbs_Object_obj_enemy_explode_contact_Other_40", Enemies_OutOfScreen());
}

void qbs_Object_obj_enemy_explode_contact_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                      RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_enemy_explode_contact_PreCreate_0");
}

// The explosion stands where it was made until its animation has played.
void qbs_Object_obj_explosion_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Enemies_StandStill(self, "qbs_Object_obj_explosion_Create_0");
}

// Holds the speed at 0 on every step, not just at creation.
void qbs_Object_obj_explosion_Step_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Enemies_StandStill(self, "qbs_Object_obj_explosion_Step_0");
}

// Runs at the end of the animation. Without the destroy the image would start over and the
// explosion would stay.
void qbs_Object_obj_explosion_Other_7(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_explosion_Other_7");
    frame.SetLine(1);
    Game_Builtin<"instance_destroy">(self, other);
}

void qbs_Object_obj_explosion_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_explosion_PreCreate_0");
}
