// The warp gates of decks 2 to 5: a gate the ship touches asks the deck scripts whether the
// ship's rounded position lies inside one of their rectangles; the one that holds it stops the
// ship, moves it to the next gate of its deck and starts the tunnel. When the tunnel ends a
// gate gives the ship its speed back, and the gates accept it again three seconds later.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// A gate's rectangle, bounds excluded, and the point the ship is sent to.
struct TDecksGate
{
    int x0, x1, y0, y1;
    int tx, ty;
};
constexpr TDecksGate kDecksGates2[] = {
    {330, 390, 1857, 1912, 3560, 2765},
    {3528, 3588, 2729, 2785, 330, 1857},
};
constexpr TDecksGate kDecksGates3[] = {
    {1932, 1988, 3370, 3425, 2758, 3559}, {2731, 2786, 3530, 3586, 6440, 3717},
    {6410, 6465, 3690, 3746, 5400, 4198}, {5372, 5425, 4170, 4224, 678, 4358},
    {654, 705, 4330, 4383, 760, 4358},    {733, 784, 4331, 4382, 4200, 4518},
    {4171, 4226, 4489, 4542, 1960, 3399},
};
constexpr TDecksGate kDecksGates4[] = {
    {7052, 7106, 4810, 4867, 5480, 4999}, {5454, 5505, 4970, 5026, 1640, 5959},
    {1614, 1667, 5930, 5986, 2360, 5959}, {2330, 2388, 5930, 5987, 3081, 5959},
    {3052, 3107, 5930, 5987, 3719, 5959}, {3690, 3750, 5930, 5986, 7079, 4839},
};
constexpr TDecksGate kDecksGates5[] = {
    {1854, 1908, 6330, 6388, 200, 7158},
    {171, 228, 7130, 7188, 7000, 7239},
    {6972, 7027, 7209, 7267, 1880, 6357},
};
constexpr int kDecksTunnelDepth = -3000;
constexpr int kDecksShipDepth = -100;
constexpr int kDecksWarpSound = 1;

// The tunnel at camera 0's corner; its Create runs at once.
void Decks_StartTunnel(CInstance* self, CInstance* other)
{
    Game_Builtin<"instance_create_depth">(self, other,
                                          {Game_Builtin<"camera_get_view_x">(self, other, {0}),
                                           Game_Builtin<"camera_get_view_y">(self, other, {0}),
                                           kDecksTunnelDepth, Game_Obj<"obj_warp_lines">()});
}

void Decks_Warp(CInstance* self, CInstance* other, const TDecksGate& gate, CStackFrameScope& frame)
{
    const int32_t controller = Game_Obj<"myglobal">();
    const int32_t ship = Game_Obj<"obj_player">();
    frame.SetLine(3);
    Game_CallScript(qbs_Script_warp_audio, self, other);
    Game_SetOf<"hit_a_warp">(controller, 1);
    Game_SetOf<"player_can_move">(controller, 0);
    Game_SetOf<"able_to_warp">(controller, 0);
    Game_SetOf<"copy_player_speed">(controller, Game_GetOf<"speed">(ship));
    Game_SetOf<"copy_player_direction">(controller, Game_GetOf<"direction">(ship));
    Game_SetOf<"speed">(ship, 0);
    Game_SetOf<"depth">(ship, kDecksShipDepth);
    frame.SetLine(4);
    Decks_StartTunnel(self, other);
    Game_SetOf<"x">(ship, gate.tx);
    Game_SetOf<"y">(ship, gate.ty);
}

// One deck's gates in order; at most one warp, and none while a warp is under way.
template <size_t N>
void Decks_TryGates(CInstance* self, CInstance* other, const TDecksGate (&gates)[N], const char* name)
{
    CStackFrameScope frame(name);
    const int32_t controller = Game_Obj<"myglobal">();
    const int32_t ship = Game_Obj<"obj_player">();
    for (const TDecksGate& gate : gates) {
        frame.SetLine(1);
        if (!Game_Eq(Game_GetOf<"hit_a_warp">(controller), 0)) continue;
        frame.SetLine(2);
        const CValueHolder x = Game_Builtin<"round">(self, other, {Game_GetOf<"x">(ship)});
        if (!Game_Gt(x, gate.x0) || !Game_Lt(x, gate.x1)) continue;
        const CValueHolder y = Game_Builtin<"round">(self, other, {Game_GetOf<"y">(ship)});
        if (!Game_Gt(y, gate.y0) || !Game_Lt(y, gate.y1)) continue;
        Decks_Warp(self, other, gate, frame);
    }
}
}  // namespace

void qbs_Script_warping_level02(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Decks_TryGates(self, other, kDecksGates2, "qbs_Script_warping_level02");
}

void qbs_Script_warping_level03(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Decks_TryGates(self, other, kDecksGates3, "qbs_Script_warping_level03");
}

void qbs_Script_warping_level04(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Decks_TryGates(self, other, kDecksGates4, "qbs_Script_warping_level04");
}

void qbs_Script_warping_level05(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Decks_TryGates(self, other, kDecksGates5, "qbs_Script_warping_level05");
}

// The warp sound, unless it is still playing or the game's sounds are off.
void qbs_Script_warp_audio(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_warp_audio");
    frame.SetLine(1);
    if (!Game_Eq(Game_GetOf<"play_audio">(Game_Obj<"myglobal">()), 1)) return;
    if (Game_True(Game_Builtin<"audio_is_playing">(self, other, {kDecksWarpSound}))) return;
    Game_Builtin<"audio_play_sound">(self, other, {kDecksWarpSound, 1, 0});
}

void qbs_Object_obj_warp_block1_Create_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_block1_Create_0");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"able_to_warp">(controller, 1);
    Game_SetOf<"warped">(controller, 0);
}

void qbs_Object_obj_warp_block1_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4(CInstance* self,
                                                                               CInstance* other, RValue*, int,
                                                                               RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_block1_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4");
    frame.SetLine(1);
    if (!Game_Eq(Game_GetOf<"able_to_warp">(Game_Obj<"myglobal">()), 1)) return;
    frame.SetLine(2);
    Game_CallScript(qbs_Script_warping_level02, self, other);
    Game_CallScript(qbs_Script_warping_level03, self, other);
    Game_CallScript(qbs_Script_warping_level04, self, other);
    Game_CallScript(qbs_Script_warping_level05, self, other);
}

// The arrival: the first gate that sees the tunnel's end gives the ship its speed back and
// re-arms the gates three seconds later.
void qbs_Object_obj_warp_block1_Step_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_block1_Step_0");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    if (!Game_Eq(Game_GetOf<"warped">(controller), 1)) return;
    Game_SetOf<"warped">(controller, 0);
    frame.SetLine(2);
    Game_Set<"alarm">(self, 3 * Game_Real(Game_Get<"room_speed">(self)), 0);
    const int32_t ship = Game_Obj<"obj_player">();
    Game_SetOf<"ship_height">(ship, 6);
    Game_SetOf<"depth">(ship, kDecksShipDepth);
    Game_SetOf<"speed">(ship, Game_GetOf<"copy_player_speed">(controller));
}

void qbs_Object_obj_warp_block1_Alarm_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_block1_Alarm_0");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"able_to_warp">(controller, 1);
    Game_SetOf<"hit_a_warp">(controller, 0);
}

void qbs_Object_obj_warp_block1_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_warp_block1_PreCreate_0");
}

// Deck 1's block stops the ship and shows the tunnel without moving it. Kept as the game has
// it: every step of contact starts another tunnel.
void qbs_Object_obj_warp_block_level01_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4(CInstance* self,
                                                                                      CInstance* other,
                                                                                      RValue*, int, RValue**)
{
    CStackFrameScope frame(
        "qbs_Object_obj_warp_block_level01_Collision_fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4");
    frame.SetLine(1);
    const int32_t ship = Game_Obj<"obj_player">();
    Game_SetOf<"speed">(ship, 0);
    Game_SetOf<"speed_previous">(ship, 0);
    frame.SetLine(2);
    Decks_StartTunnel(self, other);
}

void qbs_Object_obj_warp_block_level01_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_warp_block_level01_PreCreate_0");
}

void qbs_Object_obj_warp_hole_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_warp_hole_PreCreate_0");
}
