// The ship's heads-up display in the GUI pass: the panel with two height gauges and the deck
// number, the six score digits, the machine the game runs on, and the letters of the current
// deck's password collected so far. Positions are from camera 0's corner (the default camera,
// at the origin while the deck room's view has a camera of its own).
#include "game/common/Game_Code.h"

#include <cmath>
#include <string>

namespace {
// Draws the display as offsets from a base row at y 504, sprites first and text after. The sprite
// and text helpers add the camera's corner to each offset, so callers pass plain screen positions.
// Height and score digits come from the ship, deck number and machine from the controller. Font
// and colour stay set between draws, so text relies on the settings made just before it, and the
// letters helper reads layout variables that the draw event must write first.
constexpr int kShipHudPanel = 236, kShipHudGauge = 237, kShipHudDeck = 238;
constexpr double kShipHudScale = 2.7;
constexpr int kShipHudTop = 504;
// Colours are numbers in blue-green-red order: 65535 is 0x00FFFF, full green and red with no blue,
// which gives yellow.
constexpr double kShipHudWhite = 16777215, kShipHudYellow = 65535;
constexpr int kShipHudDecks = 5, kShipHudLetters = 5;

double ShipHud_CameraX(CInstance* self, CInstance* other)
{
    return Game_Real(Game_Builtin<"camera_get_view_x">(self, other, {0}));
}

double ShipHud_CameraY(CInstance* self, CInstance* other)
{
    return Game_Real(Game_Builtin<"camera_get_view_y">(self, other, {0}));
}

void ShipHud_Sprite(CInstance* self, CInstance* other, int sprite, const TGameArg& frame, double x, double y)
{
    Game_Builtin<"draw_sprite_ext">(
        self, other,
        {sprite, frame, ShipHud_CameraX(self, other) + x, ShipHud_CameraY(self, other) + y, kShipHudScale,
         kShipHudScale, 0, kShipHudWhite, 1});
}

void ShipHud_Text(CInstance* self, CInstance* other, double x, double y, const TGameArg& text)
{
    Game_Builtin<"draw_text">(self, other,
                              {ShipHud_CameraX(self, other) + x, ShipHud_CameraY(self, other) + y, text});
}

// The collected-letters line of the current deck, with its five letters in position order.
void ShipHud_Letters(CInstance* self, CInstance* other)
{
    const int32_t controller = Game_Obj<"myglobal">();
    // Entry d names the variable for row d of col_pw_level, so the order here must follow the
    // decks.
    const int32_t words[kShipHudDecks] = {Game_VarId<"pw1">(), Game_VarId<"pw2">(), Game_VarId<"pw3">(),
                                          Game_VarId<"pw4">(), Game_VarId<"pw5">()};
    // Done ahead of the test below, so pw1 to pw5 are up to date even when no line is drawn.
    for (int d = 0; d < kShipHudDecks; ++d) {
        CValueHolder word = Game_GetOf<"col_pw_level">(controller, Game_Index2(d, 0));
        for (int p = 1; p < kShipHudLetters; ++p)
            word = Game_Add(word, Game_GetOf<"col_pw_level">(controller, Game_Index2(d, p)));
        Game_SetVar(self, words[d], word);
    }
    if (!Game_Eq(Game_GetOf<"temp_hide_text">(controller), 1)) return;
    const CValueHolder deck = Game_GetOf<"levelon">(controller);
    // levelon counts from 1 and the array from 0; a deck outside 1 to 5 draws nothing.
    for (int d = 1; d <= kShipHudDecks; ++d) {
        if (!Game_Eq(deck, d)) continue;
        const std::string literal = "Level " + std::to_string(d) + " PW Collected ";
        const double lxof = Game_Real(Game_Get<"lxof">(self)), lyof = Game_Real(Game_Get<"lyof">(self));
        // With the draw event's values this is 400 + 20 * 4 = 480, just above the panel's top at
        // 504.
        const double line = lyof + Game_Real(Game_Get<"lvgp">(self)) * Game_Real(Game_Get<"liof">(self));
        ShipHud_Text(self, other, lxof, line, Game_Add(literal, Game_GetVar(self, words[d - 1])));
        Game_Set<"liof">(self, Game_Real(Game_Get<"liof">(self)) + 1);
        return;
    }
}
}  // namespace

void qbs_Object_obj_player_Draw_64(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_Draw_64");
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    // A height of 7.9 gives frame 7; both gauges take this one value, so they agree.
    const double gauge = std::trunc(Game_Real(Game_Get<"ship_height">(self)));
    ShipHud_Sprite(self, other, kShipHudPanel, 0, 0, kShipHudTop);
    ShipHud_Sprite(self, other, kShipHudGauge, gauge, 57, kShipHudTop + 11);
    // Deck 1 is frame 0 of the sprite, hence the subtraction.
    ShipHud_Sprite(self, other, kShipHudDeck, Game_Real(Game_GetOf<"levelon">(controller)) - 1, 162,
                   kShipHudTop + 50);
    ShipHud_Sprite(self, other, kShipHudGauge, gauge, 230, kShipHudTop + 11);
    frame.SetLine(5);
    Game_Builtin<"draw_set_font">(self, other, {3});
    Game_Builtin<"draw_set_colour">(self, other, {kShipHudYellow});
    frame.SetLine(6);
    const int32_t digits[6] = {Game_VarId<"score1">(), Game_VarId<"score2">(), Game_VarId<"score3">(),
                               Game_VarId<"score4">(), Game_VarId<"score5">(), Game_VarId<"score6">()};
    // The gaps run from 42 to 44, so the places are listed, not computed.
    const int columns[6] = {565, 607, 650, 692, 736, 780};
    for (int i = 0; i < 6; ++i)
        ShipHud_Text(self, other, columns[i], kShipHudTop + 16, Game_GetVar(self, digits[i]));
    frame.SetLine(7);
    Game_Set<"mo">(self, Game_Add("On ", Game_GetOf<"machine_on">(controller)));
    ShipHud_Text(self, other, 556, kShipHudTop + 52,
                 Game_Builtin<"string">(self, other, {Game_Get<"mo">(self)}));
    frame.SetLine(8);
    // liof has to go back to 4 each time: ShipHud_Letters adds 1 after drawing, and the line would
    // otherwise sink by 20 per draw.
    Game_Set<"lxof">(self, 5);
    Game_Set<"lyof">(self, 400);
    Game_Set<"lvgp">(self, 20);
    Game_Set<"liof">(self, 4);
    frame.SetLine(9);
    Game_Builtin<"draw_set_colour">(self, other, {kShipHudWhite});
    Game_Builtin<"draw_set_font">(self, other, {1});
    frame.SetLine(10);
    ShipHud_Letters(self, other);
}
