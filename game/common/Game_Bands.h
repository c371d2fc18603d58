#pragma once

// The colour bands of the intro's tunnel and the warp tunnel: thirteen bands mirrored about a
// middle row, band 0 the middle row itself, each coloured from the instance's colour_bars.
class CInstance;

constexpr int kGameBands = 13;

// The rows of band k counted from the middle: the nearest, and the farthest above and below.
struct TGameBand
{
    int nearRow, farAbove, farBelow;
};

// Copies each band's colour from colour_bars into line0 ... line12 of self and draws it from
// left to right, filled: band 0 as the middle row, every other band as a rectangle above the
// middle and then one below.
void Game_DrawBands(CInstance* self, CInstance* other, const TGameBand (&rows)[kGameBands], double left,
                    double right, double middle);
