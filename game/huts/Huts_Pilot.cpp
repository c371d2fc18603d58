// The pilot inside a hut. He walks with W, A, S and D over the hut's floor, is stopped by the
// terminals and their shadows, opens a terminal's dialogue by pressing against it once the
// interior stands in place, fires the stun gun with Shift, is offered the hut's kard when he
// touches the stunned scientist, and leaves the hut through either door.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/huts/Huts_Common.h"

namespace {
constexpr int kKeyA = 65, kKeyD = 68, kKeyW = 87, kKeyS = 83;
constexpr double kTakenKard = 9999;
constexpr double kShotDepth = -2003;
constexpr double kExitLeft = 10;

bool Pilot_Held(CInstance* self, CInstance* other, int key)
{
    return Game_True(Game_Builtin<"keyboard_check">(self, other, {key}));
}

// Walking away from a terminal hides its screen.
void Pilot_HideScreen()
{
    const int32_t screen = Game_Obj<"obj_computa_base">();
    Game_SetOf<"visible">(screen, 0);
    Game_SetOf<"wording_block">(screen, 0);
}

// Pressing against a terminal (once the interior stands in place) shows its screen and makes
// one more dialogue, every step the key stays held: the bank, then the shop, then the
// password terminal, the first that both holds.
void Pilot_OpenTerminal(CInstance* self, CInstance* other, const THutsWay& way)
{
    static const struct
    {
        int wording;
        int32_t (*dialogue)();
    } rows[3] = {{1, &Game_Obj<"obj_computabank_check">},
                 {2, &Game_Obj<"obj_computashop_check">},
                 {9, &Game_Obj<"obj_thebigone_check">}};
    const double speed = Game_Real(Game_GetVar(self, way.speed()));
    for (int k = 0; k < 3; ++k) {
        if (!Huts_MeetsAhead(self, other, way, speed, Huts_Terminal(k))) continue;
        if (!Game_Eq(Game_GetOf<"objects_positioned">(Game_Obj<"obj_scientist_hut">()), 1)) continue;
        const int32_t screen = Game_Obj<"obj_computa_base">();
        Game_SetOf<"visible">(screen, 1);
        Game_SetOf<"wording_block">(screen, rows[k].wording);
        Game_Builtin<"instance_create_depth">(self, other, {0, 0, 0, rows[k].dialogue()});
        return;
    }
}

// The panel shows the kard offer, or the pilot's on-foot lines.
void Pilot_Panel(bool offer)
{
    const int32_t panel = Game_Obj<"obj_info_panel">();
    Game_SetOf<"generic_text">(panel, 0);
    Game_SetOf<"display_card">(panel, offer ? 1 : 0);
    Game_SetOf<"exited_ship">(panel, offer ? 0 : 1);
}

void Pilot_Walk(CInstance* self, CInstance* other, int w)
{
    const THutsWay& way = kHutsWays[w];
    const double speed = Game_Real(Game_GetVar(self, way.speed()));
    if (!Huts_MeetsAhead(self, other, way, speed, Game_Obj<"obj_computer_objects">())) {
        Huts_StepOnFloor(self, other, way);
        Game_Set<"sprite_index">(self, kHutsPilotSprites[w]);
        Game_Set<"image_speed">(self, 1);
        Pilot_HideScreen();
    }
    Pilot_OpenTerminal(self, other, way);
}
}  // namespace

void qbs_Object_obj_player_walk_hut_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_hut_Create_0");
    frame.SetLine(1);
    Game_Set<"sprite_index">(self, 133);
    Game_Set<"walkspd">(self, 1);
    frame.SetLine(2);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
}

// Every step: the hut's wandering scientist lies stunned, then the keys walk. A horizontal and
// a vertical key held together walk neither way; A and D together walk left, then right.
void qbs_Object_obj_player_walk_hut_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_hut_Step_0");
    frame.SetLine(1);
    Huts_ChangeAll(self, other, Game_Obj<"obj_scientist_walk_hut">(), Game_Obj<"obj_scientist_stunned">(),
                   false);
    frame.SetLine(2);
    Huts_SetGaps(self);
    Huts_SetSpeeds(self);
    Game_Set<"image_speed">(self, 0);
    frame.SetLine(3);
    if (!Game_Eq(Game_GetOf<"walking_player_hut_can_move">(Game_Obj<"myglobal">()), 1)) return;
    frame.SetLine(4);
    const bool a = Pilot_Held(self, other, kKeyA), d = Pilot_Held(self, other, kKeyD);
    const bool w = Pilot_Held(self, other, kKeyW), s = Pilot_Held(self, other, kKeyS);
    if (a && !w && !s) Pilot_Walk(self, other, 0);
    if (d && !w && !s) Pilot_Walk(self, other, 1);
    if (w && !a && !d) Pilot_Walk(self, other, 2);
    if (s && !a && !d) Pilot_Walk(self, other, 3);
}

// Touching the stunned scientist offers the hut's kard, unless it was taken; the question
// waits while the pilot may still walk away.
void qbs_Object_obj_player_walk_hut_Collision_a1103c85_7540_405a_bffe_f5834c4072f6(CInstance* self,
                                                                                   CInstance* other, RValue*,
                                                                                   int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_hut_Collision_a1103c85_7540_405a_bffe_f5834c4072f6");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    const int32_t hut = int32_t(Game_Real(Game_GetOf<"hut_in_id">(controller)));
    if (Game_Eq(Game_GetOf<"kard_number">(hut), kTakenKard)) {
        frame.SetLine(2);
        Pilot_Panel(false);
        return;
    }
    frame.SetLine(3);
    Pilot_Panel(true);
    Game_SetOf<"walking_player_can_move">(controller, 0);
    frame.SetLine(4);
    const int32_t question = Game_Obj<"obj_allow_move_and_question">();
    if (!Game_True(Game_Builtin<"instance_exists">(self, other, {question})))
        Game_Builtin<"instance_create_depth">(self, other, {0, 0, -1, question});
}

// A door: the pilot on the deck stands again 10 pixels left of where he went in, and the
// whole interior goes.
void qbs_Object_obj_player_walk_hut_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d303(CInstance* self,
                                                                                   CInstance* other, RValue*,
                                                                                   int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_hut_Collision_6d1c0b5e_3a27_4f19_8c42_17b0e5a9d303");
    frame.SetLine(1);
    const int32_t builder = Game_Obj<"obj_scientist_hut">();
    const int32_t pilot = Game_Obj<"obj_player_walk">();
    Game_SetOf<"x">(pilot, Game_Real(Game_GetOf<"tempx">(builder)) - kExitLeft);
    Game_SetOf<"y">(pilot, Game_GetOf<"tempy">(builder));
    frame.SetLine(2);
    Game_SetOf<"visible">(Game_Obj<"obj_player">(), 1);
    Game_SetOf<"visible">(pilot, 1);
    frame.SetLine(3);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"walking_player_can_move">(controller, 1);
    Game_SetOf<"walking_player_hut_can_move">(controller, 0);
    Game_SetOf<"inside_science_hut">(controller, 0);
    frame.SetLine(4);
    Game_Builtin<"instance_destroy">(self, other, {Game_Obj<"obj_scientist_walk_hut">()});
    Game_Builtin<"instance_destroy">(self, other, {Game_Obj<"obj_science_room">()});
}

// No key held: the pilot stands on frame 2.
void qbs_Object_obj_player_walk_hut_Keyboard_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_hut_Keyboard_0");
    frame.SetLine(1);
    Game_Set<"image_speed">(self, 0);
    Game_Set<"image_index">(self, 2);
}

// Shift: one stun-gun shot at a time, never while a terminal's screen shows, and only while
// there is ammunition.
void qbs_Object_obj_player_walk_hut_Keyboard_16(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_hut_Keyboard_16");
    frame.SetLine(1);
    const int32_t shot = Game_Obj<"obj_player_bullet1">();
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {shot}))) return;
    frame.SetLine(2);
    if (Game_Ne(Game_GetOf<"visible">(Game_Obj<"obj_computa_base">()), 0)) return;
    frame.SetLine(3);
    const int32_t controller = Game_Obj<"myglobal">();
    const CValueHolder ammo = Game_GetOf<"walkingplayer_ammo">(controller);
    if (!Game_Gt(ammo, 0)) return;
    frame.SetLine(4);
    Game_Builtin<"instance_create_depth">(self, other,
                                          {Game_Get<"x">(self), Game_Get<"y">(self), kShotDepth, shot});
    frame.SetLine(5);
    Game_SetOf<"walkingplayer_ammo">(controller, Game_Real(ammo) - 1);
}

void qbs_Object_obj_player_walk_hut_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_walk_hut_PreCreate_0");
}
