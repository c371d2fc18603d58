// The kard deal: on every deck five huts, picked by a shuffled list of hut indices, get the
// five letters of the deck's password, and every other hut a kard of credits; each kard also
// draws its number, the hut's layout and who lives in it. The deal is kept in the controller's
// kard record, [deck][hut], and handed out to the huts themselves afterwards.
#include "game/kards/Kards_Deal.h"

#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// The decks' passwords, one piece a letter: ORBIT, LASER, COMET, PROBE and QUARK. Only the
// deal puts them together, one letter at a time.
TKardsPasswords kKardPassword = {
    {"O", "R", "B", "I", "T"}, {"L", "A", "S", "E", "R"}, {"C", "O", "M", "E", "T"},
    {"P", "R", "O", "B", "E"}, {"Q", "U", "A", "R", "K"},
};

int32_t Kards_HutObject(int deck)
{
    switch (deck) {
        case 0:
            return Game_Obj<"obj_scientist_hut_lvl1">();
        case 1:
            return Game_Obj<"obj_scientist_hut_lvl2">();
        case 2:
            return Game_Obj<"obj_scientist_hut_lvl3">();
        case 3:
            return Game_Obj<"obj_scientist_hut_lvl4">();
        default:
            return Game_Obj<"obj_scientist_hut_lvl5">();
    }
}

// A whole number drawn from low to high.
CValueHolder Kards_Drawn(CInstance* self, CInstance* other, double low, double high)
{
    return Game_Builtin<"round">(self, other, {Game_Builtin<"random_range">(self, other, {low, high})});
}

CValueHolder Kards_Layout(CInstance* self, CInstance* other)
{
    return Game_Builtin<"choose">(self, other, {0, 1, 2, 3, 4, 5, 6});
}

// Who lives in a hut of credits: 0 an alien, 1 a scientist, 2 nobody; one draw picks one of
// the 33 entries.
CValueHolder Kards_Occupant(CInstance* self, CInstance* other)
{
    return Game_Builtin<"choose">(self, other, {0, 1, 2, 1, 0, 1, 0, 1, 2, 1, 0, 1, 2, 1, 2, 1, 0,
                                                1, 0, 1, 2, 1, 0, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0});
}

// One kard of the record at [deck][hut], its fields in the order the deal writes them.
void Kards_SetRecord(int32_t index, int32_t variable, const TGameArg& value)
{
    Game_SetVarOf(Game_Obj<"myglobal">(), variable, value, index);
}

void Kards_DealPassword(CInstance* self, CInstance* other, int d, int letter)
{
    const int32_t letterVars[kKardsLetters] = {
        Game_VarId<"lvl1_pw_letter1">(), Game_VarId<"lvl1_pw_letter2">(), Game_VarId<"lvl1_pw_letter3">(),
        Game_VarId<"lvl1_pw_letter4">(), Game_VarId<"lvl1_pw_letter5">()};
    const int32_t lv = letterVars[letter - 1];
    Game_SetVar(self, lv,
                Game_Builtin<"ds_list_find_value">(self, other, {Game_Get<"level">(self, d), letter - 1}));
    const int32_t h = int32_t(Game_Real(Game_GetVar(self, lv)));
    const int32_t at = Game_Index2(d, h);
    Kards_SetRecord(at, Game_VarId<"kard_number">(), Kards_Drawn(self, other, 101, 999));
    Kards_SetRecord(at, Game_VarId<"letter_position">(), letter);
    Kards_SetRecord(at, Game_VarId<"kard_content">(), Game_Get<"pw_level">(self, Game_Index2(d, letter - 1)));
    Kards_SetRecord(at, Game_VarId<"kard_used">(), 0);
    Kards_SetRecord(at, Game_VarId<"kard_level">(), d);
    Kards_SetRecord(at, Game_VarId<"kard_position">(), h);
    Kards_SetRecord(at, Game_VarId<"kard_layout">(), Kards_Layout(self, other));
    Kards_SetRecord(at, Game_VarId<"kard_scientist">(), 1);
    Kards_SetRecord(at, Game_VarId<"kard_scientist_dead">(), 0);
    Kards_SetRecord(at, Game_VarId<"kard_alien_dead">(), 0);
    Kards_SetRecord(at, Game_VarId<"is_password_letter">(), 1);
}

void Kards_DealCredits(CInstance* self, CInstance* other, int d, int p)
{
    Game_Set<"position_to_dump">(
        self, Game_Builtin<"ds_list_find_value">(self, other, {Game_Get<"level">(self, d), p}));
    const int32_t h = int32_t(Game_Real(Game_Get<"position_to_dump">(self)));
    const int32_t at = Game_Index2(d, h);
    Kards_SetRecord(at, Game_VarId<"kard_number">(), Kards_Drawn(self, other, 101, 999));
    Kards_SetRecord(at, Game_VarId<"letter_position">(), Kards_Drawn(self, other, 1, 9));
    Kards_SetRecord(at, Game_VarId<"kard_used">(), 0);
    Kards_SetRecord(at, Game_VarId<"kard_level">(), d);
    Kards_SetRecord(at, Game_VarId<"kard_position">(), h);
    Kards_SetRecord(at, Game_VarId<"kard_layout">(), Kards_Layout(self, other));
    Kards_SetRecord(at, Game_VarId<"kard_content">(),
                    Game_Builtin<"choose">(self, other, {10, 20, 50, 100, 200, 300, 400}));
    Game_Set<"scientist_alien">(self, Kards_Occupant(self, other));
    Kards_SetRecord(at, Game_VarId<"kard_scientist">(), Game_Get<"scientist_alien">(self));
    Kards_SetRecord(at, Game_VarId<"kard_scientist_dead">(), 0);
    Kards_SetRecord(at, Game_VarId<"kard_alien_dead">(), 0);
    Kards_SetRecord(at, Game_VarId<"is_password_letter">(), 0);
}

struct TKardsSeed
{
    const char* mode;
    double seed;  // -1: from the clock
};
constexpr TKardsSeed kKardsSeeds[] = {
    {"scientist", 1},    {"alien", 6531101},  {"empty", 10},       {"random", -1},      {"passcard1", 4400},
    {"passcard2", 4407}, {"passcard3", 4423}, {"passcard4", 4441}, {"passcard5", 4444}, {"money", 1234},
};
}  // namespace

void Kards_SetPasswords(CInstance* self, TKardsPasswords& letters)
{
    for (int d = 0; d < kKardsDecks; ++d)
        for (int i = 0; i < kKardsLetters; ++i) Game_Set<"pw_level">(self, letters[d][i], Game_Index2(d, i));
}

void Kards_MakeLists(CInstance* self, CInstance* other)
{
    Game_Set<"levels">(self, kKardsDecks);
    for (int d = 0; d < kKardsDecks; ++d)
        Game_Set<"level">(self, Game_Builtin<"ds_list_create">(self, other), d);
}

CValueHolder Kards_ShuffleDeck(CInstance* self, CInstance* other, int deck, double huts)
{
    const CValueHolder list = Game_Get<"level">(self, deck);
    for (int h = 0; h < huts; ++h) Game_Builtin<"ds_list_insert">(self, other, {list, h, h});
    for (int s = 0; s < 5; ++s) Game_Builtin<"ds_list_shuffle">(self, other, {list});
    return list;
}

// The first-hut mode of the controller picks the deal's seed; any other value leaves the
// generator as it is.
void qbs_Script_own_randomize(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_own_randomize");
    frame.SetLine(1);
    Game_Return(result, 0);
    const CValueHolder mode = Game_GetOf<"first_hut">(Game_Obj<"myglobal">());
    for (const TKardsSeed& s : kKardsSeeds) {
        if (!Game_Eq(mode, s.mode)) continue;
        frame.SetLine(2);
        if (s.seed < 0)
            Game_Builtin<"randomize">(self, other);
        else
            Game_Builtin<"random_set_seed">(self, other, {s.seed});
        return;
    }
}

// Called with the ship as self, which keeps the working values and the five lists of hut
// indices (they live until the next deal frees them).
void qbs_Script_generate_kards(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_generate_kards");
    frame.SetLine(1);
    Game_Return(result, 0);
    Game_CallScript(qbs_Script_own_randomize, self, other);
    frame.SetLine(2);
    for (int d = 0; d < kKardsDecks; ++d)
        Game_Set<"huts_level">(self, Game_Builtin<"instance_number">(self, other, {Kards_HutObject(d)}), d);
    frame.SetLine(3);
    Kards_SetPasswords(self, kKardPassword);
    frame.SetLine(4);
    Kards_MakeLists(self, other);
    for (int d = 0; d < kKardsDecks; ++d) {
        frame.SetLine(5);
        const double huts = Game_Real(Game_Get<"huts_level">(self, d));
        Kards_ShuffleDeck(self, other, d, huts);
        frame.SetLine(6);
        // A deck of fewer than five huts gets only as many letters as it has huts.
        for (int letter = 1; letter <= kKardsLetters && letter <= huts; ++letter)
            Kards_DealPassword(self, other, d, letter);
        frame.SetLine(7);
        for (int p = kKardsLetters; p < huts; ++p) Kards_DealCredits(self, other, d, p);
    }
}

// The ship takes the lists of its last deal with it when it goes (a later ship deals its own).
void qbs_Object_obj_player_CleanUp_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_player_CleanUp_0");
    frame.SetLine(1);
    constexpr int kListKind = 2;
    if (!Game_True(Game_Builtin<"is_array">(self, other, {Game_Get<"level">(self)}))) return;
    for (int d = 0; d < kKardsDecks; ++d) {
        const CValueHolder list = Game_Get<"level">(self, d);
        if (Game_True(Game_Builtin<"ds_exists">(self, other, {list, kListKind})))
            Game_Builtin<"ds_list_destroy">(self, other, {list});
    }
}
