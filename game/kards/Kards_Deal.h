#pragma once

// What both forms of the kard deal do alike, on the dealing instance's variables: the five
// passwords laid into pw_level letter by letter, the five lists of hut indices made, and one
// deck's list filled with 0 to huts - 1 and shuffled five times.
#include "game/common/Game_Code.h"

constexpr int kKardsDecks = 5;
constexpr int kKardsLetters = 5;
using TKardsPasswords = const char* const[kKardsDecks][kKardsLetters];

void Kards_SetPasswords(CInstance* self, TKardsPasswords& letters);
void Kards_MakeLists(CInstance* self, CInstance* other);
// The deck's list, filled and shuffled.
CValueHolder Kards_ShuffleDeck(CInstance* self, CInstance* other, int deck, double huts);
