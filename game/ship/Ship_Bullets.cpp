// The ship's bullet and the pilot's stun-gun shot. The bullet flies on from the ship's nose
// through every enemy and fitting it meets, scoring each and turning it into its wrecked form,
// until it has left the screen. The shot stuns the hut's scientists, kills its alien, and bursts
// into a pop at an obstacle or at the edge of the floor. The pop, the ship's shadow and the
// height marker have no behaviour of their own.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// Speeds are in pixels a step, so the bullet covers 10 and the stun-gun shot 6. The two scores are
// flat amounts, while an enemy brings its own in myscore.
constexpr double kBulletSpeed = 10;
constexpr double kFittingScore = 150, kAlienScore = 100;
constexpr int kFittingHitSound = 8;
constexpr double kShotSpeed = 6;

// The total lives on the ship, not on the bullet or shot that earned it, so it outlasts both.
// Points come as a TGameArg because callers pass either one of the constants above or a value read
// from the enemy: a total of 300 and a fitting's 150 give 450.
void Bullets_AddScore(const TGameArg& points)
{
    const int32_t ship = Game_Obj<"obj_player">();
    Game_SetOf<"player_score">(ship, Game_Add(Game_GetOf<"player_score">(ship), points));
}

// Every instance of an object changes into another, keeping its place, motion and variables.
void Bullets_ChangeAll(CInstance* self, CInstance* other, int32_t from, int32_t into)
{
    // The 0 tells instance_change to run neither the old object's Destroy event nor the new one's
    // Create, so whatever the new form needs must already be in the kept variables. The argument
    // from may be an object, which reaches every instance of it, or a single instance's id, as
    // Bullets_Enemy passes.
    Game_With(self, other, from, [&] { Game_Builtin<"instance_change">(self, other, {into, 0}); });
}

// Shared body of the four fitting collisions. In a collision event self is the bullet and other
// the thing it met, and both go on to qbs_Script_switch_to_destroyed, so their order matters. The
// name is that of the calling event's function, because the stack frame is opened here on its
// behalf. The bullet itself is left as it is, which is why it can go on to score the next thing it
// meets.
void Bullets_Fitting(CInstance* self, CInstance* other, const char* name, bool sound)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Bullets_AddScore(kFittingScore);
    frame.SetLine(2);
    if (sound) Game_CallScript(qbs_Script_play_sample, self, other, {kFittingHitSound});
    frame.SetLine(3);
    Game_CallScript(qbs_Script_switch_to_destroyed, self, other);
}

// Shared body of the enemy collisions. Self is the bullet and other the enemy, so the points are
// read from other, and each kind can be worth a different amount without a case here. An enemy
// object handled this way must define myscore.
void Bullets_Enemy(CInstance* self, CInstance* other, const char* name)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Bullets_AddScore(Game_Get<"myscore">(other));
    frame.SetLine(2);
    Game_CallScript(qbs_Script_enemy_explode_audio, self, other);
    frame.SetLine(3);
    // The id narrows the change to the one enemy that was hit. Passing its object index instead
    // would blow up every enemy of that kind at once.
    const int32_t enemy = int32_t(Game_Real(Game_Get<"id">(other)));
    Bullets_ChangeAll(self, other, enemy, Game_Obj<"obj_explosion">());
}

void Bullets_Pop(CInstance* self, CInstance* other)
{
    // The change keeps the instance's motion, so without this the pop would drift on at the shot's
    // 6 pixels a step.
    Game_Set<"speed">(self, 0);
    Game_Builtin<"instance_change">(self, other, {Game_Obj<"obj_bullet_pop">(), 0});
}

// Shared ending for the bullet, the shot and the pop. instance_destroy without an argument removes
// self, so it must be called with the instance that is to go.
void Bullets_Gone(CInstance* self, CInstance* other, const char* name)
{
    CStackFrameScope frame(name);
    frame.SetLine(1);
    Game_Builtin<"instance_destroy">(self, other);
}
}  // namespace

void qbs_Object_obj_player_bullet_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet_Create_0");
    frame.SetLine(1);
    const int32_t ship = Game_Obj<"obj_player">();
    // Angle and direction are copied once, at creation, so the bullet keeps a straight line even
    // if the ship turns afterwards. image_angle only turns the picture; direction is what the
    // speed acts along.
    Game_Set<"image_angle">(self, Game_GetOf<"image_angle">(ship));
    Game_Set<"direction">(self, Game_GetOf<"direction">(ship));
    Game_Set<"speed">(self, kBulletSpeed);
}

void qbs_Object_obj_player_bullet_Step_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    // The engine moves the instance by its speed and direction each step, so there is nothing to
    // do here.
    CStackFrameScope frame("qbs_Object_obj_player_bullet_Step_0");
}

// The four fittings: 150 each, three of them with the hit sound.
void qbs_Object_obj_player_bullet_Collision_c67f5924_afc7_47b2_840b_4377594b9a3e(CInstance* self,
                                                                                 CInstance* other, RValue*,
                                                                                 int, RValue**)
{
    Bullets_Fitting(self, other,
                    "qbs_Object_obj_player_bullet_Collision_c67f5924_afc7_47b2_840b_4377594b9a3e", true);
}

void qbs_Object_obj_player_bullet_Collision_54bb43dc_0c2f_4420_87b0_6a2211899196(CInstance* self,
                                                                                 CInstance* other, RValue*,
                                                                                 int, RValue**)
{
    // The one fitting that passes false: it scores and is wrecked like the others, but
    // qbs_Script_play_sample is not called.
    Bullets_Fitting(self, other,
                    "qbs_Object_obj_player_bullet_Collision_54bb43dc_0c2f_4420_87b0_6a2211899196", false);
}

void qbs_Object_obj_player_bullet_Collision_a30a507e_a952_4a01_8788_025d05c36144(CInstance* self,
                                                                                 CInstance* other, RValue*,
                                                                                 int, RValue**)
{
    Bullets_Fitting(self, other,
                    "qbs_Object_obj_player_bullet_Collision_a30a507e_a952_4a01_8788_025d05c36144", true);
}

void qbs_Object_obj_player_bullet_Collision_8f67f5db_1339_4b95_b9ff_bf534fdee902(CInstance* self,
                                                                                 CInstance* other, RValue*,
                                                                                 int, RValue**)
{
    Bullets_Fitting(self, other,
                    "qbs_Object_obj_player_bullet_Collision_8f67f5db_1339_4b95_b9ff_bf534fdee902", true);
}

// The eight enemy kinds: the enemy's own score, the explosion sound, and the enemy becomes an
// explosion where it was.
#define BULLETS_ENEMY_HIT(guid)                                                                         \
    void qbs_Object_obj_player_bullet_Collision_##guid(CInstance* self, CInstance* other, RValue*, int, \
                                                       RValue**)                                        \
    {                                                                                                   \
        Bullets_Enemy(self, other, "qbs_Object_obj_player_bullet_Collision_" #guid);                    \
    }
// The argument is pasted into the function's name and also turned into the string for its stack
// frame, so the two cannot drift apart. It is written bare, without quotes; one that starts with a
// digit still joins the prefix into a single valid identifier.
BULLETS_ENEMY_HIT(f8d9a2cd_7e0c_4913_b08d_73148725048b)
BULLETS_ENEMY_HIT(84f9cf08_631a_4acc_927d_d5a49a139929)
BULLETS_ENEMY_HIT(ec4d07e2_e70e_4198_a0e0_e8b41df2d687)
BULLETS_ENEMY_HIT(37ebae1c_4e65_48fa_b51a_fb0217b794a3)
BULLETS_ENEMY_HIT(7acab3e5_99d2_4a0b_8b13_df334804fdad)
BULLETS_ENEMY_HIT(630f7960_0f5d_4a87_aa77_ebfb5a5221a7)
BULLETS_ENEMY_HIT(50988026_d607_4500_a5c6_dc76184b903e)
BULLETS_ENEMY_HIT(ce3400cb_9d31_4576_92df_2ee336cda100)
#undef BULLETS_ENEMY_HIT

void qbs_Object_obj_player_bullet_Other_40(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    // Other_40 is the engine's event for an instance outside view 0. As collisions do not remove
    // the bullet, this is what ends it.
    Bullets_Gone(self, other, "qbs_Object_obj_player_bullet_Other_40");
}

void qbs_Object_obj_player_bullet_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_bullet_PreCreate_0");
}

// The shot leaves the pilot the way the pilot faces: up, down, left or right.
void qbs_Object_obj_player_bullet1_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet1_Create_0");
    frame.SetLine(1);
    Game_Set<"speed_pop">(self, kShotSpeed);
    frame.SetLine(2);
    const int32_t pilot = Game_Obj<"obj_player_walk_hut">();
    // Pairs of the pilot's sprite and a heading in degrees, counter-clockwise from the right as
    // the engine measures them, so 90 is up and 270 down. The sprite numbers must match the facing
    // constants in Pilot_Walk.cpp.
    const struct
    {
        int sprite, heading;
    } facings[4] = {{131, 90}, {132, 270}, {134, 180}, {133, 0}};
    // The sprites differ, so at most one entry applies: sprite 134 gives heading 180, and the shot
    // goes left 6 pixels a step. With any other sprite no entry applies, and angle, direction and
    // speed stay as they were.
    for (const auto& f : facings) {
        if (!Game_Eq(Game_GetOf<"sprite_index">(pilot), f.sprite)) continue;
        Game_Set<"image_angle">(self, f.heading);
        Game_Set<"direction">(self, f.heading);
        Game_Set<"speed">(self, Game_Get<"speed_pop">(self));
    }
}

// Off the walkable floor the shot bursts.
void qbs_Object_obj_player_bullet1_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet1_Step_0");
    frame.SetLine(1);
    // The test uses the shot's mask where it now stands, so touching the floor with any part is
    // enough to fly on; it bursts once no part overlaps.
    if (Game_True(Game_Builtin<"place_meeting">(
            self, other,
            {Game_Get<"x">(self), Game_Get<"y">(self), Game_Obj<"obj_science_player_can_walk">()})))
        return;
    frame.SetLine(2);
    Bullets_Pop(self, other);
}

// An obstacle stops the shot.
void qbs_Object_obj_player_bullet1_Collision_1a6de1f0_d08c_4ede_a4dc_69f346e3809a(CInstance* self,
                                                                                  CInstance* other, RValue*,
                                                                                  int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet1_Collision_1a6de1f0_d08c_4ede_a4dc_69f346e3809a");
    frame.SetLine(1);
    Bullets_Pop(self, other);
}

// A scientist hit: every wandering scientist is stunned, and the shot flies on.
void qbs_Object_obj_player_bullet1_Collision_ca032dd3_9a00_4063_a719_ae8bbd865df3(CInstance* self,
                                                                                  CInstance* other, RValue*,
                                                                                  int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet1_Collision_ca032dd3_9a00_4063_a719_ae8bbd865df3");
    frame.SetLine(1);
    // The change goes by object and not by other, so one hit reaches all of them. The shot's own
    // speed and object are untouched.
    Bullets_ChangeAll(self, other, Game_Obj<"obj_scientist_walk_hut">(), Game_Obj<"obj_scientist_stunned">());
}

// The alien hit: 100 points, the hut marked, and every alien bursts.
void qbs_Object_obj_player_bullet1_Collision_41818aaa_cc4c_4b9b_8bd6_b3f2bc349c11(CInstance* self,
                                                                                  CInstance* other, RValue*,
                                                                                  int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet1_Collision_41818aaa_cc4c_4b9b_8bd6_b3f2bc349c11");
    frame.SetLine(1);
    // The pilot's collision with a hut stores that hut in the controller's hut_in_id before the
    // interior is built, so it still names the hut being visited.
    Game_Set<"hut_inside">(self, Game_GetOf<"hut_in_id">(Game_Obj<"myglobal">()));
    frame.SetLine(2);
    // The mark is set on the hut instance on the deck, not on the alien, so it remains after the
    // interior is gone; the pilot copies it to my_alien_dead when touching the hut again.
    Game_SetOf<"alien_dead">(int32_t(Game_Real(Game_Get<"hut_inside">(self))), 1);
    frame.SetLine(3);
    // Added once for the hit, however many aliens the change below turns into pops.
    Bullets_AddScore(kAlienScore);
    frame.SetLine(4);
    Bullets_ChangeAll(self, other, Game_Obj<"obj_alien_walk1">(), Game_Obj<"obj_bullet_pop">());
}

// The kard's holder hit: the aliens burst, for nothing.
void qbs_Object_obj_player_bullet1_Collision_a1103c85_7540_405a_bffe_f5834c4072f6(CInstance* self,
                                                                                  CInstance* other, RValue*,
                                                                                  int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_bullet1_Collision_a1103c85_7540_405a_bffe_f5834c4072f6");
    frame.SetLine(1);
    // Unlike the alien's own hit, this one leaves the hut's alien_dead as it was.
    Bullets_ChangeAll(self, other, Game_Obj<"obj_alien_walk1">(), Game_Obj<"obj_bullet_pop">());
}

void qbs_Object_obj_player_bullet1_Other_40(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    // A shot that leaves the view is removed at once, without becoming a pop.
    Bullets_Gone(self, other, "qbs_Object_obj_player_bullet1_Other_40");
}

void qbs_Object_obj_player_bullet1_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_bullet1_PreCreate_0");
}

// The pop lasts one play of its animation.
void qbs_Object_obj_bullet_pop_Other_7(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    // Other_7 is the engine's animation end event. It also clears away the shots and aliens that
    // were changed into pops, since they are pops by then.
    Bullets_Gone(self, other, "qbs_Object_obj_bullet_pop_Other_7");
}

void qbs_Object_obj_bullet_pop_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_bullet_pop_PreCreate_0");
}

// The shadow is placed by the ship's step; its own events do nothing.
void qbs_Object_obj_player_shadow_Create_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_shadow_Create_0");
}

void qbs_Object_obj_player_shadow_Collision_dd3e9498_e43b_460a_bc54_39b3a6b96019(CInstance*, CInstance*,
                                                                                 RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_shadow_Collision_dd3e9498_e43b_460a_bc54_39b3a6b96019");
}

void qbs_Object_obj_player_shadow_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_shadow_PreCreate_0");
}

void qbs_Object_obj_ship_height_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_ship_height_PreCreate_0");
}
