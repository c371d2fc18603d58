#pragma once

// The random draws the enemies, their bullets and their contacts share, made in the order the
// callers make them: each call draws once from the game's one generator.
#include "game/common/Game_Code.h"

// round(random_range(low, high)): ties go to the even neighbour.
CValueHolder Enemies_RoundedDraw(CInstance* self, CInstance* other, const TGameArg& low,
                                 const TGameArg& high);
// The rare speed bonus: choose over 27 zeros and then bonus, so bonus with the chance 1/28.
CValueHolder Enemies_Bonus(CInstance* self, CInstance* other, double bonus);
