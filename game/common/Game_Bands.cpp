/*
 * Colours and draws a stack of horizontal bands mirrored about a middle row. Each pass stores the
 * band's colour in self, makes it the draw colour and then issues the rectangles, so the order
 * within a pass matters.
 */
#include "game/common/Game_Bands.h"

#include "game/common/Game_Code.h"

void Game_DrawBands(CInstance* self, CInstance* other, const TGameBand (&rows)[kGameBands], double left,
                    double right, double middle)
{
    const int32_t lines[kGameBands] = {
        Game_VarId<"line0">(),  Game_VarId<"line1">(), Game_VarId<"line2">(),  Game_VarId<"line3">(),
        Game_VarId<"line4">(),  Game_VarId<"line5">(), Game_VarId<"line6">(),  Game_VarId<"line7">(),
        Game_VarId<"line8">(),  Game_VarId<"line9">(), Game_VarId<"line10">(), Game_VarId<"line11">(),
        Game_VarId<"line12">(),
    };
    for (int k = 0; k < kGameBands; ++k) {
        Game_SetVar(self, lines[k], Game_Get<"colour_bars">(self, k));
        Game_Builtin<"draw_set_colour">(self, other, {Game_GetVar(self, lines[k])});
        const TGameBand& band = rows[k];
        if (k == 0) {
            Game_Builtin<"draw_rectangle">(self, other, {left, middle, right, middle, 0});
            continue;
        }
        // With middle 100, nearRow 5, farAbove 8 and farBelow 7 this spans y 92 to 95, and the
        // next call y 107 to 105.
        Game_Builtin<"draw_rectangle">(self, other,
                                       {left, middle - band.farAbove, right, middle - band.nearRow, 0});
        Game_Builtin<"draw_rectangle">(self, other,
                                       {left, middle + band.farBelow, right, middle + band.nearRow, 0});
    }
}
