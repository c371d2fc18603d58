// The warp tunnel obj_warp_lines: thirteen colour bands mirrored about the screen's middle row,
// whose colours stream outward every second step, with the ship drawn at twice its size over
// them. It lives 105 steps, then hands the controls back and signals the gates that the warp
// is over.
#include "game/common/Game_Bands.h"
#include "game/common/Game_Code.h"

namespace {
// The row table, the colour_bars array and its loops all share this count, so changing it means
// reworking kTunnelBandRows too.
constexpr int kTunnelBands = kGameBands;
// Colours pack as blue * 65536 + green * 256 + red: aqua is 255 * 65536 + 255 * 256 + 0 =
// 16776960.
constexpr double kTunnelAqua = 16776960, kTunnelWhite = 16777215;
// The last step after which the instance ends (the closing count must exceed this).
constexpr int kTunnelClosingSteps = 30;
constexpr int kTunnelShipSprite = 128;

// Band k's rows from the middle: nearest, farthest above, farthest below.
constexpr TGameBand kTunnelBandRows[kTunnelBands] = {
    {0, 0, 0},       {1, 2, 2},       {3, 4, 4},       {5, 5, 5},    {6, 8, 8},
    {9, 10, 10},     {11, 15, 15},    {16, 30, 30},    {31, 50, 50}, {51, 100, 100},
    {101, 140, 140}, {141, 190, 190}, {191, 300, 205},
};

struct TTunnelColour
{
    int red, green, blue;
};
constexpr TTunnelColour kTunnelInject[11] = {
    {224, 224, 224}, {219, 255, 158}, {141, 121, 0},   {187, 106, 81}, {169, 243, 255}, {255, 255, 123},
    {245, 171, 150}, {152, 229, 81},  {129, 129, 129}, {11, 11, 11},   {250, 250, 250},
};

CValueHolder Tunnel_Band(CInstance* self, int k)
{
    return Game_Get<"colour_bars">(self, k);
}

void Tunnel_SetBand(CInstance* self, int k, const TGameArg& colour)
{
    Game_Set<"colour_bars">(self, colour, k);
}

// Band 0 takes colour; the others go black.
void Tunnel_Flash(CInstance* self, double colour)
{
    Tunnel_SetBand(self, 0, colour);
    for (int k = 1; k < kTunnelBands; ++k) Tunnel_SetBand(self, k, 0);
}

// Every colour moves one band outward; the outermost comes back to the middle.
void Tunnel_Shift(CInstance* self)
{
    // Restarting the count here is what spaces the shifts: two more steps must pass before
    // slowdown exceeds 1 again.
    Game_Set<"slowdown">(self, 0);
    // The outermost colour must be saved first, since the loop's first pass overwrites it.
    Game_Set<"tempcolour">(self, Tunnel_Band(self, kTunnelBands - 1));
    // Runs from the outside in, so each band copies a neighbour that has not changed yet; the
    // other way round, band 0's colour would fill them all.
    for (int k = kTunnelBands - 1; k >= 1; --k) Tunnel_SetBand(self, k, Tunnel_Band(self, k - 1));
    Tunnel_SetBand(self, 0, Game_Get<"tempcolour">(self));
}

// The variable must already hold a number, which is why Create zeroes every counter used here.
void Tunnel_Count(CInstance* self, int32_t variable)
{
    Game_SetVar(self, variable, Game_Real(Game_GetVar(self, variable)) + 1);
}
}  // namespace

void qbs_Object_obj_warp_lines_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_lines_Create_0");
    frame.SetLine(1);
    Game_Builtin<"randomize">(self, other);
    frame.SetLine(2);
    // The view's size is taken once, while Draw_64 reads its position again at each draw.
    Game_Set<"sw">(self, Game_Builtin<"camera_get_view_width">(self, other, {0}));
    Game_Set<"sh">(self, Game_Builtin<"camera_get_view_height">(self, other, {0}));
    frame.SetLine(3);
    for (int32_t id : {Game_VarId<"passes">(), Game_VarId<"slowdown">(), Game_VarId<"adding_extra_colour">(),
                       Game_VarId<"reducing_volume">(), Game_VarId<"killself">()})
        Game_SetVar(self, id, 0);
    frame.SetLine(4);
    for (int k = 0; k < kTunnelBands; ++k) Tunnel_SetBand(self, k, 0);
    frame.SetLine(5);
    // Slots start at 1, so they run from 1 to 11 and match the truncated pick in Step.
    for (int i = 0; i < 11; ++i) {
        const TTunnelColour& c = kTunnelInject[i];
        Game_Set<"colour_inject">(
            self, Game_Builtin<"make_colour_rgb">(self, other, {c.red, c.green, c.blue}), i + 1);
    }
}

void qbs_Object_obj_warp_lines_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_lines_Step_0");
    frame.SetLine(1);
    Game_Set<"blocks">(self, 2);
    Game_Set<"startbump">(self, 25);
    Game_Set<"jump_to_highscore">(self, 46);
    const double blocks = Game_Real(Game_Get<"blocks">(self));
    // 2 * 46 = 92: shifts and extra colours stop after step 91.
    const double windowEnd = blocks * Game_Real(Game_Get<"jump_to_highscore">(self));
    frame.SetLine(2);
    Tunnel_Count(self, Game_VarId<"passes">());
    Tunnel_Count(self, Game_VarId<"slowdown">());
    // Read after the count, so the first step sees 1.
    const CValueHolder passes = Game_Get<"passes">(self);
    frame.SetLine(3);
    // slowdown reaches 3 at step 3, the first shift; after that it shifts on each odd step up to
    // 91.
    if (Game_Gt(passes, blocks) && Game_Lt(passes, windowEnd) && Game_Gt(Game_Get<"slowdown">(self), 1))
        Tunnel_Shift(self);
    frame.SetLine(4);
    // These land on steps 2, 4, 6 and 10, between shifts, so the next odd step carries the colour
    // outward. The flash at step 4 also wipes the aqua already moved to band 1.
    if (Game_Eq(passes, blocks)) Tunnel_Flash(self, kTunnelAqua);
    if (Game_Eq(passes, 2 * blocks)) Tunnel_Flash(self, kTunnelWhite);
    if (Game_Eq(passes, 3 * blocks) || Game_Eq(passes, 5 * blocks)) Tunnel_SetBand(self, 0, kTunnelWhite);
    frame.SetLine(5);
    if (Game_Gt(passes, 7 * blocks) && Game_Lt(passes, windowEnd)) {
        // Counts from step 15 and is not reset, so it passes 6 at step 21 and a colour is picked
        // on every step from there to 91. Picks made on even steps stream outward; those made on
        // odd steps are replaced before the next shift.
        Tunnel_Count(self, Game_VarId<"adding_extra_colour">());
        if (Game_Gt(Game_Get<"adding_extra_colour">(self), 6)) {
            Game_Set<"pick_random">(self, Game_Builtin<"random_range">(self, other, {1, 12}));
            // Truncation turns the real draw into a slot: 11.7 gives 11.
            const int pick = int(Game_Real(Game_Get<"pick_random">(self)));
            Tunnel_SetBand(self, 0, Game_Get<"colour_inject">(self, pick));
        }
    }
    frame.SetLine(6);
    // 2 * (25 + 12) = 74, so closing begins at step 75.
    if (Game_Gt(passes, blocks * (Game_Real(Game_Get<"startbump">(self)) + 12)))
        Game_Set<"reducing_volume">(self, 1);
    frame.SetLine(7);
    if (!Game_Eq(Game_Get<"reducing_volume">(self), 1)) return;
    // Must follow the shift and the pick, which both write band 0. Eight shifts remain after step
    // 75, so black reaches band 8 and the bands beyond keep their last colours.
    Tunnel_SetBand(self, 0, 0);
    Tunnel_Count(self, Game_VarId<"killself">());
    // killself is 1 at step 75 and 31 at step 105, when the tunnel ends.
    if (!Game_Gt(Game_Get<"killself">(self), kTunnelClosingSteps)) return;
    const int32_t controller = Game_Obj<"myglobal">();
    // The gates' Step event polls this flag, clears it and restores the ship's saved speed.
    Game_SetOf<"warped">(controller, 1);
    Game_SetOf<"player_can_move">(controller, 1);
    Game_Builtin<"instance_destroy">(self, other);
}

// Event 64 is Draw GUI and 75 is Draw GUI End, which runs later, so the ship lands on top of the
// bands.
void qbs_Object_obj_warp_lines_Draw_64(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_lines_Draw_64");
    frame.SetLine(1);
    Game_Set<"ofsetx">(self, Game_Builtin<"camera_get_view_x">(self, other, {0}));
    Game_Set<"ofsety">(self, Game_Builtin<"camera_get_view_y">(self, other, {0}));
    const double left = Game_Real(Game_Get<"ofsetx">(self));
    const double right = left + Game_Real(Game_Get<"sw">(self));
    const double middle = Game_Real(Game_Get<"ofsety">(self)) + Game_Real(Game_Get<"sh">(self)) / 2;
    frame.SetLine(2);
    Game_DrawBands(self, other, kTunnelBandRows, left, right, middle);
}

// The ship over the bands, turned to the heading it entered the gate with.
void qbs_Object_obj_warp_lines_Draw_75(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_warp_lines_Draw_75");
    frame.SetLine(1);
    // Placed at the centre of the GUI layer, independent of the camera; white blending leaves the
    // sprite's own colours unchanged.
    Game_Builtin<"draw_sprite_ext">(
        self, other,
        {kTunnelShipSprite, 0, Game_Real(Game_Builtin<"display_get_gui_width">(self, other)) / 2,
         Game_Real(Game_Builtin<"display_get_gui_height">(self, other)) / 2, 2, 2,
         Game_GetOf<"copy_player_direction">(Game_Obj<"myglobal">()), kTunnelWhite, 1});
}

void qbs_Object_obj_warp_lines_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_warp_lines_PreCreate_0");
}
