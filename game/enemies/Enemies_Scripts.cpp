// The enemies' scripts: the spawn of one enemy around the ship by deck and family, the rare
// shot of an enemy in one of four sectors, the explosion of a ramming enemy into eight contacts,
// the wrecked form of a shot fitting, and the explosion sound.
#include "game/enemies/Enemies_Draws.h"

#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// Creates enemies, bullets and contacts and changes or removes instances, acting on whichever
// instance is self. Firing is called from an enemy's step; the sound and then the explosion from
// its collision with the ship. Intermediate results such as which_one, fire_direction and
// fly_speed are stored on self and read back, so they have to be written before use. A new bullet
// or contact first runs its own creation code, and only then does the script set its final speed
// and direction.
constexpr int kEnemyExplosionSound = 5;
// Lower depths are drawn in front, so the floorwalker at 600 lies behind whatever is drawn at -1.
constexpr int kEnemyDepth = -1, kFloorwalkerDepth = 600;
constexpr double kContactSpeed = 8;

// place_meeting moves self's own collision mask to the point. In the spawn script self is the
// ship, so the ship's shape is tested there, not that of the enemy to come.
bool Enemies_At(CInstance* self, CInstance* other, const TGameArg& x, const TGameArg& y, int32_t object)
{
    return Game_True(Game_Builtin<"place_meeting">(self, other, {x, y, object}));
}

// Returns the new instance's id: the firing script keeps it to steer the bullet, the spawn script
// drops it.
CValueHolder Enemies_Spawn(CInstance* self, CInstance* other, const TGameArg& x, const TGameArg& y, int depth,
                           int32_t object)
{
    return Game_Builtin<"instance_create_depth">(self, other, {x, y, depth, object});
}

// The deck-2 coin toss: 1 or 2.
bool Enemies_Toss(CInstance* self, int side)
{
    // Reads the stored toss, so a new one must be drawn first; otherwise the last result would
    // decide again.
    return Game_Eq(Game_Get<"which_one">(self), side);
}
}  // namespace

// Self the ship: at most one enemy at the candidate point, chosen by the deck and the family.
void qbs_Script_enemy_generate(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_enemy_generate");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    // The hut's builder sets inside_science_hut to 1 and destroys the enemies on the deck; this
    // check keeps new ones from appearing while the pilot is inside.
    if (!Game_Eq(Game_GetOf<"inside_science_hut">(controller), 0) ||
        !Game_Eq(Game_GetOf<"player_can_move">(controller), 1))
        return;
    frame.SetLine(2);
    const CValueHolder x = Game_Get<"alien_random_start_x">(self);
    const CValueHolder y = Game_Get<"alien_random_start_y">(self);
    const CValueHolder deck = Game_GetOf<"levelon">(controller);
    const CValueHolder family = Game_Get<"enemy_to_pick">(self);
    // The tests are lambdas so that only the chosen branch pays for its collision check.
    auto onGround = [&] { return Enemies_At(self, other, x, y, Game_Obj<"obj_walk_land_parent_mask">()); };
    auto inTheOpen = [&] {
        return !Enemies_At(self, other, x, y, Game_Obj<"obj_all_objects_exceptwalls">());
    };
    auto make = [&](int depth, int32_t object) { Enemies_Spawn(self, other, x, y, depth, object); };
    // Drawn just where two kinds compete, so a spawn refused by the ground test costs no draw.
    auto toss = [&] { Game_Set<"which_one">(self, Game_Builtin<"choose">(self, other, {1, 2})); };
    frame.SetLine(3);
    if (Game_Eq(deck, 1)) {
        if (Game_Eq(family, 1)) {
            if (onGround()) make(kEnemyDepth, Game_Obj<"obj_enemy_wobbler">());
        } else if (Game_Eq(family, 2)) {
            if (inTheOpen()) make(kEnemyDepth, Game_Obj<"obj_enemy_rotater">());
        } else if (Game_Eq(family, 3)) {
            // The third family has no terrain test and appears wherever the candidate point lies.
            make(kEnemyDepth, Game_Obj<"obj_enemy_spinning_ex">());
        }
    } else if (Game_Eq(deck, 2)) {
        frame.SetLine(4);
        if (Game_Eq(family, 1)) {
            if (onGround()) {
                toss();
                if (Enemies_Toss(self, 1))
                    make(kEnemyDepth, Game_Obj<"obj_enemy_orange_disc_lvl2">());
                else if (Enemies_Toss(self, 2))
                    make(kEnemyDepth, Game_Obj<"obj_enemy_wobbler_lvl2">());
            }
        } else if (Game_Eq(family, 2)) {
            if (inTheOpen()) make(kEnemyDepth, Game_Obj<"obj_enemy_rotater_lvl2">());
        } else if (Game_Eq(family, 3)) {
            toss();
            if (Enemies_Toss(self, 1))
                make(kEnemyDepth, Game_Obj<"obj_enemy_spinning_lvl2">());
            else if (Enemies_Toss(self, 2))
                make(kFloorwalkerDepth, Game_Obj<"obj_enemy_floorwalker_lvl2">());
        }
    } else if (Game_Eq(deck, 3) || Game_Eq(deck, 4) || Game_Eq(deck, 5)) {
        frame.SetLine(5);
        if (Game_Eq(family, 1)) {
            if (onGround()) make(kEnemyDepth, Game_Obj<"obj_enemy_wobbler">());
        } else if (Game_Eq(family, 2)) {
            if (inTheOpen()) make(kEnemyDepth, Game_Obj<"obj_enemy_rotater_lvl2">());
        } else if (Game_Eq(family, 3)) {
            make(kEnemyDepth, Game_Obj<"obj_enemy_spinning_ex">());
        }
    }
}

// Self an enemy, every step: a roll above 98 fires one bullet into the sector drawn first.
void qbs_Script_enemy_firing(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_enemy_firing");
    frame.SetLine(1);
    // Drawn before the roll, even in steps without a shot, so an enemy that holds fire uses two
    // draws a step.
    Game_Set<"fire_direction">(self, Game_Builtin<"choose">(self, other, {1, 2, 3, 4}));
    frame.SetLine(2);
    // Only 99 and 100 pass. A raw draw must lie above 98.5, as 98.5 itself rounds to the even 98;
    // that is 1.5 of a range of 99, or about one shot in 66 steps.
    Game_Set<"am_i_firing">(self, Enemies_RoundedDraw(self, other, 1, 100));
    if (!Game_Gt(Game_Get<"am_i_firing">(self), 98)) return;
    frame.SetLine(3);
    Game_Set<"new_bullet">(self, Enemies_Spawn(self, other, Game_Get<"x">(self), Game_Get<"y">(self),
                                               kEnemyDepth, Game_Obj<"obj_enemy_bullet_lr">()));
    // Read while self is still the enemy; inside Game_With, self stands for the bullet.
    const CValueHolder sector = Game_Get<"fire_direction">(self);
    const int32_t bullet = int32_t(Game_Real(Game_Get<"new_bullet">(self)));
    frame.SetLine(4);
    Game_With(self, other, bullet, [&] {
        Game_Set<"extra_speed">(self, Enemies_Bonus(self, other, 3));
        Game_Set<"speed">(self,
                          Game_Add(Enemies_RoundedDraw(self, other, 1, 3), Game_Get<"extra_speed">(self)));
        // Sectors in degrees, counter-clockwise from the right: up, right, down, left. The right
        // one crosses 0, so it runs on to 405 to stay one unbroken range; a draw of 390 points the
        // same way as 30.
        const struct
        {
            int sector, low, high;
        } sectors[4] = {{1, 45, 135}, {2, 315, 405}, {3, 225, 315}, {4, 135, 225}};
        // The sector numbers differ, so one row matches and the direction is drawn once.
        for (const auto& s : sectors)
            if (Game_Eq(sector, s.sector))
                Game_Set<"direction">(self, Enemies_RoundedDraw(self, other, s.low, s.high));
    });
}

// Self the enemy that rammed the ship: two contacts along each axis, at 8 and 16 pixels a step,
// then the enemy is gone.
void qbs_Script_enemy_explode(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_enemy_explode");
    frame.SetLine(1);
    Game_Set<"fly_speed">(self, kContactSpeed);
    // Pairs each heading with the ids of the two variables that will hold its contacts, so one
    // loop serves all four axes.
    const struct
    {
        int heading;
        int32_t first, second;
    } axes[4] = {{0, Game_VarId<"right1_touch">(), Game_VarId<"right2_touch">()},
                 {90, Game_VarId<"up1_touch">(), Game_VarId<"up2_touch">()},
                 {180, Game_VarId<"left1_touch">(), Game_VarId<"left2_touch">()},
                 {270, Game_VarId<"down1_touch">(), Game_VarId<"down2_touch">()}};
    const int32_t contact = Game_Obj<"obj_enemy_explode_contact">();
    for (const auto& axis : axes) {
        frame.SetLine(2);
        const CValueHolder x = Game_Get<"x">(self), y = Game_Get<"y">(self), depth = Game_Get<"depth">(self);
        // Creation runs the contact's own code, which sets a random speed, so the speeds below
        // must come afterwards. All eight start at the enemy's position and depth.
        Game_SetVar(self, axis.first,
                    Game_Builtin<"instance_create_depth">(self, other, {x, y, depth, contact}));
        Game_SetVar(self, axis.second,
                    Game_Builtin<"instance_create_depth">(self, other, {x, y, depth, contact}));
        frame.SetLine(3);
        const int32_t first = int32_t(Game_Real(Game_GetVar(self, axis.first)));
        const int32_t second = int32_t(Game_Real(Game_GetVar(self, axis.second)));
        Game_SetOf<"direction">(first, axis.heading);
        Game_SetOf<"direction">(second, axis.heading);
        Game_SetOf<"speed">(first, Game_Get<"fly_speed">(self));
        // Taken from the first contact's speed, which must therefore be set already: 8 gives 16,
        // and the pair draws apart by 8 pixels a step.
        Game_SetOf<"speed">(second, Game_Real(Game_GetOf<"speed">(first)) * 2);
    }
    frame.SetLine(4);
    // Comes last, since the loop reads position, depth and fly_speed from self.
    Game_Builtin<"instance_destroy">(self, other);
}

// Self a ship bullet, other the fitting it hit: the fitting is wrecked where it stands, without
// events.
void qbs_Script_switch_to_destroyed(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_switch_to_destroyed");
    frame.SetLine(1);
    // Using the id rather than the object confines the change to the fitting that was hit; others
    // of the same kind stay whole.
    const int32_t fitting = int32_t(Game_Real(Game_Get<"id">(other)));
    Game_With(self, other, fitting, [&] {
        Game_Builtin<"instance_change">(self, other, {Game_Obj<"obj_flashy_destroyed">(), 0});
    });
}

void qbs_Script_enemy_explode_audio(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_enemy_explode_audio");
    frame.SetLine(1);
    // The sound number travels as the script's only argument.
    Game_CallScript(qbs_Script_play_sample, self, other, {kEnemyExplosionSound});
}
