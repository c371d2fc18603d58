// The pilot on foot on the deck, obj_player_walk: made by the supply menu when the pilot leaves
// the ship, it walks on the deck's walking areas with W, A, S and D, enters the hut in front of
// it by touching it, and boards the ship again when Shift is let go over it.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
constexpr int kPilotUp = 131, kPilotDown = 132, kPilotRight = 133, kPilotLeft = 134;
constexpr int kPilotFootsteps = 11;
constexpr double kPilotWhite = 16777215;
constexpr double kPilotGap = 10;

// The facing box, the rectangle in front of the pilot where a hut is looked for, and its copy
// that the end of the frame outlines.
void Pilot_SetBox(CInstance* self, double x1, double y1, double x2, double y2)
{
    Game_Set<"lx1">(self, x1);
    Game_Set<"ly1">(self, y1);
    Game_Set<"lx2">(self, x2);
    Game_Set<"ly2">(self, y2);
    Game_Set<"dx1">(self, x1);
    Game_Set<"dy1">(self, y1);
    Game_Set<"dx2">(self, x2);
    Game_Set<"dy2">(self, y2);
}

void Pilot_FacingBox(CInstance* self)
{
    const double x = Game_Real(Game_Get<"x">(self)), y = Game_Real(Game_Get<"y">(self));
    const CValueHolder sprite = Game_Get<"sprite_index">(self);
    if (Game_Eq(sprite, kPilotLeft))
        Pilot_SetBox(self, x - 25, y - 10, x, y + 10);
    else if (Game_Eq(sprite, kPilotRight))
        Pilot_SetBox(self, x, y - 10, x + 25, y + 10);
    else if (Game_Eq(sprite, kPilotUp))
        Pilot_SetBox(self, x - 17, y - 25, x + 13, y);
    else if (Game_Eq(sprite, kPilotDown))
        Pilot_SetBox(self, x - 17, y, x + 13, y + 25);
}

struct TPilotMove
{
    int key;
    const char* speed;
    const char* gap;
    int dx, dy;
    int sprite;
};
// Tested in this order, each on its own, from where the last one left the pilot.
constexpr TPilotMove kPilotMoves[] = {
    {65, "lspd", "l_buffer_gap", -1, 0, kPilotLeft},
    {68, "rspd", "r_buffer_gap", 1, 0, kPilotRight},
    {87, "uspd", "u_buffer_gap", 0, -1, kPilotUp},
    {83, "dspd", "d_buffer_gap", 0, 1, kPilotDown},
};

// Whether the pilot's mask, distance + gap ahead, still meets the walking area.
bool Pilot_Walkable(CInstance* self, CInstance* other, const TPilotMove& m, double distance, double gap)
{
    const double x = Game_Real(Game_Get<"x">(self)) + m.dx * (distance + gap);
    const double y = Game_Real(Game_Get<"y">(self)) + m.dy * (distance + gap);
    return Game_True(Game_Builtin<"place_meeting">(self, other, {x, y, Game_Obj<"obj_walking_mask">()}));
}

void Pilot_Step(CInstance* self, double dx, double dy)
{
    Game_Set<"x">(self, Game_Real(Game_Get<"x">(self)) + dx);
    Game_Set<"y">(self, Game_Real(Game_Get<"y">(self)) + dy);
}

void Pilot_Move(CInstance* self, CInstance* other, const TPilotMove& m)
{
    const double s = Game_Real(Game_GetVar(self, Game_FindVariable(m.speed)));
    const double g = Game_Real(Game_GetVar(self, Game_FindVariable(m.gap)));
    const double u = Game_Real(Game_Builtin<"sign">(self, other, {s}));
    if (Pilot_Walkable(self, other, m, s, g)) {
        Pilot_Step(self, m.dx * s, m.dy * s);
    } else if (u != 0) {
        // A speed of 0 has no direction to creep in: it would never leave the walking area.
        while (Pilot_Walkable(self, other, m, u, g)) Pilot_Step(self, m.dx * u, m.dy * u);
    }
    Game_Set<"sprite_index">(self, m.sprite);
    Game_Set<"image_speed">(self, 1);
}

void Pilot_ViewFollows(CInstance* self, CInstance* other, int32_t object)
{
    Game_Builtin<"camera_set_view_target">(self, other, {Game_Get<"view_camera">(self, 0), object});
}
}  // namespace

void qbs_Object_obj_player_walk_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_Create_0");
    const int32_t ship = Game_Obj<"obj_player">();
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    Game_SetOf<"player_in_ship">(ship, 0);
    Game_SetOf<"debuging_player">(ship, 1);
    Game_Set<"able_to_get_back_in_ship">(self, 0);
    Game_Set<"sprite_index">(self, kPilotRight);
    frame.SetLine(2);
    Pilot_ViewFollows(self, other, Game_Obj<"obj_player_walk">());
    Game_Set<"my_alien_dead">(self, 0);
    Game_Set<"my_scientist_dead">(self, 0);
    Game_Set<"walkspd">(self, 1);
    frame.SetLine(3);
    Game_Set<"alarm">(self, Game_Real(Game_Get<"room_speed">(self)) * 2, 0);
    const int32_t panel = Game_Obj<"obj_info_panel">();
    Game_SetOf<"generic_text">(panel, 0);
    Game_SetOf<"exited_ship">(panel, 1);
    frame.SetLine(4);
    const double x = Game_Real(Game_Get<"x">(self)), y = Game_Real(Game_Get<"y">(self));
    Pilot_SetBox(self, x, y - 5, x + 20, y + 5);
    frame.SetLine(5);
    if (Game_Eq(Game_GetOf<"playing_audio">(controller), 1))
        Game_Builtin<"audio_play_sound">(self, other, {kPilotFootsteps, 1, 1});
}

// Two seconds out, the pilot may board again.
void qbs_Object_obj_player_walk_Alarm_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_Alarm_0");
    frame.SetLine(1);
    Game_Set<"able_to_get_back_in_ship">(self, 1);
}

void qbs_Object_obj_player_walk_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_Step_0");
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    if (!Game_Eq(Game_GetOf<"inside_science_hut">(controller), 0)) return;
    frame.SetLine(2);
    for (const char* gap : {"l_buffer_gap", "r_buffer_gap", "u_buffer_gap", "d_buffer_gap"})
        Game_SetVar(self, Game_FindVariable(gap), kPilotGap);
    const CValueHolder walk = Game_Get<"walkspd">(self);
    for (const char* speed : {"lspd", "rspd", "uspd", "dspd"})
        Game_SetVar(self, Game_FindVariable(speed), walk);
    frame.SetLine(3);
    Pilot_FacingBox(self);
    frame.SetLine(4);
    // A scientist led out of a hut follows the pilot on the deck.
    const int32_t follower = Game_Obj<"obj_scientist_walk_hut_follower_outside">();
    if (Game_Eq(Game_GetOf<"have_scientist_walking">(controller), 1) &&
        !Game_True(Game_Builtin<"instance_exists">(self, other, {follower}))) {
        const int32_t pilot = Game_Obj<"obj_player_walk">();
        Game_Builtin<"instance_create_depth">(self, other,
                                              {Game_GetOf<"x">(pilot), Game_GetOf<"y">(pilot),
                                               Game_GetOf<"depth">(Game_Obj<"obj_player">()), follower});
    }
    frame.SetLine(5);
    if (!Game_Eq(Game_GetOf<"walking_player_can_move">(controller), 1)) return;
    for (const TPilotMove& m : kPilotMoves)
        if (Game_True(Game_Builtin<"keyboard_check">(self, other, {m.key}))) Pilot_Move(self, other, m);
}

// The hut in front of the pilot: its kard is copied to the pilot and the panel, and, when no
// interior is up, its interior is built at the view's corner.
void qbs_Object_obj_player_walk_Collision_5339889d_9bff_4e15_87bc_6e75b43bf7f6(CInstance* self,
                                                                               CInstance* other, RValue*, int,
                                                                               RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_Collision_5339889d_9bff_4e15_87bc_6e75b43bf7f6");
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    Game_Set<"hut_id">(self, Game_Builtin<"collision_rectangle">(
                                 self, other,
                                 {Game_Get<"lx1">(self), Game_Get<"ly1">(self), Game_Get<"lx2">(self),
                                  Game_Get<"ly2">(self), Game_Obj<"obj_bounce_ofable">(), 0, 1}));
    // A touch with no hut in front (a hut beside or behind the pilot) enters nothing: there
    // would be no kard to copy and no layout to build the interior from.
    if (Game_Eq(Game_Get<"hut_id">(self), kGameNoone)) return;
    frame.SetLine(2);
    Game_SetOf<"hut_in_id">(controller, Game_Get<"hut_id">(self));
    frame.SetLine(3);
    const int32_t hut = int32_t(Game_Real(Game_GetOf<"hut_in_id">(controller)));
    Game_Set<"my_kard_number">(self, Game_GetOf<"kard_number">(hut));
    Game_Set<"my_letter_position">(self, Game_GetOf<"letter_position">(hut));
    Game_Set<"my_used">(self, Game_GetOf<"used">(hut));
    Game_Set<"my_level">(self, Game_GetOf<"level">(hut));
    Game_Set<"my_position">(self, Game_GetOf<"position">(hut));
    Game_Set<"my_layout">(self, Game_GetOf<"layout">(hut));
    Game_Set<"my_content">(self, Game_GetOf<"content">(hut));
    Game_Set<"my_scientist">(self, Game_GetOf<"scientist">(hut));
    Game_Set<"my_scientist_dead">(self, Game_GetOf<"scientist_dead">(hut));
    Game_Set<"my_alien_dead">(self, Game_GetOf<"alien_dead">(hut));
    frame.SetLine(4);
    const int32_t panel = Game_Obj<"obj_info_panel">();
    Game_SetOf<"letter_position">(panel, Game_Get<"my_letter_position">(self));
    Game_SetOf<"kard_number">(panel, Game_Get<"my_kard_number">(self));
    frame.SetLine(5);
    const int32_t interior = Game_Obj<"obj_scientist_hut">();
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {interior}))) return;
    Game_SetOf<"temp_layout">(controller, Game_Get<"my_layout">(self));
    Game_SetOf<"temp_scientist">(controller, Game_Get<"my_scientist">(self));
    Game_SetOf<"walking_player_can_move">(controller, 0);
    Game_SetOf<"walking_player_hut_can_move">(controller, 1);
    frame.SetLine(6);
    const CValueHolder camera = Game_Get<"view_camera">(self, 0);
    Game_Builtin<"instance_create_depth">(
        self, other,
        {Game_Builtin<"camera_get_view_x">(self, other, {camera}),
         Game_Builtin<"camera_get_view_y">(self, other, {camera}), -2000, interior});
    frame.SetLine(7);
    Game_CallScript(qbs_Script_switch_scientists, self, other);
}

// No key held: the pilot stands, on the frame that shows it standing.
void qbs_Object_obj_player_walk_Keyboard_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_Keyboard_0");
    frame.SetLine(1);
    Game_Set<"image_speed">(self, 0);
    Game_Set<"image_index">(self, 2);
}

// The facing box outlined in white over the pilot.
void qbs_Object_obj_player_walk_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_Draw_73");
    frame.SetLine(1);
    Game_Set<"temp_colour">(self, Game_Builtin<"draw_get_color">(self, other));
    Game_Builtin<"draw_set_colour">(self, other, {kPilotWhite});
    frame.SetLine(2);
    Game_Builtin<"draw_rectangle">(
        self, other,
        {Game_Get<"dx1">(self), Game_Get<"dy1">(self), Game_Get<"dx2">(self), Game_Get<"dy2">(self), 1});
    Game_Builtin<"draw_set_colour">(self, other, {Game_Get<"temp_colour">(self)});
}

// Shift let go over the ship, once the pilot may board: the carried supplies go back aboard,
// with a scientist led along, and the view follows the ship again.
void qbs_Object_obj_player_walk_KeyRelease_16(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_walk_KeyRelease_16");
    const int32_t controller = Game_Obj<"myglobal">();
    const int32_t ship = Game_Obj<"obj_player">();
    frame.SetLine(1);
    if (!Game_Eq(Game_Get<"able_to_get_back_in_ship">(self), 1) ||
        !Game_Eq(Game_GetOf<"inside_science_hut">(controller), 0) ||
        !Game_True(
            Game_Builtin<"place_meeting">(self, other, {Game_Get<"x">(self), Game_Get<"y">(self), ship})))
        return;
    frame.SetLine(2);
    Pilot_ViewFollows(self, other, ship);
    Game_SetOf<"debuging_player">(ship, 0);
    Game_SetOf<"player_got_back_in_ship">(ship, 1);
    const int32_t panel = Game_Obj<"obj_info_panel">();
    Game_SetOf<"generic_text">(panel, 1);
    Game_SetOf<"exited_ship">(panel, 0);
    frame.SetLine(3);
    Game_SetOf<"oxygen">(
        ship, Game_Add(Game_GetOf<"oxygen">(ship), Game_GetOf<"walkingplayer_oxygen">(controller)));
    Game_SetOf<"ammo">(ship,
                       Game_Add(Game_GetOf<"ammo">(ship), Game_GetOf<"walkingplayer_ammo">(controller)));
    // Kept as the game has it: the ship's stun guns become three plus those carried, whatever
    // it held before.
    Game_SetOf<"stungun">(ship, Game_Add(3, Game_GetOf<"walkingplayer_stun_guns">(controller)));
    frame.SetLine(4);
    Game_Builtin<"audio_stop_sound">(self, other, {kPilotFootsteps});
    frame.SetLine(5);
    if (Game_Eq(Game_GetOf<"have_scientist_walking">(controller), 1)) {
        Game_SetOf<"scientist">(ship, 1);
        const int32_t follower = Game_Obj<"obj_scientist_walk_hut_follower_outside">();
        if (Game_True(Game_Builtin<"instance_exists">(self, other, {follower}))) {
            Game_SetOf<"have_scientist_on_ship">(controller, 1);
            Game_With(self, other, follower, [&] { Game_Builtin<"instance_destroy">(self, other); });
        }
        Game_SetOf<"have_scientist_walking">(controller, 0);
    }
    frame.SetLine(6);
    Game_Builtin<"instance_destroy">(self, other);
}

void qbs_Object_obj_player_walk_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_player_walk_PreCreate_0");
}
